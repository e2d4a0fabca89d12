// SPDX-License-Identifier: GPL-3.0-or-later
// The rewrite's copy shares the blocks before the change point with the catalogue where the
// file system can (XFS with reflink, btrfs), and copies them where it cannot.

#include "pomoc.h"
#include "rewrite.h"
#include "wywolania.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtTest>

#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#endif

using namespace katalog;

namespace {

// `ilosc` distinct records, with a hole of 15,000 zero records in the middle, so that the
// shared part holds data and a hole and is over 1 MiB long.
QByteArray ZRekordami(int ilosc)
{
    QByteArray dane = ZestawRekordow(ilosc);
    dane.replace(15'000 * 73, 15'000 * 73, QByteArray(15'000 * 73, '\0'));
    return dane;
}

// Writes the catalogue with its hole left unwritten, as a sparse file.
bool ZapiszRzadki(const QString &nazwa, const QByteArray &dane)
{
    QFile f(nazwa);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qsizetype dziura = 15'000 * 73;
    return f.write(dane.left(dziura)) == dziura && f.seek(2 * dziura)
        && f.write(dane.mid(2 * dziura)) == dane.size() - 2 * dziura;
}

// The catalogue of whole records `dane` after the insert behind record k or the delete of k.
QByteArray Po(const QByteArray &dane, bool rozsun, int k)
{
    return rozsun ? dane.left(k * 73) + QByteArray(73, '\0') + dane.mid(k * 73)
                  : dane.left((k - 1) * 73) + dane.mid(k * 73);
}

WynikPrzepisania Przepisz(PlikKatalogu &plik, bool rozsun, int ilosc, int k)
{
    return rozsun ? RozsunRekordy(plik, ilosc, k) : UsunRekord(plik, ilosc, k);
}

#ifdef __linux__
// Whether the file's first extent is shared with another file.
bool PierwszyWspolny(const char *nazwa)
{
    const int fd = ::open(nazwa, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The map with room for one extent behind it.
    alignas(fiemap) unsigned char pamiec[sizeof(fiemap) + sizeof(fiemap_extent)] = {};
    auto *mapa = reinterpret_cast<fiemap *>(pamiec);
    mapa->fm_length = FIEMAP_MAX_OFFSET;
    mapa->fm_flags = FIEMAP_FLAG_SYNC;
    mapa->fm_extent_count = 1;
    const bool wspolny = ::ioctl(fd, FS_IOC_FIEMAP, mapa) == 0 && mapa->fm_mapped_extents == 1
                      && (mapa->fm_extents[0].fe_flags & FIEMAP_EXTENT_SHARED);
    ::close(fd);
    return wspolny;
}

// However this process ends, also killed with its whole process tree at CTest's timeout, the
// mount on `mnt` goes: a watcher outside the tree, in a session of its own, waits for the end
// of a pipe whose one writer is this process, then unmounts lazily. Returns that writer, for
// the ordinary end to close once it has unmounted; -1 when no watcher could be started.
int PilnujOdmontowania(const QByteArray &mnt)
{
    int potok[2];
    if (::pipe2(potok, O_CLOEXEC) != 0)
        return -1;
    // Only calls that are safe between fork and exec in a process with threads.
    const pid_t posrednik = ::fork();
    if (posrednik == 0) {
        ::setsid();
        if (::fork() == 0) {
            const int pusty = ::open("/dev/null", O_RDWR);
            ::dup2(potok[0], STDIN_FILENO);
            ::dup2(pusty, STDOUT_FILENO);
            ::dup2(pusty, STDERR_FILENO);
            ::close_range(3, ~0U, 0);
            char bufor[64];
            while (::read(STDIN_FILENO, bufor, sizeof bufor) > 0) {
            }
            ::execl("/bin/umount", "umount", "-l", mnt.constData(), static_cast<char *>(nullptr));
        }
        ::_exit(0);
    }
    ::close(potok[0]);
    if (posrednik < 0) {
        ::close(potok[1]);
        return -1;
    }
    ::waitpid(posrednik, nullptr, 0);
    return potok[1];
}

// A file system of an image in the working folder, mounted on `mnt` while the object lives:
// unmounted however the test function ends, lazily where it is still busy, and by its watcher
// where the whole test is killed.
class Obraz
{
public:
    // Empty when it could not be made, with the reason.
    QString Utworz(const QString &rodzaj)
    {
        if (::geteuid() != 0)
            return QStringLiteral("mounting an image needs root");
        const QStringList sciezki{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")};
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.") + rodzaj, sciezki);
        if (mkfs.isEmpty())
            return QStringLiteral("mkfs.%1 is missing").arg(rodzaj);
        QFile obraz(QStringLiteral("obraz.img"));
        if (!obraz.open(QIODevice::WriteOnly) || !obraz.resize(qint64(512) << 20))
            return QStringLiteral("no room for an image");
        obraz.close();
        QStringList opcje{QStringLiteral("-q"), QStringLiteral("-f")};
        if (rodzaj == QLatin1String("xfs"))
            opcje << QStringLiteral("-m") << QStringLiteral("reflink=1");
        if (const QString blad = Uruchom(mkfs, opcje << obraz.fileName()); !blad.isEmpty())
            return blad;
        QDir().mkdir(QStringLiteral("mnt"));
        m_straznik = PilnujOdmontowania(QFile::encodeName(QDir(QStringLiteral("mnt")).absolutePath()));
        if (const QString blad = Uruchom(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), obraz.fileName(),
                                                                    QStringLiteral("mnt")});
            !blad.isEmpty())
            return blad;
        m_zamontowany = QDir(QStringLiteral("mnt")).absolutePath();
        return {};
    }
    ~Obraz()
    {
        if (!m_zamontowany.isEmpty() && !Uruchom(QStringLiteral("umount"), {m_zamontowany}).isEmpty())
            Uruchom(QStringLiteral("umount"), {QStringLiteral("-l"), m_zamontowany});
        if (m_straznik >= 0)
            ::close(m_straznik);
    }

private:
    static QString Uruchom(const QString &program, const QStringList &argumenty)
    {
        QProcess p;
        p.start(program, argumenty);
        if (!p.waitForFinished(60'000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
        return {};
    }
    QString m_zamontowany;
    int m_straznik = -1;
};
#endif

} // namespace

class tst_wspolne_bloki : public QObject
{
    Q_OBJECT
    std::unique_ptr<FolderTestowy> folder;

private slots:
    void init() { folder = std::make_unique<FolderTestowy>(); }
    void cleanup() { folder.reset(); }

    // On an XFS or btrfs image: the rewrite shares the records before the change point, its
    // result is the one the plain copy gives, and a change at record 1 has nothing to share.
    void naObrazie_data()
    {
        QTest::addColumn<QString>("rodzaj");
        QTest::newRow("XFS") << "xfs";
        QTest::newRow("btrfs") << "btrfs";
    }
    void naObrazie()
    {
#ifndef __linux__
        QSKIP("shared extents through FICLONERANGE are Linux's");
#else
        QFETCH(QString, rodzaj);
        Obraz obraz;
        if (const QString powod = obraz.Utworz(rodzaj); !powod.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no %1 image: %2").arg(rodzaj, powod)));
        const QString poprzedni = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QStringLiteral("mnt")));
        const auto wroc = qScopeGuard([&] { QDir::setCurrent(poprzedni); });

        const int ilosc = 40'000;
        const QByteArray dane = ZRekordami(ilosc);
        struct Zmiana {
            bool rozsun;
            int k;
            bool wspolne;
        };
        for (const Zmiana z : {Zmiana{false, ilosc, true}, Zmiana{true, ilosc / 2, true}, Zmiana{false, 1, false},
                               Zmiana{true, 1, false}}) {
            const QString opis = QStringLiteral("%1 at %2").arg(z.rozsun ? "insert" : "delete").arg(z.k);
            QByteArray wyniki[2];
            for (const bool zwykla : {false, true}) {
                QVERIFY(ZapiszRzadki(QStringLiteral("katalog.dat"), dane));
                PlikKatalogu plik;
                QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
                // Keeps the replaced catalogue's blocks, so that the new one's can be seen shared.
                const int stary = ::open("katalog.dat", O_RDONLY | O_CLOEXEC);
                QVERIFY(stary >= 0);
                const auto zamknij = qScopeGuard([&] { ::close(stary); });
                Wywolania wywolania;
                if (zwykla)
                    wywolania.ZawiedzNazwane("ioctl", EOPNOTSUPP, true);
                const WynikPrzepisania w = Przepisz(plik, z.rozsun, ilosc, z.k);
                QVERIFY2(w.status.Udany(), qPrintable(opis + QStringLiteral(": ") + w.status.Komunikat()));
                QCOMPARE(wywolania.Ile("ioctl"), int(z.wspolne));
                ZamknijKatalog(plik);
                wyniki[zwykla] = CzytajPlik(QStringLiteral("KATALOG.DAT"));
                QVERIFY2(PierwszyWspolny("KATALOG.DAT") == (z.wspolne && !zwykla), qPrintable(opis));
                QVERIFY(QFile::remove(QStringLiteral("KATALOG.DAT")));
            }
            QVERIFY2(wyniki[0] == Po(dane, z.rozsun, z.k), qPrintable(opis));
            QVERIFY2(wyniki[1] == wyniki[0], qPrintable(opis));
        }
#endif
    }

    // The share refused, wherever the file system or system has none: the copy goes through
    // the buffer and the rewrite succeeds. Any other failure of it refuses the rewrite and
    // leaves the catalogue as it was.
    //
    // The rows with the call made for real reach its own answer, not the hook's: the working
    // folder's file system, which shares or refuses as it can (tmpfs and ext4 refuse with
    // EOPNOTSUPP), and a real failure of another kind, EBADF for a copy that the hook opens
    // for appending just before the call.
    void odmowaWspoldzielenia_data()
    {
        QTest::addColumn<int>("blad");  // what the hook answers; 0 lets the call be made
        QTest::addColumn<bool>("udany");
        QTest::addColumn<int>("kod");   // the failure reported, when it is not `blad`
        QTest::newRow("file system without sharing") << int(EOPNOTSUPP) << true << 0;
        QTest::newRow("no such ioctl (FUSE)") << int(ENOTTY) << true << 0;
        QTest::newRow("another file system") << int(EXDEV) << true << 0;
        QTest::newRow("blocks not shareable") << int(EINVAL) << true << 0;
        QTest::newRow("read error") << int(EIO) << false << 0;
        QTest::newRow("disk full") << int(ENOSPC) << false << 0;
#ifdef __linux__
        QTest::newRow("real call on this file system") << 0 << true << 0;
        QTest::newRow("real call refused: copy open for appending") << 0 << false << int(EBADF);
#endif
    }
    void odmowaWspoldzielenia()
    {
        QFETCH(int, blad);
        QFETCH(bool, udany);
        QFETCH(int, kod);
        const int ilosc = 40'000;
        const QByteArray dane = ZRekordami(ilosc);
        QVERIFY(ZapiszRzadki(QStringLiteral("katalog.dat"), dane));
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        std::optional<Wywolania> wywolania(std::in_place);
        if (blad)
            wywolania->ZawiedzNazwane("ioctl", blad, true);
        int dzielone = 0;
#ifdef __linux__
        if (kod == EBADF) {
            wywolania.reset(); // one hook at a time
            system::UstawPrzechwyt([&dzielone](const system::Wywolanie &w) {
                if (qstrcmp(w.nazwa, "ioctl") == 0 && ++dzielone
                    && ::fcntl(w.fd, F_SETFL, ::fcntl(w.fd, F_GETFL) | O_APPEND) != 0)
                    qFatal("fcntl: %s", std::strerror(errno));
                return 0;
            });
        }
#endif
        const WynikPrzepisania w = UsunRekord(plik, ilosc, ilosc);
        if (wywolania)
            dzielone = wywolania->Ile("ioctl");
        wywolania.reset();
        system::UstawPrzechwyt(nullptr);
        QCOMPARE(dzielone, 1);
        QCOMPARE(w.status.Udany(), udany);
        QCOMPARE(w.zatwierdzony, udany);
        if (udany) {
            QCOMPARE(Wpisy(), QStringList{NazwaPoPrzepisaniu()});
            QCOMPARE(CzytajPlik(Wpisy().front()), Po(dane, false, ilosc));
        } else {
            QCOMPARE(PowodSystemowy(w.status.BladSystemu()), PowodSystemowy(kod ? kod : blad));
            QVERIFY(!w.status.Komunikat().isEmpty());
            QCOMPARE(Wpisy(), QStringList{QStringLiteral("katalog.dat")});
            QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), dane);
            // The editor keeps working on its catalogue.
            QVERIFY(UsunRekord(plik, ilosc, ilosc).status.Udany());
            QCOMPARE(CzytajPlik(Wpisy().front()), Po(dane, false, ilosc));
        }
        ZamknijKatalog(plik);
    }
};

QTEST_GUILESS_MAIN(tst_wspolne_bloki)
#include "tst_wspolne_bloki.moc"
