// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue beside another program that reads it on Windows (czytelnik_win32, in each
// share mode): an insert, a delete or a save that the reader's handle refuses leaves the
// editor as it was, holding its file and its lock; the refusal says that another program
// has the file open; and a reader that lets nobody write leaves the editor to browse.

#include "pomoc.h"
#include "rewrite.h"
#include "przechwyt.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

#include <memory>

using namespace katalog;

namespace {

constexpr int kRekordy = 5;
const QString kWUzyciu = QStringLiteral("otwarty w innym programie");

} // namespace

class tst_wspoldzielenie : public QObject
{
    Q_OBJECT
    std::unique_ptr<FolderTestowy> folder;
    std::unique_ptr<QProcess> czytelnik;

    // Starts the stand-in reader on the catalogue; with `czekaj`, returns once it has the
    // file open.
    bool UruchomCzytelnika(const QString &tryb, int trzymajMs, bool czekaj)
    {
        czytelnik = std::make_unique<QProcess>();
        czytelnik->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Not in the test's folder: a process's working folder cannot be removed.
        czytelnik->setWorkingDirectory(QCoreApplication::applicationDirPath());
        czytelnik->start(QCoreApplication::applicationDirPath() + QStringLiteral("/czytelnik_win32.exe"),
                         {QDir::current().absoluteFilePath(NazwaPoPrzepisaniu()), tryb, QString::number(trzymajMs)});
        if (!czytelnik->waitForStarted(10000))
            return false;
        if (!czekaj)
            return true;
        while (!czytelnik->canReadLine())
            if (!czytelnik->waitForReadyRead(10000))
                return false;
        return czytelnik->readLine().trimmed() == "otwarty";
    }

    // The editor still holds its file after a refusal: a save of `zapisany` as record 1
    // lands, and a second editor is refused.
    static void ZapisLadujeDrugiOdmowiony(PlikKatalogu &plik, const Tranzystor &zapisany)
    {
        const Status zapis = ZapiszRekord(plik, 1, zapisany);
        QVERIFY2(zapis.Udany(), qPrintable(zapis.Komunikat()));
        PlikKatalogu drugi;
        const Status s = OtworzKatalog(kNazwaKatalogu, drugi);
        QVERIFY2(!s.Udany() && s.Komunikat().contains(QStringLiteral("już otwarty")), qPrintable(s.Komunikat()));
    }

private slots:
    void init() { folder = std::make_unique<FolderTestowy>(); }
    void cleanup()
    {
        katalog::system::UstawPrzechwyt(nullptr);
        if (!ZatrzymajProces(czytelnik))
            QFAIL("the reader did not end when its input closed");
        folder.reset();
    }

