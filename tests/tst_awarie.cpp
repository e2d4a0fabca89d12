// Every system call of every command made to fail, in turn: the catalogue is the old or the
// new version byte for byte, the user is told, and the editor goes on working.

#include "okno_pomoc.h"
#include "sysio.h"
#include "teksty_pl.h"

#include <QApplication>
#include <QMessageBox>
#include <QtTest>

#include <unistd.h>

using katalog::Tranzystor;

namespace {

enum class Polecenie { Start, Zapis, Nowy, Wstaw, Usun };

const QByteArray &stary()
{
    static const QByteArray f = fixture(5);
    return f;
}

// The catalogue after the command succeeds, starting on record 3 of five.
QByteArray nowy(Polecenie p)
{
    const QByteArray &f = stary();
    switch (p) {
    case Polecenie::Start: return f;
    case Polecenie::Zapis: return f.left(146) + bajty(przyklad(QStringLiteral("ZMIENIONY"), 3)) + f.mid(219);
    case Polecenie::Nowy: return f + bajty(katalog::PustyRekord());
    case Polecenie::Wstaw: return f.left(219) + QByteArray(73, '\0') + f.mid(219);
    case Polecenie::Usun: return f.left(146) + f.mid(219);
    }
    return {};
}

// Ilosc and Biezacy after the command, when it took effect and when it did not.
QPair<int, int> stan(Polecenie p, bool wykonane)
{
    if (!wykonane)
        return {5, p == Polecenie::Start ? 5 : 3};
    switch (p) {
    case Polecenie::Nowy: return {6, 6};
    case Polecenie::Wstaw: return {6, 4};
    case Polecenie::Usun: return {4, 3};
    default: return {5, p == Polecenie::Start ? 5 : 3};
    }
}


} // namespace

