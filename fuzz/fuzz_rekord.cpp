// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a record, shown through the window's conversions and stored back; and any
// text read as the numeric fields read it. Nothing may crash, and what the rules promise
// must hold.

#include "konwersje.h"
#include "tranzystor.h"

#include <QLocale>
#include <QString>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
void Sprawdz(bool warunek)
{
    if (!warunek)
        std::abort();
}

const QLocale &locale(unsigned char wybor)
{
    static const QLocale pl(QStringLiteral("pl_PL")), en(QStringLiteral("en_US"));
    return wybor & 1 ? en : pl;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *dane, size_t ile)
{
    if (ile < 1)
        return 0;
    const QLocale &loc = locale(dane[0]);
    ++dane, --ile;

    if (ile >= katalog::format::kDlugoscRekordu) {
        katalog::RekordBajty b;
        std::memcpy(b.data(), dane, b.size());
        const katalog::Tranzystor r = katalog::Dekoduj(b);
        katalog::RekordBajty znowu;
        katalog::Koduj(r, znowu);
        Sprawdz(znowu == b); // an untouched record stores back byte for byte

        // What the fields would show, saved as the save command would.
        katalog::Tranzystor zapisany;
        zapisany.Typ = konwersje::PokazTekst(r.Typ);
        Sprawdz(zapisany.Typ.size() <= katalog::format::kRozmiarTyp);
        for (float katalog::Tranzystor::*f : {&katalog::Tranzystor::Ic, &katalog::Tranzystor::VCB,
                                              &katalog::Tranzystor::Ft, &katalog::Tranzystor::Power}) {
            const QString pokazany = konwersje::PokazSingle(r.*f, loc);
            const auto z = konwersje::CzytajSingle(pokazany, loc);
            // A finite value always reads back, as the value shown.
            Sprawdz(z.has_value() == std::isfinite(r.*f));
            if (z)
                Sprawdz(konwersje::PokazSingle(*z, loc) == pokazany);
        }
        const auto h = konwersje::CzytajHFE(konwersje::PokazHFE(r.HFE), loc);
        Sprawdz(h && *h == r.HFE);
        katalog::Koduj(zapisany, znowu);
        dane += b.size(), ile -= b.size();
    }

    // The rest as text typed into a field.
    const QString tekst = QString::fromUtf8(reinterpret_cast<const char *>(dane), qsizetype(ile));
    if (const auto f = konwersje::CzytajSingle(tekst, loc))
        Sprawdz(std::isfinite(*f));
    if (const auto h = konwersje::CzytajHFE(tekst, loc)) // what was read shows back as itself
        Sprawdz(konwersje::CzytajHFE(konwersje::PokazHFE(*h), loc) == h);
    unsigned char pole[katalog::format::kRozmiarZam + 1];
    pole[katalog::format::kRozmiarZam] = 0xA5;
    katalog::KodujTekst(tekst, pole, katalog::format::kRozmiarZam);
    Sprawdz(pole[katalog::format::kRozmiarZam] == 0xA5); // exactly the field's width written
    Sprawdz(konwersje::PokazTekst(katalog::DekodujTekst(pole, katalog::format::kRozmiarZam)).size() <= katalog::format::kRozmiarZam);
    return 0;
}
