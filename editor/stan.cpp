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

#include <limits>

using katalog::Status;

bool frmKatalog::Form_Load()
{
    if (!katalog::KodowanieDostepne()) {
        PokazBlad(QStringLiteral("Brak konwertera strony kodowej Windows-1250 (biblioteka Qt bez ICU); "
                                 "bez niego nie można odczytać katalogu."));
        return false;
    }
    DlugoscRekordu = katalog::format::kDlugoscRekordu;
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
    Biezacy = Ilosc;
    PokazBiezacyRekord();
    ZabezpieczPola();
    return true;
}

bool frmKatalog::PokazBiezacyRekord()
{
    katalog::Tranzystor r;
    if (const Status s = katalog::CzytajRekord(NrPliku, Biezacy, r); !s.Udany()) {
        m_pokazany = false;
        ZabezpieczPola();
        PokazBlad(s.Komunikat() + QStringLiteral("\n\nPola pokazują inny rekord; nie można ich zapisać, "
                                                 "dopóki rekord %1 nie zostanie odczytany.").arg(Biezacy));
        return false;
    }
    m_pokazany = true;
    Rekord = r;
    for (const OpisPola &o : kPola) {
        QString tekst;
        if (o.tekst)
            tekst = konwersje::PokazTekst(Rekord.*o.tekst);
        else if (o.liczba)
            tekst = konwersje::PokazSingle(Rekord.*o.liczba);
        else
            tekst = konwersje::PokazHFE(Rekord.HFE);
        // The maximum length limits typing only. QLineEdit would also cut a longer value
        // shown here (1,234568E+07 in a field of 6), and a save would then write the stump,
        // so while such a value is shown its field's limit is its length.
        QLineEdit *pole = this->*o.kontrolka;
        pole->setMaxLength(std::max<int>(o.maxLength, int(tekst.size())));
        pole->setText(tekst);
    }
    return true;
}

bool frmKatalog::PrzejdzDo(std::int32_t n)
{
    const std::int32_t poprzedni = Biezacy;
    const bool bylPokazany = m_pokazany;
    Biezacy = n;
    if (PokazBiezacyRekord())
        return true;
    // The fields still show the record we came from, which is current again.
    Biezacy = poprzedni;
    m_pokazany = bylPokazany;
    return false;
}

frmKatalog::WynikZapisu frmKatalog::ZachowajBiezacyRekord()
{
    WynikZapisu wynik;
    if (!m_pokazany) {
        wynik.status = Status::Blad(QStringLiteral("Rekord %1 nie został odczytany z pliku, więc pola "
                                                   "nie pokazują jego zawartości").arg(Biezacy));
        return wynik;
    }
    katalog::Tranzystor nowy;
    for (int i = 0; i < int(std::size(kPola)); ++i) {
        const OpisPola &o = kPola[i];
        const QString tekst = (this->*o.kontrolka)->text();
        if (o.tekst) {
            nowy.*o.tekst = tekst; // padded or cut to its width when encoded
        } else if (o.liczba) {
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
    wynik.status = katalog::ZapiszSurowy(NrPliku, Biezacy, bajty);
    if (wynik.status.Udany())
        Rekord = katalog::Dekoduj(bajty); // as written: texts padded or cut to their width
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

void frmKatalog::PokazBlad(const Status &status) { zglosBlad(status.Komunikat()); }

void frmKatalog::PokazBlad(const QString &tekst) { zglosBlad(tekst); }

void frmKatalog::OknoBledu(const QString &tekst)
{
    QMessageBox okno(QMessageBox::Warning, QString::fromUtf8(ustawienia::kTytulAplikacji), tekst,
                     QMessageBox::Ok, this);
    okno.exec();
}

void frmKatalog::closeEvent(QCloseEvent *event)
{
    // Closing the window ends the program, with no question and no save.
    ZabezpieczPola();
    katalog::ZamknijKatalog(NrPliku);
    event->accept();
}
