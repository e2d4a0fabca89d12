// SPDX-License-Identifier: GPL-3.0-or-later
// Rewrites on a case-blind file system, where a catalogue found as katalog.dat already
// answers to KATALOG.DAT: the rewrite must end under the name KATALOG.DAT and report no
// failure. This kernel has no vfat module, so a small case-blind FUSE pass-through of the
// test's own (bez_wielkosci.py) stands in. Skipped (status 77) without /dev/fuse, fusepy or
// the right to mount.

#include "pomoc.h"
#include "pozostala_kopia.h"
#include "przechwyt.h"
#include "rewrite.h"

#include <QProcess>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace katalog;

namespace {

// The pass-through mounted on `mnt`, over `zrodlo`, for as long as this lives: unmounted
// however the test function ends, lazily where it is still busy. Where the whole test is
// killed, the pass-through's own watcher unmounts it (bez_wielkosci.py).
class Montowanie
{
public:
    Montowanie(const QString &zrodlo, const QString &mnt, const QStringList &opcje = {}) : m_mnt(mnt)
    {
        QDir().mkpath(zrodlo);
        QDir().mkpath(mnt);
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                  : QStringLiteral("python3");
        m_proces.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        m_proces.start(python, QStringList{QStringLiteral(ZWD_SKRYPT_FUSE), zrodlo, mnt} + opcje);
        if (!m_proces.waitForStarted(5000)) {
            m_blad = QStringLiteral("cannot start %1").arg(python);
            return;
        }
        struct stat stMnt, stNad;
        for (int i = 0; i < 200; ++i) {
            if (::stat(qPrintable(mnt), &stMnt) == 0 && ::stat(qPrintable(mnt + QStringLiteral("/..")), &stNad) == 0
                && stMnt.st_dev != stNad.st_dev) {
                m_gotowe = true;
                return;
            }
            if (m_proces.waitForFinished(50)) {
                m_blad = QString::fromLocal8Bit(m_proces.readAllStandardError()).trimmed();
                if (m_blad.isEmpty())
                    m_blad = QStringLiteral("the file system ended with status %1").arg(m_proces.exitCode());
                return;
            }
        }
        m_blad = QStringLiteral("the file system did not appear on %1").arg(mnt);
    }
    ~Montowanie()
    {
        // Without the right to unmount, fusermount does it for the user who mounted.
        if (m_gotowe && ::umount2(qPrintable(m_mnt), MNT_DETACH) != 0
            && QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-uz"), m_mnt}) != 0)
            QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-uz"), m_mnt});
        if (!m_proces.waitForFinished(5000)) {
            m_proces.kill();
            m_proces.waitForFinished();
        }
    }
    bool Gotowe() const { return m_gotowe; }
    QString Blad() const { return m_blad; }

private:
    QString m_mnt, m_blad;
    QProcess m_proces;
    bool m_gotowe = false;
};

} // namespace

class tst_bez_wielkosci : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { system::UstawPrzechwyt(nullptr); }

