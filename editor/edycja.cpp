// SPDX-License-Identifier: GPL-3.0-or-later
// Editing the current record, saving it, and appending a blank one.

#include "frmkatalog.h"
#include "konwersje.h"
#include "opisy.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include <limits>

void frmKatalog::plcEdit_Click()
{
    if (WolnoZmieniac())
        OdbezpieczPola();
    txtTyp->setFocus();
}

void frmKatalog::plcSave_Click()
{
    // The focus stays where it was, and the fields keep their text as typed.
    if (!WolnoZmieniac())
        return;
    UzgodnijZDyskiem(false, true);
    // Typing into a record that another program changed or cut away meanwhile is written
    // only when the user says so; otherwise the record is shown as it is now.
    katalog::RekordPokazany porownaj = m_naDysku;
    bool dopisz = false;
    if (m_pokazany && TrwaWpisywanie()) {
        katalog::RekordBajty teraz;
        if (Biezacy > Ilosc) {
            if (!ZapytajOZapisMimoZmiany(QStringLiteral("Inny program skrócił katalog: nie ma w nim już rekordu %1, "
                                                        "który edytujesz.\n\nCzy zapisać wpisane dane jako nowy "
                                                        "rekord na końcu katalogu?\nNie: pola pokażą ostatni rekord "
                                                        "katalogu.").arg(Biezacy))) {
                m_powiadomiono.clear();
                PrzejdzDo(Ilosc);
                return;
            }
            dopisz = true;
        } else if (katalog::CzytajSurowy(NrPliku, Biezacy, teraz).Udany() && teraz != m_naDysku.bajty) {
            if (!ZapytajOZapisMimoZmiany(QStringLiteral("Inny program zmienił rekord %1, gdy wpisywano w nim dane.\n\n"
                                                        "Czy zapisać wpisane dane w miejsce zmian tamtego programu?\n"
                                                        "Nie: pola pokażą rekord taki, jaki jest teraz w pliku.")
                                                 .arg(Biezacy))) {
                m_powiadomiono.clear();
                PrzejdzDo(Biezacy);
                return;
            }
            porownaj.bajty = teraz;
        }
    }
    const WynikZapisu wynik = ZachowajBiezacyRekord(&porownaj, dopisz);
    if (wynik.blednePole >= 0) {
        const OpisPola &o = kPola[wynik.blednePole];
        QLineEdit *pole = this->*o.kontrolka;
        QString podpis;
        for (const OpisPodpisu &p : kPodpisy)
            if (p.pole == wynik.blednePole)
                podpis = (this->*p.kontrolka)->text().simplified();
        if (podpis.endsWith(u':'))
            podpis.chop(1);
        const QString tekst = pole->text();
        QString opis;
        if (tekst.trimmed().isEmpty()) {
            opis = QStringLiteral("Pole „%1” jest puste.").arg(podpis);
        } else if (o.rodzaj == RodzajPola::HFE) {
            opis = QStringLiteral("W polu „%1” jest „%2”, a wzmocnienie musi być liczbą całkowitą od -32768 do 32767.")
                           .arg(podpis, tekst);
        } else {
            switch (konwersje::DlaczegoNieSingle(tekst)) {
            case konwersje::Niepoprawna::ZaDuza:
                opis = QStringLiteral("Liczba „%1” w polu „%2” jest za duża. Największa liczba, jaką można "
                                      "zapisać, to %3.").arg(tekst, podpis, konwersje::NajwiekszySingle());
                break;
            case konwersje::Niepoprawna::ZaBliskaZera:
                opis = QStringLiteral("Liczba „%1” w polu „%2” jest tak bliska zera, że nie można jej zapisać; "
                                      "wpisz 0 albo liczbę dalszą od zera.").arg(tekst, podpis);
                break;
            case konwersje::Niepoprawna::NieLiczba:
                opis = QStringLiteral("W polu „%1” jest „%2”, czego nie można odczytać jako liczby. Powinna tam być "
                                      "liczba z „%3” jako separatorem dziesiętnym, na przykład %4.")
                               .arg(podpis, tekst, QLocale().decimalPoint(), konwersje::PokazSingle(12.5f));
                break;
            }
        }
        PokazBlad(opis + QStringLiteral("\n\nRekord nie został zapisany."));
        pole->setFocus();
        pole->selectAll();
        return;
    }
    if (!wynik.status.Udany()) {
        PokazOdmowe(wynik.status, QStringLiteral("\n\nRekord nie został zapisany."));
        return;
    }
    m_powiadomiono.clear();
    ZabezpieczPola();
}

void frmKatalog::plcNew_Click()
{
    // The blank record is written at once, behind the last one; nothing changes if it
    // cannot be. Once written it is part of the catalogue, shown or not.
    // Behind the last record the file holds now, which may be one another program appended.
    if (WolnoZmieniac() && (UzgodnijZDyskiem(false, true), JestMiejsce())) {
        katalog::RekordBajty pusty;
        katalog::Koduj(katalog::PustyRekord(), pusty);
        std::int32_t numer = 0;
        if (const katalog::Status s = katalog::DopiszRekord(NrPliku, Ilosc, pusty, nullptr, numer); !s.Udany()) {
            PokazOdmowe(s, {});
        } else {
            Ilosc = numer;
            PoWlasnejZmianie();
            PrzejdzDo(Ilosc, true);
        }
    }
    txtTyp->setFocus();
}
