#pragma once
// One catalogue record and its exact 73-byte form on disk, which the catalogue program reads
// too: fields back to back, no padding, numbers little-endian, texts in Windows-1250 padded
// with spaces to their width.

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>

namespace katalog {

namespace uklad {
constexpr int kTypOffset = 0,       kTypSize = 10;
constexpr int kPolOffset = 10,      kPolSize = 6;
constexpr int kTOOffset = 16,       kTOSize = 8;
constexpr int kIcOffset = 24,       kSingleSize = 4;
constexpr int kVCBOffset = 28;
constexpr int kVCEOffset = 32;
constexpr int kVEBOffset = 36;
constexpr int kTempOffset = 40;
constexpr int kFtOffset = 44;
constexpr int kCobOffset = 48;
constexpr int kZamOffset = 52,      kZamSize = 12;
constexpr int kPowerOffset = 64;
constexpr int kHFEOffset = 68,      kHFESize = 2;
constexpr int kTypObudOffset = 70,  kTypObudSize = 3;
constexpr int kDlugoscRekordu = 73;

static_assert(kPolOffset == kTypOffset + kTypSize);
static_assert(kTOOffset == kPolOffset + kPolSize);
static_assert(kIcOffset == kTOOffset + kTOSize);
static_assert(kVCBOffset == kIcOffset + kSingleSize && kVCEOffset == kVCBOffset + kSingleSize);
static_assert(kVEBOffset == kVCEOffset + kSingleSize && kTempOffset == kVEBOffset + kSingleSize);
static_assert(kFtOffset == kTempOffset + kSingleSize && kCobOffset == kFtOffset + kSingleSize);
static_assert(kZamOffset == kCobOffset + kSingleSize);
static_assert(kPowerOffset == kZamOffset + kZamSize);
static_assert(kHFEOffset == kPowerOffset + kSingleSize);
static_assert(kTypObudOffset == kHFEOffset + kHFESize);
static_assert(kDlugoscRekordu == kTypObudOffset + kTypObudSize, "the record is 73 bytes");
} // namespace uklad

using RekordBajty = std::array<unsigned char, uklad::kDlugoscRekordu>;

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

// Whether the Windows-1250 converter is present and maps all 256 bytes both ways. Nothing
// else here may be used when it is not.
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