    void przepisanie_data()
    {
        QTest::addColumn<QString>("nazwa");
        QTest::addColumn<bool>("rozsun");
        // The first rename to KATALOG.DAT fails with EINVAL, as where the file system has no
        // RENAME_NOREPLACE; the link that replaces it then meets the same file.
        QTest::addColumn<bool>("bezNoreplace");
        // The two letter cases of one name show different inode numbers.
        QTest::addColumn<bool>("wezlyWgNazwy");
        for (const char *nazwa : {"katalog.dat", "Katalog.Dat", "KATALOG.DAT"}) {
            QTest::addRow("delete, %s", nazwa) << QString::fromLatin1(nazwa) << false << false << false;
            QTest::addRow("insert, %s", nazwa) << QString::fromLatin1(nazwa) << true << false << false;
        }
        QTest::addRow("delete, katalog.dat, no RENAME_NOREPLACE") << QStringLiteral("katalog.dat") << false << true << false;
        QTest::addRow("delete, katalog.dat, inode numbers by name") << QStringLiteral("katalog.dat") << false << false << true;
        QTest::addRow("insert, Katalog.Dat, inode numbers by name") << QStringLiteral("Katalog.Dat") << true << false << true;
    }
    void przepisanie()
    {
        QFETCH(QString, nazwa);
        QFETCH(bool, rozsun);
        QFETCH(bool, bezNoreplace);
        QFETCH(bool, wezlyWgNazwy);
        FolderTestowy folder;
        Montowanie montowanie(QStringLiteral("zrodlo"), QStringLiteral("mnt"),
                              wezlyWgNazwy ? QStringList{QStringLiteral("--wezly-wg-nazwy")} : QStringList{});
        QVERIFY2(montowanie.Gotowe(), qPrintable(montowanie.Blad()));
        QVERIFY(QDir::setCurrent(QStringLiteral("mnt")));
        const QByteArray przed = ZestawRekordow(5);
        ZapiszPlik(nazwa, przed);
        QVERIFY2(QFile::exists(QStringLiteral("kAtAlOg.DaT")), "the file system tells letter case apart");
        if (wezlyWgNazwy) {
            struct stat a, b;
            QVERIFY(::stat(qPrintable(nazwa), &a) == 0 && ::stat("kAtAlOg.DaT", &b) == 0);
            QVERIFY2(a.st_ino != b.st_ino, "the two letter cases show one inode number");
        }

        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        int odmowy = 0;
        if (bezNoreplace)
            system::UstawPrzechwyt([&](const system::Wywolanie &w) {
                const bool nazwaKoncowa = std::strcmp(w.nazwa, "renameat2") == 0 && w.cel
                        && std::strcmp(w.cel, kNazwaPoPrzepisaniu) == 0;
                return nazwaKoncowa && odmowy++ == 0 ? EINVAL : 0;
            });
        const WynikPrzepisania w = rozsun ? RozsunRekordy(plik, 5, 2) : UsunRekord(plik, 5, 2);
        system::UstawPrzechwyt(nullptr);
        QVERIFY2(w.status.Udany(), qPrintable(w.status.Komunikat()));
        QVERIFY(w.zatwierdzony);
        QCOMPARE(odmowy > 0, bezNoreplace);
        ZamknijKatalog(plik);
        QCOMPARE(Wpisy(), QStringList{"KATALOG.DAT"});
        QCOMPARE(CzytajPlik(QStringLiteral("KATALOG.DAT")),
                 rozsun ? przed.left(2 * 73) + QByteArray(73, '\0') + przed.mid(2 * 73)
                        : przed.left(73) + przed.mid(2 * 73));
        QVERIFY(QDir::setCurrent(folder.Sciezka()));
    }

