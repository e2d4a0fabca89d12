// SPDX-License-Identifier: GPL-3.0-or-later
// The window: its layout, keyboard, lock, start-up and the record shown.

#include "okno_pomoc.h"
#include "teksty_pl.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QtTest>

// Every test starts the window on catalogue bytes it chose itself, works the widgets by object
// name and then compares what is shown with the bytes in the folder. A record takes 73 bytes, and
// the window opens on the last one, so ZestawRekordow(3) starts on record 3, whose type is T3. Qt
// Test runs each private slot as a test, and a slot ending in _data supplies the rows for the slot
// of the same name without that ending.
class tst_okno : public TestOkna
{
    Q_OBJECT

private slots:

    void tytulRozmiarIPolozenie()
    {
        QVERIFY(okno->Uruchom(ZestawRekordow(1)));
        QCOMPARE(okno->get()->windowTitle(), QStringLiteral("Zbiorowid - EDYTOR"));
        QCOMPARE(okno->get()->size(), QSize(257, 306));
        // Equal minimum and maximum sizes are what keep the user from resizing the window, so the
        // fixed layout checked below can use absolute positions.
        QCOMPARE(okno->get()->minimumSize(), okno->get()->maximumSize());
        QVERIFY(!(okno->get()->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(okno->get()->windowIcon().availableSizes().contains(QSize(32, 32)));
        // The reference is the available geometry, which leaves out panels and taskbars, so the
        // window is centred in the usable area and not on the whole screen.
        const QPoint odSrodka = okno->get()->geometry().center() - okno->get()->screen()->availableGeometry().center();
        QVERIFY(odSrodka.manhattanLength() <= 2); // an odd width cannot centre exactly
        QVERIFY(okno->get()->PodpisyMieszczaSie());
    }

    // Positions and sizes are in twips, and pola() divides them by 15 to get pixels: txtTyp at
    // 600, 120 with size 1455 x 285 becomes 40, 8 with size 97 x 19. Each number in the table is a
    // multiple of 15, so the integer division loses nothing; a new row should keep to that.
    void pola_data()
    {
        QTest::addColumn<QString>("nazwa");
        QTest::addColumn<QString>("podpowiedz");
        QTest::addColumn<QRect>("twipy");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("podpis");
        const struct { const char *n, *t; int l, g, w, h, m; const char *p; } wiersze[] = {
            {"txtTyp", "Typ tranzystora", 600, 120, 1455, 285, 10, "Label1"},
            {"txtPol", "Polaryzacja (NPN/PNP)", 1080, 480, 975, 285, 6, "Label5"},
            {"txtTO", "Symbol obudowy", 960, 840, 1095, 285, 8, "Label4"},
            {"txtIc", "Max prąd kolektora", 120, 1680, 480, 285, 4, "Label9"},
            {"txtVCB", "Max napięcie kolektor-baza", 600, 1680, 495, 285, 4, "Label6"},
            {"txtVCE", "Max napięcie kolektor-emiter", 1080, 1680, 495, 285, 4, "Label7"},
            {"txtVEB", "Max napięcie emiter-baza", 1560, 1680, 495, 285, 4, "Label8"},
            {"txtTemp", "Max temp. złącza", 120, 2640, 615, 285, 3, "Label10"},
            {"txtFt", "Max częstotliwość pracy", 720, 2640, 735, 285, 6, "Label11"},
            {"txtCob", "Pojemność", 1440, 2640, 615, 285, 5, "Label12"},
            {"txtZam", "Zaminniki", 840, 3120, 1215, 285, 12, "Label13"},
            {"txtPower", "Max moc tracona", 840, 3480, 1215, 285, 6, "Label2"},
            {"txtHFE", "Wzmocnienie stałoprądowe (ß)", 600, 3840, 1455, 285, 4, "Label3"},
            {"txtTypObud", "Nazwa pliku z rysunkiem obudowy (bez rozszerzenia)", 1440, 4200, 615, 285, 3, "Label14"},
        };
        // The tooltips hold Polish letters and ß, so they are read as UTF-8, while the object
        // names are plain ASCII and go through fromLatin1. The object name is also the row's name,
        // so a failure says which field it was.
        for (const auto &w : wiersze)
            QTest::newRow(w.n) << QString::fromLatin1(w.n) << QString::fromUtf8(w.t) << QRect(w.l, w.g, w.w, w.h)
                               << w.m << QString::fromLatin1(w.p);
    }
    void pola()
    {
        QFETCH(QString, nazwa);
        QFETCH(QString, podpowiedz);
        QFETCH(QRect, twipy);
        QFETCH(int, maxLength);
        QFETCH(QString, podpis);
        QVERIFY(okno->Uruchom(ZestawRekordow(1)));
        QLineEdit *p = okno->Pole(qPrintable(nazwa));
        QVERIFY(p);
        QCOMPARE(p->toolTip(), podpowiedz);
        QCOMPARE(p->geometry(), QRect(twipy.x() / 15, twipy.y() / 15, twipy.width() / 15, twipy.height() / 15));
        QCOMPARE(p->maxLength(), maxLength);
        // The mask drops the vertical flags, so this compares only the horizontal alignment and
        // does not depend on how the text is placed vertically.
        QCOMPARE(p->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        // The window starts locked, so a field is read-only until plcEdit is pressed.
        QVERIFY(p->isReadOnly());
        // The buddy ties the caption to its field, and Qt's accessibility support uses that link
        // to give the field its label.
        QCOMPARE(okno->get()->findChild<QLabel *>(podpis)->buddy(), p);
    }

    // Captions have their own geometry and do not simply follow their fields: Label11 is 750 twips
    // wide (50 pixels) above a field of 735 (49 pixels), and Label12 starts at 1455 where its
    // field starts at 1440. The spaces inside and after "Ic  [A]: " are part of the expected text.
    void napisy_data()
    {
        QTest::addColumn<QString>("nazwa");
        QTest::addColumn<QString>("tekst");
        QTest::addColumn<QRect>("twipy");
        QTest::addColumn<int>("wyrownanie");
        const struct { const char *n, *t; int l, g, w, h; Qt::Alignment a; } wiersze[] = {
            {"Label1", "Typ:", 120, 120, 495, 285, Qt::AlignRight},
            {"Label5", "Polaryzacja:", 120, 480, 975, 285, Qt::AlignRight},
            {"Label4", "Obudowa:", 120, 840, 855, 285, Qt::AlignRight},
            {"Label9", "Ic  [A]: ", 120, 1200, 480, 495, Qt::AlignHCenter},
            {"Label6", "Vcb [V]:", 600, 1200, 495, 495, Qt::AlignHCenter},
            {"Label7", "Vce [V]:", 1080, 1200, 495, 495, Qt::AlignHCenter},
            {"Label8", "Veb [V]:", 1560, 1200, 495, 495, Qt::AlignHCenter},
            {"Label10", "Tj max [°C]:", 120, 2160, 615, 495, Qt::AlignHCenter},
            {"Label11", "Ft [MHz]:", 720, 2160, 750, 495, Qt::AlignHCenter},
            {"Label12", "C ob [pF]:", 1455, 2160, 600, 495, Qt::AlignHCenter},
            {"Label13", "Zamien.:", 120, 3120, 735, 285, Qt::AlignRight},
            {"Label2", "Ptot [W]:", 120, 3480, 735, 285, Qt::AlignRight},
            {"Label3", "hFE:", 120, 3840, 495, 285, Qt::AlignRight},
            {"Label14", "Symbol rys.obud.:", 120, 4200, 1335, 285, Qt::AlignRight},
        };
        for (const auto &w : wiersze)
            QTest::newRow(w.n) << QString::fromLatin1(w.n) << QString::fromUtf8(w.t) << QRect(w.l, w.g, w.w, w.h)
                               << int(w.a);
    }
    void napisy()
    {
        QFETCH(QString, nazwa);
        QFETCH(QString, tekst);
        QFETCH(QRect, twipy);
        QFETCH(int, wyrownanie);
        QVERIFY(okno->Uruchom(ZestawRekordow(1)));
        QLabel *l = okno->get()->findChild<QLabel *>(nazwa);
        QVERIFY(l);
        QCOMPARE(l->text(), tekst);
        QCOMPARE(l->geometry(), QRect(twipy.x() / 15, twipy.y() / 15, twipy.width() / 15, twipy.height() / 15));
        QCOMPARE(int(l->alignment() & Qt::AlignHorizontal_Mask), wyrownanie);
        QCOMPARE(l->frameShape(), QFrame::Box);
        // Captions 495 twips high get 33 pixels instead of 19, room for the text to wrap onto a
        // second line, which needs word wrap switched on.
        QVERIFY(l->wordWrap());
        QCOMPARE(l->focusPolicy(), Qt::NoFocus);
    }

    // The last column is the access key that the ampersand in the text must produce: "ZAPI&SZ"
    // gives Alt+S and "N&astępny" gives Alt+A, since Alt+N already belongs to plcNew. PlcAbout has
    // no ampersand, so its expected key sequence is empty.
    void przyciski_data()
    {
        QTest::addColumn<QString>("nazwa");
        QTest::addColumn<QString>("tekst");
        QTest::addColumn<QRect>("twipy");
        QTest::addColumn<QKeySequence>("klawisz");
        const struct { const char *n, *t; int l, g, w, h; const char *k; } wiersze[] = {
            {"plcEdit", "&EDYTUJ", 2160, 120, 1575, 255, "Alt+E"},
            {"plcSave", "ZAPI&SZ", 2160, 600, 1575, 255, "Alt+S"},
            {"plcNew", "&NOWY", 2160, 1080, 735, 255, "Alt+N"},
            {"plcIns", "&WSTAW", 2880, 1080, 855, 255, "Alt+W"},
            {"plcDel", "&USUŃ", 2160, 1560, 1575, 255, "Alt+U"},
            {"plcZnajdz", "&Znajdź", 2160, 2160, 1335, 375, "Alt+Z"},
            {"plcPrv", "&Poprzedni", 2160, 2760, 1335, 375, "Alt+P"},
            {"plcNext", "N&astępny", 2160, 3360, 1335, 375, "Alt+A"},
            {"plcKoniec", "&Koniec", 2160, 4080, 1335, 375, "Alt+K"},
            {"PlcAbout", "Info", 3600, 2160, 135, 2295, ""},
        };
        for (const auto &w : wiersze)
            QTest::newRow(w.n) << QString::fromLatin1(w.n) << QString::fromUtf8(w.t) << QRect(w.l, w.g, w.w, w.h)
                               << QKeySequence(QString::fromLatin1(w.k));
    }
    void przyciski()
    {
        QFETCH(QString, nazwa);
        QFETCH(QString, tekst);
        QFETCH(QRect, twipy);
        QFETCH(QKeySequence, klawisz);
        QVERIFY(okno->Uruchom(ZestawRekordow(1)));
        QPushButton *b = okno->Przycisk(qPrintable(nazwa));
        QVERIFY(b);
        QCOMPARE(b->text(), tekst);
        QCOMPARE(b->geometry(), QRect(twipy.x() / 15, twipy.y() / 15, twipy.width() / 15, twipy.height() / 15));
        QCOMPARE(QKeySequence::mnemonic(b->text()), klawisz);
        // Checked on every row, so it proves both that plcSave is the default button at start and
        // that no other button in the table is.
        QCOMPARE(b->isDefault(), nazwa == QLatin1String("plcSave"));

        // The access key presses this button and no other.
        if (klawisz.isEmpty())
            return;
        // One spy for each button of the window, so that a key reaching the wrong button is
        // noticed too. The vector holds pointers because a QSignalSpy cannot be moved when the
        // vector grows.
        std::vector<std::unique_ptr<QSignalSpy>> klikniecia;
        for (QPushButton *p : okno->get()->findChildren<QPushButton *>())
            klikniecia.push_back(std::make_unique<QSignalSpy>(p, &QPushButton::clicked));
        QSignalSpy klikniety(b, &QPushButton::clicked);
        // These two commands open a modal box, and the key press below does not return until that
        // box is closed. The answer therefore has to be arranged before the key is sent.
        if (nazwa == QLatin1String("plcDel"))
            OdpowiedzOknu(QMessageBox::No);
        if (nazwa == QLatin1String("plcZnajdz"))
            OdpowiedzPytaniu(QString(), true);
        // At once, on the press itself: no animated click in between.
        QTest::keySequence(okno->get(), klawisz);
        QCOMPARE(klikniety.size(), 1);
        int wszystkie = 0;
        for (const auto &k : klikniecia)
            wszystkie += int(k->size());
        // The sum includes the tested button's own click, which was just checked to be 1. A total
        // of 1 therefore means that no other button was clicked; two buttons sharing one access
        // key and both firing would give 2.
        QCOMPARE(wszystkie, 1);
    }

    // Only the button Enter presses is drawn as the default one: the focused button while a
    // button has the focus (by Tab, by the mouse, after a command), ZAPISZ while a field has it.
    void domyslnyToTenKtoryNaciskaEnter()
    {
        QVERIFY(okno->Uruchom(ZestawRekordow(5)));
        // Collects every button marked as default, not just the first, so two default buttons at
        // once make the comparison fail.
        const auto domyslne = [&] {
            QStringList l;
            for (QPushButton *p : w()->findChildren<QPushButton *>())
                if (p->isDefault())
                    l << p->objectName();
            return l;
        };
        // Works out the rule from the current focus: the focused button if there is one, otherwise
        // plcSave. The cast gives null for a field, which is how the two cases are told apart.
        const auto oczekiwane = [&] {
            auto *b = qobject_cast<QPushButton *>(w()->focusWidget());
            return QStringList{b ? b->objectName() : QStringLiteral("plcSave")};
        };
        QCOMPARE(domyslne(), QStringList{QStringLiteral("plcSave")});
        // Tab from the last field over every button, and back into the first field.
        okno->Pole("txtTypObud")->setFocus();
        // Eleven Tabs: the first ten land on the ten buttons in turn, and the eleventh wraps round
        // to txtTyp, which the check after the loop confirms.
        for (int i = 0; i <= 10; ++i) {
            QTest::keyClick(w()->focusWidget(), Qt::Key_Tab);
            QVERIFY2(domyslne() == oczekiwane(), qPrintable(w()->focusWidget()->objectName()));
        }
        QCOMPARE(w()->focusWidget(), okno->Pole("txtTyp"));
        for (QPushButton *p : w()->findChildren<QPushButton *>()) {
            // plcKoniec is not clicked here; how it is drawn when focused is covered by the Tab
            // walk above.
            if (p->objectName() == QLatin1String("plcKoniec"))
                continue;
            if (p->objectName() == QLatin1String("plcDel"))
                OdpowiedzOknu(QMessageBox::Yes);
            if (p->objectName() == QLatin1String("plcZnajdz"))
                OdpowiedzPytaniu(QStringLiteral("T2"));
            if (p->objectName() == QLatin1String("PlcAbout"))
                OdpowiedzOknu(QMessageBox::Ok);
            QTest::mouseClick(p, Qt::LeftButton);
            // A window manager activates the window again after a box; the offscreen platform
            // leaves that to the test.
            w()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w()));
            // A command may leave the focus on its button or move it elsewhere, so this compares
            // with wherever the focus is now instead of naming a button.
            QVERIFY2(domyslne() == oczekiwane(), qPrintable(p->objectName()));
            // Puts the focus on the button whatever the command did with it, so the next check has
            // one known answer, the button itself. Moving on to txtVCE must then hand the default
            // back to plcSave.
            p->setFocus();
            QCOMPARE(domyslne(), QStringList{p->objectName()});
            okno->Pole("txtVCE")->setFocus();
            QVERIFY2(domyslne() == QStringList{QStringLiteral("plcSave")}, qPrintable(p->objectName()));
        }
    }

    void kolejnoscTabIPierwszyFokus()
    {
        QVERIFY(okno->Uruchom(ZestawRekordow(1)));
        // txtTyp stands at both ends of the list: the last pass of the loop checks that Tab from
        // PlcAbout wraps round to the first field.
        const QStringList kolejnosc = {"txtTyp", "txtPol", "txtTO", "txtIc", "txtVCB", "txtVCE", "txtVEB",
                                       "txtTemp", "txtFt", "txtCob", "txtZam", "txtPower", "txtHFE", "txtTypObud",
                                       "plcEdit", "plcSave", "plcNew", "plcIns", "plcDel", "plcZnajdz", "plcPrv",
                                       "plcNext", "plcKoniec", "PlcAbout", "txtTyp"};
        QCOMPARE(QApplication::focusWidget(), okno->Pole("txtTyp"));
        for (const QString &n : kolejnosc) {
            QCOMPARE(QApplication::focusWidget()->objectName(), n);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // The loop sends one more Tab after its last check, which moves the focus past txtTyp, so
        // it is set back before the reverse direction is tried.
        okno->Pole("txtTyp")->setFocus();
        QTest::keyClick(okno->Pole("txtTyp"), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("PlcAbout"));
    }

    // Enter in a field, locked or not, saves; on a focused button it presses that button.
    void enterNaciskaZapisz_data()
    {
        QTest::addColumn<bool>("odblokuj");
        QTest::addColumn<QString>("pole");
        QTest::newRow("locked, txtTyp") << false << "txtTyp";
        QTest::newRow("locked, txtHFE") << false << "txtHFE";
        QTest::newRow("unlocked, txtVCE") << true << "txtVCE";
        QTest::newRow("unlocked, txtTypObud") << true << "txtTypObud";
    }
    void enterNaciskaZapisz()
    {
        QFETCH(bool, odblokuj);
        QFETCH(QString, pole);
        // The type's leading spaces are not shown, so a save, even of untouched fields,
        // changes the record's bytes: the file tells whether Enter saved. Ic has more digits
        // than the field shows, and an untouched number is written back as stored.
        katalog::Tranzystor drugi = Przyklad(QStringLiteral("  T2"), 2);
        // The field shows this value as 1,234568. Reading that text back would give a different
        // float, so the exact comparison after the save shows that the stored number was kept and
        // not parsed again from the field.
        drugi.Ic = 1.2345678f;
        const QByteArray przed = ZestawRekordow(1) + Bajty(drugi);
        QVERIFY(okno->Uruchom(przed));
        QCOMPARE(okno->Pole("txtIc")->text(), QStringLiteral("1,234568"));
        if (odblokuj) {
            okno->Przycisk("plcEdit")->click();
            // Only the unlocked rows change a field. In the locked rows the record's bytes differ
            // after Enter just because the spaces before T2 are dropped.
            okno->Pole(qPrintable(pole))->setText(QStringLiteral("7"));
        }
        okno->Pole(qPrintable(pole))->setFocus();
        QTest::keyClick(okno->Pole(qPrintable(pole)), Qt::Key_Return);
        QVERIFY(okno->bledy.isEmpty());
        // Saving locks the fields again, also in the rows that pressed plcEdit first.
        QVERIFY(okno->Zablokowane());
        const QByteArray teraz = CzytajPlik(QStringLiteral("katalog.dat"));
        // The save overwrites record 2 in its place; had it appended a record, the file would have
        // grown by 73 bytes.
        QCOMPARE(teraz.size(), przed.size());
        QVERIFY(RekordZPliku(teraz, 2) != RekordZPliku(przed, 2));
        // Records are counted from 1 here, so 2 is the last one, which the window opened on. Its
        // bytes in the file have to match the record the window holds in memory.
        QCOMPARE(RekordZPliku(teraz, 2), Bajty(okno->get()->PodajRekord()));
        QCOMPARE(okno->get()->PodajRekord().Ic, 1.2345678f);
        if (pole == QLatin1String("txtVCE"))
            QCOMPARE(okno->get()->PodajRekord().VCE, 7.0f);
    }

    void enterNaPrzyciskuGoNaciska()
    {
        QVERIFY(okno->Uruchom(ZestawRekordow(3)));
        okno->Przycisk("plcPrv")->setFocus();
        QTest::keyClick(okno->Przycisk("plcPrv"), Qt::Key_Return);
        // The window opened on record 3, so 2 means that Return pressed plcPrv exactly once.
        QCOMPARE(okno->get()->PodajBiezacy(), 2);
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), ZestawRekordow(3));
    }

