// SPDX-License-Identifier: GPL-3.0-or-later
// The record's byte form, the codec, and the catalogue file operations.

#include "pomoc.h"
#include "platforma.h"
#include "rewrite.h"
#include "szukanie.h"
#include "wywolania.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <cstring>
#include <optional>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#endif

using namespace katalog;

namespace {
// Which file a descriptor as the hook sees it denotes (on Windows a handle's value), or which
// file a name of the working folder denotes; nothing when it denotes none.
std::optional<std::pair<std::uint64_t, std::uint64_t>> TozsamoscDeskryptora(int fd)
{
#ifdef _WIN32
    BY_HANDLE_FILE_INFORMATION info;
    if (fd < 0 || !GetFileInformationByHandle(LongToHandle(fd), &info))
        return std::nullopt;
    // Wine gives no volume for a handle whose file was renamed since it was opened.
    return std::pair<std::uint64_t, std::uint64_t>(0, std::uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow);
#else
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return std::nullopt;
    return std::pair<std::uint64_t, std::uint64_t>(st.st_dev, st.st_ino);
#endif
}
std::optional<std::pair<std::uint64_t, std::uint64_t>> TozsamoscNazwy(const char *nazwa)
{
#ifdef _WIN32
    const HANDLE h = CreateFileA(nazwa, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const auto tozsamosc = TozsamoscDeskryptora(int(HandleToLong(h)));
    CloseHandle(h);
    return tozsamosc;
#else
    const int fd = ::open(nazwa, O_RDONLY);
    const auto tozsamosc = TozsamoscDeskryptora(fd);
    if (fd >= 0)
        ::close(fd);
    return tozsamosc;
#endif
}
} // namespace

class tst_katalog : public QObject
{
    Q_OBJECT
    std::unique_ptr<FolderTestowy> folder;

private slots:
    void init() { folder = std::make_unique<FolderTestowy>(); }
    void cleanup()
    {
        folder.reset();
    }

    // A message shows the folder as the system names it: every letter, including those no
    // 8-bit code page holds, and the system's own separator throughout.
    void sciezkaWKomunikacie()
    {
        const QString nazwa = QStringLiteral("Zażółć gęślą Ωμέγα");
        QVERIFY(QDir().mkdir(nazwa));
        QVERIFY(QDir::setCurrent(nazwa));
        const QString folderTestu = QDir::toNativeSeparators(QDir::currentPath());
        QCOMPARE(FolderRoboczy(), folderTestu);
        QCOMPARE(PelnaSciezka("katalog.dat"), folderTestu + QDir::separator() + QStringLiteral("katalog.dat"));
        QVERIFY(folderTestu.endsWith(QDir::separator() + nazwa));
        QVERIFY(!folderTestu.contains(QDir::separator() == u'\\' ? u'/' : u'\\'));
        // The name of a catalogue that cannot be opened, in the message the user sees.
        QVERIFY(QDir().mkdir(QStringLiteral("katalog.dat")));
        PlikKatalogu plik;
        const Status s = OtworzKatalog(kNazwaKatalogu, plik);
        QVERIFY2(s.Komunikat().contains(folderTestu + QDir::separator() + QStringLiteral("katalog.dat")),
                 qPrintable(s.Komunikat()));
    }

    void kazdyBajtWracaBezZmian()
    {
        QVERIFY(KodowanieDostepne());
        for (int b = 0; b < 256; ++b) {
            RekordBajty we;
            we.fill(static_cast<unsigned char>(b));
            RekordBajty wy;
            Koduj(Dekoduj(we), wy);
            QCOMPARE(QByteArray(reinterpret_cast<char *>(wy.data()), 73),
                     QByteArray(reinterpret_cast<char *>(we.data()), 73));
        }
    }

    void kodowanieTekstu_data()
    {
        QTest::addColumn<QString>("tekst");
        QTest::addColumn<QByteArray>("pole"); // the 10 bytes of Typ
        QTest::newRow("short, padded") << QStringLiteral("BC107") << QByteArray("BC107     ");
        QTest::newRow("14 characters keep 10") << QStringLiteral("ABCDEFGHIJKLMN") << QByteArray("ABCDEFGHIJ");
        QTest::newRow("Polish letters") << QStringLiteral("ĄĆĘŁŃÓŚŹŻą") << QByteArray("\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF\xB9");
        QTest::newRow("not in the code page") << QStringLiteral("A中B") << QByteArray("A?B       ");
        QTest::newRow("surrogate pair is one character") << QStringLiteral("A\U0001F600B") << QByteArray("A?B       ");
        QTest::newRow("cut counts characters, not bytes") << QStringLiteral("\U0001F600123456789X") << QByteArray("?123456789");
        QTest::newRow("empty") << QString() << QByteArray("          ");
    }
    void kodowanieTekstu()
    {
        QFETCH(QString, tekst);
        QFETCH(QByteArray, pole);
        Tranzystor r;
        r.Typ = tekst;
        QCOMPARE(Bajty(r).left(10), pole);
    }

