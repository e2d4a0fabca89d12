// SPDX-License-Identifier: GPL-3.0-or-later
// One editor per catalogue even after the editor has lost its hold of it. On Windows an
// insert lets go of the catalogue's handle for the moment of the replacement; a program that
// takes the file then without sharing it (czytelnik_win32, share mode 0) and holds it past
// the editor's wait leaves the editor with a handle that fails all I/O and without its lock
// byte. The window must then refuse every write, and a second editor, in a process of its
// own as the locks are per process, must not open the catalogue for writing: the lock file
// the first one keeps while its window is open sends it to browse, saying so. On Linux the
// loss can only be made to happen (the rename's error injected); the descriptor and its lock
// stay, and the second editor is kept out by them.

#include "okno_pomoc.h"
#include "blokada_katalogu.h"
#include "wywolania.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSysInfo>
#include <QtTest>

#include <memory>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

constexpr int kRekordy = 3;

} // namespace

class tst_utrata : public TestOkna
{
    Q_OBJECT
    std::unique_ptr<QProcess> czytelnik;

    // The first editor's window refuses every write: the five commands that change the
    // catalogue are disabled and Enter in a field writes nothing.
    void OknoNiczegoNieZapisze(const QByteArray &przed)
    {
        for (const char *nazwa : {"plcEdit", "plcSave", "plcNew", "plcIns", "plcDel"})
            QVERIFY2(!okno->Przycisk(nazwa)->isEnabled(), nazwa);
        QVERIFY(w()->TylkoDoOdczytu());
        QVERIFY(okno->Zablokowane());
        const qsizetype bledy = okno->bledy.size();
        QTest::keyClick(okno->Pole("txtTyp"), Qt::Key_Return);
        QCOMPARE(okno->bledy.size(), bledy);
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), przed);
    }

