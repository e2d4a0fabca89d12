// SPDX-License-Identifier: GPL-3.0-or-later
// Inserting and deleting through the copy that replaces the catalogue in one rename.

#include "platforma.h"
#include "pomoc.h"
#include "rewrite.h"
#include "wywolania.h"

#include <QFile>
#include <QtTest>

#include <fcntl.h>
#include <filesystem>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace katalog;

namespace {

QByteArray ZeroweBajty() { return QByteArray(73, '\0'); }

// What a rewrite should leave, from the file's bytes, by the record-by-record definition.
QByteArray oczekiwane(const QByteArray &plik, bool rozsun, int ilosc, int k)
{
    QByteArray wynik;
    for (int i = 1; i <= ilosc; ++i) {
        QByteArray r = RekordZPliku(plik, i);
        r += QByteArray(73 - r.size(), '\0');
        if (!rozsun && i == k)
            continue;
        wynik += r;
        if (rozsun && i == k && k < ilosc)
            wynik += ZeroweBajty();
    }
    return wynik;
}

} // namespace

class tst_przepisanie : public QObject
{
    Q_OBJECT
    std::unique_ptr<FolderTestowy> folder;

    WynikPrzepisania Przepisz(bool rozsun, PlikKatalogu &plik, int ilosc, int k)
    {
        return rozsun ? RozsunRekordy(plik, ilosc, k) : UsunRekord(plik, ilosc, k);
    }

private slots:
    void init() { folder = std::make_unique<FolderTestowy>(); }
    void cleanup()
    {
        folder.reset();
    }