    void odmowaZostawiaEdytorNietkniety_data()
    {
        QTest::addColumn<QString>("tryb");
        QTest::addColumn<QString>("operacja");
        // Whether the reader's handle must refuse the replacement on every system: one
        // without FILE_SHARE_DELETE does; one with it lets a POSIX-semantics rename through
        // where the system has that. A reader that shares no writing gets in only in the
        // moment the editor lets go of its own handle, if at all.
        QTest::addColumn<bool>("musiOdmowic");
        struct Tryb {
            const char *nazwa;
            bool odmawia;
        };
        for (const Tryb t : {Tryb{"0", false}, Tryb{"r", false}, Tryb{"rw", true}, Tryb{"rwd", false},
                             Tryb{"fopen", true}})
            for (const char *operacja : {"WSTAW", "USUN", "ZAPISZ"})
                QTest::addRow("%s %s", t.nazwa, operacja)
                        << QString::fromLatin1(t.nazwa) << QString::fromLatin1(operacja)
                        << (t.odmawia && qstrcmp(operacja, "ZAPISZ") != 0);
    }
    void odmowaZostawiaEdytorNietkniety()
    {
        QFETCH(QString, tryb);
        QFETCH(QString, operacja);
        QFETCH(bool, musiOdmowic);
        const QByteArray przed = ZestawRekordow(kRekordy);
        ZapiszPlik(QStringLiteral("katalog.dat"), przed);
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        // A reader that shares writing opens beside the editor at once: wait for it, and let
        // it hold the file throughout. One that does not gets in only while the editor has
        // let go of its handle, and reads as the catalogue program does.
        const bool obok = tryb.startsWith(QStringLiteral("rw")) || tryb == QStringLiteral("fopen");
        QVERIFY(UruchomCzytelnika(tryb, obok ? 60000 : 100, obok));

        std::int32_t ilosc = kRekordy;
        bool udana = true;
        if (operacja == QStringLiteral("ZAPISZ")) {
            const Status s = ZapiszRekord(plik, 3, Przyklad(QStringLiteral("TRZECI"), 7));
            QVERIFY2(s.Udany(), qPrintable(s.Komunikat()));
        } else {
            const bool wstaw = operacja == QStringLiteral("WSTAW");
            const WynikPrzepisania w = wstaw ? RozsunRekordy(plik, ilosc, 2) : UsunRekord(plik, ilosc, 2);
            udana = w.zatwierdzony;
            if (musiOdmowic)
                QVERIFY2(!udana, "the replacement went through a handle that does not share deleting");
            if (udana)
                ilosc += wstaw ? 1 : -1;
            else
                QVERIFY2(w.status.Komunikat().contains(kWUzyciu), qPrintable(w.status.Komunikat()));
        }
        QVERIFY2(!plik.TylkoDoOdczytu(), qPrintable(PowodSystemowy(plik.PowodTylkoDoOdczytu())));

        // The editor still holds its file: what it reads is the catalogue, a save lands in
        // it, and a second editor is refused.
        Tranzystor r;
        QVERIFY(CzytajRekord(plik, 1, r).Udany());
        QCOMPARE(Bajty(r), RekordZPliku(przed, 1));
        if (!udana) {
            QVERIFY(CzytajRekord(plik, kRekordy, r).Udany());
            QCOMPARE(Bajty(r), RekordZPliku(przed, kRekordy));
        }
        const Tranzystor zapisany = Przyklad(QStringLiteral("PO ODMOWIE"), 3);
        ZapisLadujeDrugiOdmowiony(plik, zapisany);
        if (QTest::currentTestFailed())
            return;

        if (!ZatrzymajProces(czytelnik))
            QFAIL("the reader did not end when its input closed");
        QVERIFY(ZamknijKatalog(plik).Udany());
        const QByteArray po = CzytajPlik(NazwaPoPrzepisaniu());
        QCOMPARE(po.size(), qsizetype(ilosc) * 73);
        QCOMPARE(RekordZPliku(po, 1), Bajty(zapisany));
        QCOMPARE(RekordZPliku(po, ilosc), RekordZPliku(przed, kRekordy));
    }

