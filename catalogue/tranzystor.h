// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One catalogue record and its exact 73-byte form on disk, which the catalogue program reads
// too: fields back to back, no padding, numbers little-endian, texts in Windows-1250 padded
// with spaces to their width.

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>

namespace katalog {

namespace format {
constexpr int kPozycjaTyp = 0,       kRozmiarTyp = 10;
constexpr int kPozycjaPol = 10,      kRozmiarPol = 6;
constexpr int kPozycjaTO = 16,       kRozmiarTO = 8;
constexpr int kPozycjaIc = 24,       kRozmiarSingle = 4;
constexpr int kPozycjaVCB = 28;
constexpr int kPozycjaVCE = 32;
constexpr int kPozycjaVEB = 36;
constexpr int kPozycjaTemp = 40;
constexpr int kPozycjaFt = 44;
constexpr int kPozycjaCob = 48;
constexpr int kPozycjaZam = 52,      kRozmiarZam = 12;
constexpr int kPozycjaPower = 64;
constexpr int kPozycjaHFE = 68,      kRozmiarHFE = 2;
constexpr int kPozycjaTypObud = 70,  kRozmiarTypObud = 3;
constexpr int kDlugoscRekordu = 73;

static_assert(kPozycjaPol == kPozycjaTyp + kRozmiarTyp);
static_assert(kPozycjaTO == kPozycjaPol + kRozmiarPol);
static_assert(kPozycjaIc == kPozycjaTO + kRozmiarTO);
static_assert(kPozycjaVCB == kPozycjaIc + kRozmiarSingle && kPozycjaVCE == kPozycjaVCB + kRozmiarSingle);
static_assert(kPozycjaVEB == kPozycjaVCE + kRozmiarSingle && kPozycjaTemp == kPozycjaVEB + kRozmiarSingle);
static_assert(kPozycjaFt == kPozycjaTemp + kRozmiarSingle && kPozycjaCob == kPozycjaFt + kRozmiarSingle);
static_assert(kPozycjaZam == kPozycjaCob + kRozmiarSingle);
static_assert(kPozycjaPower == kPozycjaZam + kRozmiarZam);
static_assert(kPozycjaHFE == kPozycjaPower + kRozmiarSingle);
static_assert(kPozycjaTypObud == kPozycjaHFE + kRozmiarHFE);
static_assert(kDlugoscRekordu == kPozycjaTypObud + kRozmiarTypObud, "the record is 73 bytes");
} // namespace format

using RekordBajty = std::array<unsigned char, format::kDlugoscRekordu>;

// A decoded record. A text read from the file holds exactly its width in characters
// (spaces and zero characters included); a text to be written may be of any length and is
// padded or cut on encoding.
struct Tranzystor {
    QString Typ, Pol, TO;
    float Ic = 0, VCB = 0, VCE = 0, VEB = 0, Temp = 0, Ft = 0, Cob = 0;
    QString Zam;
    float Power = 0;
    std::int16_t HFE = 0;
    QString TypObud;

    bool operator==(const Tranzystor &) const = default;
};

// The blank record: empty texts (stored as spaces) and zero numbers.
inline Tranzystor PustyRekord() { return Tranzystor(); }

// Whether the Windows-1250 table maps all 256 bytes both ways, one character each. Nothing
// else here may be used when it does not.
bool KodowanieDostepne();

void Koduj(const Tranzystor &rekord, RekordBajty &bajty);
Tranzystor Dekoduj(const RekordBajty &bajty);

// Text fields one at a time. Encoding takes the first `szerokosc` characters, stores a
// character the code page lacks as '?', and pads with spaces, so exactly `szerokosc` bytes
// are written.
void KodujTekst(QStringView tekst, unsigned char *cel, int szerokosc);
QString DekodujTekst(const unsigned char *zrodlo, int szerokosc);

// A text field without the spaces that pad it, at both ends; other characters are kept.
QStringView BezSpacji(QStringView tekst);

// The code page's character for a byte, and the byte for a character (-1 when it has none).
char16_t ZnakBajtu(unsigned char bajt);
int BajtZnaku(char32_t znak);

} // namespace katalog