    void ukladBajtow()
    {
        Tranzystor r;
        r.Typ = QStringLiteral("T");
        r.Pol = QStringLiteral("NPN");
        r.TO = QStringLiteral("TO92");
        r.Ic = 1.0f;
        r.Cob = -2.0f;
        r.Zam = QStringLiteral("Z");
        r.Power = 0.5f;
        r.HFE = 250;
        r.TypObud = QStringLiteral("ABC");
        const QByteArray b = Bajty(r);
        QCOMPARE(b.size(), 73);
        QCOMPARE(b.mid(10, 6), QByteArray("NPN   "));
        QCOMPARE(b.mid(16, 8), QByteArray("TO92    "));
        QCOMPARE(b.mid(24, 4), QByteArray("\x00\x00\x80\x3F", 4));
        QCOMPARE(b.mid(48, 4), QByteArray("\x00\x00\x00\xC0", 4));
        QCOMPARE(b.mid(52, 12), QByteArray("Z           "));
        QCOMPARE(b.mid(64, 4), QByteArray("\x00\x00\x00\x3F", 4));
        QCOMPARE(b.mid(68, 2), QByteArray("\xFA\x00", 2));
        QCOMPARE(b.mid(70, 3), QByteArray("ABC"));
        r.HFE = -2;
        QCOMPARE(Bajty(r).mid(68, 2), QByteArray("\xFE\xFF", 2));
    }

    void liczbaRekordow_data()
    {
        QTest::addColumn<qint64>("dlugosc");
        QTest::addColumn<int>("ilosc");
        QTest::newRow("empty counts one") << qint64(0) << 1;
        QTest::newRow("36 bytes") << qint64(36) << 1;
        QTest::newRow("one record") << qint64(73) << 1;
        QTest::newRow("5 records + 36") << qint64(73 * 5 + 36) << 5;
        QTest::newRow("5 records + 37") << qint64(73 * 5 + 37) << 6;
        QTest::newRow("past 32-bit offsets") << qint64(30'000'001) * 73 << 30'000'001;
        QTest::newRow("beyond int32 records") << (qint64(1) << 40) << std::numeric_limits<int>::max();
    }
    void liczbaRekordow()
    {
        QFETCH(qint64, dlugosc);
        QFETCH(int, ilosc);
        QCOMPARE(LiczbaRekordow(dlugosc), ilosc);
    }