    // The reader opens the file in the very moment the editor has let go of its own handle
    // for the second attempt at the replacement (the seam's hook there): the attempt fails,
    // and the editor takes its file and lock again once the reader closes it; a reader that
    // holds on for longer than the editor waits leaves the editor saying so, refusing every
    // write and asking for a restart.
    void czytelnikWChwiliZwolnienia_data()
    {
        QTest::addColumn<QString>("tryb");
        QTest::addColumn<int>("trzymajMs");
        QTest::addColumn<bool>("odzyskany");
        QTest::newRow("no sharing, a moment") << QStringLiteral("0") << 500 << true;
        QTest::newRow("FILE_SHARE_READ, a moment") << QStringLiteral("r") << 500 << true;
        QTest::newRow("no sharing, past the wait") << QStringLiteral("0") << 60000 << false;
    }
    void czytelnikWChwiliZwolnienia()
    {
        QFETCH(QString, tryb);
        QFETCH(int, trzymajMs);
        QFETCH(bool, odzyskany);
        const QByteArray przed = ZestawRekordow(kRekordy);
        ZapiszPlik(QStringLiteral("katalog.dat"), przed);
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        bool wszedl = false;
        int zastapienia = 0; // the second is the attempt after the editor let go
        katalog::system::UstawPrzechwyt([&](const katalog::system::Wywolanie &w) {
            if (qstrcmp(w.nazwa, "renameat") == 0 && ++zastapienia == 2 && !czytelnik)
                wszedl = UruchomCzytelnika(tryb, trzymajMs, true);
            return 0;
        });
        const WynikPrzepisania w = RozsunRekordy(plik, kRekordy, 2);
        katalog::system::UstawPrzechwyt(nullptr);
        if (!czytelnik)
            QSKIP("the replacement went through with the editor's handles open (a POSIX-semantics rename)");
        QVERIFY(wszedl);
        QVERIFY(!w.zatwierdzony);
        QVERIFY2(w.status.Komunikat().contains(odzyskany ? kWUzyciu : QStringLiteral("uruchom edytor ponownie")),
                 qPrintable(w.status.Komunikat()));
        Tranzystor r;
        if (!odzyskany) {
            // Nothing may be written through a handle that holds no lock.
            QCOMPARE(plik.PowodTylkoDoOdczytu().Rodzaj(), RodzajBledu::UtraconyUchwyt);
            const Status s = ZapiszRekord(plik, 1, Przyklad(QStringLiteral("BEZ BLOKADY")));
            QVERIFY(!s.Udany());
            if (!ZatrzymajProces(czytelnik))
                QFAIL("the reader did not end when its input closed");
            QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), przed);
            return;
        }
        QVERIFY2(!plik.TylkoDoOdczytu(), qPrintable(PowodSystemowy(plik.PowodTylkoDoOdczytu())));
        QVERIFY(CzytajRekord(plik, kRekordy, r).Udany());
        QCOMPARE(Bajty(r), RekordZPliku(przed, kRekordy));
        const Tranzystor zapisany = Przyklad(QStringLiteral("PO ODMOWIE"), 3);
        ZapisLadujeDrugiOdmowiony(plik, zapisany);
        if (QTest::currentTestFailed())
            return;
        if (!ZatrzymajProces(czytelnik))
            QFAIL("the reader did not end when its input closed");
        QVERIFY(ZamknijKatalog(plik).Udany());
        QCOMPARE(RekordZPliku(CzytajPlik(QStringLiteral("katalog.dat")), 1), Bajty(zapisany));
    }

    // At start-up, a reader that lets nobody write leaves the catalogue to browse, and says
    // why; one that shares nothing keeps the editor out with the same reason.
    void startObokCzytelnika_data()
    {
        QTest::addColumn<QString>("tryb");
        QTest::addColumn<bool>("otwarty");
        QTest::newRow("FILE_SHARE_READ") << QStringLiteral("r") << true;
        QTest::newRow("no sharing") << QStringLiteral("0") << false;
    }
    void startObokCzytelnika()
    {
        QFETCH(QString, tryb);
        QFETCH(bool, otwarty);
        const QByteArray przed = ZestawRekordow(kRekordy);
        ZapiszPlik(QStringLiteral("katalog.dat"), przed);
        QVERIFY(UruchomCzytelnika(tryb, 60000, true));
        PlikKatalogu plik;
        const Status s = OtworzKatalog(kNazwaKatalogu, plik);
        if (!otwarty) {
            QVERIFY(!s.Udany());
            QVERIFY2(s.Komunikat().contains(kWUzyciu), qPrintable(s.Komunikat()));
            return;
        }
        QVERIFY2(s.Udany(), qPrintable(s.Komunikat()));
        QCOMPARE(plik.PowodTylkoDoOdczytu().Rodzaj(), RodzajBledu::WUzyciu);
        QVERIFY(PowodSystemowy(plik.PowodTylkoDoOdczytu()).contains(kWUzyciu));
        Tranzystor r;
        QVERIFY(CzytajRekord(plik, 2, r).Udany());
        QCOMPARE(Bajty(r), RekordZPliku(przed, 2));
        QVERIFY(!ZapiszRekord(plik, 2, Przyklad(QStringLiteral("NIE"), 1)).Udany());
        if (!ZatrzymajProces(czytelnik))
            QFAIL("the reader did not end when its input closed");
        QVERIFY(ZamknijKatalog(plik).Udany());
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), przed);
    }
};

QTEST_GUILESS_MAIN(tst_wspoldzielenie)
#include "tst_wspoldzielenie.moc"
