// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up when only the KATALOG.TMP of an interrupted rewrite is there: which files count as
// such a copy, the durable restore (with each of its system calls failing in turn), and the
// window's question, answered Tak and Nie.

#include "pozostala_kopia.h"
#include "okno_pomoc.h"
#include "wywolania.h"
#include "teksty_pl.h"

#include <QMessageBox>
#include <QtTest>

#include <cerrno>
#include <optional>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace katalog;

namespace {

// Creates the entries `opisy` names: "nazwa=N" a file of N bytes (the first records of
// ZestawRekordow), "nazwa@" a symbolic link to a file elsewhere, "nazwa/" a directory.
void Utworz(const QStringList &opisy)
{
    for (const QString &o : opisy) {
        if (o.endsWith(u'/')) {
            QVERIFY(QDir().mkdir(o.chopped(1)));
        } else if (o.endsWith(u'@')) {
            ZapiszPlik(QStringLiteral("cel"), ZestawRekordow(3));
            QVERIFY(QFile::link(QStringLiteral("cel"), o.chopped(1)));
        } else {
            const qsizetype rownasie = o.indexOf(u'=');
            const int dlugosc = o.mid(rownasie + 1).toInt();
            ZapiszPlik(o.left(rownasie), ZestawRekordow(dlugosc / 73 + 1).left(dlugosc));
        }
    }
}

} // namespace

class tst_odtworzenie : public TestOkna
{
    Q_OBJECT

private slots:

    void znajdowanie_data()
    {
        QTest::addColumn<QStringList>("wpisy");
        QTest::addColumn<QString>("kopia"); // the entry found; empty when none
        QTest::addColumn<int>("ilosc");
        QTest::addColumn<bool>("niepelny"); // the last record cut off
        QTest::addColumn<bool>("udane");
        QTest::newRow("nothing") << QStringList{} << "" << 0 << false << true;
        QTest::newRow("only the copy") << QStringList{"KATALOG.TMP=365"} << "KATALOG.TMP" << 5 << false << true;
        QTest::newRow("lower case, partial record counted") << QStringList{"katalog.tmp=402"} << "katalog.tmp" << 6 << true << true;
        QTest::newRow("partial record not counted") << QStringList{"Katalog.Tmp=401"} << "Katalog.Tmp" << 5 << true << true;
        QTest::newRow("empty copy") << QStringList{"KATALOG.TMP=0"} << "KATALOG.TMP" << 0 << false << true;
        QTest::newRow("36 bytes") << QStringList{"KATALOG.TMP=36"} << "KATALOG.TMP" << 0 << true << true;
        QTest::newRow("catalogue there too") << QStringList{"katalog.dat=73", "KATALOG.TMP=365"} << "" << 0 << false << true;
        QTest::newRow("catalogue in upper case") << QStringList{"KATALOG.DAT=0", "KATALOG.TMP=365"} << "" << 0 << false << true;
#ifndef Q_OS_WIN // QFile::link makes a shortcut there, a regular file
        QTest::newRow("a link, not a copy") << QStringList{"KATALOG.TMP@"} << "" << 0 << false << true;
#endif
        QTest::newRow("a directory") << QStringList{"KATALOG.TMP/"} << "" << 0 << false << true;
        QTest::newRow("two letter cases") << QStringList{"KATALOG.TMP=73", "katalog.tmp=146"} << "" << 0 << false << false;
    }
    void znajdowanie()
    {
        QFETCH(QStringList, wpisy);
        QFETCH(QString, kopia);
        QFETCH(int, ilosc);
        QFETCH(bool, niepelny);
        QFETCH(bool, udane);
        FolderTestowy folder;
        if (QString::fromLatin1(QTest::currentDataTag()) == u"two letter cases" && !NazwyRozrozniajaWielkosc())
            QSKIP("names that differ only in case are one name here");
        Utworz(wpisy);
        const QStringList przed = Wpisy();
        std::optional<PozostalaKopia> znaleziona;
        const Status s = ZnajdzPozostalaKopie(znaleziona);
        QCOMPARE(s.Udany(), udane);
        QCOMPARE(znaleziona.has_value(), !kopia.isEmpty());
        if (znaleziona) {
            QCOMPARE(QString::fromLatin1(znaleziona->nazwa), kopia);
            QCOMPARE(znaleziona->ilosc, ilosc);
            QCOMPARE(znaleziona->niepelnyRekord, niepelny);
        }
        QCOMPARE(Wpisy(), przed); // looking changes nothing
    }

    // Each system call of the restore fails in turn: the records stay whole under one of the
    // two names, and the rename has happened exactly when the result says so.
    void przywracanie()
    {
        const QByteArray rekordy = ZestawRekordow(5);
        KazdeWywolanieZawodzi(EIO, false, [&](ProbaAwarii &proba) {
            FolderTestowy folder;
            ZapiszPlik(QStringLiteral("Katalog.tmp"), rekordy);
            std::optional<PozostalaKopia> kopia;
            QVERIFY(ZnajdzPozostalaKopie(kopia).Udany() && kopia);
            proba.Wlacz();
            const auto [s, przywrocona] = PrzywrocKopie(*kopia);
            proba.Wylacz();
            QCOMPARE(Wpisy(), QStringList{przywrocona ? "katalog.dat" : "Katalog.tmp"});
            QCOMPARE(CzytajPlik(Wpisy().front()), rekordy);
            if (s.Udany())
                QVERIFY2(przywrocona, proba.Opis()); // at most the quiet close failed
            else
                QVERIFY2(PowodSystemowy(s.BladSystemu()) == PowodSystemowy(EIO), proba.Opis());
        });
    }

