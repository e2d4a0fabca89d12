// SPDX-License-Identifier: GPL-3.0-or-later
#include "konwersje.h"

#include "tranzystor.h"

#include <cmath>
#include <limits>

namespace konwersje {
namespace {
QLocale BezGrup(QLocale l)
{
    l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return l;
}

QString BezZnakowFormatujacych(QString s)
{
    s.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
    return s;
}

// Qt's parser does not read back every form its own conversion writes: the bidirectional
// marks around a minus sign (ar_EG, fa_IR) and an exponent written as ×10^ (sv_SE). Those
// are taken out or put in the E form, then the text is read as usual.
std::optional<double> CzytajLiczbe(const QString &tekst, const QLocale &locale)
{
    const QLocale l = BezGrup(locale);
    bool ok = false;
    double d = l.toDouble(tekst.trimmed(), &ok);
    if (!ok) {
        QString s = BezZnakowFormatujacych(tekst).trimmed();
        const QString wykladnik = BezZnakowFormatujacych(l.exponential());
        if (wykladnik.size() > 1)
            s.replace(wykladnik, QStringLiteral("E"), Qt::CaseInsensitive);
        d = l.toDouble(s, &ok);
    }
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}
} // namespace

QString PokazSingle(float wartosc, const QLocale &locale)
{
    return BezGrup(locale).toString(double(wartosc), 'G', 7);
}

QString PokazHFE(std::int16_t wartosc) { return QString::number(wartosc); }

std::optional<float> CzytajSingle(const QString &tekst, const QLocale &locale)
{
    const auto d = CzytajLiczbe(tekst, locale);
    if (!d)
        return std::nullopt;
    // As QLocale::toFloat: beyond the single's range, or so small that it would become
    // zero, the text is no single.
    if (std::fabs(*d) > double(std::numeric_limits<float>::max()) || (*d != 0 && float(*d) == 0))
        return std::nullopt;
    return float(*d);
}

std::optional<std::int16_t> CzytajHFE(const QString &tekst, const QLocale &locale)
{
    const auto d = CzytajLiczbe(tekst, locale);
    if (!d)
        return std::nullopt;
    const double zaokraglona = std::nearbyint(*d); // the default rounding: half to even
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
