// SPDX-License-Identifier: GPL-3.0-or-later
// The editor state: start-up, and the transfer of the current record into and out of the
// fields.

#include "frmkatalog.h"
#include "konwersje.h"
#include "opisy.h"
#include "ustawienia.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include <cstring>
#include <limits>
#include <utility>

using katalog::Status;

namespace {

// Where a numeric field lies in the record's 73 bytes, and how long it is.
std::pair<int, int> MiejscePola(RodzajPola rodzaj, float katalog::Tranzystor::*liczba)
{
    using katalog::Tranzystor;
    namespace f = katalog::format;
    if (rodzaj == RodzajPola::HFE)
        return {f::kPozycjaHFE, f::kRozmiarHFE};
    const struct {
        float Tranzystor::*pole;
        int pozycja;
    } kLiczby[] = {{&Tranzystor::Ic, f::kPozycjaIc},     {&Tranzystor::VCB, f::kPozycjaVCB}, {&Tranzystor::VCE, f::kPozycjaVCE},
                   {&Tranzystor::VEB, f::kPozycjaVEB},   {&Tranzystor::Temp, f::kPozycjaTemp}, {&Tranzystor::Ft, f::kPozycjaFt},
                   {&Tranzystor::Cob, f::kPozycjaCob},   {&Tranzystor::Power, f::kPozycjaPower}};
    for (const auto &l : kLiczby)
        if (l.pole == liczba)
            return {l.pozycja, f::kRozmiarSingle};
    Q_UNREACHABLE();
}

} // namespace

bool frmKatalog::Form_Load()
{
    if (!katalog::KodowanieDostepne()) {
        PokazBlad(QStringLiteral("Brak konwertera strony kodowej Windows-1250 (biblioteka Qt bez ICU); "
                                 "bez niego nie można odczytać katalogu."));
        return false;
    }
    if (!PrzywrocPozostalaKopie())
        return false;
    Status s = katalog::OtworzKatalog(katalog::kNazwaKatalogu, NrPliku);
    if (s.Udany())
        s = katalog::PoliczRekordy(NrPliku, Ilosc);
    if (!s.Udany()) {
        katalog::ZamknijKatalog(NrPliku);
        PokazBlad(s.Komunikat() + QStringLiteral("\n\nProgram zostanie zamknięty."));
        return false;
    }
    // A folder where no lock file can be made (the user may write the catalogue but not the
    // folder) keeps the lock byte alone, as it kept before lock files.
    if (!NrPliku.TylkoDoOdczytu()) {
        if (const katalog::Zajecie z = m_blokadaKomputerow.Zajmij(NrPliku); z.status.Udany() && z.posiadacz) {
            m_zmieniaInny = katalog::OpisPosiadacza(*z.posiadacz);
            katalog::TylkoDoPrzegladania(NrPliku, katalog::Blad(EBUSY));
        }
    }
    Biezacy = Ilosc;
    PoWlasnejZmianie();
    PrzejdzDo(Ilosc);
    UstawPolecenia();
    ObserwujKatalog();
    if (!m_zmieniaInny.isEmpty())
        PokazBlad(QStringLiteral("Katalog %1 zmienia właśnie inny edytor: %2.\n\nEdytor otworzył go tylko do "
                                 "odczytu: można go przeglądać i przeszukiwać, ale nie można edytować, zapisywać, "
                                 "dodawać, wstawiać ani usuwać rekordów. Aby go zmieniać, zamknij tamten edytor "
                                 "i uruchom ten ponownie.")
                          .arg(katalog::PelnaSciezka(NrPliku.Nazwa()), m_zmieniaInny));
    else if (NrPliku.TylkoDoOdczytu())
        PokazBlad(QStringLiteral("Katalogu %1 nie można zmieniać, więc został otwarty tylko do odczytu.\n"
                                 "Powód: %2.\n\nMożna go przeglądać i przeszukiwać, ale nie można edytować, "
                                 "zapisywać, dodawać, wstawiać ani usuwać rekordów.")
                          .arg(katalog::PelnaSciezka(NrPliku.Nazwa()),
                               katalog::PowodSystemowy(NrPliku.PowodTylkoDoOdczytu())));
    return true;
}