    void startOtwieraLubTworzy_data()
    {
        QTest::addColumn<QStringList>("istniejace");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("potem");
        QTest::newRow("missing is created") << QStringList() << true << QStringList{"katalog.dat"};
        QTest::newRow("upper case is used") << QStringList{"KATALOG.DAT"} << true << QStringList{"KATALOG.DAT"};
        QTest::newRow("mixed case is used") << QStringList{"Katalog.Dat"} << true << QStringList{"Katalog.Dat"};
        QTest::newRow("two cases refused") << QStringList{"KATALOG.DAT", "katalog.dat"} << false
                                           << QStringList{"KATALOG.DAT", "katalog.dat"};
    }
    // One editor per catalogue, whichever system locks it: a second open is refused while
    // the first holds the catalogue, also after a rewrite has replaced the file, and allowed
    // once the first has closed it.
    void jedenEdytorNaKatalog()
    {
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(3));
        PlikKatalogu pierwszy, drugi;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, pierwszy).Udany());
        Status s = OtworzKatalog(kNazwaKatalogu, drugi);
        QVERIFY(!s.Udany());
        QVERIFY2(s.Komunikat().contains(QStringLiteral("już otwarty")), qPrintable(s.Komunikat()));
        const WynikPrzepisania w = RozsunRekordy(pierwszy, 3, 1);
        QVERIFY2(w.zatwierdzony && w.status.Udany(), qPrintable(w.status.Komunikat()));
        s = OtworzKatalog(kNazwaKatalogu, drugi);
        QVERIFY2(!s.Udany() && s.Komunikat().contains(QStringLiteral("już otwarty")), qPrintable(s.Komunikat()));
        // The catalogue program only reads: the lock must not keep it from the records.
        QCOMPARE(CzytajPlik(WpisyBezWielkosci("katalog.dat").front()).size(), 4 * 73);
        ZamknijKatalog(pierwszy);
        s = OtworzKatalog(kNazwaKatalogu, drugi);
        QVERIFY2(s.Udany(), qPrintable(s.Komunikat()));
        ZamknijKatalog(drugi);
    }

    void startOtwieraLubTworzy()
    {
        QFETCH(QStringList, istniejace);
        QFETCH(bool, ok);
        QFETCH(QStringList, potem);
        if (istniejace.size() > 1 && !NazwyRozrozniajaWielkosc())
            QSKIP("names that differ only in case are one name here");
        for (const QString &n : istniejace)
            ZapiszPlik(n, ZestawRekordow(2));
        PlikKatalogu plik;
        const Status s = OtworzKatalog(kNazwaKatalogu, plik);
        QCOMPARE(s.Udany(), ok);
        QCOMPARE(Wpisy(), potem);
        if (!ok) {
            QVERIFY(s.Komunikat().contains(QStringLiteral("wielkością liter")));
            return;
        }
        std::int32_t ilosc = 0;
        QVERIFY(PoliczRekordy(plik, ilosc).Udany());
        QCOMPARE(ilosc, istniejace.isEmpty() ? 1 : 2);
        QVERIFY(ZamknijKatalog(plik).Udany());
        QVERIFY(!plik.Otwarty());
    }

    void otwarcieOdrzucaCoNieJestPlikiem()
    {
        QVERIFY(QDir().mkdir(QStringLiteral("katalog.dat")));
        PlikKatalogu plik;
        const Status s = OtworzKatalog(kNazwaKatalogu, plik);
        QVERIFY(!s.Udany());
        QVERIFY(s.Komunikat().contains(QStringLiteral("katalog.dat")));
        QVERIFY(s.KodBledu() != 0);
        QCOMPARE(PowodSystemowy(s.BladSystemu()), PowodSystemowy(EISDIR));
        QVERIFY(!plik.Otwarty());
    }

    // The reasons that file systems without some feature, and other programs, give the
    // catalogue's calls read in Polish whatever the system's language.
    void powodyPoPolsku_data()
    {
        QTest::addColumn<int>("blad");
        for (int blad : {EINVAL, ENOTSUP, ENOSYS, EXDEV, ENOTDIR, ENOLCK, EAGAIN, ENOTCONN, ENODATA, EOVERFLOW})
            QTest::addRow("errno %d", blad) << blad;
    }
    void powodyPoPolsku()
    {
        QFETCH(int, blad);
        const QString powod = PowodSystemowy(blad);
        QVERIFY2(powod != QString::fromLocal8Bit(std::strerror(blad)), qPrintable(powod));
        QVERIFY(!powod.isEmpty());
    }

    // A failure named by its errno value (the test hook's answer, or one the catalogue code
    // finds by itself) is this system's own failure of the same kind and the same reason: on
    // Windows the Win32 error a call meets for it, or a code of the program's own where none
    // means it. The hook's answer reaches the caller as that failure.
    void bladZErrno_data()
    {
        QTest::addColumn<int>("blad");
        QTest::addColumn<RodzajBledu>("rodzaj");
        QTest::newRow("ENOSPC") << int(ENOSPC) << RodzajBledu::BrakMiejsca;
        QTest::newRow("EDQUOT") << int(EDQUOT) << RodzajBledu::BrakMiejsca;
        QTest::newRow("EFBIG") << int(EFBIG) << RodzajBledu::BrakMiejsca;
        QTest::newRow("EIO") << int(EIO) << RodzajBledu::Inny;
        QTest::newRow("EACCES") << int(EACCES) << RodzajBledu::BrakPraw;
        QTest::newRow("EPERM") << int(EPERM) << RodzajBledu::BrakPraw;
        QTest::newRow("EROFS") << int(EROFS) << RodzajBledu::BrakPraw;
        QTest::newRow("ENOENT") << int(ENOENT) << RodzajBledu::Nieistnieje;
        QTest::newRow("EISDIR") << int(EISDIR) << RodzajBledu::Inny;
        QTest::newRow("EEXIST") << int(EEXIST) << RodzajBledu::Istnieje;
        QTest::newRow("EBUSY") << int(EBUSY) << RodzajBledu::Inny;
        QTest::newRow("EMFILE") << int(EMFILE) << RodzajBledu::Inny;
        QTest::newRow("ENFILE") << int(ENFILE) << RodzajBledu::Inny;
        QTest::newRow("ENAMETOOLONG") << int(ENAMETOOLONG) << RodzajBledu::Inny;
        QTest::newRow("ELOOP") << int(ELOOP) << RodzajBledu::Dowiazanie;
        QTest::newRow("ENOMEM") << int(ENOMEM) << RodzajBledu::Inny;
        QTest::newRow("EINVAL") << int(EINVAL) << RodzajBledu::Inny;
        QTest::newRow("ENOTSUP") << int(ENOTSUP) << RodzajBledu::NieObslugiwane;
        QTest::newRow("EOPNOTSUPP") << int(EOPNOTSUPP) << RodzajBledu::NieObslugiwane;
        QTest::newRow("ENOSYS") << int(ENOSYS) << RodzajBledu::NieObslugiwane;
        QTest::newRow("EXDEV") << int(EXDEV) << RodzajBledu::Inny;
        QTest::newRow("ENOTDIR") << int(ENOTDIR) << RodzajBledu::Inny;
        QTest::newRow("ENXIO") << int(ENXIO) << RodzajBledu::NieZwyklyPlik;
        QTest::newRow("ENOLCK") << int(ENOLCK) << RodzajBledu::Inny;
        QTest::newRow("EAGAIN") << int(EAGAIN) << RodzajBledu::Inny;
        QTest::newRow("ENOTCONN") << int(ENOTCONN) << RodzajBledu::Inny;
        QTest::newRow("ENODATA") << int(ENODATA) << RodzajBledu::Inny;
        QTest::newRow("EOVERFLOW") << int(EOVERFLOW) << RodzajBledu::Inny;
        QTest::newRow("EBADF") << int(EBADF) << RodzajBledu::Inny;
        QTest::newRow("ENOTTY") << int(ENOTTY) << RodzajBledu::Inny;
        QTest::newRow("ETXTBSY") << int(ETXTBSY) << RodzajBledu::WUzyciu;
    }
    void bladZErrno()
    {
        QFETCH(int, blad);
        QFETCH(RodzajBledu, rodzaj);
        const Blad b = Blad::ZErrno(blad);
        QVERIFY(b);
        QCOMPARE(b.Rodzaj(), rodzaj);
        if (rodzaj != RodzajBledu::WUzyciu) // whose reason is the catalogue's own sentence
            QCOMPARE(PowodSystemowy(b), PowodSystemowy(blad));
        // What the hook answers is that failure, as the call itself would report it.
        Wywolania wywolania;
        wywolania.ZawiedzNazwane("getcwd", blad);
        const platforma::Wynik<QString> folder = platforma::SciezkaFolderuRoboczego();
        QCOMPARE(folder.blad.Kod(), b.Kod());
        QCOMPARE(folder.blad.Rodzaj(), rodzaj);
        QVERIFY(!Blad::ZErrno(0));
    }

