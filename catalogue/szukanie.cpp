// SPDX-License-Identifier: GPL-3.0-or-later
#include "szukanie.h"

#include "bufor.h"
#include "katalog_wewnetrzny.h"
#include "platforma.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

// The search's first test takes 16 bytes at a time with SSE2, which every x86-64 target has
// (no -march needed); other targets use the exact test alone.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define ZWD_SSE2 1
#include <emmintrin.h>
#else
#define ZWD_SSE2 0
#endif

namespace katalog {
namespace {

constexpr int kRozmiarTyp = format::kRozmiarTyp;
constexpr std::int64_t kDlugoscRekordu = format::kDlugoscRekordu;

// How each byte of the code page upper-cases.
struct WielkieLitery {
    // The byte of the upper case where that is one character of the code page; -1 for the
    // others (ß becomes SS, µ a letter the code page lacks), whose records take the text
    // comparison.
    std::int16_t bajt[256];
    // The upper case where it is one character, in the code page or not (µ's is Greek); -1
    // where it is two (ß).
    std::int32_t znak[256];
    WielkieLitery()
    {
        for (int b = 0; b < 256; ++b) {
            const QString wielkie = QString(QChar(ZnakBajtu(static_cast<unsigned char>(b)))).toUpper();
            bajt[b] = std::int16_t(wielkie.size() == 1 ? BajtZnaku(wielkie.at(0).unicode()) : -1);
            znak[b] = wielkie.size() == 1 ? std::int32_t(wielkie.at(0).unicode()) : -1;
        }
    }
};

const WielkieLitery &Wielkie()
{
    static const WielkieLitery wielkie;
    return wielkie;
}

// The answer in the forms the tests below compare with.
struct Wzorzec {
    QString szukany;
    qsizetype dlugosc = 0;
    // The answer's first characters as bytes of the code page; -1 for one it lacks.
    std::int16_t bajty[kRozmiarTyp];
#if ZWD_SSE2
    // Whether the first test is sound for this answer: no character of it is the upper case
    // of more than two bytes, and exactly one byte upper-cases to two characters. The code
    // page has that shape; the test stands aside if it ever had not.
    bool filtr = false;
    // Per place of the type, counted from its first byte that is not a space: the bytes that
    // upper-case to the answer's character there, the same byte twice where only one does,
    // and a space in both past the answer's end.
    __m128i formaA, formaB;
    // The byte that upper-cases to two characters (ß) in every place.
    __m128i dwaZnaki;
#endif

    explicit Wzorzec(const QString &s) : szukany(s), dlugosc(s.size())
    {
        for (int i = 0; i < kRozmiarTyp; ++i)
            bajty[i] = std::int16_t(i < dlugosc ? BajtZnaku(s.at(i).unicode()) : -1);
#if ZWD_SSE2
        const WielkieLitery &wielkie = Wielkie();
        int dwuznakowy = 0, ileDwuznakowych = 0;
        for (int b = 0; b < 256; ++b)
            if (wielkie.znak[b] < 0)
                dwuznakowy = b, ++ileDwuznakowych;
        filtr = ileDwuznakowych == 1;
        alignas(16) unsigned char a[16], b[16];
        std::memset(a, ' ', sizeof a);
        std::memset(b, ' ', sizeof b);
        for (int i = 0; i < kRozmiarTyp && i < dlugosc; ++i) {
            int formy[2] = {}, ile = 0;
            for (int bajt = 0; bajt < 256; ++bajt)
                if (wielkie.znak[bajt] == std::int32_t(s.at(i).unicode()) && ile++ < 2)
                    formy[ile - 1] = bajt;
            filtr = filtr && ile <= 2;
            // No byte at all: only a type holding the two-character byte can match here, and
            // that one the test passes anyway.
            a[i] = static_cast<unsigned char>(ile > 0 ? formy[0] : dwuznakowy);
            b[i] = ile > 1 ? static_cast<unsigned char>(formy[1]) : a[i];
        }
        formaA = _mm_load_si128(reinterpret_cast<const __m128i *>(a));
        formaB = _mm_load_si128(reinterpret_cast<const __m128i *>(b));
        dwaZnaki = _mm_set1_epi8(char(dwuznakowy));
#endif
    }
};

bool ZgodnyTekstowo(const unsigned char *typ, const QString &szukany)
{
    return BezSpacji(DekodujTekst(typ, kRozmiarTyp)).toString().toUpper() == szukany;
}

// The exact test of one record's type: spaces removed at both ends, upper-cased, equal to
// the answer. While every byte upper-cases to one character, the upper-cased type's
// characters stand at the bytes' own places, so the first byte that differs settles it; a
// type holding a byte that does not (ß, µ) takes the text comparison.
bool TypZgodny(const unsigned char *typ, const Wzorzec &w)
{
    const WielkieLitery &wielkie = Wielkie();
    int p = 0, k = kRozmiarTyp;
    while (p < k && typ[p] == ' ')
        ++p;
    while (k > p && typ[k - 1] == ' ')
        --k;
    // Upper-casing never shortens a text, so a longer type cannot match.
    if (k == p || k - p > w.dlugosc)
        return false;
    for (int i = p; i < k; ++i) {
        const std::int16_t b = wielkie.bajt[typ[i]];
        if (b < 0)
            return ZgodnyTekstowo(typ, w.szukany);
        if (b != w.bajty[i - p])
            return false;
    }
    return k - p == w.dlugosc;
}

#if ZWD_SSE2
constexpr int kTyp = (1 << kRozmiarTyp) - 1;

// The forms of the answer that the first test compares with, as values, so that a loop over a
// block keeps them in registers.
struct Formy {
    __m128i a, b, dwaZnaki;
    explicit Formy(const Wzorzec &w) : a(w.formaA), b(w.formaB), dwaZnaki(w.dwaZnaki) {}
};

// Whether the 16 bytes from the first of the type that is not a space hold, in each of the
// places the type has left, one of the forms the answer allows there.
inline bool FormyZgodne(__m128i bajty, int odPoczatku, const Formy &f)
{
    const int rowne = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bajty, f.a), _mm_cmpeq_epi8(bajty, f.b)));
    const int potrzebne = kTyp >> odPoczatku;
    return (rowne & potrzebne) == potrzebne;
}