    void wyniki_data()
    {
        QTest::addColumn<QByteArray>("plik");
        QTest::addColumn<bool>("rozsun");
        QTest::addColumn<int>("ilosc");
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("dlugosc"); // records in the result
        // Every ftruncate refused with EPERM, as a FAT driver refuses even one to the length a
        // file has: a copy written to its end needs none, and a short one is filled with zeros.
        QTest::addColumn<bool>("bezFtruncate");
        const QByteArray piec = ZestawRekordow(5);
        QTest::newRow("delete 3 of 5") << piec << false << 5 << 3 << 4 << false;
        QTest::newRow("delete 5 of 5") << piec << false << 5 << 5 << 4 << false;
        QTest::newRow("delete 1 of 5") << piec << false << 5 << 1 << 4 << false;
        QTest::newRow("delete the only record") << ZestawRekordow(1) << false << 1 << 1 << 0 << false;
        QTest::newRow("delete on an empty file") << QByteArray() << false << 1 << 1 << 0 << false;
        QTest::newRow("insert behind 2 of 5") << piec << true << 5 << 2 << 6 << false;
        QTest::newRow("insert behind 5 of 5") << piec << true << 5 << 5 << 5 << false;
        QTest::newRow("insert on an empty file") << QByteArray() << true << 1 << 1 << 1 << false;
        QTest::newRow("count beyond the file") << piec << false << 7 << 2 << 6 << false;
        QTest::newRow("uncounted tail of 36 not copied") << piec + QByteArray(36, 'x') << false << 5 << 5 << 4 << false;
        QTest::newRow("counted tail of 40 copied") << piec + QByteArray(40, 'x') << false << 6 << 1 << 5 << false;
        QTest::newRow("delete the unsaved position") << piec << false << 6 << 6 << 5 << false;
        QTest::newRow("delete 3 of 5, no ftruncate") << piec << false << 5 << 3 << 4 << true;
        QTest::newRow("insert behind 2 of 5, no ftruncate") << piec << true << 5 << 2 << 6 << true;
        QTest::newRow("count beyond the file, no ftruncate") << piec << false << 7 << 2 << 6 << true;
        QTest::newRow("insert on an empty file, no ftruncate") << QByteArray() << true << 1 << 1 << 1 << true;
    }
    void wyniki()
    {
        QFETCH(QByteArray, plik);
        QFETCH(bool, rozsun);
        QFETCH(int, ilosc);
        QFETCH(int, k);
        QFETCH(int, dlugosc);
        QFETCH(bool, bezFtruncate);
        ZapiszPlik(QStringLiteral("katalog.dat"), plik);
        QVERIFY(::chmod("katalog.dat", 0640) == 0);
        // As the system keeps it: 0640 on Linux, only writable or not on Windows.
        struct stat st;
        QVERIFY(::stat("katalog.dat", &st) == 0);
        const auto prawa = st.st_mode & 07777;
        PlikKatalogu h;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, h).Udany());
        if (bezFtruncate)
            system::UstawPrzechwyt([](const system::Wywolanie &w) { return qstrcmp(w.nazwa, "ftruncate") ? 0 : int(EPERM); });
        const WynikPrzepisania w = Przepisz(rozsun, h, ilosc, k);
        system::UstawPrzechwyt(nullptr);
        QVERIFY2(w.status.Udany(), qPrintable(w.status.Komunikat()));
        QVERIFY(w.zatwierdzony);
        QCOMPARE(Wpisy(), QStringList{NazwaPoPrzepisaniu()});
        const QByteArray wynik = CzytajPlik(QStringLiteral("KATALOG.DAT"));
        QCOMPARE(wynik.size(), dlugosc * 73);
        QCOMPARE(wynik, oczekiwane(plik, rozsun, ilosc, k).left(dlugosc * 73));
        QVERIFY(::stat("KATALOG.DAT", &st) == 0);
        QCOMPARE(st.st_mode & 07777, prawa);

        // The handle handed back is the new catalogue.
        QVERIFY(ZapiszRekord(h, 1, Przyklad(QStringLiteral("PRZEZ"))).Udany());
        QCOMPARE(RekordZPliku(CzytajPlik(QStringLiteral("KATALOG.DAT")), 1), Bajty(Przyklad(QStringLiteral("PRZEZ"))));
        ZamknijKatalog(h);
    }

    // Whatever sits under the temporary name is removed as an entry, never followed.
    void pozostawionePlikiTymczasowe_data()
    {
        QTest::addColumn<QString>("rodzaj");
        QTest::newRow("long leftover") << "dlugi";
        QTest::newRow("lower-case leftover") << "male";
        QTest::newRow("symlink to another file") << "symlink";
        // Judged as the link it is: not as the target, which may be another editor's catalogue.
        QTest::newRow("symlink to a file another editor holds") << "symlink zablokowany";
        QTest::newRow("hard link to the catalogue") << "hardlink";
    }
    void pozostawionePlikiTymczasowe()
    {
        QFETCH(QString, rodzaj);
        const QByteArray przed = ZestawRekordow(5);
        ZapiszPlik(QStringLiteral("katalog.dat"), przed);
        const QByteArray ofiara("nie wolno mnie zmienić");
        ZapiszPlik(QStringLiteral("inny.txt"), ofiara);
        if (rodzaj == "dlugi")
            ZapiszPlik(QStringLiteral("KATALOG.TMP"), ZestawRekordow(50));
        else if (rodzaj == "male")
            ZapiszPlik(QStringLiteral("katalog.tmp"), ZestawRekordow(50));
        else if (rodzaj.startsWith(u"symlink")) {
            std::error_code blad;
            std::filesystem::create_symlink("inny.txt", "KATALOG.TMP", blad);
            // Windows lets only privileged users make symbolic links, and MinGW's library
            // does not make them at all.
            if (blad == std::errc::operation_not_permitted || blad == std::errc::function_not_supported)
                QSKIP("no symbolic links here");
            QVERIFY2(!blad, blad.message().c_str());
        } else {
#ifdef Q_OS_WIN
            // Wine removes a deleted hard link's name only when the last handle of the file
            // closes, and the catalogue stays open.
            QSKIP("a deleted hard link stays while the file is open");
#endif
            std::error_code blad;
            std::filesystem::create_hard_link("katalog.dat", "KATALOG.TMP", blad);
            QVERIFY2(!blad, blad.message().c_str());
        }
        // The other editor's lock, as it takes one on its catalogue.
        platforma::Plik innyEdytor;
        if (rodzaj == "symlink zablokowany") {
            platforma::Wynik<platforma::Plik> fd = platforma::Otworz(platforma::kFolderRoboczy, "inny.txt", platforma::Tryb::Zapis);
            QVERIFY(!fd.blad);
            innyEdytor = std::move(fd.wartosc);
            QVERIFY(!platforma::Zablokuj(innyEdytor, platforma::Blokada::Wylaczna));
        }
        PlikKatalogu h;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, h).Udany());
        const WynikPrzepisania w = UsunRekord(h, 5, 2);
        QVERIFY2(w.status.Udany(), qPrintable(w.status.Komunikat()));
        ZamknijKatalog(h);
        QCOMPARE(CzytajPlik(QStringLiteral("KATALOG.DAT")), oczekiwane(przed, false, 5, 2));
        QCOMPARE(CzytajPlik(QStringLiteral("inny.txt")), ofiara);
        QStringList zostaly{NazwaPoPrzepisaniu(), "inny.txt"};
        zostaly.sort();
        QCOMPARE(Wpisy(), zostaly);
    }

    // Records nobody touched come out as they went in, whatever their bytes.
    void nietknieteRekordyZostajaBajtWBajt()
    {
        QByteArray dane;
        for (int i = 0; i < 4 * 73; ++i)
            dane += char(i % 256);
        dane += QByteArray(73, '\xFF'); // NaN floats
        ZapiszPlik(QStringLiteral("katalog.dat"), dane);
        PlikKatalogu h;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, h).Udany());
        for (int i = 0; i < 5; ++i) {
            const Status rozsuniecie = RozsunRekordy(h, 5, 2).status;
            QVERIFY2(rozsuniecie.Udany(), qPrintable(rozsuniecie.Komunikat()));
            const Status usuniecie = UsunRekord(h, 6, 3).status;
            QVERIFY2(usuniecie.Udany(), qPrintable(usuniecie.Komunikat()));
        }
        ZamknijKatalog(h);
        QCOMPARE(CzytajPlik(QStringLiteral("KATALOG.DAT")), dane);
    }

