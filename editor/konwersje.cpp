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

namespace {
// 1,5E+07 as a user would type it: 1,5E7; 2,5E-02 as 2,5E-2.
QString KrotkiWykladnik(QString s)
{
    const qsizetype e = s.indexOf(u'E', 0, Qt::CaseInsensitive);
    if (e < 0)
        return s;
    qsizetype i = e + 1;
    if (i < s.size() && s[i] == u'+')
        s.remove(i, 1);
    else if (i < s.size() && s[i] == u'-')
        ++i;
    while (i + 1 < s.size() && s[i] == u'0')
        s.remove(i, 1);
    return s;
}

// 0,5 as ,5 and -0,5 as -,5: the locale's parser reads both.
QString BezZeraPrzedPrzecinkiem(const QString &s, const QString &separator)
{
    if (s.startsWith(QStringLiteral("0") + separator))
        return s.mid(1);
    if (s.startsWith(QStringLiteral("-0") + separator))
        return u'-' + s.mid(2);
    return s;
}
} // namespace

QString KrotszaPostac(const QString &tekst, int dlugosc, bool calkowita, const QLocale &locale)
{
    const QLocale l = BezGrup(locale);
    std::optional<double> wartosc;
    if (calkowita) {
        if (const auto h = CzytajHFE(tekst, locale))
            wartosc = *h;
    } else if (const auto f = CzytajSingle(tekst, locale)) {
        wartosc = *f;
    }
    if (!wartosc)
        return QString();
    const auto taSama = [&](const QString &s) {
        if (calkowita) {
            const auto h = CzytajHFE(s, locale);
            return h && double(*h) == *wartosc;
        }
        const auto f = CzytajSingle(s, locale);
        return f && double(*f) == *wartosc;
    };
    QStringList kandydaci;
    const QString separator = l.decimalPoint();
    for (int cyfry = 1; cyfry <= 9; ++cyfry)
        kandydaci << l.toString(*wartosc, 'f', std::max(0, cyfry - 1)) << l.toString(*wartosc, 'g', cyfry);
    for (int cyfry = 1; cyfry <= 9; ++cyfry)
        kandydaci << KrotkiWykladnik(l.toString(*wartosc, 'E', cyfry - 1));
    // An integer mantissa with an exponent: 25E-3.
    if (*wartosc != 0)
        for (int wykladnik = -50; wykladnik <= 40; ++wykladnik) {
            const double mantysa = std::nearbyint(*wartosc / std::pow(10.0, wykladnik));
            if (mantysa != 0 && std::fabs(mantysa) < 1e7)
                kandydaci << QString::number(qint64(mantysa)) + u'E' + QString::number(wykladnik);
        }
    QString najlepszy;
    for (QString k : std::as_const(kandydaci)) {
        k = BezZeraPrzedPrzecinkiem(k, separator);
        if (k.size() <= dlugosc && (najlepszy.isEmpty() || k.size() < najlepszy.size()) && taSama(k))
            najlepszy = k;
    }
    return najlepszy;
}

Niepoprawna DlaczegoNieSingle(const QString &tekst, const QLocale &locale)
{
    const auto d = CzytajLiczbe(tekst, locale);
    if (!d)
        return Niepoprawna::NieLiczba;
    return std::fabs(*d) > double(std::numeric_limits<float>::max()) ? Niepoprawna::ZaDuza : Niepoprawna::ZaBliskaZera;
}

QString NajwiekszySingle(const QLocale &locale)
{
    // Rounded down to two digits, so that the text itself is a single.
    return KrotkiWykladnik(BezGrup(locale).toString(3.4e38, 'E', 1));
}

QString PokazTekst(const QString &pole)
{
    const qsizetype zero = pole.indexOf(QChar(0));
    return katalog::BezSpacji(QStringView(pole).first(zero < 0 ? pole.size() : zero)).toString();
}

} // namespace konwersje