// A cheap first test of one record, 16 bytes from its type's start (the type and the next
// field): false only when its type cannot match. Without the two-character byte, each byte
// of a type upper-cases to one character, so the type matches only if, from its first byte
// that is not a space, each byte is one of the forms of the answer's character at its place
// and a space follows the answer's end. Leading spaces move those places: the bytes are then
// loaded again from the first that is not one.
inline bool MozeBycZgodny(const unsigned char *typ, const Formy &f)
{
    const __m128i bajty = _mm_loadu_si128(reinterpret_cast<const __m128i *>(typ));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(bajty, f.dwaZnaki)) & kTyp)
        return true;
    const unsigned spacje = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bajty, _mm_set1_epi8(' '))) & kTyp);
    const int p = std::countr_zero(~spacje);
    if (p == 0)
        return FormyZgodne(bajty, 0, f);
    if (p == kRozmiarTyp)
        return false; // only spaces: the empty type, which no answer is
    return FormyZgodne(_mm_loadu_si128(reinterpret_cast<const __m128i *>(typ + p)), p, f);
}

// The same test for four records in a row at once, with one branch on the outcome: false only
// when none of their types can match; a group with the two-character byte is passed on to the
// test above. Whether any of the four has a leading space picks one of two forms first, so
// that a catalogue of either kind pays for one form only: without a leading space, each type
// is compared from its first byte; with one, from its first byte that is not a space, found
// and loaded again for every record of the group without a branch.
inline bool CzworkaMozeBycZgodna(const unsigned char *typ, const Formy &f)
{
    const __m128i spacja = _mm_set1_epi8(' ');
    __m128i bajty[4], spacje[4];
    __m128i dwa = _mm_setzero_si128(), naPoczatku = _mm_setzero_si128();
    for (int i = 0; i < 4; ++i) {
        bajty[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(typ + i * kDlugoscRekordu));
        spacje[i] = _mm_cmpeq_epi8(bajty[i], spacja);
        naPoczatku = _mm_or_si128(naPoczatku, spacje[i]);
        dwa = _mm_or_si128(dwa, _mm_cmpeq_epi8(bajty[i], f.dwaZnaki));
    }
    bool zgodne = false;
    if (!(_mm_movemask_epi8(naPoczatku) & 1)) {
        for (int i = 0; i < 4; ++i)
            zgodne |= FormyZgodne(bajty[i], 0, f);
    } else {
        for (int i = 0; i < 4; ++i) {
            // The scan for the first byte that is not a space stops at the type's last: a type
            // of spaces only then puts a space where the answer's first character is due, and
            // fails, and the load stays within the 16 bytes the first test may read.
            const int p = std::countr_zero(unsigned(~_mm_movemask_epi8(spacje[i])) | (1u << (kRozmiarTyp - 1)));
            zgodne |= FormyZgodne(_mm_loadu_si128(reinterpret_cast<const __m128i *>(typ + i * kDlugoscRekordu + p)), p, f);
        }
    }
    return zgodne || (_mm_movemask_epi8(dwa) & kTyp);
}

