// SPDX-License-Identifier: GPL-3.0-or-later
#include "konwersje.h"

#include "tranzystor.h"

#include <cmath>

namespace konwersje {
namespace {
QLocale BezGrup(QLocale l)
{
    l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return l;
}
} // namespace

QString PokazSingle(float wartosc, const QLocale &locale)
{
    return BezGrup(locale).toString(double(wartosc), 'G', 7);
}

QString PokazHFE(std::int16_t wartosc) { return QString::number(wartosc); }

std::optional<float> CzytajSingle(const QString &tekst, const QLocale &locale)
{
    bool ok = false;
    const float f = BezGrup(locale).toFloat(tekst.trimmed(), &ok);
    if (!ok || !std::isfinite(f))
        return std::nullopt;
    return f;
}

std::optional<std::int16_t> CzytajHFE(const QString &tekst, const QLocale &locale)
{
    bool ok = false;
    const double d = BezGrup(locale).toDouble(tekst.trimmed(), &ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    const double zaokraglona = std::nearbyint(d); // the default rounding: half to even
    if (zaokraglona < -32768.0 || zaokraglona > 32767.0)
        return std::nullopt;
    return std::int16_t(zaokraglona);
}

QString PokazTekst(const QString &pole)
{
    const qsizetype zero = pole.indexOf(QChar(0));
    return katalog::BezSpacji(QStringView(pole).first(zero < 0 ? pole.size() : zero)).toString();
}

} // namespace konwersje
