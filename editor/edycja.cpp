// SPDX-License-Identifier: GPL-3.0-or-later
// Editing the current record, saving it, and appending a blank one.

#include "frmkatalog.h"
#include "konwersje.h"
#include "opisy.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include <limits>

// Handles three commands on the window's current record. Edit unlocks the fields; Save has
// ZachowajBiezacyRekord convert and write them, and locks them again only on success; New writes a
// blank record first and then moves to it, unlocked. Each asks WolnoZmieniac before changing
// anything, and that call itself tells the user of a refusal.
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
    const WynikZapisu wynik = ZachowajBiezacyRekord();
    if (wynik.blednePole >= 0) {
        const OpisPola &o = kPola[wynik.blednePole];
        QLineEdit *pole = this->*o.kontrolka;
        QString podpis;
        // The message names the field by its on-screen caption, matched by index into kPola, with
        // line breaks and a final colon removed.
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
            // One arg() call fills both places, so a "%2" typed by the user is not taken for a
            // placeholder.
            opis = QStringLiteral("W polu „%1” jest „%2”, a wzmocnienie musi być liczbą całkowitą od -32768 do 32767.")
                           .arg(podpis, tekst);
        } else {
            // Meaningful only for text already refused: any finite number within range is reported
            // as ZaBliskaZera. 1E39 gives ZaDuza, 1E-60 ZaBliskaZera.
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
        PokazBlad(TrescBledu(wynik.status) + QStringLiteral("\n\nRekord nie został zapisany."));
        return;
    }
    // Reached only after a successful write; the failure paths return earlier, leaving the lock
    // and the typed text alone.
    ZabezpieczPola();
}

void frmKatalog::plcNew_Click()
{
    // The blank record is written at once, behind the last one; nothing changes if it
    // cannot be. Once written it is part of the catalogue, shown or not.
    if (WolnoZmieniac() && JestMiejsce()) {
        if (const katalog::Status s = katalog::ZapiszRekord(NrPliku, Ilosc + 1, katalog::PustyRekord(), Pokazywany());
            !s.Udany()) {
            PokazBlad(s);
        } else {
            // The count must grow before the move, to keep Biezacy <= Ilosc: with 7 records,
            // number 8 is written, Ilosc becomes 8, then 8 is shown. If showing fails, the count
            // still includes it.
            Ilosc += 1;
            PrzejdzDo(Ilosc, true);
        }
    }
    txtTyp->setFocus();
}