// The first of the records r, r + 4, r + 8 ... of the `ile` whose types start at `typ`, one
// record apart, whose group of four the test above passes; where none does, the first after
// the last whole group.
std::int32_t PierwszaCzworka(const unsigned char *typ, std::int32_t r, std::int32_t ile, const Formy &formy)
{
    const Formy f = formy;
    for (; r + 4 <= ile; r += 4)
        if (CzworkaMozeBycZgodna(typ + std::size_t(r) * kDlugoscRekordu, f))
            return r;
    return r;
}
#endif

// The next stretch of the file from byte `od` on that holds data, [dane, koniec); false when
// only holes, or nothing, lie past `od`. Where the system does not tell (no hole reporting,
// or the call failed), all the rest counts as data, and its reads meet any real fault.
bool NastepneDane(const platforma::Plik &plik, std::int64_t od, std::int64_t &dane, std::int64_t &koniec)
{
    constexpr std::int64_t kDoKonca = std::numeric_limits<std::int64_t>::max();
    const platforma::Wynik<platforma::Zakres> zakres = platforma::Dane(plik, od, kDoKonca);
    if (zakres.blad) {
        dane = od, koniec = kDoKonca;
        return true;
    }
    dane = zakres.wartosc.od, koniec = zakres.wartosc.koniec;
    return dane < kDoKonca;
}

// What one search needs once, whatever part of the catalogue it reads.
struct Przeszukanie {
    const PlikKatalogu &plik;
    Wzorzec wzorzec;
#if ZWD_SSE2
    Formy formy;
#endif
    bool czytajDziury = false;
    BuforWyrownany bufor;

    Przeszukanie(const PlikKatalogu &p, const QString &szukany)
        : plik(p), wzorzec(szukany)
#if ZWD_SSE2
        , formy(wzorzec)
#endif
    {
        // A hole holds records of zero bytes. Their type is ten U+0000, which an answer pasted
        // into the box may be; then the holes are read like the rest.
        static constexpr unsigned char kZera[kDlugoscRekordu] = {};
        czytajDziury = TypZgodny(kZera + format::kPozycjaTyp, wzorzec);
    }

    // The buffer set aside at the catalogue's opening, of which the blocks use the first
    // quarter, so that a tight memory limit fails no search. Where none could be set aside,
    // a fresh one; its failure is reported, not thrown into the window.
    Status Przygotuj()
    {
        try {
            bufor = PrzydzielBufor();
        } catch (const std::bad_alloc &) {
            return Status::Niepowodzenie(QStringLiteral("Za mało pamięci, by przeszukać plik %1"),
                                         PlikKomunikatu{kNazwaKatalogu, {}}, Blad(ENOMEM));
        }
        return Status::Powodzenie();
    }

    // The first matching record among od ... ostatniRekord, or with `ostatni` the last one; 0
    // when none matches. Reads the range front to back either way.
    Status Szukaj(std::int32_t od, std::int32_t ostatniRekord, bool ostatni, std::int32_t &znaleziony);
};