    // Two catalogues whose links lead into one folder on a file system without unnamed
    // files, where both rewrites build wspolny/KATALOG.TMP. B's rewrite is paused at a point
    // while A's runs to its end: A must refuse, as B's copy is locked and not A's to remove,
    // and B then finishes with its own records.
    void dwaDowiazaniaDoJednegoFolderu_data()
    {
        QTest::addColumn<QByteArray>("wywolanie"); // where B pauses
        QTest::newRow("during B's copy") << QByteArray("pwrite");
        QTest::newRow("just before B's rename") << QByteArray("renameat");
    }
    void dwaDowiazaniaDoJednegoFolderu()
    {
        QFETCH(QByteArray, wywolanie);
        FolderTestowy folder;
        Montowanie montowanie(QStringLiteral("zrodlo"), QStringLiteral("mnt"));
        QVERIFY2(montowanie.Gotowe(), qPrintable(montowanie.Blad()));
        QVERIFY(QDir().mkpath(QStringLiteral("mnt/wspolny")) && QDir().mkdir(QStringLiteral("X")) && QDir().mkdir(QStringLiteral("Y")));
        const QByteArray rekordyA = ZestawRekordow(6), rekordyB = ZestawRekordow(9).mid(3 * 73);
        ZapiszPlik(QStringLiteral("mnt/wspolny/a.dat"), rekordyA);
        ZapiszPlik(QStringLiteral("mnt/wspolny/b.dat"), rekordyB);
        const QString wspolny = QDir(QStringLiteral("mnt/wspolny")).absolutePath();
        QVERIFY(QFile::link(wspolny + QStringLiteral("/a.dat"), QStringLiteral("X/katalog.dat")));
        QVERIFY(QFile::link(wspolny + QStringLiteral("/b.dat"), QStringLiteral("Y/katalog.dat")));
        const QString x = QDir(QStringLiteral("X")).absolutePath(), y = QDir(QStringLiteral("Y")).absolutePath();

        PlikKatalogu a, b;
        QVERIFY(QDir::setCurrent(x) && OtworzKatalog(kNazwaKatalogu, a).Udany());
        QVERIFY(QDir::setCurrent(y) && OtworzKatalog(kNazwaKatalogu, b).Udany());
        bool wewnatrz = false, przerwane = false;
        WynikPrzepisania wynikA;
        system::UstawPrzechwyt([&](const system::Wywolanie &w) {
            if (wewnatrz || przerwane || wywolanie != w.nazwa)
                return 0;
            if (wywolanie == "renameat" && (!w.sciezka || std::strcmp(w.sciezka, kNazwaTymczasowa) != 0))
                return 0;
            przerwane = wewnatrz = true;
            QDir::setCurrent(x);
            wynikA = UsunRekord(a, 6, 1);
            QDir::setCurrent(y);
            wewnatrz = false;
            return 0;
        });
        const WynikPrzepisania wynikB = UsunRekord(b, 6, 2);
        system::UstawPrzechwyt(nullptr);
        QVERIFY(przerwane);
        QVERIFY(!wynikA.zatwierdzony);
        QVERIFY2(wynikA.status.Komunikat().contains(QStringLiteral("Inny edytor wstawia lub usuwa")),
                 qPrintable(wynikA.status.Komunikat()));
        QVERIFY2(wynikB.status.Udany() && wynikB.zatwierdzony, qPrintable(wynikB.status.Komunikat()));
        QCOMPARE(CzytajPlik(wspolny + QStringLiteral("/a.dat")), rekordyA);
        QCOMPARE(CzytajPlik(wspolny + QStringLiteral("/b.dat")), rekordyB.left(73) + rekordyB.mid(2 * 73));
        QCOMPARE(QDir(wspolny).entryList(QDir::Files), (QStringList{"a.dat", "b.dat"}));
        // Once B is done, A's delete goes through.
        QVERIFY(QDir::setCurrent(x));
        const WynikPrzepisania znowu = UsunRekord(a, 6, 1);
        QVERIFY2(znowu.status.Udany(), qPrintable(znowu.status.Komunikat()));
        QCOMPARE(CzytajPlik(wspolny + QStringLiteral("/a.dat")), rekordyA.mid(73));
        ZamknijKatalog(a);
        ZamknijKatalog(b);
        QVERIFY(QDir::setCurrent(folder.Sciezka()));
    }

    // The start-up's restore of a KATALOG.TMP left without a catalogue, on a file system
    // that has no RENAME_NOREPLACE (this FUSE pass-through has none, as NFS has none).
    void przywrocenieKopii()
    {
        FolderTestowy folder;
        Montowanie montowanie(QStringLiteral("zrodlo"), QStringLiteral("mnt"));
        QVERIFY2(montowanie.Gotowe(), qPrintable(montowanie.Blad()));
        QVERIFY(QDir::setCurrent(QStringLiteral("mnt")));
        ZapiszPlik(QStringLiteral("KATALOG.TMP"), ZestawRekordow(5));
        std::optional<PozostalaKopia> kopia;
        QVERIFY(ZnajdzPozostalaKopie(kopia).Udany() && kopia);
        const auto [s, przywrocona] = PrzywrocKopie(*kopia);
        QVERIFY2(s.Udany(), qPrintable(s.Komunikat()));
        QVERIFY(przywrocona);
        QCOMPARE(Wpisy(), QStringList{"katalog.dat"});
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), ZestawRekordow(5));
        QVERIFY(QDir::setCurrent(folder.Sciezka()));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication aplikacja(argc, argv);
    const auto pomin = [](const QString &powod) {
        std::printf("SKIP: %s\n", qPrintable(powod));
        return 77;
    };
    const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0)
        return pomin(QStringLiteral("/dev/fuse cannot be opened (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fuse);
    {
        QTemporaryDir proba;
        Montowanie montowanie(proba.filePath(QStringLiteral("zrodlo")), proba.filePath(QStringLiteral("mnt")));
        if (!montowanie.Gotowe())
            return pomin(QStringLiteral("no FUSE mount here: %1").arg(montowanie.Blad()));
    }
    tst_bez_wielkosci test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bez_wielkosci.moc"
