// The commands: edit, save and new; browsing, search, information and exit; insert and delete.

#include "okno_pomoc.h"
#include "sysio.h"
#include "teksty_pl.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QtTest>

using katalog::Tranzystor;

class tst_polecenia : public QObject
{
    Q_OBJECT
    std::unique_ptr<FolderTestowy> folder;
    std::unique_ptr<OknoTestowe> okno;

    QByteArray plik() const { return czytajPlik(wpisy().front()); }
    frmKatalog *w() const { return okno->get(); }

private slots:
    void initTestCase() { ZainstalujPolskieTeksty(*QCoreApplication::instance()); }
    void init()
    {
        folder = std::make_unique<FolderTestowy>();
        okno = std::make_unique<OknoTestowe>();
    }
    void cleanup()
    {
        katalog::sys::ustawPrzechwyt(nullptr);
        okno.reset();
        folder.reset();
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void editUnlocksAndFocusesType()
    {
        QVERIFY(okno->uruchom(fixture(2)));
        okno->przycisk("plcEdit")->setFocus();
        okno->przycisk("plcEdit")->click();
        for (QLineEdit *p : okno->pola())
            QVERIFY(!p->isReadOnly());
        QCOMPARE(w()->focusWidget(), okno->pole("txtTyp"));
    }

    void saveKeepsTextAsTyped()
    {
        QVERIFY(okno->uruchom(fixture(2)));
        okno->przycisk("plcEdit")->click();
        okno->pole("txtTyp")->setText(QStringLiteral(" BC107"));
        okno->pole("txtIc")->setText(QStringLiteral("1,50"));
        okno->pole("txtHFE")->setText(QStringLiteral("12,5"));
        okno->pole("txtVCE")->setFocus();
        okno->przycisk("plcSave")->click();
        QVERIFY(okno->bledy.isEmpty());
        QVERIFY(okno->zablokowane());
        QCOMPARE(w()->focusWidget(), okno->pole("txtVCE"));
        QCOMPARE(okno->pole("txtTyp")->text(), QStringLiteral(" BC107"));
        QCOMPARE(okno->pole("txtIc")->text(), QStringLiteral("1,50"));
        Tranzystor r = przyklad(QStringLiteral(" BC107"), 2);
        r.Ic = 1.5f;
        r.HFE = 12;
        QCOMPARE(plik(), fixture(1) + bajty(r));
        QCOMPARE(w()->rekord(), zBajtow(bajty(r)));
    }

    void saveWhileLockedWritesWhatIsShown()
    {
        Tranzystor r = przyklad(QStringLiteral("BC107"));
        r.Ft = 1.23456789f;
        QVERIFY(okno->uruchom(bajty(r)));
        QCOMPARE(okno->pole("txtFt")->text(), QStringLiteral("1,234568")); // longer than the field's 6
        okno->przycisk("plcSave")->click();
        r.Ft = 1.234568f;
        QCOMPARE(plik(), bajty(r));
    }

    void saveOnAFreshCatalogueWritesRecordOne()
    {
        QVERIFY(okno->uruchom());
        QTest::keyClick(okno->pole("txtTyp"), Qt::Key_Return);
        QCOMPARE(plik(), bajty(katalog::PustyRekord()));
    }

    // A field that holds no number stops the save: nothing is written, and the user is
    // taken back to the field to correct it.
    void unreadableNumberWritesNothing_data()
    {
        QTest::addColumn<QString>("pole");
        QTest::addColumn<QString>("tekst");
        QTest::addColumn<QString>("podpis");
        QTest::newRow("empty Ic") << "txtIc" << "" << "Ic [A]";
        QTest::newRow("letters in VCE") << "txtVCE" << "abc" << "Vce [V]";
        QTest::newRow("group separator in Ft") << "txtFt" << "1 234" << "Ft [MHz]";
        QTest::newRow("inf in Power") << "txtPower" << "inf" << "Ptot [W]";
        QTest::newRow("nan in Cob") << "txtCob" << "nan" << "C ob [pF]";
        QTest::newRow("beyond single in Temp") << "txtTemp" << "1E39" << "Tj max [°C]";
        QTest::newRow("HFE beyond int16") << "txtHFE" << "40000" << "hFE";
        QTest::newRow("decimal point under a comma locale") << "txtVCB" << "1.5" << "Vcb [V]";
    }
    void unreadableNumberWritesNothing()
    {
        QFETCH(QString, pole);
        QFETCH(QString, tekst);
        QFETCH(QString, podpis);
        QVERIFY(okno->uruchom(fixture(2)));
        const Tranzystor przed = w()->rekord();
        okno->przycisk("plcEdit")->click();
        okno->pole("txtTyp")->setText(QStringLiteral("NOWY TYP"));
        QLineEdit *zle = okno->pole(qPrintable(pole));
        zle->setMaxLength(32767);
        zle->setText(tekst);
        okno->przycisk("plcSave")->click();
        QCOMPARE(plik(), fixture(2));
        QCOMPARE(okno->bledy.size(), 1);
        const QString komunikat = okno->bledy.front();
        QVERIFY2(komunikat.contains(QStringLiteral("„%1”").arg(podpis)), qPrintable(komunikat));
        if (!tekst.isEmpty())
            QVERIFY2(komunikat.contains(QStringLiteral("„%1”").arg(tekst)), qPrintable(komunikat));
        QVERIFY(komunikat.contains(pole == "txtHFE" ? QStringLiteral("całkowita") : QStringLiteral("„,”")));
        QCOMPARE(w()->focusWidget(), zle);
        QCOMPARE(zle->selectedText(), tekst);
        QVERIFY(!zle->isReadOnly() && !okno->pole("txtTyp")->isReadOnly());
        QCOMPARE(okno->pole("txtTyp")->text(), QStringLiteral("NOWY TYP"));
        QCOMPARE(w()->rekord(), przed);
        // Corrected, the same Enter saves.
        zle->setText(QStringLiteral("3"));
        QTest::keyClick(zle, Qt::Key_Return);
        QCOMPARE(okno->bledy.size(), 1);
        QCOMPARE(rekordZ(plik(), 2).left(10), QByteArray("NOWY TYP  "));
    }

    void maximumLengthsLimitTyping()
    {
        Tranzystor dlugi = przyklad(QStringLiteral("DLUGI"));
        dlugi.Ft = 12345678.0f; // shown whole, longer than its field allows typing
        QVERIFY(okno->uruchom(bajty(dlugi) + fixture(1)));
        okno->przycisk("plcPrv")->click();
        QCOMPARE(okno->pole("txtFt")->text(), QStringLiteral("1,234568E+07"));
        okno->przycisk("plcNext")->click();
        okno->przycisk("plcEdit")->click();
        for (QLineEdit *p : okno->pola()) {
            p->clear();
            p->setFocus();
            QTest::keyClicks(p, QStringLiteral("1234567890123456"));
            QCOMPARE(p->text().size(), p->maxLength());
        }
    }

    void newOnAnEmptyCatalogue()
    {
        QVERIFY(okno->uruchom());
        okno->przycisk("plcNew")->click();
        const QByteArray dane = plik();
        QCOMPARE(dane.size(), 146);
        QCOMPARE(rekordZ(dane, 1), QByteArray(73, '\0'));
        QCOMPARE(rekordZ(dane, 2), bajty(katalog::PustyRekord()));
        QCOMPARE(w()->ilosc(), 2);
        QCOMPARE(w()->biezacy(), 2);
        QVERIFY(!okno->pole("txtTyp")->isReadOnly());
        QCOMPARE(w()->focusWidget(), okno->pole("txtTyp"));
        QCOMPARE(okno->pole("txtTyp")->text(), QString());
        QCOMPARE(okno->pole("txtHFE")->text(), QStringLiteral("0"));
        // Then only the type typed and saved.
        QTest::keyClicks(okno->pole("txtTyp"), QStringLiteral("BF245"));
        QTest::keyClick(okno->pole("txtTyp"), Qt::Key_Return);
        Tranzystor r;
        r.Typ = QStringLiteral("BF245");
        QCOMPARE(plik(), QByteArray(73, '\0') + bajty(r));
    }

    void editThenNextLosesTheTyping()
    {
        QVERIFY(okno->uruchom(fixture(3)));
        okno->przycisk("plcPrv")->click();
        okno->przycisk("plcEdit")->click();
        okno->pole("txtTyp")->setText(QStringLiteral("ZGUBIONY"));
        okno->przycisk("plcNext")->click();
        QCOMPARE(okno->pole("txtTyp")->text(), QStringLiteral("T3"));
        QCOMPARE(plik(), fixture(3));
    }

    void failedWritesKeepEverything_data()
    {
        QTest::addColumn<QString>("polecenie");
        QTest::newRow("save") << "plcSave";
        QTest::newRow("new") << "plcNew";
    }
    void failedWritesKeepEverything()
    {
        QFETCH(QString, polecenie);
        QVERIFY(okno->uruchom(fixture(3)));
        okno->przycisk("plcEdit")->click();
        okno->pole("txtZam")->setText(QStringLiteral("WPISANE"));
        const QStringList teksty = okno->teksty();
        katalog::sys::ustawPrzechwyt([](const char *w) { return qstrcmp(w, "pwrite") ? 0 : ENOSPC; });
        okno->przycisk(qPrintable(polecenie))->click();
        katalog::sys::ustawPrzechwyt(nullptr);
        QCOMPARE(okno->bledy.size(), 1);
        QVERIFY(okno->bledy.front().contains(katalog::powodSystemowy(ENOSPC)));
        QCOMPARE(plik(), fixture(3));
        QCOMPARE(okno->teksty(), teksty);
        QVERIFY(!okno->zablokowane());
        QCOMPARE(w()->ilosc(), 3);
        QCOMPARE(w()->biezacy(), 3);
        QCOMPARE(bajty(w()->rekord()), rekordZ(fixture(3), 3));
    }

    void previousAndNextStopAtTheEnds_data()
    {
        QTest::addColumn<int>("ilosc");
        QTest::addColumn<QStringList>("polecenia");
        QTest::addColumn<int>("biezacy");
        QTest::addColumn<int>("sygnaly");
        QTest::newRow("one record, previous") << 1 << QStringList{"plcPrv"} << 1 << 1;
        QTest::newRow("one record, next") << 1 << QStringList{"plcNext"} << 1 << 1;
        QTest::newRow("three, next at the last") << 3 << QStringList{"plcNext"} << 3 << 1;
        QTest::newRow("three, back to the first") << 3 << QStringList{"plcPrv", "plcPrv"} << 1 << 0;
        QTest::newRow("three, past the first") << 3 << QStringList{"plcPrv", "plcPrv", "plcPrv"} << 1 << 1;
        QTest::newRow("three, back and forth") << 3 << QStringList{"plcPrv", "plcPrv", "plcNext"} << 2 << 0;
    }
    void previousAndNextStopAtTheEnds()
    {
        QFETCH(int, ilosc);
        QFETCH(QStringList, polecenia);
        QFETCH(int, biezacy);
        QFETCH(int, sygnaly);
        QVERIFY(okno->uruchom(fixture(ilosc)));
        for (const QString &p : polecenia)
            okno->przycisk(qPrintable(p))->click();
        QCOMPARE(w()->biezacy(), biezacy);
        QCOMPARE(okno->sygnaly, sygnaly);
        QCOMPARE(okno->pole("txtTyp")->text(), QStringLiteral("T%1").arg(biezacy));
        QCOMPARE(w()->rekord().Typ.trimmed(), QStringLiteral("T%1").arg(biezacy));
        QVERIFY(okno->zablokowane());
        QCOMPARE(w()->focusWidget(), okno->pole("txtTyp"));
    }

    void typingSurvivesTheBeep()
    {
        QVERIFY(okno->uruchom(fixture(3)));
        okno->przycisk("plcEdit")->click();
        okno->pole("txtPol")->setText(QStringLiteral("XYZ"));
        okno->przycisk("plcNext")->click();
        QCOMPARE(okno->sygnaly, 1);
        QCOMPARE(okno->pole("txtPol")->text(), QStringLiteral("XYZ"));
        QVERIFY(okno->zablokowane());
        okno->przycisk("plcSave")->click(); // a later save writes it
        QCOMPARE(rekordZ(plik(), 3).mid(10, 6), QByteArray("XYZ   "));
    }

    void search_data()
    {
        QTest::addColumn<QString>("odpowiedz");
        QTest::addColumn<int>("biezacy");
        QTest::newRow("found") << "t2" << 2;
        QTest::newRow("lower of two equal") << "DUP" << 4;
        QTest::newRow("not found") << "bc107" << 6;
        QTest::newRow("cancelled") << "" << 6;
    }
    void search()
    {
        QFETCH(QString, odpowiedz);
        QFETCH(int, biezacy);
        QVERIFY(okno->uruchom(fixture(3) + bajty(przyklad(QStringLiteral("DUP"), 4))
                              + bajty(przyklad(QStringLiteral("DUP"), 5)) + bajty(przyklad(QStringLiteral("T6"), 6))));
        okno->przycisk("plcEdit")->click();
        OpisOkna pytanie, brak;
        odpowiedzPytaniu(odpowiedz, odpowiedz.isEmpty(), &pytanie);
        if (biezacy == 6 && !odpowiedz.isEmpty())
            gdyOknoModalne([&](QWidget *) { odpowiedzOknu(QMessageBox::Ok, &brak); });
        okno->przycisk("plcZnajdz")->click();
        QCOMPARE(pytanie.tytul, QStringLiteral("Szukaj"));
        QCOMPARE(pytanie.tekst, QStringLiteral("Znajdź tranzystor typu:"));
        QCOMPARE(pytanie.domyslny, QString());
        QCOMPARE(w()->biezacy(), biezacy);
        QCOMPARE(okno->pole("txtTyp")->text(), QString::fromLatin1(rekordZ(plik(), biezacy).left(10)).trimmed());
        QVERIFY(okno->zablokowane());
        QCOMPARE(w()->focusWidget(), okno->pole("txtTyp"));
        if (biezacy == 6 && !odpowiedz.isEmpty()) {
            QCOMPARE(brak.tytul, QStringLiteral("Błąd!"));
            QCOMPARE(brak.tekst, QStringLiteral("Tranzystor BC107 nie został odnaleziony!"));
            QCOMPARE(brak.ikona, int(QMessageBox::NoIcon));
            QCOMPARE(brak.przyciski, QStringList{"OK"});
        }
        QVERIFY(okno->bledy.isEmpty());
    }

    void information()
    {
        QVERIFY(okno->uruchom(fixture(2)));
        okno->przycisk("plcEdit")->click();
        OpisOkna info;
        odpowiedzOknu(QMessageBox::Ok, &info);
        okno->przycisk("PlcAbout")->click();
        QCOMPARE(info.tytul, QStringLiteral("ZWD - EDYTOR"));
        QCOMPARE(info.ikona, int(QMessageBox::Information));
        QCOMPARE(info.przyciski, QStringList{"OK"});
        const QStringList linie = info.tekst.split(QStringLiteral("\r\n"));
        QCOMPARE(linie.size(), 3);
        QVERIFY2(linie[0].contains(QStringLiteral(" v" ZWD_WERSJA_PROJEKTU ", ")), qPrintable(linie[0]));
        QVERIFY(!linie[0].contains(u'\n') && !linie[1].contains(u'\n'));
        QVERIFY(linie[1].startsWith(QStringLiteral("WWW: '")) && linie[1].endsWith(u'\''));
        QVERIFY(linie[2].startsWith(QStringLiteral("E-mail: '")) && linie[2].endsWith(u'\''));
        QVERIFY(linie[1].contains(QStringLiteral("example.org")) && linie[2].contains(QStringLiteral("@example.org")));
        QVERIFY(!okno->zablokowane());
        QCOMPARE(w()->biezacy(), 2);
    }

    void exitClosesTheCatalogue()
    {
        QVERIFY(okno->uruchom(fixture(2)));
        okno->przycisk("plcEdit")->click();
        okno->pole("txtTyp")->setText(QStringLiteral("NIEZAPISANY"));
        okno->przycisk("plcKoniec")->click();
        QCOMPARE(okno->kodWyjscia, 0);
        QVERIFY(!w()->otwarty());
        QVERIFY(okno->zablokowane());
        QCOMPARE(plik(), fixture(2));
    }

    void closingTheWindowClosesTheCatalogue()
    {
        QVERIFY(okno->uruchom(fixture(2)));
        QVERIFY(w()->close());
        QVERIFY(!w()->otwarty());
        QCOMPARE(plik(), fixture(2));
    }

    void deleteQuestion()
    {
        QVERIFY(okno->uruchom(fixture(2)));
        gdyOknoModalne([](QWidget *pytanie) {
            auto *box = qobject_cast<QMessageBox *>(pytanie);
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), QStringLiteral("Pytanie"));
            QCOMPARE(box->text(), QStringLiteral("Czy napewno skasować ten rekord?"));
            QCOMPARE(box->icon(), QMessageBox::NoIcon);
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::Yes));
            QCOMPARE(box->buttons().size(), 2);
            // Neither Esc nor the title bar's close button answers it.
            QTest::keyClick(box, Qt::Key_Escape);
            QVERIFY(!box->close());
            QVERIFY(box->isVisible());
            box->button(QMessageBox::No)->click();
        });
        okno->przycisk("plcDel")->click();
        QCOMPARE(plik(), fixture(2));
    }

    void insertAndDelete_data()
    {
        QTest::addColumn<QStringList>("kroki"); // a command, or "tak"/"nie" answering the next question
        QTest::addColumn<int>("start");
        QTest::addColumn<QByteArray>("wynik");
        QTest::addColumn<int>("ilosc");
        QTest::addColumn<int>("biezacy");
        QTest::addColumn<bool>("zablokowane");
        const QByteArray f = fixture(5);
        const QByteArray z(73, '\0');
        QTest::newRow("delete 3 of 5") << QStringList{"tak", "plcDel"} << 3 << f.left(146) + f.mid(219) << 4 << 3 << true;
        QTest::newRow("delete 5 of 5") << QStringList{"tak", "plcDel"} << 5 << f.left(292) << 4 << 4 << true;
        QTest::newRow("answer no") << QStringList{"nie", "plcDel"} << 3 << f << 5 << 3 << true;
        QTest::newRow("insert behind 2 of 5") << QStringList{"plcIns"} << 2 << f.left(146) + z + f.mid(146) << 6 << 3 << false;
        QTest::newRow("insert behind 5 of 5") << QStringList{"plcIns"} << 5 << f << 6 << 6 << false;
        QTest::newRow("insert then delete it") << QStringList{"plcIns", "tak", "plcDel"} << 2 << f << 5 << 3 << true;
        QTest::newRow("insert at the end, then delete it") << QStringList{"plcIns", "tak", "plcDel"} << 5 << f << 5 << 5 << true;
    }
    void insertAndDelete()
    {
        QFETCH(QStringList, kroki);
        QFETCH(int, start);
        QFETCH(QByteArray, wynik);
        QFETCH(int, ilosc);
        QFETCH(int, biezacy);
        QFETCH(bool, zablokowane);
        QVERIFY(okno->uruchom(fixture(5)));
        while (w()->biezacy() > start)
            okno->przycisk("plcPrv")->click();
        for (const QString &k : kroki) {
            if (k == "tak" || k == "nie")
                odpowiedzOknu(k == "tak" ? QMessageBox::Yes : QMessageBox::No);
            else
                okno->przycisk(qPrintable(k))->click();
        }
        QVERIFY(okno->bledy.isEmpty());
        QCOMPARE(plik(), wynik);
        QCOMPARE(w()->ilosc(), ilosc);
        QCOMPARE(w()->biezacy(), biezacy);
        QCOMPARE(okno->zablokowane(), zablokowane);
        QCOMPARE(w()->focusWidget(), okno->pole("txtTyp"));
        QCOMPARE(w()->rekord(), zBajtow(rekordZ(wynik, biezacy)));
    }

    void deleteTheOnlyRecord()
    {
        QVERIFY(okno->uruchom(fixture(1)));
        odpowiedzOknu(QMessageBox::Yes);
        okno->przycisk("plcDel")->click();
        QCOMPARE(wpisy(), QStringList{"KATALOG.DAT"});
        QCOMPARE(plik(), QByteArray());
        QCOMPARE(w()->ilosc(), 1);
        QCOMPARE(w()->biezacy(), 1);
        QCOMPARE(okno->pole("txtTyp")->text(), QString());
        QCOMPARE(okno->pole("txtIc")->text(), QStringLiteral("0"));
    }

    void insertThenSave()
    {
        QVERIFY(okno->uruchom(fixture(5)));
        okno->przycisk("plcIns")->click(); // behind the last: the file stays as it was
        QCOMPARE(plik(), fixture(5));
        okno->pole("txtTyp")->setText(QStringLiteral("SZOSTY"));
        okno->przycisk("plcSave")->click();
        Tranzystor r;
        r.Typ = QStringLiteral("SZOSTY");
        QCOMPARE(plik(), fixture(5) + bajty(r));
    }

    void failedRewriteChangesNothing()
    {
        QVERIFY(okno->uruchom(fixture(5)));
        okno->przycisk("plcPrv")->click();
        katalog::sys::ustawPrzechwyt([](const char *w) { return qstrcmp(w, "fsync") ? 0 : EIO; });
        okno->przycisk("plcIns")->click();
        odpowiedzOknu(QMessageBox::Yes);
        okno->przycisk("plcDel")->click();
        katalog::sys::ustawPrzechwyt(nullptr);
        QCOMPARE(okno->bledy.size(), 2);
        QVERIFY(okno->bledy[0].contains(katalog::powodSystemowy(EIO)));
        QCOMPARE(wpisy(), QStringList{"katalog.dat"});
        QCOMPARE(plik(), fixture(5));
        QCOMPARE(w()->ilosc(), 5);
        QCOMPARE(w()->biezacy(), 4);
        QCOMPARE(okno->pole("txtTyp")->text(), QStringLiteral("T4"));
        // And the editor goes on working.
        odpowiedzOknu(QMessageBox::Yes);
        okno->przycisk("plcDel")->click();
        QCOMPARE(plik(), fixture(5).left(219) + fixture(5).mid(292));
    }
};

QTEST_MAIN(tst_polecenia)
#include "tst_polecenia.moc"