    // A catalogue that appears between the question and the answer is never replaced.
    void przywracanieNieZastepuje()
    {
        FolderTestowy folder;
        ZapiszPlik(QStringLiteral("KATALOG.TMP"), ZestawRekordow(5));
        std::optional<PozostalaKopia> kopia;
        QVERIFY(ZnajdzPozostalaKopie(kopia).Udany() && kopia);
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(2));
        const auto [s, przywrocona] = PrzywrocKopie(*kopia);
        QVERIFY(!s.Udany());
        QCOMPARE(s.Rodzaj(), RodzajBledu::Istnieje);
        QVERIFY(!przywrocona);
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), ZestawRekordow(2));
        QCOMPARE(CzytajPlik(QStringLiteral("KATALOG.TMP")), ZestawRekordow(5));
    }

    void pytanieWOknie_data()
    {
        QTest::addColumn<bool>("tak");
        QTest::addColumn<int>("reszta"); // bytes of a cut-off last record
        QTest::newRow("Tak restores and opens") << true << 0;
        QTest::newRow("Nie ends, creating and deleting nothing") << false << 0;
        QTest::newRow("a cut-off last record is named") << true << 50;
    }
    void pytanieWOknie()
    {
        QFETCH(bool, tak);
        QFETCH(int, reszta);
        FolderTestowy folder;
        const int ilosc = reszta ? 8 : 7; // 50 bytes round up to a record
        const QByteArray rekordy = ZestawRekordow(8).left(7 * 73 + reszta);
        ZapiszPlik(QStringLiteral("KATALOG.TMP"), rekordy);
        OknoTestowe okno;
        OpisOkna opis;
        OdpowiedzOknu(tak ? QMessageBox::Yes : QMessageBox::No, &opis);
        QCOMPARE(okno.Uruchom(), tak);
        QCOMPARE(opis.tytul, QStringLiteral("Pytanie"));
        QVERIFY2(opis.tekst.contains(QStringLiteral("KATALOG.TMP")) && opis.tekst.contains(QStringLiteral(": %1.").arg(ilosc))
                         && opis.tekst.contains(QStringLiteral("niepełny")) == (reszta != 0),
                 qPrintable(opis.tekst));
        QCOMPARE(opis.przyciski, (QStringList{"&Tak", "&Nie"}));
        QCOMPARE(opis.domyslny, QStringLiteral("&Tak"));
        QCOMPARE(okno.bledy, QStringList{});
        if (tak) {
            QCOMPARE(Wpisy(), QStringList{"katalog.dat"});
            QCOMPARE(okno->PodajIlosc(), ilosc);
            QCOMPARE(okno->PodajBiezacy(), ilosc);
            QCOMPARE(okno.Pole("txtTyp")->text(), QStringLiteral("T%1").arg(ilosc));
        } else {
            QCOMPARE(Wpisy(), QStringList{"KATALOG.TMP"});
        }
        QCOMPARE(CzytajPlik(Wpisy().front()), rekordy);
    }

    // A lone KATALOG.TMP that is no regular file is not restored: start-up says what it is
    // and that it is left alone, then creates an empty catalogue beside it.
    void samotnaKopiaNieplik_data()
    {
        QTest::addColumn<QString>("wpis");
        QTest::addColumn<QString>("powod");
#ifndef Q_OS_WIN
        QTest::newRow("a link") << "KATALOG.TMP@" << "dowiązaniem symbolicznym";
        QTest::newRow("a FIFO") << "KATALOG.TMP|" << "łączem nazwanym";
#endif
        QTest::newRow("a folder") << "Katalog.Tmp/" << "folderem";
    }
    void samotnaKopiaNieplik()
    {
        QFETCH(QString, wpis);
        QFETCH(QString, powod);
        FolderTestowy folder;
        if (wpis.endsWith(u'|')) {
#ifndef Q_OS_WIN
            QVERIFY(::mkfifo(qPrintable(wpis.chopped(1)), 0644) == 0);
#endif
        } else {
            Utworz({wpis});
        }
        const QString nazwa = wpis.chopped(1);
        OknoTestowe okno;
        QVERIFY(okno.Uruchom());
        QCOMPARE(okno.bledy.size(), 1);
        const QString folderPelny = QDir::current().canonicalPath();
        const QString tekst = QString(okno.bledy.front()).replace(u'\\', u'/'); // Windows' separators
        QVERIFY2(tekst.contains(folderPelny + u'/' + nazwa, Qt::CaseInsensitive) && tekst.contains(powod)
                         && tekst.contains(QStringLiteral("zostawia go bez zmian")),
                 qPrintable(tekst));
        QVERIFY(WpisyBezWielkosci("katalog.tmp") == QStringList{nazwa});
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), QByteArray());
    }
};

QTEST_MAIN(tst_odtworzenie)
#include "tst_odtworzenie.moc"
