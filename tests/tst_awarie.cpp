// SPDX-License-Identifier: GPL-3.0-or-later
// Every system call of every command made to fail, in turn: the catalogue is the old or the
// new version byte for byte, the user is told, and the editor goes on working.

#include "okno_pomoc.h"
#include "wywolania.h"
#include "teksty_pl.h"

#include <QApplication>
#include <QMessageBox>
#include <QtTest>

#include <unistd.h>

using katalog::Tranzystor;

namespace {

enum class Polecenie { Start, Zapis, Nowy, Wstaw, Usun };

const QByteArray &StaryKatalog()
{
    static const QByteArray f = ZestawRekordow(5);
    return f;
}

// The catalogue after the command succeeds, starting on record 3 of five.
QByteArray nowy(Polecenie p)
{
    const QByteArray &f = StaryKatalog();
    switch (p) {
    case Polecenie::Start: return f;
    case Polecenie::Zapis: return f.left(146) + Bajty(Przyklad(QStringLiteral("ZMIENIONY"), 3)) + f.mid(219);
    case Polecenie::Nowy: return f + Bajty(katalog::PustyRekord());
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

class tst_awarie : public TestOkna
{
    Q_OBJECT

private slots:

    void kazdeWywolanieZawodzi_data()
    {
        QTest::addColumn<int>("polecenie");
        QTest::addColumn<int>("blad");
        QTest::addColumn<bool>("trwale"); // fails from call k on, not only at k
        const char *nazwy[] = {"start-up", "save", "new", "insert", "delete"};
        for (int p = 0; p < 5; ++p)
            for (const BladTestowy &blad : kBledyTestowe)
                for (bool trwale : {false, true})
                    QTest::addRow("%s %s %s", nazwy[p], blad.nazwa, trwale ? "from then on" : "once")
                            << p << blad.kod << trwale;
    }
    void kazdeWywolanieZawodzi()
    {
        QFETCH(int, polecenie);
        QFETCH(int, blad);
        QFETCH(bool, trwale);
        const auto p = Polecenie(polecenie);
        const int proby = KazdeWywolanieZawodzi(blad, trwale, [&](ProbaAwarii &proba) {
            FolderTestowy folder;
            ZapiszPlik(QStringLiteral("katalog.dat"), StaryKatalog());
            OknoTestowe okno;
            bool uruchomiony;
            if (p == Polecenie::Start) {
                proba.Wlacz();
                uruchomiony = okno.Uruchom();
            } else {
                QVERIFY(okno.Uruchom());
                okno.Przycisk("plcPrv")->click();
                okno.Przycisk("plcPrv")->click();
                if (p == Polecenie::Zapis) {
                    okno.Przycisk("plcEdit")->click();
                    okno.Pole("txtTyp")->setText(QStringLiteral("ZMIENIONY"));
                }
                if (p == Polecenie::Usun)
                    OdpowiedzOknu(QMessageBox::Yes);
                proba.Wlacz();
                const char *przycisk[] = {"", "plcSave", "plcNew", "plcIns", "plcDel"};
                okno.Przycisk(przycisk[polecenie])->click();
                // A delete checks the catalogue before its question: a failure there is
                // reported instead of the question, which then no longer waits to be answered.
                if (const QStringList nieotwarte = ZapomnijNieotwarteOkna(); p == Polecenie::Usun && !nieotwarte.isEmpty())
                    QVERIFY2(!okno.bledy.isEmpty(), qPrintable(QStringLiteral("%1 did not open, and no message was shown")
                                                                       .arg(nieotwarte.join(QStringLiteral(", ")))));
                uruchomiony = true;
            }
            proba.Wylacz();
            const bool trafiony = proba.Trafiona();
            const QByteArray kontekst = proba.Opis();

            // One catalogue, old or new, byte for byte.
            const QStringList katalogi = WpisyBezWielkosci("katalog.dat");
            QCOMPARE(katalogi.size(), 1);
            const QByteArray teraz = CzytajPlik(katalogi.front());
            const bool wykonane = teraz == nowy(p) && teraz != StaryKatalog();
            QVERIFY2(teraz == StaryKatalog() || wykonane, kontekst);
            if (!trwale)
                QVERIFY2(WpisyBezWielkosci("katalog.tmp").isEmpty(), kontekst);
            if (trafiony && !wykonane)
                QVERIFY2(!okno.bledy.isEmpty(), kontekst);
            if (!trafiony)
                QVERIFY2(okno.bledy.isEmpty(), qPrintable(okno.bledy.join(u'\n')));
            // Opening for writing refused with EACCES opens the catalogue for browsing only,
            // which the user was told; the next start opens it for writing again.
            if (uruchomiony && okno->TylkoDoOdczytu()) {
                okno.Przycisk("plcKoniec")->click();
                OknoTestowe znowu;
                QVERIFY(znowu.Uruchom());
                QVERIFY(znowu.bledy.isEmpty() && !znowu->TylkoDoOdczytu());
                return;
            }
            if (!uruchomiony) {
                QVERIFY(!okno->Otwarty());
                OknoTestowe znowu; // the next start works
                QVERIFY(znowu.Uruchom());
                QVERIFY(znowu.bledy.isEmpty());
                return;
            }

            // The state agrees with the file. After a failure that went on failing, a
            // write may have landed that could not be taken back; the file is then new
            // while the editor says the command failed.
            if (!trwale || !wykonane || !trafiony) {
                QPair<int, int> oczekiwany = stan(p, wykonane);
                // When the new record is written but cannot be read back to be shown, the
                // editor stays on the record it came from. (A failed look at the change time
                // the write left is no failure of the write; the next check reports it.)
                if (p == Polecenie::Nowy && wykonane && trafiony && !okno.bledy.isEmpty())
                    oczekiwany.second = 3;
                // The same when the inserted position cannot be read: the fields stay locked.
                if (p == Polecenie::Wstaw && wykonane && trafiony && okno.Zablokowane())
                    oczekiwany.second = 3;
                QCOMPARE(qMakePair(okno->PodajIlosc(), okno->PodajBiezacy()), oczekiwany);
                if (okno->Pokazany())
                    QCOMPARE(okno->PodajRekord(), RekordZBajtow(RekordZPliku(teraz, okno->PodajBiezacy())));
            }

            // The next command works: show a record again and save it.
            const int bledy = okno.bledy.size();
            okno.Przycisk("plcPrv")->click();
            okno.Przycisk("plcNext")->click();
            okno.Przycisk("plcSave")->click();
            QVERIFY2(okno.bledy.size() == bledy, qPrintable(QString::fromLatin1(kontekst) + u'\n' + okno.bledy.join(u'\n')));
            QVERIFY(okno->Pokazany());
            const QString nazwa = WpisyBezWielkosci("katalog.dat").front();
            QCOMPARE(RekordZPliku(CzytajPlik(nazwa), okno->PodajBiezacy()), Bajty(okno->PodajRekord()));
        });
        QVERIFY(proby > 0);
        qInfo("%d failure points", proby);
    }

    // Record numbers past 29,417,585 put records past 2^31 bytes.
    void ogromnePrzesuniecia()
    {
        FolderTestowy folder;
        const std::int32_t n = 30'000'001;
        const QByteArray a = Bajty(Przyklad(QStringLiteral("PRZEDOST"), 1));
        const QByteArray b = Bajty(Przyklad(QStringLiteral("OSTATNI"), 2));
        {
            QFile f(QStringLiteral("katalog.dat"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(std::int64_t(n - 2) * 73));
            f.seek(std::int64_t(n - 2) * 73);
            f.write(a + b);
        }
        OknoTestowe okno;
        QVERIFY(okno.Uruchom());
        QCOMPARE(okno->PodajIlosc(), n);
        QCOMPARE(okno.Pole("txtTyp")->text(), QStringLiteral("OSTATNI"));
        okno.Przycisk("plcPrv")->click();
        QCOMPARE(okno.Pole("txtTyp")->text(), QStringLiteral("PRZEDOST"));
        OdpowiedzOknu(QMessageBox::Yes);
        okno.Przycisk("plcDel")->click();
        QVERIFY2(okno.bledy.isEmpty(), qPrintable(okno.bledy.join(u'\n')));
        QCOMPARE(okno->PodajIlosc(), n - 1);
        QCOMPARE(okno->PodajBiezacy(), n - 1);
        QCOMPARE(okno.Pole("txtTyp")->text(), QStringLiteral("OSTATNI"));
        okno.Przycisk("plcEdit")->click();
        okno.Pole("txtTyp")->setText(QStringLiteral("ZAPISANY"));
        okno.Przycisk("plcSave")->click();
        QVERIFY(okno.bledy.isEmpty());

        QFile f(QStringLiteral("KATALOG.DAT"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.size(), std::int64_t(n - 1) * 73);
        const std::int64_t pozycja = std::int64_t(n - 2) * 73; // record n - 1, computed in 64 bits
        QVERIFY(pozycja > std::numeric_limits<std::int32_t>::max());
        QVERIFY(f.seek(pozycja));
        QCOMPARE(f.read(73), Bajty(Przyklad(QStringLiteral("ZAPISANY"), 2)));
        QVERIFY(f.seek(pozycja - 73));
        QCOMPARE(f.read(73), QByteArray(73, '\0'));
    }
};

QTEST_MAIN(tst_awarie)
#include "tst_awarie.moc"