Status frmKatalog::PokazBiezacyRekord()
{
    katalog::RekordBajty bajty;
    if (Status s = katalog::CzytajSurowy(NrPliku, Biezacy, bajty); !s.Udany()) {
        m_pokazany = false;
        return s;
    }
    m_pokazany = true;
    Rekord = katalog::Dekoduj(bajty);
    m_naDysku = {Biezacy, bajty};
    for (int i = 0; i < int(std::size(kPola)); ++i) {
        const OpisPola &o = kPola[i];
        QString tekst;
        switch (o.rodzaj) {
        case RodzajPola::Tekst: tekst = konwersje::PokazTekst(Rekord.*o.tekst); break;
        case RodzajPola::Single: tekst = konwersje::PokazSingle(Rekord.*o.liczba); break;
        case RodzajPola::HFE: tekst = konwersje::PokazHFE(Rekord.HFE); break;
        }
        // QLineEdit cuts a text set from code to its maximum length, and a save would then
        // write the stump: a stored value longer than the typing limit (1,234568E+07 in a
        // field of 6) raises the field's maximum to its length. Typing lowers it again.
        QLineEdit *pole = this->*o.kontrolka;
        pole->setMaxLength(std::max<int>(o.dlugoscMaks, int(tekst.size())));
        pole->setText(tekst);
        m_tekstyPol[i] = tekst;
        m_tekstyLiczb[i] = o.rodzaj == RodzajPola::Tekst ? QString() : tekst;
    }
    return Status::Powodzenie();
}

bool frmKatalog::PrzejdzDo(std::int32_t n, bool odbezpiecz)
{
    const std::int32_t poprzedni = Biezacy;
    const bool bylPokazany = m_pokazany;
    Biezacy = n;
    const Status s = PokazBiezacyRekord();
    if (s.Udany()) {
        UstawZabezpieczenie(!odbezpiecz);
        OpiszPolozenie();
        return true;
    }
    // Nothing was shown: the fields and Rekord still hold what they held before.
    Biezacy = poprzedni;
    m_pokazany = bylPokazany;
    ZabezpieczPola();
    OpiszPolozenie(); // Ilosc may have changed all the same
    PokazBlad(s.Komunikat() + QStringLiteral("\n\n")
              + (m_pokazany ? QStringLiteral("Edytor pozostaje przy rekordzie %1, który pola nadal pokazują.")
                            : QStringLiteral("Pola nie pokazują rekordu %1; nie można ich zapisać, dopóki "
                                             "nie zostanie odczytany."))
                        .arg(Biezacy));
    return false;
}

frmKatalog::WynikZapisu frmKatalog::ZachowajBiezacyRekord(const katalog::RekordPokazany *porownaj, bool dopisz)
{
    WynikZapisu wynik;
    if (!m_pokazany) {
        wynik.status = Status::Niepowodzenie(QStringLiteral("Rekord %1 nie został odczytany z pliku, więc pola "
                                                            "nie pokazują jego zawartości").arg(Biezacy));
        return wynik;
    }
    katalog::Tranzystor nowy;
    bool bezZmiany[std::size(kPola)] = {};
    for (int i = 0; i < int(std::size(kPola)); ++i) {
        const OpisPola &o = kPola[i];
        const QString tekst = (this->*o.kontrolka)->text();
        if (o.rodzaj != RodzajPola::Tekst && tekst == m_tekstyLiczb[i]) {
            bezZmiany[i] = true; // written as stored, below
        } else if (o.rodzaj == RodzajPola::Tekst) {
            // Composed first, so that a letter and its combining accent become the one
            // character the code page holds; padded or cut to its width when encoded.
            nowy.*o.tekst = tekst.normalized(QString::NormalizationForm_C);
        } else if (o.rodzaj == RodzajPola::Single) {
            const auto f = konwersje::CzytajSingle(tekst);
            if (!f) {
                wynik.blednePole = i;
                return wynik;
            }
            nowy.*o.liczba = *f;
        } else {
            const auto h = konwersje::CzytajHFE(tekst);
            if (!h) {
                wynik.blednePole = i;
                return wynik;
            }
            nowy.HFE = *h;
        }
    }
    katalog::RekordBajty bajty;
    katalog::Koduj(nowy, bajty);
    for (int i = 0; i < int(std::size(kPola)); ++i)
        if (bezZmiany[i]) {
            const auto [pozycja, rozmiar] = MiejscePola(kPola[i].rodzaj, kPola[i].liczba);
            std::memcpy(bajty.data() + pozycja, m_naDysku.bajty.data() + pozycja, std::size_t(rozmiar));
        }
    if (dopisz) {
        std::int32_t numer = 0;
        wynik.status = katalog::DopiszRekord(NrPliku, Ilosc, bajty, nullptr, numer);
        if (wynik.status.Udany())
            Ilosc = Biezacy = numer;
    } else {
        wynik.status = katalog::ZapiszSurowy(NrPliku, Biezacy, bajty, porownaj ? porownaj : Pokazywany());
    }
    if (wynik.status.Udany()) {
        PoWlasnejZmianie();
        OpiszPolozenie();
        Rekord = katalog::Dekoduj(bajty); // as written: texts padded or cut to their width
        // The file now holds what the fields show: their texts stand for these bytes.
        m_naDysku = {Biezacy, bajty};
        for (int i = 0; i < int(std::size(kPola)); ++i) {
            m_tekstyPol[i] = (this->*kPola[i].kontrolka)->text();
            if (kPola[i].rodzaj != RodzajPola::Tekst)
                m_tekstyLiczb[i] = m_tekstyPol[i];
        }
    }
    return wynik;
}

