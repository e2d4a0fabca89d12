// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the fields show and read the record's values. Numbers follow the user's locale (Qt reads
// it from LC_ALL, LC_NUMERIC, LANG), with its decimal separator and no group separators.

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

namespace konwersje {

// The locale's shortest general form with at most seven significant digits: 0,5 under a
// decimal comma, 1,234568E+07 where an exponent is needed.
QString PokazSingle(float wartosc, const QLocale &locale = QLocale());
QString PokazHFE(std::int16_t wartosc);

// A plain number in the locale, surrounding spaces allowed; nothing for empty text, group
// separators, infinities, NaN and values beyond single precision.
std::optional<float> CzytajSingle(const QString &tekst, const QLocale &locale = QLocale());
// As above, rounded to the nearest integer (half to even) and within -32768 ... 32767.
std::optional<std::int16_t> CzytajHFE(const QString &tekst, const QLocale &locale = QLocale());

// For a number typed longer than its field allows: the shortest text of at most `dlugosc`
// characters that reads as the same value (,025 for 0,025), plain forms before exponents;
// empty when the text is no number or no form fits. `calkowita` for HFE.
QString KrotszaPostac(const QString &tekst, int dlugosc, bool calkowita, const QLocale &locale = QLocale());

// Why a text is no single: not a number at all, a number beyond the single's range, or one so
// near zero that it would become zero.
enum class Niepoprawna { NieLiczba, ZaDuza, ZaBliskaZera };
Niepoprawna DlaczegoNieSingle(const QString &tekst, const QLocale &locale = QLocale());
// The largest single as a user types it: 3,4E38 under a decimal comma.
QString NajwiekszySingle(const QLocale &locale = QLocale());

// A text field as shown: up to its first zero character, without surrounding spaces.
QString PokazTekst(const QString &pole);

} // namespace konwersje
