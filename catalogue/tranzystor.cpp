// SPDX-License-Identifier: GPL-3.0-or-later
#include "tranzystor.h"

#include "strona_kodowa.h"

#include <cstring>
#include <memory>

namespace katalog {
namespace {

// Both directions of the code page as tables, built once from its characters and checked
// to be a bijection on all 256 bytes. Going through tables instead of an encoder lets us
// store '?' for a missing character (a converter would write 0x1A) and cut on characters.
struct StronaKodowa {
    // Stays false unless the constructor reaches its last line, so tables left half filled by an
    // early return are reported as unavailable.
    bool dostepna = false;
    char16_t znak[256] = {};
    std::unique_ptr<std::int16_t[]> bajt; // indexed by UTF-16 unit, -1 when unmapped

    StronaKodowa() : bajt(new std::int16_t[0x10000])
    {
        // The new array starts with indeterminate values, and the duplicate test below relies on
        // -1 meaning "not yet taken".
        std::fill_n(bajt.get(), 0x10000, std::int16_t(-1));
        const char16_t(&znaki)[256] = ZnakiStronyKodowej();
        for (int i = 0; i < 256; ++i) {
            const char16_t z = znaki[i];
            // A character met twice could not be turned back into one byte, so the build stops
            // here, before either table is changed for this byte.
            if (QChar::isSurrogate(z) || bajt[z] != -1)
                return;
            znak[i] = z;
            bajt[z] = std::int16_t(i);
        }
        dostepna = true;
    }
};

const StronaKodowa &Strona()
{
    // Built on the first call, and the language guarantees that concurrent first calls construct
    // it only once.
    static const StronaKodowa s;
    return s;
}

float SingleZBajtow(const unsigned char *p)
{
    // Assembling by shifts gives the same value on any host byte order: 00 00 80 3F becomes
    // 0x3F800000, which is 1.0f.
    const std::uint32_t bity = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8
            | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    float f;
    // Copying the bits avoids the aliasing and alignment trouble of reading a float through a cast
    // pointer.
    std::memcpy(&f, &bity, sizeof f);
    return f;
}

void SingleDoBajtow(unsigned char *p, float f)
{
    std::uint32_t bity;
    std::memcpy(&bity, &f, sizeof bity);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(bity >> (8 * i));
}

} // namespace

bool KodowanieDostepne() { return Strona().dostepna; }

char16_t ZnakBajtu(unsigned char b) { return Strona().znak[b]; }

// The table ends at U+FFFF, so the range test must come before the indexing.
int BajtZnaku(char32_t z) { return z < 0x10000 ? Strona().bajt[z] : -1; }

void KodujTekst(QStringView tekst, unsigned char *cel, int szerokosc)
{
    // n counts bytes written while i counts UTF-16 units; they drift apart after a surrogate pair,
    // which takes two units but gives one byte.
    int n = 0;
    for (qsizetype i = 0; i < tekst.size() && n < szerokosc; ++n) {
        char32_t z = tekst[i].unicode();
        // A surrogate pair is one character and becomes one '?'.
        if (QChar::isHighSurrogate(z) && i + 1 < tekst.size() && tekst[i + 1].isLowSurrogate())
            z = QChar::surrogateToUcs4(tekst[i], tekst[i + 1]), i += 2;
        else
            ++i;
        const int b = QChar::isSurrogate(z) ? -1 : BajtZnaku(z);
        cel[n] = b < 0 ? '?' : static_cast<unsigned char>(b);
    }
    // The loop ends with n at most szerokosc, so the count is never negative: "BC107" in a width
    // of 10 gets five spaces, a full field none.
    std::memset(cel + n, ' ', szerokosc - n);
}

QString DekodujTekst(const unsigned char *zrodlo, int szerokosc)
{
    QString s(szerokosc, Qt::Uninitialized);
    for (int i = 0; i < szerokosc; ++i)
        s[i] = QChar(ZnakBajtu(zrodlo[i]));
    return s;
}

QStringView BezSpacji(QStringView tekst)
{
    qsizetype p = 0, k = tekst.size();
    while (p < k && tekst[p] == u' ')
        ++p;
    // Testing k > p stops the scan when the text is all spaces, and the result is then empty.
    while (k > p && tekst[k - 1] == u' ')
        --k;
    // The result points into the caller's characters, so it is valid only as long as they are.
    return tekst.sliced(p, k - p);
}

void Koduj(const Tranzystor &r, RekordBajty &b)
{
    using namespace format;
    // The fields cover the record without gaps, so every byte of b is overwritten and its old
    // content does not matter.
    unsigned char *p = b.data();
    KodujTekst(r.Typ, p + kPozycjaTyp, kRozmiarTyp);
    KodujTekst(r.Pol, p + kPozycjaPol, kRozmiarPol);
    KodujTekst(r.TO, p + kPozycjaTO, kRozmiarTO);
    SingleDoBajtow(p + kPozycjaIc, r.Ic);
    SingleDoBajtow(p + kPozycjaVCB, r.VCB);
    SingleDoBajtow(p + kPozycjaVCE, r.VCE);
    SingleDoBajtow(p + kPozycjaVEB, r.VEB);
    SingleDoBajtow(p + kPozycjaTemp, r.Temp);
    SingleDoBajtow(p + kPozycjaFt, r.Ft);
    SingleDoBajtow(p + kPozycjaCob, r.Cob);
    KodujTekst(r.Zam, p + kPozycjaZam, kRozmiarZam);
    SingleDoBajtow(p + kPozycjaPower, r.Power);
    // As an unsigned value a negative number keeps its two's complement bits: -2 becomes 0xFFFE,
    // stored as FE FF.
    const auto hfe = static_cast<std::uint16_t>(r.HFE);
    p[kPozycjaHFE] = static_cast<unsigned char>(hfe);
    p[kPozycjaHFE + 1] = static_cast<unsigned char>(hfe >> 8);
    KodujTekst(r.TypObud, p + kPozycjaTypObud, kRozmiarTypObud);
}

Tranzystor Dekoduj(const RekordBajty &b)
{
    using namespace format;
    const unsigned char *p = b.data();
    Tranzystor r;
    // The padding stays in the text, so a decoded "BC107" with its five spaces does not compare
    // equal to a record holding the bare "BC107".
    r.Typ = DekodujTekst(p + kPozycjaTyp, kRozmiarTyp);
    r.Pol = DekodujTekst(p + kPozycjaPol, kRozmiarPol);
    r.TO = DekodujTekst(p + kPozycjaTO, kRozmiarTO);
    r.Ic = SingleZBajtow(p + kPozycjaIc);
    r.VCB = SingleZBajtow(p + kPozycjaVCB);
    r.VCE = SingleZBajtow(p + kPozycjaVCE);
    r.VEB = SingleZBajtow(p + kPozycjaVEB);
    r.Temp = SingleZBajtow(p + kPozycjaTemp);
    r.Ft = SingleZBajtow(p + kPozycjaFt);
    r.Cob = SingleZBajtow(p + kPozycjaCob);
    r.Zam = DekodujTekst(p + kPozycjaZam, kRozmiarZam);
    r.Power = SingleZBajtow(p + kPozycjaPower);
    // The bytes are joined unsigned and only then made signed, so FE FF gives -2 again.
    r.HFE = static_cast<std::int16_t>(std::uint16_t(p[kPozycjaHFE]) | std::uint16_t(p[kPozycjaHFE + 1]) << 8);
    r.TypObud = DekodujTekst(p + kPozycjaTypObud, kRozmiarTypObud);
    return r;
}

} // namespace katalog