#ifdef _WIN32
    // The attributes the user gave the catalogue (attrib +h, +s) are the new file's after an
    // insert or a delete. (Wine keeps only these two; Windows keeps I and O too, and they go
    // the same way.)
    void atrybutyUzytkownikaZostaja_data()
    {
        QTest::addColumn<bool>("rozsun");
        QTest::addColumn<quint32>("atrybuty");
        for (bool rozsun : {false, true}) {
            const char *polecenie = rozsun ? "insert" : "delete";
            QTest::addRow("%s: hidden", polecenie) << rozsun << quint32(FILE_ATTRIBUTE_HIDDEN);
            QTest::addRow("%s: system", polecenie) << rozsun << quint32(FILE_ATTRIBUTE_SYSTEM);
            QTest::addRow("%s: hidden and system", polecenie)
                    << rozsun << quint32(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        }
    }
    void atrybutyUzytkownikaZostaja()
    {
        QFETCH(bool, rozsun);
        QFETCH(quint32, atrybuty);
        constexpr quint32 kUzytkownika = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(3));
        QVERIFY(SetFileAttributesW(L"katalog.dat", atrybuty));
        // Where the file system keeps no attributes (Wine without extended attributes), the
        // test has nothing to check.
        if ((GetFileAttributesW(L"katalog.dat") & kUzytkownika) != atrybuty)
            QSKIP("the file system does not keep these attributes");
        PlikKatalogu h;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, h).Udany());
        const WynikPrzepisania w = Przepisz(rozsun, h, 3, 2);
        QVERIFY2(w.status.Udany(), qPrintable(w.status.Komunikat()));
        ZamknijKatalog(h);
        QCOMPARE(CzytajPlik(QStringLiteral("KATALOG.DAT")), oczekiwane(ZestawRekordow(3), rozsun, 3, 2));
        const DWORD po = GetFileAttributesW(L"KATALOG.DAT");
        QCOMPARE(po & kUzytkownika, atrybuty);
        QVERIFY(!(po & FILE_ATTRIBUTE_READONLY));
    }
