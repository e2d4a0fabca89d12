// Inserting and deleting through the copy that replaces the catalogue in one rename.

#include "pomoc.h"
#include "rewrite.h"
#include "sysio.h"

#include <QFile>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace katalog;

namespace {

QByteArray zero() { return QByteArray(73, '\0'); }

// What a rewrite should leave, from the file's bytes, by the record-by-record definition.
QByteArray oczekiwane(const QByteArray &plik, bool rozsun, int ilosc, int k)
{
    QByteArray wynik;
    for (int i = 1; i <= ilosc; ++i) {
        QByteArray r = rekordZ(plik, i);
        r += QByteArray(73 - r.size(), '\0');
        if (!rozsun && i == k)
            continue;
        wynik += r;
        if (rozsun && i == k && k < ilosc)
            wynik += zero();
    }
    return wynik;
}

} // namespace

class tst_przepisanie : public QObject
{
    Q_OBJECT
    std::unique_ptr<FolderTestowy> folder;

    WynikPrzepisania przepisz(bool rozsun, PlikKatalogu &plik, int ilosc, int k)
    {
        return rozsun ? RozsunRekordy(plik, ilosc, k) : UsunRekord(plik, ilosc, k);
    }

private slots:
    void init() { folder = std::make_unique<FolderTestowy>(); }
    void cleanup()
    {
        sys::ustawPrzechwyt(nullptr);
        folder.reset();
    }