    void escNicNieRobi()
    {
        QVERIFY(okno->Uruchom(ZestawRekordow(3)));
        okno->Przycisk("plcEdit")->click();
        okno->Pole("txtTyp")->setText(QStringLiteral("WPISANY"));
        // Escape goes first to the field being edited and then to the window itself. The typed
        // text has to survive both, unsaved: a save would have put WPISANY into the file, which is
        // compared below.
        QTest::keyClick(okno->Pole("txtTyp"), Qt::Key_Escape);
        QTest::keyClick(okno->get(), Qt::Key_Escape);
        QVERIFY(okno->get()->isVisible());
        QCOMPARE(okno->Pole("txtTyp")->text(), QStringLiteral("WPISANY"));
        QVERIFY(!okno->Zablokowane());
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), ZestawRekordow(3));
    }

    void klawiszeDostepu()
    {
        QVERIFY(okno->Uruchom(ZestawRekordow(3)));
        // Steps back to record 2 first. On the last record the check for 3 would pass even if
        // Alt+A did nothing.
        okno->Przycisk("plcPrv")->click();
        QTest::keyClick(okno->get(), Qt::Key_A, Qt::AltModifier);
        QCOMPARE(okno->get()->PodajBiezacy(), 3);
        OpisOkna opis;
        // Answered Nie, so nothing is deleted; the title caught in opis is the proof that Alt+U
        // opened the delete question.
        OdpowiedzOknu(QMessageBox::No, &opis);
        QTest::keyClick(okno->get(), Qt::Key_U, Qt::AltModifier);
        QCOMPARE(opis.tytul, QStringLiteral("Pytanie"));
    }

    // The delete question's buttons answer their keys on the press, with Alt or, as a message
    // box takes them, without: the answer is given before the key event returns, where Qt's
    // animated click would give it 100 ms later. And a key held down after it, now reaching
    // the window, is not lost into the box.
    void klawiszeDostepuPytania_data()
    {
        QTest::addColumn<int>("klawisz");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<QString>("odpowiedz");
        QTest::newRow("Alt+T") << int(Qt::Key_T) << true << "&Tak";
        QTest::newRow("T") << int(Qt::Key_T) << false << "&Tak";
        QTest::newRow("Alt+N") << int(Qt::Key_N) << true << "&Nie";
        QTest::newRow("N") << int(Qt::Key_N) << false << "&Nie";
    }
    void klawiszeDostepuPytania()
    {
        QFETCH(int, klawisz);
        QFETCH(bool, alt);
        QFETCH(QString, odpowiedz);
        QVERIFY(okno->Uruchom(ZestawRekordow(3)));
        QString odpowiedziano;
        // click() on plcDel blocks inside the box's own event loop, so the work on the box is
        // handed over beforehand and runs while the box is open. A failing QVERIFY in the lambda
        // leaves only the lambda, and the checks after click() still run.
        GdyOknoModalne(
                [&](QWidget *pudelko) {
                    auto *pytanie = qobject_cast<QMessageBox *>(pudelko);
                    QVERIFY(pytanie);
                    QAbstractButton *domyslny = pytanie->defaultButton();
                    // Shortcuts go to the active window, as the window manager makes the box.
                    pytanie->activateWindow();
                    QVERIFY(QTest::qWaitForWindowActive(pytanie));
                    // Through the box's window, as the system delivers a key.
                    QTest::keyClick(pytanie->windowHandle(), Qt::Key(klawisz), alt ? Qt::AltModifier : Qt::NoModifier);
                    // Read straight after the key event, with no event loop run in between. If the
                    // button were clicked only later, odpowiedziano would stay empty and the
                    // comparison after click() would fail.
                    if (pytanie->clickedButton())
                        odpowiedziano = pytanie->clickedButton()->text();
                    QVERIFY(domyslny);
                },
                QStringLiteral("the delete question"));
        okno->Przycisk("plcDel")->click();
        QCOMPARE(odpowiedziano, odpowiedz);
        QCOMPARE(okno->bledy, QStringList());
        // A single entry means the deletion left no temporary file beside the catalogue. Tak
        // leaves two records, 146 bytes, and Nie keeps all three, 219 bytes.
        QCOMPARE(Wpisy().size(), 1);
        QCOMPARE(CzytajPlik(Wpisy().front()).size(), odpowiedz == QLatin1String("&Tak") ? 2 * 73 : 3 * 73);
    }

    // Every press of an access key counts, however quick, and so does every auto-repeat of
    // a held key; the button looks pressed for a moment after, then not.
    void klawiszDostepuLiczyKazdeNacisniecie_data()
    {
        QTest::addColumn<bool>("przytrzymany");
        QTest::newRow("30 presses") << false;
        QTest::newRow("held, 1 press and 29 repeats") << true;
    }
    void klawiszDostepuLiczyKazdeNacisniecie()
    {
        QFETCH(bool, przytrzymany);
        QVERIFY(okno->Uruchom(ZestawRekordow(40))); // on record 40, Alt+P walks back
        QWindow *okienko = okno->get()->windowHandle();
        QVERIFY(okienko);
        if (przytrzymany) {
            // The first press has the auto-repeat flag off and the other 29 have it on, with no
            // release between them, as a held key sends them. The one release follows the loop.
            for (int i = 0; i < 30; ++i)
                QTest::simulateEvent(okienko, true, Qt::Key_P, Qt::AltModifier, QStringLiteral("p"), i > 0);
            QTest::simulateEvent(okienko, false, Qt::Key_P, Qt::AltModifier, QStringLiteral("p"), false);
        } else {
            for (int i = 0; i < 30; ++i)
                QTest::keyClick(okienko, Qt::Key_P, Qt::AltModifier);
        }
        // Thirty steps back from record 40 end on 10; a single lost press or repeat would leave a
        // higher number.
        QCOMPARE(okno->get()->PodajBiezacy(), 10);
        QCOMPARE(okno->sygnaly, 0);
        // The button watched is plcPrv, the one that Alt+P presses.
        QPushButton *nastepny = okno->Przycisk("plcPrv");
        QVERIFY(nastepny->isDown());
        // QTRY_VERIFY keeps the event loop running while it waits, so the pressed look can end; a
        // plain check would look too early.
        QTRY_VERIFY(!nastepny->isDown());
    }

    // A mouse press on a button still drawn pressed by its access key is the mouse's own:
    // the end of the key's pressed look does not cut it, and its release clicks.
    void myszPoKlawiszuDostepu()
    {
        QVERIFY(okno->Uruchom(ZestawRekordow(5)));
        QPushButton *poprzedni = okno->Przycisk("plcPrv");
        QTest::keyClick(okno->get(), Qt::Key_P, Qt::AltModifier);
        QVERIFY(poprzedni->isDown());
        QTest::mousePress(poprzedni, Qt::LeftButton);
        QTest::qWait(300); // past the key's pressed look
        QVERIFY(poprzedni->isDown());
        QTest::mouseRelease(poprzedni, Qt::LeftButton);
        // The access key moved from record 5 to 4 and the mouse click from 4 to 3. Reading 4 here
        // would mean that the mouse release was not taken as a click.
        QCOMPARE(okno->get()->PodajBiezacy(), 3);
    }

    // Screen readers see a window named by its title, described by the record it shows,
    // after every command that moves; the window shows that nowhere.
    void dostepnoscOkna()
    {
        QVERIFY(okno->Uruchom(ZestawRekordow(3)));
        QAccessibleInterface *dostep = QAccessible::queryAccessibleInterface(okno->get());
        QVERIFY(dostep);
        QCOMPARE(dostep->role(), QAccessible::Window);
        QCOMPARE(dostep->text(QAccessible::Name), QStringLiteral("Zbiorowid - EDYTOR"));
        // A lambda, so the description is asked for anew after each command; a text stored once
        // would hide a description that had not been updated.
        const auto opis = [&] { return dostep->text(QAccessible::Description); };
        QCOMPARE(opis(), QStringLiteral("Rekord 3 z 3"));
        okno->Przycisk("plcPrv")->click();
        QCOMPARE(opis(), QStringLiteral("Rekord 2 z 3"));
        okno->Przycisk("plcIns")->click();
        // plcIns puts the new record after the current one and shows it: from 2 of 3 to 3 of 4.
        // plcNew adds at the end, hence 5 of 5 next.
        QCOMPARE(opis(), QStringLiteral("Rekord 3 z 4"));
        okno->Przycisk("plcNew")->click();
        QCOMPARE(opis(), QStringLiteral("Rekord 5 z 5"));
        OdpowiedzOknu(QMessageBox::Yes);
        okno->Przycisk("plcDel")->click();
        // With the last record deleted there is no following one to show, so the window goes to
        // the new last record, 4 of 4.
        QCOMPARE(opis(), QStringLiteral("Rekord 4 z 4"));
        // The search ignores letter case, as "t1" finds T1, and it reaches record 1 although the
        // window stands on the last record.
        OdpowiedzPytaniu(QStringLiteral("t1"));
        okno->Przycisk("plcZnajdz")->click();
        QCOMPARE(opis(), QStringLiteral("Rekord 1 z 4"));
        okno->Przycisk("plcNext")->click();
        QCOMPARE(opis(), QStringLiteral("Rekord 2 z 4"));
        // The layout stays as it was: no control was added to show it.
        QCOMPARE(okno->get()->findChildren<QLabel *>().size(), 14);
    }

    void zablokowanePoleOdrzucaPisanie()
    {
        QVERIFY(okno->Uruchom(ZestawRekordow(1)));
        QLineEdit *typ = okno->Pole("txtTyp");
        const QString przed = typ->text();
        typ->setFocus();
        QTest::keyClicks(typ, QStringLiteral("XYZ"));
        // The clipboard gets a text unlike the field's, so a paste that went through would change
        // the field and be caught by the comparison below.
        QApplication::clipboard()->setText(QStringLiteral("WKLEJONY"));
        QTest::keyClick(typ, Qt::Key_V, Qt::ControlModifier);
        typ->selectAll();
        QTest::keyClick(typ, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(typ, Qt::Key_Delete);
        QCOMPARE(typ->text(), przed);
        // Selecting and copying still work.
        typ->selectAll();
        // The clipboard was filled with WKLEJONY above, so finding the field's own text there
        // shows that the copy worked on a locked field.
        QTest::keyClick(typ, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), przed);
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), ZestawRekordow(1));
    }

    void start_data()
    {
        QTest::addColumn<QString>("nazwa"); // empty: no file at all
        QTest::addColumn<QByteArray>("dane");
        QTest::addColumn<int>("ilosc");
        QTest::addColumn<QString>("typ");
        // A missing and an empty catalogue both count as one blank record, yet the file stays at 0
        // bytes: that record exists only in the window until something is saved.
        QTest::newRow("missing") << QString() << QByteArray() << 1 << "";
        QTest::newRow("empty") << "katalog.dat" << QByteArray() << 1 << "";
        QTest::newRow("three records") << "katalog.dat" << ZestawRekordow(3) << 3 << "T3";
        QTest::newRow("upper-case name") << "KATALOG.DAT" << ZestawRekordow(2) << 2 << "T2";
    }
    void start()
    {
        QFETCH(QString, nazwa);
        QFETCH(QByteArray, dane);
        QFETCH(int, ilosc);
        QFETCH(QString, typ);
        if (!nazwa.isEmpty())
            ZapiszPlik(nazwa, dane);
        QVERIFY(okno->Uruchom());
        // A missing catalogue is created as katalog.dat, while an existing one keeps the letter
        // case of its name, with no second file made beside it.
        QCOMPARE(Wpisy(), QStringList{nazwa.isEmpty() ? QStringLiteral("katalog.dat") : nazwa});
        QCOMPARE(okno->get()->PodajIlosc(), ilosc);
        QCOMPARE(okno->get()->PodajBiezacy(), ilosc);
        QVERIFY(okno->Zablokowane());
        QCOMPARE(QApplication::focusWidget(), okno->Pole("txtTyp"));
        QCOMPARE(okno->Pole("txtTyp")->text(), typ);
        if (typ.isEmpty()) {
            // In a blank record the text fields are empty but the numeric ones show 0, so the two
            // groups are checked separately.
            for (const char *n : {"txtPol", "txtTO", "txtZam", "txtTypObud"})
                QCOMPARE(okno->Pole(n)->text(), QString());
            for (const char *n : {"txtIc", "txtVCB", "txtVCE", "txtVEB", "txtTemp", "txtFt", "txtCob", "txtPower", "txtHFE"})
                QCOMPARE(okno->Pole(n)->text(), QStringLiteral("0"));
        }
        // Opening writes no records: the file holds just the bytes it was given, or none if it was
        // created now.
        QCOMPARE(CzytajPlik(Wpisy().front()), dane);
    }

    void startOdmawia_data()
    {
        QTest::addColumn<QString>("przypadek");
        QTest::addColumn<QString>("wKomunikacie");
        QTest::newRow("two names differing in case") << "dwa" << "wielkością liter";
        QTest::newRow("a directory") << "folder" << "katalog.dat";
    }
    void startOdmawia()
    {
        QFETCH(QString, przypadek);
        QFETCH(QString, wKomunikacie);
        // Where letter case does not distinguish names, the second file would overwrite the first,
        // and the two-name state could not be set up.
        if (przypadek == "dwa" && !NazwyRozrozniajaWielkosc())
            QSKIP("names that differ only in case are one name here");
        if (przypadek == "dwa") {
            ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(1));
            ZapiszPlik(QStringLiteral("Katalog.dat"), ZestawRekordow(2));
        } else {
            QVERIFY(QDir().mkdir(QStringLiteral("katalog.dat")));
        }
        QVERIFY(!okno->Uruchom());
        // The refusal is reported exactly once, and the check below makes sure that the catalogue
        // is not left open after it.
        QCOMPARE(okno->bledy.size(), 1);
        QVERIFY2(okno->bledy.front().contains(wKomunikacie), qPrintable(okno->bledy.front()));
        QVERIFY(!okno->get()->Otwarty());
    }

    void rekordPokazany()
    {
        katalog::Tranzystor r = Przyklad(QStringLiteral("  AB"));
        r.Ic = 0.5f;
        r.HFE = -12;
        QByteArray dane = Bajty(r);
        // Typ takes bytes 0 to 9 of the record and Pol bytes 10 to 15. Replacing six bytes with
        // six keeps the record at its 73 bytes and the later fields at their offsets.
        dane.replace(10, 6, QByteArray(6, '\0')); // Pol of zero bytes
        QVERIFY(okno->Uruchom(dane));
        QCOMPARE(okno->Pole("txtTyp")->text(), QStringLiteral("AB"));
        QCOMPARE(okno->Pole("txtPol")->text(), QString());
        QCOMPARE(okno->Pole("txtIc")->text(), QStringLiteral("0,5"));
        QCOMPARE(okno->Pole("txtHFE")->text(), QStringLiteral("-12"));
        // Saving it back: the leading spaces are gone and the zero bytes become spaces.
        okno->Przycisk("plcSave")->click();
        const QByteArray zapisany = CzytajPlik(QStringLiteral("katalog.dat"));
        // The 16 bytes are Typ and Pol together: AB padded with 8 spaces to 10 bytes, then 6
        // spaces where the zero bytes were.
        QCOMPARE(zapisany.left(16), QByteArray("AB              "));
        // From byte 16 on the record has to be unchanged, so a save of untouched fields rewrites
        // no numbers or other texts.
        QCOMPARE(zapisany.mid(16), dane.mid(16));
    }

    void polskiePrzyciskiStandardowe()
    {
        QVERIFY(okno->Uruchom(ZestawRekordow(1)));
        OpisOkna pytanie;
        // Nie leaves the record in place, so the search that follows still has a catalogue of one
        // record to work on.
        OdpowiedzOknu(QMessageBox::No, &pytanie);
        okno->Przycisk("plcDel")->click();
        QCOMPARE(pytanie.przyciski, (QStringList{"&Tak", "&Nie"}));
        OpisOkna szukaj;
        OdpowiedzPytaniu(QString(), true, &szukaj);
        okno->Przycisk("plcZnajdz")->click();
        // Without a Polish translation Qt would label the second button Cancel, so this covers the
        // input box as the check above covers the message box.
        QCOMPARE(szukaj.przyciski, (QStringList{"OK", "Anuluj"}));
    }
};

// Supplies main() with a QApplication, which the widgets need. Because the Q_OBJECT class is
// defined in a .cpp file, its generated meta-object code has to be included after the class, and
// without it the test would not link.
QTEST_MAIN(tst_okno)
#include "tst_okno.moc"