#endif

    void odmawiaGdyKatalogPodmieniono()
    {
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(3));
        PlikKatalogu h;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, h).Udany());
        QVERIFY(::unlink("katalog.dat") == 0);
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(7));
        // Where a removed file that is still open keeps its name until it is closed (Windows
        // without POSIX deletion, Wine), the name still leads to the open file: no other file
        // took its place, and there is nothing to refuse.
        const platforma::Wynik<platforma::Wlasciwosci> otwarty = platforma::WlasciwosciPliku(h.PlikWeWy());
        const platforma::Wynik<platforma::Wlasciwosci> wpis =
                platforma::WlasciwosciWpisu(platforma::kFolderRoboczy, "katalog.dat", true);
        QVERIFY(!otwarty.blad);
        if (!wpis.blad && wpis.wartosc.TenSamPlik(otwarty.wartosc))
            QSKIP("the removed file kept its name while open: no other file took its place");
        const WynikPrzepisania w = UsunRekord(h, 3, 1);
        QVERIFY(!w.zatwierdzony);
        QVERIFY(!w.status.Udany());
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), ZestawRekordow(7));
        ZamknijKatalog(h);
    }

    // Each system call of the rewrite made to fail in turn: before the rename nothing has
    // changed and no copy is left; after it the new catalogue stands. Either way the handle
    // reads what the file holds.
    void awariaPrzyKazdymWywolaniu_data()
    {
        QTest::addColumn<bool>("rozsun");
        QTest::addColumn<int>("blad");
        QTest::addColumn<QString>("nazwa"); // the catalogue's name before the rewrite
        for (bool rozsun : {false, true})
            for (const BladTestowy &blad : kBledyTestowe)
                for (const char *nazwa : {"katalog.dat", "KATALOG.DAT"})
                    QTest::addRow("%s %s %s", rozsun ? "insert" : "delete", blad.nazwa, nazwa)
                            << rozsun << blad.kod << QString::fromLatin1(nazwa);
    }
    void awariaPrzyKazdymWywolaniu()
    {
        QFETCH(bool, rozsun);
        QFETCH(int, blad);
        QFETCH(QString, nazwa);
        const QByteArray przed = ZestawRekordow(5);
        const QByteArray po = oczekiwane(przed, rozsun, 5, 2);
        int udane = 0;
        KazdeWywolanieZawodzi(blad, false, [&](ProbaAwarii &proba) {
            FolderTestowy folder;
            ZapiszPlik(nazwa, przed);
            PlikKatalogu h;
            QVERIFY(OtworzKatalog(kNazwaKatalogu, h).Udany());
            proba.Wlacz();
            const WynikPrzepisania w = Przepisz(rozsun, h, 5, 2);
            proba.Wylacz();
            const QStringList zostalo = Wpisy();
            QVERIFY2(zostalo.size() == 1, qPrintable(zostalo.join(u' ')));
            const QByteArray teraz = CzytajPlik(zostalo.front());
            QVERIFY2(teraz == (w.zatwierdzony ? po : przed), proba.Opis());
            // Every failure is reported, except that of closing the replaced catalogue's
            // handle, which cannot matter; a close after the commit may be either.
            if (!(w.zatwierdzony && proba.Nieudane() == "close"))
                QVERIFY2(w.status.Udany() == !proba.Trafiona(), proba.Opis());
            RekordBajty b;
            QVERIFY(CzytajSurowy(h, 1, b).Udany());
            QCOMPARE(QByteArray(reinterpret_cast<char *>(b.data()), 73), teraz.left(73));
            // The next rewrite works and lands under the final name.
            QVERIFY(Przepisz(rozsun, h, 5, 2).status.Udany());
            QCOMPARE(Wpisy(), QStringList{NazwaPoPrzepisaniu(nazwa)});
            ZamknijKatalog(h);
            udane += proba.Trafiona() && w.zatwierdzony;
        });
        QVERIFY(udane > 0); // some failures came after the commit
    }

    // The copy has no name while it is written, so that a program stopped during the copy
    // leaves nothing behind; it becomes KATALOG.TMP just before the rename. Where the file
    // system cannot make an unnamed file, the copy is KATALOG.TMP from the start.
    void kopiaBezNazwy_data()
    {
        QTest::addColumn<int>("blad"); // what the unnamed open answers; 0: it works
        QTest::addColumn<QStringList>("podczasKopii");
        QTest::newRow("unnamed") << 0 << QStringList{"katalog.dat"};
        QTest::newRow("file system without unnamed files") << int(EOPNOTSUPP) << QStringList{"KATALOG.TMP", "katalog.dat"};
        QTest::newRow("kernel without unnamed files") << int(EISDIR) << QStringList{"KATALOG.TMP", "katalog.dat"};
    }
    void kopiaBezNazwy()
    {
        QFETCH(int, blad);
        QFETCH(QStringList, podczasKopii);
#ifdef _WIN32
        QSKIP("Windows has no unnamed files: the copy is named from the start, by its one open");
#endif
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(5));
        PlikKatalogu h;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, h).Udany());
        QStringList widziane;
        system::UstawPrzechwyt([&](const system::Wywolanie &w) {
            if (OtwarcieBezNazwy(w))
                return blad;
            if (qstrcmp(w.nazwa, "pwrite") == 0 && widziane.isEmpty())
                widziane = Wpisy();
            return 0;
        });
        const WynikPrzepisania w = UsunRekord(h, 5, 2);
        system::UstawPrzechwyt(nullptr);
        QVERIFY2(w.status.Udany(), qPrintable(w.status.Komunikat()));
        QCOMPARE(widziane, podczasKopii);
        QCOMPARE(Wpisy(), QStringList{NazwaPoPrzepisaniu()});
        QCOMPARE(CzytajPlik(QStringLiteral("KATALOG.DAT")), oczekiwane(ZestawRekordow(5), false, 5, 2).left(4 * 73));
    }

    // On a file system without unnamed files the copy is created as KATALOG.TMP after the
    // leftovers are gone. What another program plants under that name in between is never
    // taken for the copy: the rewrite refuses and leaves it, and whatever it leads to, alone.
    void podrzuconaKopiaOdrzucona_data()
    {
        QTest::addColumn<QString>("rodzaj");
        QTest::newRow("a file") << "plik";
        QTest::newRow("a symlink to another file") << "symlink";
        QTest::newRow("a hard link to another file") << "hardlink";
    }
    void podrzuconaKopiaOdrzucona()
    {
        QFETCH(QString, rodzaj);
#ifdef _WIN32
        if (rodzaj != "plik")
            QSKIP("no symbolic or hard links from MinGW's library here");
#endif
        const QByteArray przed = ZestawRekordow(5);
        ZapiszPlik(QStringLiteral("katalog.dat"), przed);
        const QByteArray ofiara("nie wolno mnie zmienić");
        ZapiszPlik(QStringLiteral("inny.txt"), ofiara);
        const QByteArray podrzucony = ZestawRekordow(9);
        PlikKatalogu h;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, h).Udany());
        bool podrzucona = false;
        system::UstawPrzechwyt([&](const system::Wywolanie &w) {
            if (OtwarcieBezNazwy(w))
                return int(EOPNOTSUPP); // no unnamed files here
            if (qstrcmp(w.nazwa, "openat") || !w.sciezka)
                return 0;
            if (qstrcmp(w.sciezka, "KATALOG.TMP") || podrzucona)
                return 0;
            podrzucona = true;
            std::error_code blad;
            if (rodzaj == "plik")
                ZapiszPlik(QStringLiteral("KATALOG.TMP"), podrzucony);
            else if (rodzaj == "symlink")
                std::filesystem::create_symlink("inny.txt", "KATALOG.TMP", blad);
            else
                std::filesystem::create_hard_link("inny.txt", "KATALOG.TMP", blad);
            if (blad)
                qFatal("cannot plant KATALOG.TMP: %s", blad.message().c_str());
            return 0;
        });
        const WynikPrzepisania w = UsunRekord(h, 5, 2);
        system::UstawPrzechwyt(nullptr);
        QVERIFY(podrzucona);
        QVERIFY(!w.zatwierdzony);
        QVERIFY(!w.status.Udany());
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), przed);
        QCOMPARE(CzytajPlik(QStringLiteral("inny.txt")), ofiara);
        QCOMPARE(Wpisy(), (QStringList{"KATALOG.TMP", "inny.txt", "katalog.dat"}));
        if (rodzaj == "plik")
            QCOMPARE(CzytajPlik(QStringLiteral("KATALOG.TMP")), podrzucony);
        else
            QCOMPARE(QFileInfo(QStringLiteral("KATALOG.TMP")).isSymLink(), rodzaj == "symlink");
        // The editor goes on with its catalogue.
        QVERIFY(ZapiszRekord(h, 1, Przyklad(QStringLiteral("DALEJ"))).Udany());
        QCOMPARE(RekordZPliku(CzytajPlik(QStringLiteral("katalog.dat")), 1), Bajty(Przyklad(QStringLiteral("DALEJ"))));
    }

