// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor's one window: fourteen fields showing the current record, ten commands, and
// the editor state behind them. The catalogue itself stays on disk; only the current record
// is held here.

#include "blokada_katalogu.h"
#include "katalog_file.h"
#include "tranzystor.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QFileSystemWatcher;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace katalog {
struct WynikPrzepisania;
}

class frmKatalog : public QWidget
{
    Q_OBJECT

public:
    explicit frmKatalog(QWidget *parent = nullptr);
    ~frmKatalog() override;

    // Start-up: opens the catalogue and shows its last record, locked. False when the
    // catalogue cannot be used; the user has been told why and the program should end.
    bool Form_Load();

    std::int32_t PodajBiezacy() const { return Biezacy; }
    std::int32_t PodajIlosc() const { return Ilosc; }
    const katalog::Tranzystor &PodajRekord() const { return Rekord; }
    bool Otwarty() const { return NrPliku.Otwarty(); }
    // The catalogue could not be opened for writing and is only browsed.
    bool TylkoDoOdczytu() const { return NrPliku.TylkoDoOdczytu(); }
    // False while the current record could not be read: the fields then show another
    // record's values, and saving them is refused.
    bool Pokazany() const { return m_pokazany; }

    // Seams for tests: where error messages go (by default a warning box over the window)
    // and how the exit command ends the program (by default the event loop's exit).
    void PrzechwycBledy(std::function<void(const QString &tekst)> zglos);
    void PrzechwycWyjscie(std::function<void(int kod)> zakoncz);

    // Whether every caption's text fits inside its border at the window's font.
    bool PodpisyMieszczaSie() const;

    // The contrast ratio of two colours (1 to 21), and the background of a locked field in a
    // palette: at least kKontrastBlokady against the unlocked field's.
    static double Kontrast(const QColor &a, const QColor &b);
    static QColor TloZablokowanego(const QPalette &paleta);
    static constexpr double kKontrastBlokady = 3.2;

signals:
    // Emitted with every beep, which the offscreen platform does not sound.
    void SygnalWydany();
    // Emitted when a field refused a keystroke, a paste or a drop (the field flashes).
    void ZnakOdrzucony(QLineEdit *pole);

public slots:
    void plcEdit_Click();
    void plcSave_Click();
    void plcNew_Click();
    void plcIns_Click();
    void plcDel_Click();
    void plcZnajdz_Click();
    void plcPrv_Click();
    void plcNext_Click();
    void plcKoniec_Click();
    void PlcAbout_Click();
    // F3 and Shift+F3: the next or the previous record of the type Znajdź last looked for,
    // counted from the one shown; the beep where there is none.
    void SzukajKolejnego(bool wstecz);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    struct OpisPola;
    struct OpisPodpisu;
    struct OpisPrzycisku;
    static const OpisPola kPola[14];
    static const OpisPodpisu kPodpisy[14];
    static const OpisPrzycisku kPrzyciski[10];

    // The fields are locked (all read-only) or unlocked (all editable), never mixed.
    void ZabezpieczPola();
    void OdbezpieczPola();
    void UstawZabezpieczenie(bool zabezpieczone);
    void KolorujPole(QLineEdit *pole);
    void DopasujCzcionke();
    void PrzygotujWpisywanie(QLineEdit *pole, const OpisPola &opis);
    // Flashes the field and says at it, in a tool tip, why it refused what was typed.
    void OdrzucZnak(QLineEdit *pole, const QString &powod);
    // Why the field's length limit refused the last keystroke, with the shorter form of the
    // number meant where one fits.
    QString PowodLimitu(QLineEdit *pole) const;
    QString PowodBlokady() const;
    bool ZamienPrzecinekKlawiatury(QLineEdit *pole, QKeyEvent *klawisz);
    static bool ZmieniaTekst(const QKeyEvent *klawisz);
    bool PoleLiczbowe(const QLineEdit *pole) const;
    void ZaznaczZero(QLineEdit *pole);
    void RysujKursor(QLineEdit *pole);
    // An access key runs its button's command at once, every press and every auto-repeat;
    // the button then looks pressed for a moment.
    void NacisnijKlawiszemDostepu(QPushButton *przycisk);
    // Draws as the default button the one Enter presses: the focused button while one has
    // the focus, ZAPISZ otherwise.
    void UstawDomyslny();
    // Lets every access key of a box the editor shows (and, in a message box, the bare
    // letter) press its button at once rather than after Qt's animated click.
    static void NaciskajNatychmiast(QDialog &okno);
    // Once the window manager has told the frame's size, centres the window with its frame.
    void WysrodkujZRamka();

    // Reads record Biezacy into Rekord and the fields. On failure nothing changes but
    // Pokazany(), which is false: the fields no longer match record Biezacy.
    katalog::Status PokazBiezacyRekord();
    // The one way to another record: makes record n current, shows it and sets the lock,
    // unlocked when `odbezpiecz` and the record was shown, locked otherwise. On failure
    // the editor stays on the record it was on, tells the user so, and returns false.
    bool PrzejdzDo(std::int32_t n, bool odbezpiecz = false);

    struct WynikZapisu {
        int blednePole = -1; // index into kPola of a field that holds no valid number
        katalog::Status status;
    };
    // Converts all fourteen fields into a scratch record first: Rekord and the file change
    // only when every field converts and the write succeeds.
    // The check compares the disk with `porownaj` (by default the record as read); with
    // `dopisz` the record goes behind the last one instead of to its place.
    WynikZapisu ZachowajBiezacyRekord(const katalog::RekordPokazany *porownaj = nullptr, bool dopisz = false);