    void results_data()
    {
        QTest::addColumn<QByteArray>("plik");
        QTest::addColumn<bool>("rozsun");
        QTest::addColumn<int>("ilosc");
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("dlugosc"); // records in the result
        const QByteArray piec = fixture(5);
        QTest::newRow("delete 3 of 5") << piec << false << 5 << 3 << 4;
        QTest::newRow("delete 5 of 5") << piec << false << 5 << 5 << 4;
        QTest::newRow("delete 1 of 5") << piec << false << 5 << 1 << 4;
        QTest::newRow("delete the only record") << fixture(1) << false << 1 << 1 << 0;
        QTest::newRow("delete on an empty file") << QByteArray() << false << 1 << 1 << 0;
        QTest::newRow("insert behind 2 of 5") << piec << true << 5 << 2 << 6;
        QTest::newRow("insert behind 5 of 5") << piec << true << 5 << 5 << 5;
        QTest::newRow("insert on an empty file") << QByteArray() << true << 1 << 1 << 1;
        QTest::newRow("count beyond the file") << piec << false << 7 << 2 << 6;
        QTest::newRow("uncounted tail of 36 not copied") << piec + QByteArray(36, 'x') << false << 5 << 5 << 4;
        QTest::newRow("counted tail of 40 copied") << piec + QByteArray(40, 'x') << false << 6 << 1 << 5;
        QTest::newRow("delete the unsaved position") << piec << false << 6 << 6 << 5;
    }
    void results()
    {
        QFETCH(QByteArray, plik);
        QFETCH(bool, rozsun);
        QFETCH(int, ilosc);
        QFETCH(int, k);
        QFETCH(int, dlugosc);
        zapiszPlik(QStringLiteral("katalog.dat"), plik);
        QVERIFY(::chmod("katalog.dat", 0640) == 0);
        PlikKatalogu h;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, h).ok());
        const WynikPrzepisania w = przepisz(rozsun, h, ilosc, k);
        QVERIFY2(w.status.ok(), qPrintable(w.status.komunikat()));
        QVERIFY(w.zatwierdzony);
        QCOMPARE(wpisy(), QStringList{"KATALOG.DAT"});
        const QByteArray wynik = czytajPlik(QStringLiteral("KATALOG.DAT"));
        QCOMPARE(wynik.size(), dlugosc * 73);
        QCOMPARE(wynik, oczekiwane(plik, rozsun, ilosc, k).left(dlugosc * 73));
        struct stat st;
        QVERIFY(::stat("KATALOG.DAT", &st) == 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0640));

        // The handle handed back is the new catalogue.
        QVERIFY(ZapiszRekord(h, 1, przyklad(QStringLiteral("PRZEZ"))).ok());
        QCOMPARE(rekordZ(czytajPlik(QStringLiteral("KATALOG.DAT")), 1), bajty(przyklad(QStringLiteral("PRZEZ"))));
        ZamknijKatalog(h);
    }

    // Whatever sits under the temporary name is removed as an entry, never followed.
    void leftoverTemporaryEntries_data()
    {
        QTest::addColumn<QString>("rodzaj");
        QTest::newRow("long leftover") << "dlugi";
        QTest::newRow("lower-case leftover") << "male";
        QTest::newRow("symlink to another file") << "symlink";
        QTest::newRow("hard link to the catalogue") << "hardlink";
    }
    void leftoverTemporaryEntries()
    {
        QFETCH(QString, rodzaj);
        const QByteArray przed = fixture(5);
        zapiszPlik(QStringLiteral("katalog.dat"), przed);
        const QByteArray ofiara("nie wolno mnie zmienić");
        zapiszPlik(QStringLiteral("inny.txt"), ofiara);
        if (rodzaj == "dlugi")
            zapiszPlik(QStringLiteral("KATALOG.TMP"), fixture(50));
        else if (rodzaj == "male")
            zapiszPlik(QStringLiteral("katalog.tmp"), fixture(50));
        else if (rodzaj == "symlink")
            QVERIFY(::symlink("inny.txt", "KATALOG.TMP") == 0);
        else
            QVERIFY(::link("katalog.dat", "KATALOG.TMP") == 0);
        PlikKatalogu h;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, h).ok());
        const WynikPrzepisania w = UsunRekord(h, 5, 2);
        QVERIFY2(w.status.ok(), qPrintable(w.status.komunikat()));
        ZamknijKatalog(h);
        QCOMPARE(czytajPlik(QStringLiteral("KATALOG.DAT")), oczekiwane(przed, false, 5, 2));
        QCOMPARE(czytajPlik(QStringLiteral("inny.txt")), ofiara);
        QCOMPARE(wpisy(), (QStringList{"KATALOG.DAT", "inny.txt"}));
    }

    // Records nobody touched come out as they went in, whatever their bytes.
    void untouchedRecordsStayByteExact()
    {
        QByteArray dane;
        for (int i = 0; i < 4 * 73; ++i)
            dane += char(i % 256);
        dane += QByteArray(73, '\xFF'); // NaN floats
        zapiszPlik(QStringLiteral("katalog.dat"), dane);
        PlikKatalogu h;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, h).ok());
        for (int i = 0; i < 5; ++i) {
            QVERIFY(RozsunRekordy(h, 5, 2).status.ok());
            QVERIFY(UsunRekord(h, 6, 3).status.ok());
        }
        ZamknijKatalog(h);
        QCOMPARE(czytajPlik(QStringLiteral("KATALOG.DAT")), dane);
    }

    void refusesWhenTheCatalogueWasReplaced()
    {
        zapiszPlik(QStringLiteral("katalog.dat"), fixture(3));
        PlikKatalogu h;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, h).ok());
        QVERIFY(::unlink("katalog.dat") == 0);
        zapiszPlik(QStringLiteral("katalog.dat"), fixture(7));
        const WynikPrzepisania w = UsunRekord(h, 3, 1);
        QVERIFY(!w.zatwierdzony);
        QVERIFY(!w.status.ok());
        QCOMPARE(czytajPlik(QStringLiteral("katalog.dat")), fixture(7));
        ZamknijKatalog(h);
    }

    // Each system call of the rewrite made to fail in turn: before the rename nothing has
    // changed and no copy is left; after it the new catalogue stands. Either way the handle
    // reads what the file holds.
    void failureAtEveryCall_data()
    {
        QTest::addColumn<bool>("rozsun");
        QTest::addColumn<int>("blad");
        QTest::addColumn<QString>("nazwa"); // the catalogue's name before the rewrite
        for (bool rozsun : {false, true})
            for (int blad : {EIO, ENOSPC, EACCES})
                for (const char *nazwa : {"katalog.dat", "KATALOG.DAT"})
                    QTest::addRow("%s %s %s", rozsun ? "insert" : "delete", strerrorname_np(blad), nazwa)
                            << rozsun << blad << QString::fromLatin1(nazwa);
    }
    void failureAtEveryCall()
    {
        QFETCH(bool, rozsun);
        QFETCH(int, blad);
        QFETCH(QString, nazwa);
        const QByteArray przed = fixture(5);
        const QByteArray po = oczekiwane(przed, rozsun, 5, 2);
        int udane = 0;
        for (int k = 1;; ++k) {
            FolderTestowy folder;
            zapiszPlik(nazwa, przed);
            PlikKatalogu h;
            QVERIFY(OtworzKatalog(kNazwaKatalogu, h).ok());
            int wywolanie = 0;
            QByteArray nieudane;
            sys::ustawPrzechwyt([&](const char *nazwa) {
                if (++wywolanie != k)
                    return 0;
                nieudane = nazwa;
                return blad;
            });
            const WynikPrzepisania w = przepisz(rozsun, h, 5, 2);
            sys::ustawPrzechwyt(nullptr);
            const QStringList zostalo = wpisy();
            QCOMPARE(zostalo.size(), 1);
            const QByteArray teraz = czytajPlik(zostalo.front());
            QCOMPARE(teraz, w.zatwierdzony ? po : przed);
            // Every failure is reported, except that of closing the replaced catalogue's
            // handle, which cannot matter; a close after the commit may be either.
            if (!(w.zatwierdzony && nieudane == "close"))
                QVERIFY2(w.status.ok() == (wywolanie < k), nieudane);
            RekordBajty b;
            QVERIFY(CzytajSurowy(h, 1, b).ok());
            QCOMPARE(QByteArray(reinterpret_cast<char *>(b.data()), 73), teraz.left(73));
            // The next rewrite works and lands under the final name.
            QVERIFY(przepisz(rozsun, h, 5, 2).status.ok());
            QCOMPARE(wpisy(), QStringList{"KATALOG.DAT"});
            ZamknijKatalog(h);
            if (wywolanie < k)
                break; // the whole rewrite ran without reaching call k
            udane += w.zatwierdzony;
        }
        QVERIFY(udane > 0); // some failures came after the commit
    }
};

QTEST_GUILESS_MAIN(tst_przepisanie)
#include "tst_przepisanie.moc"