#ifndef _WIN32
    // Without /proc (a chroot, a container) the unnamed copy gets its name through its own
    // descriptor, where the system allows that (CAP_DAC_READ_SEARCH); where it does not, the
    // rewrite is refused with nothing changed.
    void bezProcKopiaDostajeNazwe()
    {
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(5));
        // Whether this process may link a descriptor by AT_EMPTY_PATH.
        const int proba = ::open(".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (proba < 0)
            QSKIP("this file system has no unnamed files");
        const bool mozna = ::linkat(proba, "", AT_FDCWD, "proba", AT_EMPTY_PATH) == 0;
        ::close(proba);
        ::unlink("proba");
        PlikKatalogu h;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, h).Udany());
        int przezProc = 0, linki = 0;
        system::UstawPrzechwyt([&](const system::Wywolanie &w) {
            if (qstrcmp(w.nazwa, "linkat"))
                return 0;
            ++linki;
            if (w.sciezka && QByteArray(w.sciezka).startsWith("/proc/")) {
                ++przezProc;
                return int(ENOENT);
            }
            return 0;
        });
        const WynikPrzepisania w = UsunRekord(h, 5, 2);
        system::UstawPrzechwyt(nullptr);
        // /proc was tried, and refused, and the name was then sought another way.
        QVERIFY(przezProc > 0);
        QVERIFY2(linki > przezProc, "no way to name the copy but /proc was tried");
        QCOMPARE(w.zatwierdzony, mozna);
        QCOMPARE(w.status.Udany(), mozna);
        QCOMPARE(Wpisy(), QStringList{mozna ? NazwaPoPrzepisaniu() : QStringLiteral("katalog.dat")});
        QCOMPARE(CzytajPlik(Wpisy().front()), mozna ? oczekiwane(ZestawRekordow(5), false, 5, 2) : ZestawRekordow(5));
        if (!mozna)
            QSKIP("this process may not link a descriptor; the refusal was checked");
    }

    // Where the file system reports no holes (SEEK_DATA answered with EINVAL by an old
    // kernel, with EOPNOTSUPP by a FUSE server), the whole catalogue is copied as data; any
    // other failure of the look refuses the rewrite and leaves the catalogue as it was.
    void bezZgloszeniaDziur_data()
    {
        QTest::addColumn<int>("blad");
        QTest::addColumn<bool>("udany");
        QTest::newRow("EINVAL: no hole reporting") << int(EINVAL) << true;
        QTest::newRow("EOPNOTSUPP: no hole reporting") << int(EOPNOTSUPP) << true;
        QTest::newRow("EIO: the look failed") << int(EIO) << false;
    }
    void bezZgloszeniaDziur()
    {
        QFETCH(int, blad);
        QFETCH(bool, udany);
        const QByteArray przed = ZestawRekordow(5);
        ZapiszPlik(QStringLiteral("katalog.dat"), przed);
        PlikKatalogu h;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, h).Udany());
        for (bool rozsun : {true, false}) {
            std::optional<Wywolania> wywolania(std::in_place);
            wywolania->ZawiedzNazwane("lseek", blad, true);
            // Behind record 2, then that zero record deleted again.
            const WynikPrzepisania w = rozsun ? RozsunRekordy(h, 5, 2) : UsunRekord(h, udany ? 6 : 5, udany ? 3 : 2);
            QVERIFY(wywolania->Ile("lseek") > 0);
            wywolania.reset();
            QCOMPARE(w.status.Udany(), udany);
            QCOMPARE(w.zatwierdzony, udany);
            const QStringList wpisy = Wpisy();
            QCOMPARE(wpisy.size(), 1);
            QCOMPARE(CzytajPlik(wpisy.front()), udany && rozsun ? oczekiwane(przed, true, 5, 2) : przed);
            if (!udany)
                QCOMPARE(w.status.KodBledu(), blad);
        }
    }

    // Where the file system has no RENAME_NOREPLACE, the name KATALOG.DAT comes from a plain
    // rename once that name is seen free, never from a link and the old name's removal: exFAT
    // and FAT have no links, and FUSE keeps a removed name that a descriptor holds as a
    // hidden second name. A failed rename is said, and the catalogue keeps its one name.
    void zmianaNazwyBezDrugiejNazwy_data()
    {
        QTest::addColumn<int>("blad"); // of the plain rename
        QTest::newRow("renamed") << 0;
        QTest::newRow("the rename fails") << int(EIO);
    }
    void zmianaNazwyBezDrugiejNazwy()
    {
        QFETCH(int, blad);
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(5));
        PlikKatalogu h;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, h).Udany());
        int proby = 0, linki = 0;
        system::UstawPrzechwyt([&](const system::Wywolanie &w) {
            if (qstrcmp(w.nazwa, "linkat") == 0 && qstrcmp(w.cel, kNazwaPoPrzepisaniu) == 0)
                ++linki;
            if (ZmianaNazwy(w.nazwa) && qstrcmp(w.cel, kNazwaPoPrzepisaniu) == 0)
                return ++proby == 1 ? int(EINVAL) : blad;
            return 0;
        });
        const WynikPrzepisania w = UsunRekord(h, 5, 2);
        system::UstawPrzechwyt(nullptr);
        QCOMPARE(proby, 2);
        QCOMPARE(linki, 0);
        QVERIFY(w.zatwierdzony);
        QCOMPARE(w.status.Udany(), blad == 0); // a name that could not be changed is said, not hidden
        const QString nazwa = blad == 0 ? QStringLiteral("KATALOG.DAT") : QStringLiteral("katalog.dat");
        QCOMPARE(Wpisy(), QStringList{nazwa});
        QCOMPARE(CzytajPlik(nazwa), oczekiwane(ZestawRekordow(5), false, 5, 2));
        QCOMPARE(QString::fromLatin1(h.Nazwa()), nazwa);
        ZamknijKatalog(h);
    }
#endif
};

QTEST_GUILESS_MAIN(tst_przepisanie)
#include "tst_przepisanie.moc"