#ifdef _WIN32
    // A Win32 error has the kind it means, and the reason of the errno value it shares its
    // text with (0: none, which reads in the system's own words, never as an I/O error).
    void bladWin32_data()
    {
        QTest::addColumn<int>("kod");
        QTest::addColumn<RodzajBledu>("rodzaj");
        QTest::addColumn<int>("powod");
        QTest::newRow("file not found") << int(ERROR_FILE_NOT_FOUND) << RodzajBledu::Nieistnieje << ENOENT;
        QTest::newRow("path not found") << int(ERROR_PATH_NOT_FOUND) << RodzajBledu::Nieistnieje << ENOENT;
        QTest::newRow("access denied") << int(ERROR_ACCESS_DENIED) << RodzajBledu::BrakPraw << EACCES;
        QTest::newRow("write protected") << int(ERROR_WRITE_PROTECT) << RodzajBledu::BrakPraw << EROFS;
        QTest::newRow("already exists") << int(ERROR_ALREADY_EXISTS) << RodzajBledu::Istnieje << EEXIST;
        QTest::newRow("disk full") << int(ERROR_DISK_FULL) << RodzajBledu::BrakMiejsca << ENOSPC;
        QTest::newRow("handle disk full") << int(ERROR_HANDLE_DISK_FULL) << RodzajBledu::BrakMiejsca << ENOSPC;
        QTest::newRow("sharing violation") << int(ERROR_SHARING_VIOLATION) << RodzajBledu::WUzyciu << 0;
        QTest::newRow("lock violation") << int(ERROR_LOCK_VIOLATION) << RodzajBledu::WUzyciu << 0;
        QTest::newRow("not supported") << int(ERROR_NOT_SUPPORTED) << RodzajBledu::NieObslugiwane << ENOSYS;
        QTest::newRow("invalid function") << int(ERROR_INVALID_FUNCTION) << RodzajBledu::NieObslugiwane << ENOSYS;
        QTest::newRow("invalid handle") << int(ERROR_INVALID_HANDLE) << RodzajBledu::Inny << EBADF;
        QTest::newRow("invalid parameter") << int(ERROR_INVALID_PARAMETER) << RodzajBledu::Inny << EINVAL;
        QTest::newRow("cyclic redundancy check") << int(ERROR_CRC) << RodzajBledu::Inny << 0;
        QTest::newRow("network name deleted") << int(ERROR_NETNAME_DELETED) << RodzajBledu::Inny << 0;
    }
    void bladWin32()
    {
        QFETCH(int, kod);
        QFETCH(RodzajBledu, rodzaj);
        QFETCH(int, powod);
        const Blad b(kod);
        QCOMPARE(b.Kod(), kod);
        QCOMPARE(b.Rodzaj(), rodzaj);
        const QString tekst = PowodSystemowy(b);
        if (rodzaj == RodzajBledu::WUzyciu)
            QVERIFY2(tekst.contains(QStringLiteral("otwarty w innym programie")), qPrintable(tekst));
        else if (powod)
            QCOMPARE(tekst, PowodSystemowy(powod));
        else {
            QVERIFY(!tekst.isEmpty());
            QVERIFY2(tekst != PowodSystemowy(EIO) && !tekst.endsWith(u'.') && tekst == tekst.trimmed(), qPrintable(tekst));
        }
    }