Status Przeszukanie::Szukaj(std::int32_t od, std::int32_t ostatniRekord, bool ostatni, std::int32_t &znaleziony)
{
    // A quarter of the rewrites' buffer: the block the kernel has just copied in is then still
    // in the core's own cache when the test reads it, which makes the search itself faster
    // than with blocks of the full size, more than it makes a plain read of the file.
    constexpr std::size_t kRozmiarBloku = kRozmiarBufora / 4;
    // Whole records per block, leaving room to place each block at its file offset's place
    // within a page of the buffer.
    constexpr std::int64_t kRekordowWBloku = (kRozmiarBloku - (kWyrownanieBufora - 1)) / kDlugoscRekordu;
    static_assert(format::kPozycjaTyp + kRozmiarTyp - 1 + 16 <= kDlugoscRekordu,
                  "the first test reads 16 bytes from any place of a record's type");
    znaleziony = 0;
    // Record numbers in 64 bits: past the last block of a catalogue of 2^31 - 1 records, the
    // next record's number is one that 32 bits cannot hold.
    for (std::int64_t pierwszy = std::max<std::int32_t>(od, 1); pierwszy <= ostatniRekord;) {
        // The records from `pierwszy` to `koniecDanych` overlap data; those between such
        // stretches lie wholly in holes.
        std::int64_t koniecDanych = ostatniRekord;
        if (!czytajDziury) {
            std::int64_t dane = 0, koniec = 0;
            if (!NastepneDane(plik.PlikWeWy(), (pierwszy - 1) * kDlugoscRekordu, dane, koniec))
                break;
            const std::int64_t odRekordu = dane / kDlugoscRekordu + 1;
            if (odRekordu > ostatniRekord)
                break;
            pierwszy = std::max(pierwszy, odRekordu);
            koniecDanych = std::min<std::int64_t>(ostatniRekord, koniec / kDlugoscRekordu + (koniec % kDlugoscRekordu != 0));
        }
        while (pierwszy <= koniecDanych) {
            const std::int32_t wBloku = std::int32_t(std::min<std::int64_t>(kRekordowWBloku, koniecDanych - pierwszy + 1));
            const std::int64_t pozycja = (pierwszy - 1) * kDlugoscRekordu;
            unsigned char *const blok = bufor.get() + pozycja % std::int64_t(kWyrownanieBufora);
            const Status s = CzytajBlok(plik, blok, std::int64_t(wBloku) * kDlugoscRekordu, pozycja);
            if (!s.Udany())
                return s;
            const auto rekord = [&](std::int32_t r) { return blok + std::size_t(r) * kDlugoscRekordu + format::kPozycjaTyp; };
            for (std::int32_t r = 0; r < wBloku;) {
#if ZWD_SSE2
                if (wzorzec.filtr)
                    r = PierwszaCzworka(rekord(0), r, wBloku, formy);
#endif
                const std::int32_t ile = std::min(4, wBloku - r);
                for (std::int32_t i = r; i < r + ile; ++i) {
#if ZWD_SSE2
                    if (wzorzec.filtr && !MozeBycZgodny(rekord(i), formy))
                        continue;
#endif
                    if (TypZgodny(rekord(i), wzorzec)) {
                        znaleziony = std::int32_t(pierwszy + i);
                        if (!ostatni)
                            return Status::Powodzenie();
                    }
                }
                r += ile;
            }
            pierwszy += wBloku;
        }
    }
    return Status::Powodzenie();
}

} // namespace

Status ZnajdzTyp(const PlikKatalogu &plik, std::int32_t ilosc, const QString &szukany,
                 std::int32_t &znaleziony)
{
    return ZnajdzNastepnyTyp(plik, 0, ilosc, szukany, znaleziony);
}

Status ZnajdzNastepnyTyp(const PlikKatalogu &plik, std::int32_t po, std::int32_t ilosc, const QString &szukany,
                         std::int32_t &znaleziony)
{
    znaleziony = 0;
    if (szukany.isEmpty() || po >= ilosc)
        return Status::Powodzenie();
    Przeszukanie p(plik, szukany);
    if (Status s = p.Przygotuj(); !s.Udany())
        return s;
    return p.Szukaj(po + 1, ilosc, false, znaleziony);
}

Status ZnajdzPoprzedniTyp(const PlikKatalogu &plik, std::int32_t przed, const QString &szukany,
                          std::int32_t &znaleziony)
{
    znaleziony = 0;
    if (szukany.isEmpty() || przed <= 1)
        return Status::Powodzenie();
    Przeszukanie p(plik, szukany);
    if (Status s = p.Przygotuj(); !s.Udany())
        return s;
    // Stretches of a million records (73 MB) from the shown one towards the first, each read
    // front to back for its last match: a match near the shown record costs one stretch, and
    // none costs what Znajdź's scan of those records does.
    constexpr std::int32_t kOdcinek = 1 << 20;
    for (std::int32_t koniec = przed - 1; koniec >= 1; koniec -= kOdcinek) {
        const std::int32_t od = koniec > kOdcinek ? koniec - kOdcinek + 1 : 1;
        if (Status s = p.Szukaj(od, koniec, true, znaleziony); !s.Udany() || znaleziony > 0)
            return s;
    }
    return Status::Powodzenie();
}

} // namespace katalog