private slots:
    void drugiEdytorPoUtracie()
    {
        // The reader goes even when a check fails, before the folder does.
        const auto bezCzytelnika = qScopeGuard([this] { (void)ZatrzymajProces(czytelnik); });
        const QByteArray przed = ZestawRekordow(kRekordy);
        QVERIFY(okno->Uruchom(przed));
        okno->Przycisk("plcPrv")->click();
        {
#ifdef _WIN32
            // The reader takes the file in the very moment the editor has let go of it, and
            // holds it for a minute: far past the editor's wait to take it again.
            bool wszedl = false;
            int zastapienia = 0; // the second is the attempt after the editor let go
            katalog::system::UstawPrzechwyt([&](const katalog::system::Wywolanie &wyw) {
                if (qstrcmp(wyw.nazwa, "renameat") == 0 && ++zastapienia == 2 && !czytelnik) {
                    czytelnik = std::make_unique<QProcess>();
                    czytelnik->setProcessChannelMode(QProcess::ForwardedErrorChannel);
                    czytelnik->setWorkingDirectory(QCoreApplication::applicationDirPath());
                    czytelnik->start(ProgramTestu("czytelnik_win32"),
                                     {QDir::current().absoluteFilePath(QStringLiteral("katalog.dat")),
                                      QStringLiteral("0"), QStringLiteral("60000")});
                    wszedl = czytelnik->waitForStarted(10000);
                    while (wszedl && !czytelnik->canReadLine())
                        wszedl = czytelnik->waitForReadyRead(10000);
                    wszedl = wszedl && czytelnik->readLine().trimmed() == "otwarty";
                }
                return 0;
            });
            okno->Przycisk("plcIns")->click();
            katalog::system::UstawPrzechwyt(nullptr);
            if (!czytelnik)
                QSKIP("the replacement went through with the editor's handles open (a POSIX-semantics rename)");
            QVERIFY2(wszedl, "the reader did not get the catalogue open");
#else
            Wywolania wywolania;
            wywolania.ZawiedzNazwane("renameat", katalog::Blad::UtraconyUchwyt());
            okno->Przycisk("plcIns")->click();
#endif
        }
        QCOMPARE(okno->bledy.size(), 1);
        QVERIFY2(okno->bledy.front().contains(QStringLiteral("uruchom edytor ponownie")), qPrintable(okno->bledy.front()));
        // The other program goes; the first editor's window stays open, and takes nothing
        // back by itself.
        (void)ZatrzymajProces(czytelnik);
        OknoNiczegoNieZapisze(przed);
        if (QTest::currentTestFailed())
            return;

        const DrugiEdytor drugi = UruchomDrugiEdytor();
        QVERIFY2(drugi.zakonczony, "the second editor did not end by itself");
        const QString bledy = drugi.bledy.join(QStringLiteral(" // "));
#ifdef _WIN32
        // The lock byte went with the lost handle: the lock file alone keeps the second one
        // to browsing, and it says another editor changes the catalogue.
        QVERIFY2(drugi.start, qPrintable(bledy));
        QVERIFY2(drugi.tylkoDoOdczytu, "the second editor opened the catalogue for writing");
        QCOMPARE(drugi.polecenia, QByteArray("0 0 0 0 0"));
        QCOMPARE(drugi.bledy.size(), 1);
        QVERIFY2(bledy.contains(QStringLiteral("zmienia właśnie inny edytor")), qPrintable(bledy));
#else
        // The descriptor and its lock byte are still the first editor's.
        QVERIFY2(!drugi.start || drugi.tylkoDoOdczytu, "the second editor opened the catalogue for writing");
        QVERIFY2(bledy.contains(QStringLiteral("już otwarty w innym oknie edytora")), qPrintable(bledy));
#endif
        // The second editor's end takes nothing from the first: its lock file stays, and its
        // window still writes nothing.
        QVERIFY(QFileInfo::exists(QLatin1String(katalog::kNazwaBlokady)));
        OknoNiczegoNieZapisze(przed);
    }
    // What the lock file says, on this system's own calls: the stale one of this computer
    // (its process gone, or its number now another program's) is taken over, and the new
    // one names the user the editor runs as; a live one of this computer, another
    // computer's, and an older editor's without the user's line send the window to browse,
    // naming its holder with the time from the file's lines where they give one.
    void plikBlokady_data()
    {
        QTest::addColumn<QByteArray>("tresc"); // %p: a process number
        QTest::addColumn<bool>("zywy");        // %p is this process, else one that has ended
        QTest::addColumn<QString>("opis");     // what the message says of the holder; empty: taken over
        const QByteArray id = QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n';
        const QByteArray komputer = QSysInfo::machineHostName().toUtf8();
        const QByteArray program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toUtf8();
        QTest::newRow("this computer, process gone") << "%p\n" + program + '\n' + komputer + '\n' + id << false << QString();
        QTest::newRow("this computer, number now another program's")
                << "%p\ninny-program\n" + komputer + '\n' + id << true << QString();
        QTest::newRow("this computer, running")
                << "%p\n" + program + '\n' + komputer + '\n' + id + "uzytkownik=ewa\n" << true
                << QStringLiteral("użytkownik ewa na komputerze %1 (proces nr %p, %2").arg(QString::fromUtf8(komputer), QString::fromUtf8(program));
        const QDateTime od(QDate(2027, 1, 2), QTime(8, 5, 30), Qt::UTC);
        QTest::newRow("another computer")
                << "4321\nzwd-edytor\nPC-W-BIURZE\n0123456789abcdef0123456789abcdef\n\nuzytkownik=anna\nod="
                           + od.toString(Qt::ISODateWithMs).toLatin1() + '\n'
                << false
                << QStringLiteral("użytkownik anna na komputerze PC-W-BIURZE (proces nr 4321, zwd-edytor, od %1)")
                           .arg(od.toLocalTime().toString(QStringLiteral("d.MM.yyyy HH:mm")));
        // Left by an editor that ended between creating the file and writing its lines.
        QTest::newRow("empty") << QByteArray() << false << QString();
        QTest::newRow("its first line cut short") << QByteArray("%p") << false << QString();
        QTest::newRow("an older editor's, another computer")
                << QByteArray("4321\nzwd-edytor\nPC-W-BIURZE\n0123456789abcdef0123456789abcdef\n\n") << false
                << QStringLiteral("na komputerze PC-W-BIURZE (proces nr 4321, zwd-edytor, od ");
    }
    void plikBlokady()
    {
        QFETCH(QByteArray, tresc);
        QFETCH(bool, zywy);
        QFETCH(QString, opis);
        qint64 pid = QCoreApplication::applicationPid();
        if (!zywy) {
            QProcess skonczony;
            skonczony.start(ProgramTestu("drugi_edytor"), QStringList{});
            QVERIFY(skonczony.waitForStarted());
            pid = skonczony.processId();
            QVERIFY(skonczony.waitForFinished());
        }
        tresc.replace("%p", QByteArray::number(pid));
        opis.replace(QStringLiteral("%p"), QString::number(pid));
        const QString blokada = QString::fromLatin1(katalog::kNazwaBlokady);
        ZapiszPlik(blokada, tresc);
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(kRekordy));
        QVERIFY(okno->Uruchom());
        if (opis.isEmpty()) {
            QVERIFY2(okno->bledy.isEmpty(), qPrintable(okno->bledy.join(u'\n')));
            QVERIFY(!w()->TylkoDoOdczytu());
            const QList<QByteArray> linie = CzytajPlik(blokada).split('\n');
            QCOMPARE(linie.value(0), QByteArray::number(QCoreApplication::applicationPid()));
#ifdef _WIN32
            const QString uzytkownik = qEnvironmentVariable("USERNAME");
#else
            const passwd *wpis = ::getpwuid(::geteuid());
            const QString uzytkownik = wpis ? QString::fromLocal8Bit(wpis->pw_name) : QString::number(::geteuid());
#endif
            QVERIFY(!uzytkownik.isEmpty());
            QVERIFY2(linie.contains("uzytkownik=" + uzytkownik.toUtf8()), qPrintable(QString::fromUtf8(CzytajPlik(blokada))));
            okno.reset();
            QVERIFY(!QFile::exists(blokada));
            QCOMPARE(Wpisy(), QStringList{QStringLiteral("katalog.dat")});
            return;
        }
        QCOMPARE(okno->bledy.size(), 1);
        QVERIFY2(okno->bledy.front().contains(opis), qPrintable(opis + QStringLiteral(" not in: ") + okno->bledy.front()));
        QVERIFY(w()->TylkoDoOdczytu());
        okno.reset();
        QCOMPARE(CzytajPlik(blokada), tresc);
    }
};

QTEST_MAIN(tst_utrata)
#include "tst_utrata.moc"