#endif

    // The descriptor a call gives the hook (on Windows its handle's value) denotes the very
    // file the call acts on, whichever system: a rewrite reads the catalogue and writes its
    // copy, which then is the catalogue; the calls in the working folder name that folder.
    void wywolanieNazywaSwojPlik()
    {
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(5));
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        const auto stary = TozsamoscNazwy("katalog.dat");
        QVERIFY(stary);
        std::set<std::pair<std::uint64_t, std::uint64_t>> czytane, pisane;
        QStringList bezPliku;
        int wFolderze = 0;
        system::UstawPrzechwyt([&](const system::Wywolanie &w) {
            if (qstrcmp(w.nazwa, "pread") && qstrcmp(w.nazwa, "pwrite") && qstrcmp(w.nazwa, "fstat")) {
                wFolderze += w.fd == system::kFolderRoboczy;
                return 0;
            }
            const auto tozsamosc = TozsamoscDeskryptora(w.fd);
            if (!tozsamosc)
                bezPliku << QStringLiteral("%1(%2)").arg(QString::fromLatin1(w.nazwa)).arg(w.fd);
            else if (qstrcmp(w.nazwa, "pread") == 0)
                czytane.insert(*tozsamosc);
            else if (qstrcmp(w.nazwa, "pwrite") == 0)
                pisane.insert(*tozsamosc);
            return 0;
        });
        const WynikPrzepisania w = UsunRekord(plik, 5, 2);
        system::UstawPrzechwyt(nullptr);
        QVERIFY2(w.status.Udany(), qPrintable(w.status.Komunikat()));
        QVERIFY2(bezPliku.isEmpty(), qPrintable(bezPliku.join(u' ')));
        QCOMPARE(czytane, (std::set{*stary}));
        const QStringList wpisy = Wpisy();
        QCOMPARE(wpisy.size(), 1);
        const auto nowy = TozsamoscNazwy(qPrintable(wpisy.front()));
        QVERIFY(nowy && *nowy != *stary);
        QCOMPARE(pisane, (std::set{*nowy}));
        QVERIFY(wFolderze > 0);
        ZamknijKatalog(plik);
    }

    void zapisZaKoncemZostawiaZeroweRekordy()
    {
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(5));
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        QVERIFY(ZapiszRekord(plik, 8, Przyklad(QStringLiteral("OSMY"))).Udany());
        const QByteArray dane = CzytajPlik(QStringLiteral("katalog.dat"));
        QCOMPARE(dane.size(), 8 * 73);
        QCOMPARE(dane.left(5 * 73), ZestawRekordow(5));
        QCOMPARE(RekordZPliku(dane, 6), QByteArray(73, '\0'));
        QCOMPARE(RekordZPliku(dane, 7), QByteArray(73, '\0'));
        Tranzystor r;
        QVERIFY(CzytajRekord(plik, 8, r).Udany());
        QCOMPARE(r.Typ, QStringLiteral("OSMY      "));
        ZamknijKatalog(plik);
    }

    void odczytZaKoncemDajeZera()
    {
        const QByteArray czesc = Bajty(Przyklad(QStringLiteral("DRUGI"))).left(40);
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(1) + czesc);
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        RekordBajty b;
        QVERIFY(CzytajSurowy(plik, 2, b).Udany());
        QCOMPARE(QByteArray(reinterpret_cast<char *>(b.data()), 73), czesc + QByteArray(33, '\0'));
        QVERIFY(CzytajSurowy(plik, 1000, b).Udany());
        QCOMPARE(QByteArray(reinterpret_cast<char *>(b.data()), 73), QByteArray(73, '\0'));
        ZamknijKatalog(plik);
    }

    // In 32 bits, (n - 1) * 73 overflows past record 29,417,585.
    void przesunieciaPonad32Bity()
    {
        const std::int32_t n = 30'000'001;
        QCOMPARE(PozycjaRekordu(n), std::int64_t(30'000'000) * 73);
        QFile f(QStringLiteral("katalog.dat"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(std::int64_t(n) * 73)); // sparse
        f.close();
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        std::int32_t ilosc = 0;
        QVERIFY(PoliczRekordy(plik, ilosc).Udany());
        QCOMPARE(ilosc, n);
        QVERIFY(ZapiszRekord(plik, n, Przyklad(QStringLiteral("DALEKO"))).Udany());
        unsigned char b[73];
        const platforma::Wynik<std::int64_t> przeczytane = platforma::Czytaj(plik.PlikWeWy(), b, 73, 2'190'000'000LL);
        QCOMPARE(przeczytane.wartosc, std::int64_t(73));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(b), 73), Bajty(Przyklad(QStringLiteral("DALEKO"))));
        Tranzystor r;
        QVERIFY(CzytajRekord(plik, n, r).Udany());
        QCOMPARE(r.Typ.trimmed(), QStringLiteral("DALEKO"));
        ZamknijKatalog(plik);
    }

    // A write that fails part way puts the record and the length back.
    void nieudanyZapisNicNieZmienia_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("wywolanie");
        QTest::newRow("inside, pwrite fails") << 2 << "pwrite";
        QTest::newRow("inside, flush fails") << 2 << "fdatasync";
        QTest::newRow("behind the end, pwrite fails") << 5 << "pwrite";
        QTest::newRow("behind the end, flush fails") << 5 << "fdatasync";
    }
    void nieudanyZapisNicNieZmienia()
    {
        QFETCH(int, n);
        QFETCH(QString, wywolanie);
        const QByteArray przed = ZestawRekordow(3);
        ZapiszPlik(QStringLiteral("katalog.dat"), przed);
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        auto wywolania = std::make_optional<Wywolania>();
        wywolania->ZawiedzNazwane(qPrintable(wywolanie), ENOSPC);
        const Status s = ZapiszRekord(plik, n, Przyklad(QStringLiteral("NOWY")));
        wywolania.reset();
        QVERIFY(!s.Udany());
        QCOMPARE(PowodSystemowy(s.BladSystemu()), PowodSystemowy(ENOSPC));
        QVERIFY(s.Komunikat().contains(QStringLiteral("rekordu %1").arg(n)));
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), przed);
        ZamknijKatalog(plik);
    }

    void szukanie_data()
    {
        QTest::addColumn<QString>("odpowiedz");
        QTest::addColumn<int>("znaleziony");
        QTest::newRow("padded type") << "bc107" << 2;
        QTest::newRow("no prefix match") << "bc10" << 0;
        QTest::newRow("answer's space counts") << " bc107" << 0;
        QTest::newRow("stored leading spaces") << "bd139" << 3;
        QTest::newRow("national letters stored in lower case") << "ŁÓDŹ1" << 4;
        QTest::newRow("two equal, lower wins") << "2n3055" << 5;
        QTest::newRow("sharp s upper-cases to SS") << "GROSS" << 7;
        QTest::newRow("sharp s typed") << "groß" << 7;
        QTest::newRow("micro sign leaves the code page") << "µA" << 8;
        QTest::newRow("answer longer than any type") << "ABCDEFGHIJKL" << 0;
        // Pasted into the box, ten U+0000 are the zero record's type.
        QTest::newRow("zero record") << QString(10, QChar(0)) << 1;
        // Found only in the last record, which lies partly past the end, in the second
        // block of the scan.
        QTest::newRow("last record, partly past the end") << "ostatni" << 20'009;
        QTest::newRow("record wholly past the end") << "NIC" << 0;
    }
    void szukanie()
    {
        QFETCH(QString, odpowiedz);
        QFETCH(int, znaleziony);
        QByteArray dane;
        dane += QByteArray(73, '\0'); // a type of zero bytes never matches
        dane += Bajty(Przyklad(QStringLiteral("BC107")));
        dane += Bajty(Przyklad(QStringLiteral("  BD139")));
        dane += Bajty(Przyklad(QStringLiteral("łódź1")));
        dane += Bajty(Przyklad(QStringLiteral("2N3055"), 1));
        dane += Bajty(Przyklad(QStringLiteral("2N3055"), 2));
        dane += Bajty(Przyklad(QStringLiteral("groß")));
        dane += Bajty(Przyklad(QStringLiteral("µa")));
        dane += QByteArray(20'000 * 73, ' '); // blank types, past the scan's first block
        dane += Bajty(Przyklad(QStringLiteral("OSTATNI"))).left(40);
        const std::int32_t ilosc = LiczbaRekordow(dane.size()); // 20,009
        ZapiszPlik(QStringLiteral("katalog.dat"), dane);
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        std::int32_t wynik = -1;
        QVERIFY(ZnajdzTyp(plik, ilosc + 1, odpowiedz.toUpper(), wynik).Udany());
        QCOMPARE(wynik, znaleziony);
        ZamknijKatalog(plik);
    }

    // The block scan with its first test of 16 bytes at a time, and its skipping of holes,
    // against the record-by-record definition. The types have every length from 0 to 10 and
    // are built from the bytes where the two could differ: spaces (leading, inside,
    // trailing), ASCII letters in both cases and the bytes beside their range, Polish letters
    // in both cases (whose pairs lie 0x10, 0x14, 0x20 and 2 apart), bytes with no single upper
    // case in the code page (ß, µ), bytes outside ASCII with no case at all, and zero. Runs of
    // eight types of one kind, which the first test decides by four when none of a group can
    // match: ASCII bytes alone, Polish letters alone, any bytes, and any bytes behind one to
    // nine spaces, which the first test compares from each type's first other byte. The
    // answers are types that exist, those with one character changed, cut short or
    // lengthened, and random texts. Between the records a hole, whose records are
    // zero bytes: ten U+0000 find its first one, and every other answer skips it. Enough
    // records for several blocks of the scan, and a last record partly past the end.
    // Shift+F3 reads towards the first record in stretches of a million records: matches on
    // either side of a stretch's edge, and across a hole of millions of records.
    void poprzedniPrzezOdcinki()
    {
        constexpr int kMilion = 1 << 20;
        const int ilosc = 3 * kMilion + 5;
        const int trafienia[] = {1, kMilion - 1, kMilion + 6, 2 * kMilion + 6};
        {
            QFile f(QStringLiteral("katalog.dat"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(qint64(ilosc) * 73));
            for (int n : trafienia) {
                QVERIFY(f.seek(qint64(n - 1) * 73));
                QVERIFY(f.write(Bajty(Przyklad(QStringLiteral("bc547"), n))) == 73);
            }
        }
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        std::int32_t wynik = -1;
        // Backwards from the end, and forwards from the start, through every match.
        std::int32_t przed = ilosc;
        for (int i = int(std::size(trafienia)) - 1; i >= -1; --i) {
            QVERIFY(ZnajdzPoprzedniTyp(plik, przed, QStringLiteral("BC547"), wynik).Udany());
            QCOMPARE(wynik, i >= 0 ? trafienia[i] : 0);
            przed = wynik;
        }
        std::int32_t po = 0;
        for (int i = 0; i <= int(std::size(trafienia)); ++i) {
            QVERIFY(ZnajdzNastepnyTyp(plik, po, ilosc, QStringLiteral("BC547"), wynik).Udany());
            QCOMPARE(wynik, i < int(std::size(trafienia)) ? trafienia[i] : 0);
            po = wynik;
        }
        ZamknijKatalog(plik);
    }

    void szukanieZgodneZDefinicja_data()
    {
        QTest::addColumn<int>("bladLseek");
        QTest::newRow("holes reported") << 0;
        // Where hole reporting fails, the search reads everything, holes as well.
        QTest::newRow("no hole reporting") << EINVAL;
        QTest::newRow("no hole reporting, as a FUSE server answers") << int(EOPNOTSUPP);
        QTest::newRow("hole reporting fails") << EIO;
    }
    void szukanieZgodneZDefinicja()
    {
        QFETCH(int, bladLseek);
        const QByteArray znaki("  aAzZ@[`{19s\xDF\xB5\xB3\xA3\xF3\xD3\x9F\x8F\x9A\x8A\xB9\xA5\xBE\xBC\xFF\xA0\x00\x81", 31);
        const int kAscii = 13, kPolskie = 15, kIlePolskich = 12;
        QRandomGenerator los(7);
        // The hole starts on a page boundary, where no data of the file's last page before it
        // stands in for its first records.
        const int ile = 30000, przedDziura = 8192, wDziurze = 20000;
        QByteArray dane, zaDziura;
        for (int i = 0; i < ile; ++i) {
            QByteArray r(73, '\0');
            const int dl = i % 11, rodzaj = i / 8 % 4;
            const int spacje = rodzaj == 3 ? 1 + i % 9 : 0;
            for (int j = 0; j < 10; ++j) {
                if (j < spacje)
                    r[j] = ' ';
                else if (j < spacje + dl)
                    r[j] = rodzaj == 0 ? znaki.at(los.bounded(kAscii))
                         : rodzaj == 1 ? znaki.at(kPolskie + los.bounded(kIlePolskich))
                                       : znaki.at(los.bounded(znaki.size()));
                else
                    r[j] = ' ';
            }
            (i < przedDziura ? dane : zaDziura) += r;
        }
        zaDziura += QByteArray(40, 'a'); // a record partly past the end
        {
            QFile f(QStringLiteral("katalog.dat"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write(dane) == dane.size());
            QVERIFY(f.seek(qint64(przedDziura + wDziurze) * 73)); // leaves the hole
            QVERIFY(f.write(zaDziura) == zaDziura.size());
        }
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        const int ilosc = ile + wDziurze + 2;
        QStringList typy; // record n's type as the definition compares it, at n - 1
        const QByteArray bajty = CzytajPlik(QStringLiteral("katalog.dat"));
        for (int n = 1; n <= ilosc; ++n) {
            QString t = RekordZBajtow(bajty.mid(qsizetype(n - 1) * 73, 73)).Typ;
            while (t.startsWith(u' '))
                t.remove(0, 1);
            while (t.endsWith(u' '))
                t.chop(1);
            typy << t.toUpper();
        }
        const auto znak = [&] { return QChar(ZnakBajtu(static_cast<unsigned char>(znaki.at(los.bounded(znaki.size()))))); };
        // The zero record's type, found in the hole; the first record behind the hole; the
        // one partly past the end.
        QStringList odpowiedzi{QString(10, QChar(0)), typy.at(przedDziura + wDziurze), typy.at(ilosc - 2)};
        for (int i = 0; i < 600; ++i) {
            QString odp = typy.at(los.bounded(ilosc));
            switch (i % 5) {
            case 0: break;
            case 1: if (!odp.isEmpty()) odp[los.bounded(odp.size())] = znak(); break;
            case 2: odp.chop(1); break;
            case 3: odp += znak(); break;
            default:
                odp.clear();
                for (int j = los.bounded(1, 7); j > 0; --j)
                    odp += znak();
            }
            odpowiedzi << odp;
        }
        QCOMPARE(typy.indexOf(odpowiedzi.at(0)), przedDziura);
        Wywolania wywolania;
        if (bladLseek)
            wywolania.ZawiedzNazwane("lseek", bladLseek, true);
        int trafienia = 0;
        for (const QString &odp : std::as_const(odpowiedzi)) {
            if (odp.isEmpty())
                continue;
            const QString szukany = odp.toUpper();
            std::int32_t wynik = -1;
            QVERIFY(ZnajdzTyp(plik, ilosc, szukany, wynik).Udany());
            QCOMPARE(wynik, typy.indexOf(szukany) + 1);
            trafienia += wynik > 0;
            // F3 and Shift+F3 from a record anywhere, the first and the last included: the
            // first match after it and the last one before it.
            const int po = los.bounded(ilosc + 1);
            QVERIFY(ZnajdzNastepnyTyp(plik, po, ilosc, szukany, wynik).Udany());
            QCOMPARE(wynik, typy.indexOf(szukany, po) + 1);
            QVERIFY(ZnajdzPoprzedniTyp(plik, po, szukany, wynik).Udany());
            QCOMPARE(wynik, po <= 1 ? 0 : int(typy.lastIndexOf(szukany, po - 2)) + 1);
        }
        QVERIFY(trafienia > 100); // the answers do reach the records they should find
        ZamknijKatalog(plik);
    }

    // A sparse catalogue of the most records a record number can address: the search runs
    // through its last block and past it without a counter that overflows, finds the last
    // record, and answers nothing found, with no failure, for a type that is not there.
    void szukanieWNajwiekszymKatalogu()
    {
        constexpr std::int32_t kNajwiecej = std::numeric_limits<std::int32_t>::max();
        {
            QFile f(QStringLiteral("katalog.dat"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write(Bajty(Przyklad(QStringLiteral("PIERWSZY")))) == 73);
            if (!f.resize(qint64(kNajwiecej) * 73))
                QSKIP(qPrintable(QStringLiteral("no sparse file that large here: %1").arg(f.errorString())));
            QVERIFY(f.seek(qint64(kNajwiecej - 1) * 73));
            QVERIFY(f.write(Bajty(Przyklad(QStringLiteral("OSTATNI")))) == 73);
        }
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        std::int32_t ilosc = 0;
        QVERIFY(PoliczRekordy(plik, ilosc).Udany());
        QCOMPARE(ilosc, kNajwiecej);
        for (const auto &[szukany, oczekiwany] : {std::pair{QStringLiteral("OSTATNI"), kNajwiecej},
                                                  std::pair{QStringLiteral("PIERWSZY"), 1},
                                                  std::pair{QStringLiteral("BRAK"), 0}}) {
            std::int32_t wynik = -1;
            const Status s = ZnajdzTyp(plik, ilosc, szukany, wynik);
            QVERIFY2(s.Udany(), qPrintable(szukany + QStringLiteral(": ") + s.Komunikat()));
            QCOMPARE(wynik, oczekiwany);
        }
    }

    // The open flushes the catalogue before it looks at it: a file that cannot be flushed at
    // all (no such call, or a file without synchronisation, as fdatasync says of one) still
    // opens for writing; a flush that fails is reported with the system's reason, and nothing
    // is left open.
    void otwarcieZUtrwaleniem_data()
    {
        QTest::addColumn<int>("blad");
        QTest::addColumn<bool>("otwiera");
        QTest::newRow("EINVAL: no synchronisation") << int(EINVAL) << true;
        QTest::newRow("EROFS: no synchronisation") << int(EROFS) << true;
        QTest::newRow("ENOSYS: no such call") << int(ENOSYS) << true;
        QTest::newRow("EOPNOTSUPP: no such call") << int(EOPNOTSUPP) << true;
        QTest::newRow("EIO: the flush failed") << int(EIO) << false;
        QTest::newRow("ENOSPC: the flush failed") << int(ENOSPC) << false;
        QTest::newRow("EACCES: the flush refused") << int(EACCES) << false;
    }
    void otwarcieZUtrwaleniem()
    {
        QFETCH(int, blad);
        QFETCH(bool, otwiera);
        const QByteArray przed = ZestawRekordow(3);
        ZapiszPlik(QStringLiteral("katalog.dat"), przed);
        PlikKatalogu plik;
        Status s;
        {
            Wywolania wywolania;
            wywolania.ZawiedzNazwane("fdatasync", blad);
            s = OtworzKatalog(kNazwaKatalogu, plik);
            QCOMPARE(wywolania.Nieudane(), QByteArray("fdatasync"));
        }
        if (otwiera) {
            QVERIFY2(s.Udany(), qPrintable(s.Komunikat()));
            QVERIFY(!plik.TylkoDoOdczytu());
            QVERIFY(ZapiszRekord(plik, 2, Przyklad(QStringLiteral("NOWY"))).Udany());
            QCOMPARE(RekordZPliku(CzytajPlik(QStringLiteral("katalog.dat")), 2), Bajty(Przyklad(QStringLiteral("NOWY"))));
            QVERIFY(ZamknijKatalog(plik).Udany());
            return;
        }
        QVERIFY(!s.Udany());
        QCOMPARE(PowodSystemowy(s.BladSystemu()), PowodSystemowy(blad));
        QCOMPARE(s.Komunikat(), QStringLiteral("Nie można utrwalić na dysku zmian pliku %1, które wprowadziły inne programy"
                                               ".\nPowód: %2")
                                        .arg(PelnaSciezka("katalog.dat"), PowodSystemowy(blad)));
        QVERIFY(!plik.Otwarty());
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), przed);
    }

    // The catalogue layer itself refuses every write to a catalogue it opened for reading
    // only, whatever the window in front of it does: a rewrite would otherwise replace a file
    // that the user may not change, through the folder's right to rename.
    void tylkoDoOdczytuOdmawiaZapisu_data()
    {
        QTest::addColumn<QString>("polecenie");
        QTest::newRow("save") << "zapis";
        QTest::newRow("save behind the end") << "zapis za koncem";
        QTest::newRow("insert") << "wstawienie";
        QTest::newRow("delete") << "usuniecie";
    }
    void tylkoDoOdczytuOdmawiaZapisu()
    {
        QFETCH(QString, polecenie);
        const QByteArray przed = ZestawRekordow(3);
        ZapiszPlik(QStringLiteral("katalog.dat"), przed);
        PlikKatalogu plik;
        {
            // The open for writing refused, as on a read-only mount.
            Wywolania wywolania;
            wywolania.ZawiedzNazwane("openat", EROFS);
            QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        }
        QCOMPARE(PowodSystemowy(plik.PowodTylkoDoOdczytu()), PowodSystemowy(EROFS));
        Status s;
        if (polecenie.startsWith(u"zapis"))
            s = ZapiszRekord(plik, polecenie == u"zapis" ? 2 : 4, Przyklad(QStringLiteral("NOWY")));
        else
            s = polecenie == u"wstawienie" ? RozsunRekordy(plik, 3, 1).status : UsunRekord(plik, 3, 1).status;
        QVERIFY(!s.Udany());
        QVERIFY2(s.Komunikat().contains(QStringLiteral("tylko do odczytu")), qPrintable(s.Komunikat()));
        QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"katalog.dat"});
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), przed);
        RekordBajty b;
        QVERIFY(CzytajSurowy(plik, 2, b).Udany());
        QCOMPARE(QByteArray(reinterpret_cast<char *>(b.data()), 73), RekordZPliku(przed, 2));
    }
};

QTEST_GUILESS_MAIN(tst_katalog)
#include "tst_katalog.moc"