bool frmKatalog::JestMiejsce()
{
    if (Ilosc < std::numeric_limits<std::int32_t>::max())
        return true;
    PokazBlad(QStringLiteral("Katalog ma już największą możliwą liczbę rekordów."));
    return false;
}

void frmKatalog::Sygnal()
{
    emit SygnalWydany();
    QApplication::beep();
}

QString frmKatalog::TrescBledu(const Status &status)
{
    if (!status.JestObcaZmiana())
        return status.Komunikat();
    return status.Komunikat() + QStringLiteral(".\n\nEdytor niczego nie zapisał, aby nie zniszczyć pracy tamtego "
                                               "programu.");
}

bool frmKatalog::WolnoZmieniac()
{
    if (!NrPliku.TylkoDoOdczytu())
        return true;
    if (!m_zmieniaInny.isEmpty()) {
        PokazBlad(QStringLiteral("Katalog jest otwarty tylko do odczytu, bo zmienia go inny edytor: %1.")
                          .arg(m_zmieniaInny));
        return false;
    }
    PokazBlad(QStringLiteral("Katalog jest otwarty tylko do odczytu, więc nie można go zmieniać.\nPowód: %1.")
                      .arg(katalog::PowodSystemowy(NrPliku.PowodTylkoDoOdczytu())));
    return false;
}

void frmKatalog::PrzechwycBledy(std::function<void(const QString &)> zglos) { m_zglosBlad = std::move(zglos); }

void frmKatalog::PrzechwycWyjscie(std::function<void(int)> zakoncz) { m_zakoncz = std::move(zakoncz); }

void frmKatalog::PokazBlad(const Status &status) { PokazBlad(TrescBledu(status)); }

namespace {
// Every sentence of a message ends with its full stop, also one whose end comes from the data
// layer or the system ("Powód: brak uprawnień").
QString ZKropkami(const QString &tekst)
{
    QStringList wiersze = tekst.split(u'\n');
    for (QString &w : wiersze) {
        const QString bez = w.trimmed();
        if (!bez.isEmpty() && (bez.back().isLetterOrNumber() || bez.back() == u'”' || bez.back() == u')'
                               || bez.back() == u'\''))
            w = bez + u'.';
    }
    return wiersze.join(u'\n');
}
} // namespace

void frmKatalog::PokazBlad(const QString &komunikat)
{
    const QString tekst = ZKropkami(komunikat);
    if (m_zglosBlad) {
        m_zglosBlad(tekst);
        return;
    }
    QMessageBox okno(QMessageBox::Warning, QString::fromUtf8(ustawienia::kTytulAplikacji), tekst,
                     QMessageBox::Ok, this);
    NaciskajNatychmiast(okno);
    okno.exec();
}

void frmKatalog::closeEvent(QCloseEvent *event)
{
    // Closing the window ends the program, with no question and no save.
    ZabezpieczPola();
    katalog::ZamknijKatalog(NrPliku);
    m_blokadaKomputerow.Zwolnij();
    event->accept();
}
