// SPDX-License-Identifier: GPL-3.0-or-later
// The code page, on every system the editor is built for. The file is shared with the
// catalogue program, so every system must read every byte as the same character and store
// the same byte for it.

#include "pomoc.h"
#include "tranzystor.h"

#include <QTest>

#include <optional>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

using namespace katalog;

namespace {

// Windows-1250, bytes 0x80 ... 0xFF. The five bytes the code page leaves unassigned
// (0x81 0x83 0x88 0x90 0x98) stand for the control characters of the same number, so that
// any byte of a record reads as a character and is written back unchanged.
constexpr char16_t kGornaPolowa[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

char16_t Oczekiwany(int bajt) { return bajt < 0x80 ? char16_t(bajt) : kGornaPolowa[bajt - 0x80]; }

// The character the system's own converter gives a byte of Windows-1250 (glibc's iconv; on
// Windows, the system's code page 1250): none for a byte it leaves undefined, an empty
// optional when it has no such converter at all, with the reason in `powod`.
std::optional<char32_t> ZnakSystemu(unsigned char bajt, bool &zdefiniowany, QString &powod)
{
    zdefiniowany = false;
#ifdef _WIN32
    wchar_t znak = 0;
    const char zrodlo = char(bajt);
    if (MultiByteToWideChar(1250, MB_ERR_INVALID_CHARS, &zrodlo, 1, &znak, 1) == 1)
        zdefiniowany = true;
    else if (GetLastError() != ERROR_NO_UNICODE_TRANSLATION) {
        powod = QStringLiteral("no code page 1250 here (error %1)").arg(GetLastError());
        return std::nullopt;
    }
    return char32_t(znak);
#else
    const iconv_t konwerter = iconv_open("UTF-32LE", "CP1250");
    if (konwerter == iconv_t(-1)) {
        powod = QStringLiteral("iconv has no CP1250 here");
        return std::nullopt;
    }
    char zrodlo[1] = {char(bajt)};
    unsigned char cel[4] = {};
    char *we = zrodlo, *wy = reinterpret_cast<char *>(cel);
    size_t zostalo = 1, miejsce = sizeof cel;
    zdefiniowany = iconv(konwerter, &we, &zostalo, &wy, &miejsce) != size_t(-1) && miejsce == 0;
    iconv_close(konwerter);
    return char32_t(cel[0] | cel[1] << 8 | cel[2] << 16 | char32_t(cel[3]) << 24);
#endif
}

} // namespace

class tst_strona_kodowa : public QObject
{
    Q_OBJECT
    std::unique_ptr<FolderTestowy> folder;

private slots:
    void init() { folder = std::make_unique<FolderTestowy>(); }
    void cleanup() { folder.reset(); }

    void wszystkieBajtyToTeSameZnaki()
    {
        QVERIFY(KodowanieDostepne());
        for (int b = 0; b < 256; ++b) {
            QCOMPARE(ZnakBajtu(static_cast<unsigned char>(b)), Oczekiwany(b));
            QCOMPARE(BajtZnaku(Oczekiwany(b)), b);
        }
        // Through the text fields as well: 256 bytes read and written back unchanged.
        unsigned char wszystkie[256], zpowrotem[256];
        for (int b = 0; b < 256; ++b)
            wszystkie[b] = static_cast<unsigned char>(b);
        KodujTekst(DekodujTekst(wszystkie, 256), zpowrotem, 256);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(zpowrotem), 256),
                 QByteArray(reinterpret_cast<const char *>(wszystkie), 256));
    }

    // The same against a converter that owes nothing to the code's table: the system's own.
    // It leaves the five unassigned bytes undefined, where the editor has its control
    // characters; every other byte must be its character.
    void bajtyJakWKonwerterzeSystemu()
    {
        QString powod;
        QList<int> niezdefiniowane;
        for (int b = 0; b < 256; ++b) {
            bool zdefiniowany = false;
            const std::optional<char32_t> znak = ZnakSystemu(static_cast<unsigned char>(b), zdefiniowany, powod);
            if (!znak)
                QSKIP(qPrintable(powod));
            if (!zdefiniowany) {
                niezdefiniowane << b;
                continue;
            }
            QVERIFY2(char32_t(ZnakBajtu(static_cast<unsigned char>(b))) == *znak,
                     qPrintable(QStringLiteral("byte 0x%1: U+%2 here, U+%3 from the system")
                                        .arg(b, 2, 16, QChar(u'0'))
                                        .arg(uint(ZnakBajtu(static_cast<unsigned char>(b))), 4, 16, QChar(u'0'))
                                        .arg(uint(*znak), 4, 16, QChar(u'0'))));
            QCOMPARE(BajtZnaku(*znak), b);
        }
        // At most the five, so that nearly every byte was compared.
        for (int b : std::as_const(niezdefiniowane))
            QVERIFY2(b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98,
                     qPrintable(QStringLiteral("the system leaves byte 0x%1 undefined").arg(b, 2, 16, QChar(u'0'))));
    }

    void brakujacyZnakToPytajnik_data()
    {
        QTest::addColumn<QString>("tekst");
        QTest::addColumn<QByteArray>("zapisane");
        // A look-alike that a best-fit converter would take (ñ to n, Ā to A) is still '?'.
        QTest::newRow("ñ") << QStringLiteral("Señor") << QByteArray("Se?or");
        QTest::newRow("Ā") << QStringLiteral("\u0100B") << QByteArray("?B");
        QTest::newRow("pismo CJK") << QStringLiteral("BC\u65E5") << QByteArray("BC?");
        // A character outside the BMP is one character and one '?'.
        QTest::newRow("para zastępcza") << QStringLiteral("A\U0001F600B") << QByteArray("A?B");
        QTest::newRow("znak zastępczy") << QStringLiteral("\uFFFD") << QByteArray("?");
        // SUB is a character of the code page like any other, not a marker of a missing one.
        QTest::newRow("SUB") << QStringLiteral("\u001A") << QByteArray("\x1A");
        QTest::newRow("polskie litery") << QStringLiteral("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ")
                                        << QByteArray("\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF");
    }

    void brakujacyZnakToPytajnik()
    {
        QFETCH(QString, tekst);
        QFETCH(QByteArray, zapisane);
        const int szerokosc = 20;
        QVERIFY(zapisane.size() <= szerokosc);
        unsigned char pole[szerokosc];
        KodujTekst(tekst, pole, szerokosc);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(pole), szerokosc),
                 zapisane + QByteArray(szerokosc - zapisane.size(), ' '));
    }
};

QTEST_GUILESS_MAIN(tst_strona_kodowa)
#include "tst_strona_kodowa.moc"
