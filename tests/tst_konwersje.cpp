// SPDX-License-Identifier: GPL-3.0-or-later
// How the fields show and read numbers and texts, under a decimal comma and a decimal point.

#include "konwersje.h"

#include <QProcess>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace konwersje;

// Checks that numbers and texts are shown and read back as the fields need, with the locale passed
// in explicitly instead of taken from the machine's settings. Qt Test pairs the slots by name: a
// slot ending in _data fills a table, and the slot without that ending runs once per row and
// fetches the cells by column name. Some slots pin the exact text or value of one direction;
// others feed shown text back into the reader, so a change to one side that the other does not
// follow fails here. The class has no fields, so the slots can run in any order.
class tst_konwersje : public QObject
{
    Q_OBJECT

private slots:
    void pokazSingle_data()
    {
        // The columns come before the rows, and each row streams its cells in this order. The
        // types must match too, hence the f suffix on the numbers: a double in a float column
        // stops the test.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<float>("wartosc");
        QTest::addColumn<QString>("tekst");
        QTest::newRow("pl half") << "pl_PL" << 0.5f << "0,5";
        QTest::newRow("en half") << "en_US" << 0.5f << "0.5";
        QTest::newRow("pl zero") << "pl_PL" << 0.0f << "0";
        QTest::newRow("pl seven digits, no groups") << "pl_PL" << 1234567.0f << "1234567";
        // Seven significant digits are kept: 12345678 has eight, so it turns to exponent form and
        // 1.2345678 rounds to 1,234568.
        QTest::newRow("pl eight digits need an exponent") << "pl_PL" << 12345678.0f << "1,234568E+07";
        QTest::newRow("pl small") << "pl_PL" << 0.0001f << "0,0001";
        // 0.0001 above is still written out in full; one decade lower the exponent form starts,
        // with at least two exponent digits.
        QTest::newRow("pl tiny") << "pl_PL" << 1e-5f << "1E-05";
        // As a double this float is about 0.10000000149; the digits past the seventh must not
        // show.
        QTest::newRow("pl single's own digits") << "pl_PL" << 0.1f << "0,1";
        QTest::newRow("pl negative") << "pl_PL" << -2.5f << "-2,5";
    }
    void pokazSingle()
    {
        QFETCH(QString, locale);
        QFETCH(float, wartosc);
        QFETCH(QString, tekst);
        QCOMPARE(PokazSingle(wartosc, QLocale(locale)), tekst);
    }

