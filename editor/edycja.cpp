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
    const WynikZapisu wynik = ZachowajBiezacyRekord();
    if (wynik.blednePole >= 0) {
        const OpisPola &o = kPola[wynik.blednePole];
        QLineEdit *pole = this->*o.kontrolka;
        const QLocale locale;
        QString podpis;
        for (const OpisPodpisu &p : kPodpisy)
            if (p.pole == wynik.blednePole)
                podpis = (this->*p.kontrolka)->text().simplified();
        if (podpis.endsWith(u':'))
            podpis.chop(1);
        const QString oczekiwane = o.rodzaj == RodzajPola::Single
                ? QStringLiteral("liczba z „%1” jako separatorem dziesiętnym, na przykład %2, "
                                 "co do wartości nie większa niż %3")
                          .arg(locale.decimalPoint(), konwersje::PokazSingle(12.5f, locale),
                               konwersje::PokazSingle(std::numeric_limits<float>::max(), locale))
                : QStringLiteral("liczba całkowita od -32768 do 32767");
        const QString tekst = pole->text().isEmpty()
                ? QStringLiteral("Pole „%1” jest puste.").arg(podpis)
                : QStringLiteral("W polu „%1” jest „%2”, czego nie można odczytać jako liczby.")
                          .arg(podpis, pole->text());
        PokazBlad(tekst + QStringLiteral("\nPowinna tam być %1.\n\nRekord nie został zapisany.").arg(oczekiwane));
        pole->setFocus();
        pole->selectAll();
        return;
    }
    if (!wynik.status.Udany()) {
        PokazBlad(TrescBledu(wynik.status) + QStringLiteral("\n\nRekord nie został zapisany."));
        return;
    }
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
            Ilosc += 1;
            PrzejdzDo(Ilosc, true);
        }
    }
    txtTyp->setFocus();
}