    // Following other programs' changes of the catalogue (obserwacja.cpp). The watch covers
    // the open file and the working folder, whose entry a rename replaces; its signals come
    // in bursts and are followed once, after a short pause, and only when no box is open.
    void ObserwujKatalog();
    void ZmianaZZewnatrz();
    // Brings the window to the catalogue as it is on disk: a file put in the catalogue's
    // place is opened again, a new length gives the record count, and, unless `tylkoPlik`,
    // a shown record past the new end gives way to the last one and a changed shown record
    // is shown as it is now; the typing of a user who is typing is never replaced. With
    // `powiadom`, the user is told once of what happened to the record they are looking at.
    void UzgodnijZDyskiem(bool powiadom, bool tylkoPlik = false);
    // Whether the fields are open for typing and hold text other than the record shown.
    bool TrwaWpisywanie() const;
    void Powiadom(const QString &tekst);
    // After a command refused because of another program's change: the window follows the
    // catalogue, then the refusal is shown with what the fields show now.
    void PokazOdmowe(const katalog::Status &status, const QString &skutek);
    // ZAPISZ's question when the record being typed in was changed by another program meanwhile.
    bool ZapytajOZapisMimoZmiany(const QString &tekst);
    // The editor's own operation left the file as NrPliku records it: Ilosc stands for that length.
    void PoWlasnejZmianie();

    // Before the catalogue is opened: when only a KATALOG.TMP of an interrupted rewrite is
    // there, asks whether to restore it. False when the program should end.
    bool PrzywrocPozostalaKopie();
    bool ZapytajOUsuniecie();
    void Sygnal();
    void PokazBlad(const QString &tekst);
    void PokazBlad(const katalog::Status &status);
    // The data layer's message, and how to go on where another program changed the catalogue.
    static QString TrescBledu(const katalog::Status &status);
    static QString BezZmianyKatalogu(const katalog::Status &status, const QString &czego);
    // What an insert and a delete both do with the rewrite's outcome: its one box (`czego`
    // names the command for a refusal), the commands' locks, the new count. True when the
    // window has the new catalogue open and goes on to show one of its records.
    bool PrzyjmijPrzepisanie(const katalog::WynikPrzepisania &w, const QString &czego);
    // False, after telling the user why, when the catalogue is open for reading only.
    bool WolnoZmieniac();
    // Whether another record can be added behind the last one.
    bool JestMiejsce();
    // A catalogue open for reading only has the five commands that change it disabled.
    void UstawPolecenia();
    // Tells screen readers which record is shown, "Rekord N z M", as the window's
    // accessible description; the window shows it nowhere.
    void OpiszPolozenie();

    QLineEdit *txtTyp = nullptr, *txtPol = nullptr, *txtTO = nullptr, *txtIc = nullptr,
              *txtVCB = nullptr, *txtVCE = nullptr, *txtVEB = nullptr, *txtTemp = nullptr,
              *txtFt = nullptr, *txtCob = nullptr, *txtZam = nullptr, *txtPower = nullptr,
              *txtHFE = nullptr, *txtTypObud = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr,
           *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr,
           *Label9 = nullptr, *Label10 = nullptr, *Label11 = nullptr, *Label12 = nullptr,
           *Label13 = nullptr, *Label14 = nullptr;
    QPushButton *plcEdit = nullptr, *plcSave = nullptr, *plcNew = nullptr, *plcIns = nullptr,
                *plcDel = nullptr, *plcZnajdz = nullptr, *plcPrv = nullptr, *plcNext = nullptr,
                *plcKoniec = nullptr, *PlcAbout = nullptr;

    // Editor state. Invariant after start-up and after every command: 1 <= Biezacy <= Ilosc.
    katalog::PlikKatalogu NrPliku;
    // The lock file that other computers see, held while the catalogue is open for writing;
    // when another editor holds it, who that is, and the catalogue is only browsed.
    katalog::BlokadaKatalogu m_blokadaKomputerow;
    QString m_zmieniaInny;
    std::int32_t Biezacy = 0;
    std::int32_t Ilosc = 0;
    katalog::Tranzystor Rekord;
    bool m_pokazany = false;
    // Record Biezacy's bytes as read from the file, which the check before a write compares
    // with the disk, and the texts its numeric fields were given from them: a numeric field
    // whose text is still that one is saved as those bytes (-0, NaN and its payload, and the
    // infinities have no text that reads back as them).
    katalog::RekordPokazany m_naDysku;
    QString m_tekstyLiczb[14];
    QString m_tekstyPol[14]; // every field's text as the shown record gave it
    QFileSystemWatcher *m_obserwator = nullptr;
    QTimer *m_pauzaZmian = nullptr;
    bool m_uzgadnianie = false;
    // The file's length that Ilosc was counted from.
    std::int64_t m_dlugoscWidziana = 0;
    // What the user was last told of an outside change, so that it is told once.
    QString m_powiadomiono;
    // m_naDysku while the fields show record Biezacy; nothing while they show no record.
    const katalog::RekordPokazany *Pokazywany() const { return m_pokazany ? &m_naDysku : nullptr; }
    std::function<void(const QString &tekst)> m_zglosBlad;
    std::function<void(int kod)> m_zakoncz;
    QPointer<QPushButton> m_wcisniety; // drawn pressed after its access key, until m_zwolnienie
    QTimer *m_zwolnienie = nullptr;
    QString m_szukany; // the type Znajdź last looked for, upper-cased
    // The text the last keystroke into a field would have made, kept for the length limit's
    // tip.
    QPointer<QLineEdit> m_poleZamiaru;
    QString m_zamiar;
    // The first show waits a moment for the window manager's frame, see WysrodkujZRamka.
    QTimer *m_ramka = nullptr;
    int m_probyRamki = 0;
    bool m_pokazane = false;
    bool m_konczy = false;
};