    // The shorter form the tip suggests for a number typed longer than its field: the same
    // value, read back by the same conversion, in no more characters than the field takes.
    void krotszaPostac_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("tekst");
        QTest::addColumn<int>("dlugosc");
        QTest::addColumn<bool>("calkowita");
        QTest::addColumn<QString>("krotsza"); // empty: none fits
        QTest::newRow("leading zero") << "pl_PL" << "0,025" << 4 << false << ",025";
        QTest::newRow("negative leading zero") << "pl_PL" << "-0,25" << 4 << false << "-,25";
        QTest::newRow("decimal point") << "en_US" << "0.025" << 4 << false << ".025";
        QTest::newRow("trailing zeros") << "pl_PL" << "1,500" << 3 << false << "1,5";
        QTest::newRow("thousand as exponent") << "pl_PL" << "1000" << 3 << false << "1E3";
        // Dropping the leading zero gives ",00025" and a usual mantissa gives "2,5E-4", six
        // characters each; only the integer mantissa gets down to the five allowed.
        QTest::newRow("integer mantissa") << "pl_PL" << "0,00025" << 5 << false << "25E-5";
        QTest::newRow("none fits") << "pl_PL" << "12345" << 4 << false << "";
        QTest::newRow("no number") << "pl_PL" << "abcde" << 4 << false << "";
        // For an integer field the shorter text only has to round to the same whole number: 100,4
        // is stored as 100 anyway.
        QTest::newRow("HFE rounds to the same") << "pl_PL" << "100,4" << 4 << true << "100";
        QTest::newRow("HFE too long") << "pl_PL" << "12345" << 4 << true << "";
    }
    void krotszaPostac()
    {
        QFETCH(QString, locale);
        QFETCH(QString, tekst);
        QFETCH(int, dlugosc);
        QFETCH(bool, calkowita);
        QFETCH(QString, krotsza);
        const QLocale l(locale);
        const QString wynik = KrotszaPostac(tekst, dlugosc, calkowita, l);
        QCOMPARE(wynik, krotsza);
        // Whole-number rows are left out because their value may change (100,4 against 100). The
        // empty check also keeps "abcde", which has no value to dereference, away from here.
        if (!wynik.isEmpty() && !calkowita)
            QCOMPARE(*CzytajSingle(wynik, l), *CzytajSingle(tekst, l));
    }

    // The largest single as the number message gives it: typed as it stands, it is stored.
    void najwiekszySingle()
    {
        const QLocale pl(QStringLiteral("pl_PL"));
        QCOMPARE(NajwiekszySingle(pl), QStringLiteral("3,4E38"));
        QVERIFY(CzytajSingle(NajwiekszySingle(pl), pl));
        QCOMPARE(DlaczegoNieSingle(QStringLiteral("1E39"), pl), Niepoprawna::ZaDuza);
        QCOMPARE(DlaczegoNieSingle(QStringLiteral("-1E39"), pl), Niepoprawna::ZaDuza);
        // Not zero, yet below the smallest single, so it is refused with its own reason instead of
        // being stored as 0.
        QCOMPARE(DlaczegoNieSingle(QStringLiteral("1E-50"), pl), Niepoprawna::ZaBliskaZera);
        // Under the decimal comma a point makes the text no number at all, which is a different
        // reason from being out of range.
        QCOMPARE(DlaczegoNieSingle(QStringLiteral("1.5"), pl), Niepoprawna::NieLiczba);
    }

    void czytajSingle_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("tekst");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<float>("wartosc");
        QTest::newRow("pl comma") << "pl_PL" << "1,5" << true << 1.5f;
        QTest::newRow("en point") << "en_US" << "1.5" << true << 1.5f;
        QTest::newRow("pl surrounding spaces") << "pl_PL" << "  1,5 " << true << 1.5f;
        // This is the text pokazSingle expects for 12345678: the digit lost in showing stays lost,
        // and 12345680 comes back.
        QTest::newRow("pl exponent as shown") << "pl_PL" << "1,234568E+07" << true << 12345680.0f;
        QTest::newRow("pl integer") << "pl_PL" << "80" << true << 80.0f;
        QTest::newRow("pl point rejected") << "pl_PL" << "1.5" << false << 0.0f;
        QTest::newRow("en comma rejected") << "en_US" << "1,5" << false << 0.0f;
        // In the refused rows the last cell is only a filler, since the value is compared only
        // when ok is true.
        QTest::newRow("empty") << "pl_PL" << "" << false << 0.0f;
        QTest::newRow("only spaces") << "pl_PL" << "   " << false << 0.0f;
        QTest::newRow("letters") << "pl_PL" << "abc" << false << 0.0f;
        QTest::newRow("group separator") << "pl_PL" << "1 234" << false << 0.0f;
        // Read with groups this would be 1234; it is refused, so a comma typed as a decimal sign
        // cannot turn into thousands.
        QTest::newRow("en group separator") << "en_US" << "1,234" << false << 0.0f;
        QTest::newRow("inf") << "pl_PL" << "inf" << false << 0.0f;
        QTest::newRow("nan") << "pl_PL" << "nan" << false << 0.0f;
        QTest::newRow("beyond single") << "pl_PL" << "1E39" << false << 0.0f;
        QTest::newRow("below single") << "pl_PL" << "1E-50" << false << 0.0f;
    }
    void czytajSingle()
    {
        QFETCH(QString, locale);
        QFETCH(QString, tekst);
        QFETCH(bool, ok);
        QFETCH(float, wartosc);
        const auto f = CzytajSingle(tekst, QLocale(locale));
        QCOMPARE(f.has_value(), ok);
        // A failed QCOMPARE returns from the slot, so the dereference is reached only when there
        // is a value.
        if (ok)
            QCOMPARE(*f, wartosc);
    }

    void czytajHFE_data()
    {
        QTest::addColumn<QString>("tekst");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("wartosc");
        // Halves go to the even neighbour: 12,5 gives 12, while 13,5 in the next row gives 14.
        QTest::newRow("twelve and a half to even") << "12,5" << true << 12;
        QTest::newRow("thirteen and a half to even") << "13,5" << true << 14;
        QTest::newRow("minus two and a half") << "-2,5" << true << -2;
        QTest::newRow("below half") << "7,49" << true << 7;
        QTest::newRow("spaces") << " 250 " << true << 250;
        QTest::newRow("lowest") << "-32768" << true << -32768;
        QTest::newRow("highest after rounding") << "32767,4" << true << 32767;
        // The range is checked after rounding: 32767,5 goes to the even 32768, one past the
        // highest 16-bit value, while 32767,4 still fits.
        QTest::newRow("rounds past the highest") << "32767,5" << false << 0;
        QTest::newRow("below the lowest") << "-32769" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("group separator") << "1 234" << false << 0;
        QTest::newRow("nan") << "nan" << false << 0;
    }
    void czytajHFE()
    {
        QFETCH(QString, tekst);
        QFETCH(bool, ok);
        QFETCH(int, wartosc);
        const auto h = CzytajHFE(tekst, QLocale(QStringLiteral("pl_PL")));
        QCOMPARE(h.has_value(), ok);
        if (ok)
            QCOMPARE(int(*h), wartosc);
    }

    // What every shown single reads back as: the shown value, rounded to seven digits.
    void pokazaneSingleWracajaBezZmian()
    {
        const QLocale pl(QStringLiteral("pl_PL"));
        for (float f : {0.1f, 1.0f / 3.0f, 123456.78f, 3.4e38f, 1.5e-38f, -7.25f}) {
            const auto z = CzytajSingle(PokazSingle(f, pl), pl);
            QVERIFY2(z.has_value(), qPrintable(PokazSingle(f, pl)));
            // The texts are compared, not the floats: 1/3 is shown as 0,3333333, which reads back
            // as a neighbouring float but must show the same again.
            QCOMPARE(PokazSingle(*z, pl), PokazSingle(f, pl));
        }
    }

    // What a field shows must be accepted when it is saved, in every locale: those of the
    // system (locale -a) and every one in Qt's own data, which the user's settings may pick
    // whatever the system has installed.
    void pokazaneLiczbyWracajaWKazdymLocale_data()
    {
        QTest::addColumn<QString>("nazwa");
        QProcess locale;
        locale.start(QStringLiteral("locale"), {QStringLiteral("-a")});
        // If the command is missing, fails or takes over ten seconds, its rows are left out and
        // Qt's own locales below are still tested.
        if (locale.waitForFinished(10000) && locale.exitCode() == 0)
            for (const QByteArray &n : locale.readAllStandardOutput().split('\n'))
                if (!n.trimmed().isEmpty())
                    QTest::addRow("system %s", n.trimmed().constData()) << QString::fromLocal8Bit(n.trimmed());
        for (const QLocale &l : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory))
            QTest::addRow("Qt %s", qPrintable(l.name())) << l.name();
    }
    void pokazaneLiczbyWracajaWKazdymLocale()
    {
        QFETCH(QString, nazwa);
        const QLocale l(nazwa);
        // These values have at most seven significant digits, so the float itself must return, not
        // just its text. They cover plain and exponent form with minus signs on the number and on
        // the exponent, which locales write differently.
        for (float f : {0.0f, 0.5f, -2.5f, 1e7f, 5e-5f, -1.234568e7f, -5e-5f, 3.4e38f, 123456.7f}) {
            const QString tekst = PokazSingle(f, l);
            const auto z = CzytajSingle(tekst, l);
            QVERIFY2(z.has_value(), qPrintable(QStringLiteral("%1 shown as %2").arg(double(f)).arg(tekst)));
            QCOMPARE(*z, f);
        }
        for (std::int16_t h : {std::int16_t(0), std::int16_t(-5), std::int16_t(-32768), std::int16_t(32767)}) {
            // PokazHFE takes no locale, so the one text it gives must be readable under each of
            // them.
            const auto z = CzytajHFE(PokazHFE(h), l);
            QVERIFY2(z.has_value(), qPrintable(PokazHFE(h)));
            QCOMPARE(*z, h);
        }
    }

    void pokazTekst_data()
    {
        QTest::addColumn<QString>("pole");
        QTest::addColumn<QString>("tekst");
        QTest::newRow("padded") << "BC107     " << "BC107";
        QTest::newRow("spaces both sides") << "  AB      " << "AB";
        QTest::newRow("zero bytes") << QString(10, QChar(0)) << "";
        // The text ends at the first zero character; what follows it in the field is dropped.
        QTest::newRow("zero ends the text") << QStringLiteral("AB") + QChar(0) + QStringLiteral("CD") << "AB";
        // Only spaces are stripped, so QString::trimmed(), which also removes tabs, would fail
        // this row.
        QTest::newRow("only spaces stripped") << "\tAB\t" << "\tAB\t";
    }
    void pokazTekst()
    {
        QFETCH(QString, pole);
        QFETCH(QString, tekst);
        QCOMPARE(PokazTekst(pole), tekst);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_konwersje)
#include "tst_konwersje.moc"