class tst_awarie : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ZainstalujPolskieTeksty(*QCoreApplication::instance()); }
    void cleanup()
    {
        katalog::sys::ustawPrzechwyt(nullptr);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void everyCallFails_data()
    {
        QTest::addColumn<int>("polecenie");
        QTest::addColumn<int>("blad");
        QTest::addColumn<bool>("trwale"); // fails from call k on, not only at k
        const char *nazwy[] = {"start-up", "save", "new", "insert", "delete"};
        for (int p = 0; p < 5; ++p)
            for (int blad : {EIO, ENOSPC, EACCES})
                for (bool trwale : {false, true})
                    QTest::addRow("%s %s %s", nazwy[p], strerrorname_np(blad), trwale ? "from then on" : "once")
                            << p << blad << trwale;
    }
    void everyCallFails()
    {
        QFETCH(int, polecenie);
        QFETCH(int, blad);
        QFETCH(bool, trwale);
        const auto p = Polecenie(polecenie);
        int proby = 0;
        for (int k = 1;; ++k, ++proby) {
            FolderTestowy folder;
            zapiszPlik(QStringLiteral("katalog.dat"), stary());
            OknoTestowe okno;
            int wywolanie = 0;
            const auto wlacz = [&] {
                katalog::sys::ustawPrzechwyt([&](const char *) {
                    ++wywolanie;
                    return wywolanie == k || (trwale && wywolanie > k) ? blad : 0;
                });
            };
            bool uruchomiony;
            if (p == Polecenie::Start) {
                wlacz();
                uruchomiony = okno.uruchom();
            } else {
                QVERIFY(okno.uruchom());
                okno.przycisk("plcPrv")->click();
                okno.przycisk("plcPrv")->click();
                if (p == Polecenie::Zapis) {
                    okno.przycisk("plcEdit")->click();
                    okno.pole("txtTyp")->setText(QStringLiteral("ZMIENIONY"));
                }
                if (p == Polecenie::Usun)
                    odpowiedzOknu(QMessageBox::Yes);
                wlacz();
                const char *przycisk[] = {"", "plcSave", "plcNew", "plcIns", "plcDel"};
                okno.przycisk(przycisk[polecenie])->click();
                uruchomiony = true;
            }
            katalog::sys::ustawPrzechwyt(nullptr);
            const bool trafiony = wywolanie >= k;
            const QString kontekst = QStringLiteral("call %1").arg(k);

            // One catalogue, old or new, byte for byte.
            const QStringList katalogi = wpisyBezWielkosci("katalog.dat");
            QCOMPARE(katalogi.size(), 1);
            const QByteArray teraz = czytajPlik(katalogi.front());
            const bool wykonane = teraz == nowy(p) && teraz != stary();
            QVERIFY2(teraz == stary() || wykonane, qPrintable(kontekst));
            if (!trwale)
                QVERIFY2(wpisyBezWielkosci("katalog.tmp").isEmpty(), qPrintable(kontekst));
            if (trafiony && !wykonane)
                QVERIFY2(!okno.bledy.isEmpty(), qPrintable(kontekst));
            if (!trafiony)
                QVERIFY2(okno.bledy.isEmpty(), qPrintable(okno.bledy.join(u'\n')));
            if (!uruchomiony) {
                QVERIFY(!okno->otwarty());
                OknoTestowe znowu; // the next start works
                QVERIFY(znowu.uruchom());
                QVERIFY(znowu.bledy.isEmpty());
                continue;
            }

            // The state agrees with the file. After a failure that went on failing, a
            // write may have landed that could not be taken back; the file is then new
            // while the editor says the command failed.
            if (!trwale || !wykonane || !trafiony) {
                QPair<int, int> oczekiwany = stan(p, wykonane);
                // When the new record is written but cannot be read back to be shown, the
                // editor stays on the record it came from.
                if (p == Polecenie::Nowy && wykonane && trafiony)
                    oczekiwany.second = 3;
                QCOMPARE(qMakePair(okno->ilosc(), okno->biezacy()), oczekiwany);
                if (okno->pokazany())
                    QCOMPARE(okno->rekord(), zBajtow(rekordZ(teraz, okno->biezacy())));
            }

            // The next command works: show a record again and save it.
            const int bledy = okno.bledy.size();
            okno.przycisk("plcPrv")->click();
            okno.przycisk("plcNext")->click();
            okno.przycisk("plcSave")->click();
            QCOMPARE(okno.bledy.size(), bledy);
            QVERIFY(okno->pokazany());
            const QString nazwa = wpisyBezWielkosci("katalog.dat").front();
            QCOMPARE(rekordZ(czytajPlik(nazwa), okno->biezacy()), bajty(okno->rekord()));
            if (!trafiony)
                break; // the command ran to its end before call k
        }
        QVERIFY(proby > 0);
        qInfo("%d failure points", proby);
    }

    // Record numbers past 29,417,585 put records past 2^31 bytes.
    void hugeOffsets()
    {
        FolderTestowy folder;
        const std::int32_t n = 30'000'001;
        const QByteArray a = bajty(przyklad(QStringLiteral("PRZEDOST"), 1));
        const QByteArray b = bajty(przyklad(QStringLiteral("OSTATNI"), 2));
        {
            QFile f(QStringLiteral("katalog.dat"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(std::int64_t(n - 2) * 73));
            f.seek(std::int64_t(n - 2) * 73);
            f.write(a + b);
        }
        OknoTestowe okno;
        QVERIFY(okno.uruchom());
        QCOMPARE(okno->ilosc(), n);
        QCOMPARE(okno.pole("txtTyp")->text(), QStringLiteral("OSTATNI"));
        okno.przycisk("plcPrv")->click();
        QCOMPARE(okno.pole("txtTyp")->text(), QStringLiteral("PRZEDOST"));
        odpowiedzOknu(QMessageBox::Yes);
        okno.przycisk("plcDel")->click();
        QVERIFY2(okno.bledy.isEmpty(), qPrintable(okno.bledy.join(u'\n')));
        QCOMPARE(okno->ilosc(), n - 1);
        QCOMPARE(okno->biezacy(), n - 1);
        QCOMPARE(okno.pole("txtTyp")->text(), QStringLiteral("OSTATNI"));
        okno.przycisk("plcEdit")->click();
        okno.pole("txtTyp")->setText(QStringLiteral("ZAPISANY"));
        okno.przycisk("plcSave")->click();
        QVERIFY(okno.bledy.isEmpty());

        QFile f(QStringLiteral("KATALOG.DAT"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.size(), std::int64_t(n - 1) * 73);
        const std::int64_t pozycja = std::int64_t(n - 2) * 73; // record n - 1, computed in 64 bits
        QVERIFY(pozycja > std::numeric_limits<std::int32_t>::max());
        QVERIFY(f.seek(pozycja));
        QCOMPARE(f.read(73), bajty(przyklad(QStringLiteral("ZAPISANY"), 2)));
        QVERIFY(f.seek(pozycja - 73));
        QCOMPARE(f.read(73), QByteArray(73, '\0'));
    }
};

QTEST_MAIN(tst_awarie)
#include "tst_awarie.moc"
