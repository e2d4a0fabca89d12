// SPDX-License-Identifier: GPL-3.0-or-later
// The process killed at every system call of a rewrite, and writes refused by a file-size
// limit or a full tmpfs: the catalogue is always the old or the new version.

#include "pomoc.h"
#include "rewrite.h"
#include "wywolania.h"

#include <QtTest>

#include <csignal>
#include <optional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace katalog;

namespace {

enum class Operacja { Zapis, ZapisZaKoncem, Nowy, Wstaw, Usun };

// Runs one operation on the catalogue in the working directory, the way the window's
// command does, with Ilosc = the file's count and the current record in the middle.
Status Wykonaj(Operacja op)
{
    PlikKatalogu plik;
    Status s = OtworzKatalog(kNazwaKatalogu, plik);
    std::int32_t ilosc = 0;
    if (s.Udany())
        s = PoliczRekordy(plik, ilosc);
    if (!s.Udany())
        return s;
    const std::int32_t k = (ilosc + 1) / 2;
    switch (op) {
    case Operacja::Zapis: s = ZapiszRekord(plik, k, Przyklad(QStringLiteral("ZAPIS"))); break;
    case Operacja::ZapisZaKoncem: s = ZapiszRekord(plik, ilosc + 1, Przyklad(QStringLiteral("ZA"))); break;
    case Operacja::Nowy: s = ZapiszRekord(plik, ilosc + 1, PustyRekord()); break;
    case Operacja::Wstaw: s = RozsunRekordy(plik, ilosc, k).status; break;
    case Operacja::Usun: s = UsunRekord(plik, ilosc, k).status; break;
    }
    ZamknijKatalog(plik);
    return s;
}

// Runs `dzialanie` in a child and returns its wait status. The child writes nothing of its
// own: under a file-size limit even a test's log would fail.
template <typename F>
int WykonajWDziecku(F dzialanie)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(dzialanie());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}


} // namespace

class tst_zabicie : public QObject
{
    Q_OBJECT

private slots:
    void zabiciePrzyKazdymWywolaniu_data()
    {
        QTest::addColumn<bool>("rozsun");
        QTest::newRow("delete") << false;
        QTest::newRow("insert") << true;
    }
    void zabiciePrzyKazdymWywolaniu()
    {
        QFETCH(bool, rozsun);
        const int n = 100'000;
        const QByteArray przed = ZestawRekordow(n);
        std::optional<FolderTestowy> folder;
        const int punkty = ZabijanyPrzyKazdymWywolaniu(
                przed, (n + 1) / 2, rozsun,
                [&] {
                    folder.reset();
                    folder.emplace();
                    ZapiszPlik(QStringLiteral("katalog.dat"), przed);
                },
                [](const QByteArray &rekordy) {
                    QCOMPARE(Wpisy(), QStringList{"KATALOG.DAT"});
                    QCOMPARE(CzytajPlik(QStringLiteral("KATALOG.DAT")), rekordy);
                });
        if (QTest::currentTestFailed())
            return;
        QVERIFY(punkty > 10);
        qInfo("killed at %d points", punkty);
    }

    // RLIMIT_FSIZE makes writes past the limit fail with EFBIG, as a full disk would.
    void limitRozmiaruPliku_data()
    {
        QTest::addColumn<int>("operacja");
        QTest::addColumn<int>("limit"); // bytes
        QTest::addColumn<bool>("udane");
        const int dlugosc = 1000 * 73;
        QTest::newRow("save in place fits") << int(Operacja::Zapis) << dlugosc << true;
        QTest::newRow("save past the end") << int(Operacja::ZapisZaKoncem) << dlugosc << false;
        QTest::newRow("new") << int(Operacja::Nowy) << dlugosc << false;
        QTest::newRow("insert") << int(Operacja::Wstaw) << dlugosc << false;
        QTest::newRow("delete") << int(Operacja::Usun) << dlugosc / 2 << false;
    }
    void limitRozmiaruPliku()
    {
        QFETCH(int, operacja);
        QFETCH(int, limit);
        QFETCH(bool, udane);
        FolderTestowy folder;
        const QByteArray przed = ZestawRekordow(1000);
        ZapiszPlik(QStringLiteral("katalog.dat"), przed);
        const int status = WykonajWDziecku([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit r{rlim_t(limit), rlim_t(limit)};
            if (::setrlimit(RLIMIT_FSIZE, &r) != 0)
                return 3;
            const Status s = Wykonaj(Operacja(operacja));
            return s.Udany() ? 0 : s.KodBledu() == EFBIG ? 1 : 2;
        });
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), udane ? 0 : 1);
        const QStringList katalogi = WpisyBezWielkosci("katalog.dat");
        QCOMPARE(katalogi.size(), 1);
        if (!udane)
            QCOMPARE(CzytajPlik(katalogi.front()), przed);
        QVERIFY(WpisyBezWielkosci("katalog.tmp").isEmpty());
        // Without the limit the same operation succeeds.
        QVERIFY(Wykonaj(Operacja(operacja)).Udany());
    }

    // A real full file system: a small tmpfs filled to the last page.
    void pelnyTmpfs()
    {
        FolderTestowy folder;
        QVERIFY(QDir().mkdir(QStringLiteral("mnt")));
        if (::mount("tmpfs", "mnt", "tmpfs", 0, "size=1m") != 0)
            QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here (%1); the full-disk case runs as root")
                                     .arg(PowodSystemowy(errno))));
        struct Odmontuj {
            ~Odmontuj() { ::umount2("mnt", MNT_DETACH); }
        } odmontuj;
        QVERIFY(QDir::setCurrent(QStringLiteral("mnt")));
        const QByteArray przed = ZestawRekordow(4096); // 73 pages exactly, so a new record needs a page
        ZapiszPlik(QStringLiteral("katalog.dat"), przed);
        {
            QFile wypelniacz(QStringLiteral("wypelniacz"));
            QVERIFY(wypelniacz.open(QIODevice::WriteOnly));
            const QByteArray strona(4096, 'w');
            while (wypelniacz.write(strona) == strona.size() && wypelniacz.flush()) {
            }
        }
        for (Operacja op : {Operacja::ZapisZaKoncem, Operacja::Nowy, Operacja::Wstaw, Operacja::Usun}) {
            const Status s = Wykonaj(op);
            QVERIFY2(!s.Udany(), qPrintable(QString::number(int(op))));
            QCOMPARE(s.KodBledu(), ENOSPC);
            const QStringList katalogi = WpisyBezWielkosci("katalog.dat");
            QCOMPARE(katalogi.size(), 1);
            QCOMPARE(CzytajPlik(katalogi.front()), przed);
            QVERIFY(WpisyBezWielkosci("katalog.tmp").isEmpty());
        }
        QVERIFY(Wykonaj(Operacja::Zapis).Udany()); // in place needs no new space
        QVERIFY(QFile::remove(QStringLiteral("wypelniacz")));
        QVERIFY(Wykonaj(Operacja::Usun).Udany());
        QVERIFY(QDir::setCurrent(folder.Sciezka()));
    }
};

QTEST_GUILESS_MAIN(tst_zabicie)
#include "tst_zabicie.moc"
