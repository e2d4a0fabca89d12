// SPDX-License-Identifier: GPL-3.0-or-later
// The commands: edit, save and new; browsing, search, information and exit; insert and delete.

#include "konwersje.h"
#include "okno_pomoc.h"
#include "wywolania.h"
#include "teksty_pl.h"

#include <QAccessible>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QToolTip>
#include <QtTest>

#include <cstring>

using katalog::Tranzystor;

// Drives the catalogue editor's window through its buttons and keys and checks the result in three
// places: the fields on screen, the record held in memory and the bytes on disk. A test starts the
// window with Uruchom, usually on records built by ZestawRekordow or Przyklad; the window then
// shows the last record, which the expected numbers rely on. Records are 73 bytes long and
// numbered from 1. Commands that open a modal box block until it closes, so the answer is set up
// before the click. System call failures are injected through a Wywolania object in an inner block
// and end with it. Plik() reads the first entry of the folder whatever its name, because a rewrite
// may change the file's name.
class tst_polecenia : public TestOkna
{
    Q_OBJECT

    QByteArray Plik() const { return CzytajPlik(Wpisy().front()); }

private slots:
    // A catalogue open for reading only: EDYTUJ, ZAPISZ, NOWY, WSTAW and USUŃ are disabled,
    // for screen readers too, and Tab passes them by; browsing, search, Info and Koniec stay.
    void tylkoDoOdczytuWylaczaPolecenia()
    {
        // The file has to exist before the start, and Uruchom gets no bytes here, so that the
        // injected failure meets an existing catalogue and not a new one.
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(3));
        {
            Wywolania wywolania;
            wywolania.ZawiedzNazwane("openat", EACCES); // the open for writing
            QVERIFY(okno->Uruchom());
        }
        QVERIFY(w()->TylkoDoOdczytu());
        // The start itself reports one error. The same count is checked again after the key
        // presses below, which shows that they added no message.
        QCOMPARE(okno->bledy.size(), 1);
        const QStringList wylaczone = {"plcEdit", "plcSave", "plcNew", "plcIns", "plcDel"};
        for (QPushButton *p : w()->findChildren<QPushButton *>()) {
            const bool wylaczony = wylaczone.contains(p->objectName());
            QCOMPARE(p->isEnabled(), !wylaczony);
            QAccessibleInterface *dostep = QAccessible::queryAccessibleInterface(p);
            QVERIFY(dostep);
            // The state is a one-bit field, to which QCOMPARE cannot bind a reference, and its
            // type is not bool; the cast solves both.
            QCOMPARE(bool(dostep->state().disabled), wylaczony);
        }
        // Starting from this field, six Tabs are enough to visit the five enabled buttons and come
        // round to txtTyp. A disabled button that still took focus would shift the whole list.
        okno->Pole("txtTypObud")->setFocus();
        QStringList kolejnosc;
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            kolejnosc << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(kolejnosc, (QStringList{"plcZnajdz", "plcPrv", "plcNext", "plcKoniec", "PlcAbout", "txtTyp"}));
        // Enter and the access keys of the disabled commands do nothing, and ask nothing.
        QTest::keyClick(okno->Pole("txtTyp"), Qt::Key_Return);
        QTest::keyClick(w(), Qt::Key_N, Qt::AltModifier);
        QTest::keyClick(w(), Qt::Key_U, Qt::AltModifier);
        QCOMPARE(okno->bledy.size(), 1);
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), ZestawRekordow(3));
        // The counter-check: Alt+P is sent the same way as the keys above and does move from
        // record 3 to 2. The silence of Alt+N and Alt+U therefore comes from the disabled
        // commands, not from keys that fail to arrive.
        QTest::keyClick(w(), Qt::Key_P, Qt::AltModifier);
        QCOMPARE(w()->PodajBiezacy(), 2);
    }


    void edycjaOdblokowujeIUstawiaFokusNaTyp()
    {
        QVERIFY(okno->Uruchom(ZestawRekordow(2)));
        // Focus is first put on the button, so finding it in txtTyp afterwards can only be the
        // work of the command.
        okno->Przycisk("plcEdit")->setFocus();
        okno->Przycisk("plcEdit")->click();
        for (QLineEdit *p : okno->Pola())
            QVERIFY(!p->isReadOnly());
        QCOMPARE(w()->focusWidget(), okno->Pole("txtTyp"));
    }

    // After a save the fields keep the typed text, while the file gets the converted values:
    // "1,50" stays on screen and 1.5 is stored, and "12,5" goes into the whole-number hFE as 12.
    // The leading space of the type belongs to the text and must survive too.
    void zapisZachowujeTekstJakWpisany()
    {
        QVERIFY(okno->Uruchom(ZestawRekordow(2)));
        okno->Przycisk("plcEdit")->click();
        okno->Pole("txtTyp")->setText(QStringLiteral(" BC107"));
        okno->Pole("txtIc")->setText(QStringLiteral("1,50"));
        okno->Pole("txtHFE")->setText(QStringLiteral("12,5"));
        // A field other than txtTyp holds the focus, to show that saving leaves it where the user
        // was, unlike EDYTUJ, which moves it.
        okno->Pole("txtVCE")->setFocus();
        okno->Przycisk("plcSave")->click();
        QVERIFY(okno->bledy.isEmpty());
        QVERIFY(okno->Zablokowane());
        QCOMPARE(w()->focusWidget(), okno->Pole("txtVCE"));
        QCOMPARE(okno->Pole("txtTyp")->text(), QStringLiteral(" BC107"));
        QCOMPARE(okno->Pole("txtIc")->text(), QStringLiteral("1,50"));
        Tranzystor r = Przyklad(QStringLiteral(" BC107"), 2);
        r.Ic = 1.5f;
        r.HFE = 12;
        // The window opened on record 2, so the first 73 bytes must be untouched and only the
        // second record replaced.
        QCOMPARE(Plik(), ZestawRekordow(1) + Bajty(r));
        // The expected record makes a round trip through its bytes, so its text fields have the
        // form that reading from the file gives them.
        QCOMPARE(w()->PodajRekord(), RekordZBajtow(Bajty(r)));
    }

    // A number nobody retyped is written back as stored, not as the seven digits shown.
    void zapisPrzyBlokadzieZapisujePokazane()
    {
        Tranzystor r = Przyklad(QStringLiteral("BC107"));
        // The nearest single is about 1.23456788, and the field shows 1,234568. Reading that text
        // back would give the next single up, about 1.23456800, so a save that went by the text
        // alone would change the last bit.
        r.Ft = 1.23456789f;
        QVERIFY(okno->Uruchom(Bajty(r)));
        QCOMPARE(okno->Pole("txtFt")->text(), QStringLiteral("1,234568")); // longer than the field's 6
        // EDYTUJ was not pressed: ZAPISZ works on locked fields as well and here must reproduce
        // the record exactly.
        okno->Przycisk("plcSave")->click();
        QCOMPARE(Plik(), Bajty(r));
    }

    // A stored number that no text reads back as (-0, a NaN with its payload, a signalling
    // NaN, the infinities) is written back bit for bit while its field is not retyped, also on
    // a second save; a retyped field takes its new value beside them.
    void nieprzepisanaLiczbaBitWBit_data()
    {
        // The values travel as bit patterns because comparing floats would prove nothing: -0
        // equals 0, and a NaN is not equal even to itself.
        QTest::addColumn<quint32>("bity");
        QTest::newRow("-0") << 0x80000000u;
        QTest::newRow("quiet NaN with a payload") << 0x7fc12345u;
        QTest::newRow("negative NaN") << 0xffc00001u;
        QTest::newRow("signalling NaN") << 0x7f800001u;
        QTest::newRow("+Inf") << 0x7f800000u;
        QTest::newRow("-Inf") << 0xff800000u;
    }
    void nieprzepisanaLiczbaBitWBit()
    {
        QFETCH(quint32, bity);
        QByteArray rekord = Bajty(Przyklad(QStringLiteral("BC107"), 3));
        // The pattern is laid into three number fields byte by byte, lowest byte first, so
        // 0x7fc12345 becomes 45 23 c1 7f. It never passes through a float variable, where a
        // signalling NaN could be turned into a quiet one.
        for (int pozycja : {katalog::format::kPozycjaIc, katalog::format::kPozycjaCob, katalog::format::kPozycjaPower})
            for (int i = 0; i < 4; ++i)
                rekord[pozycja + i] = char((bity >> (8 * i)) & 0xff);
        QVERIFY(okno->Uruchom(rekord));
        // The first save has no retyped field at all, so the whole record must come back as it
        // was.
        okno->Przycisk("plcSave")->click();
        QVERIFY2(okno->bledy.isEmpty(), qPrintable(okno->bledy.join(u'\n')));
        QCOMPARE(Plik(), rekord);
        okno->Przycisk("plcEdit")->click();
        okno->Pole("txtCob")->setText(QStringLiteral("7,5"));
        okno->Przycisk("plcSave")->click();
        // The second save in a row checks that the first did not lose the link between the
        // untouched fields and their stored bits. Ic and Power must still hold the pattern, while
        // Cob holds 7,5.
        okno->Przycisk("plcSave")->click();
        QVERIFY2(okno->bledy.isEmpty(), qPrintable(okno->bledy.join(u'\n')));
        const float cob = 7.5f;
        std::memcpy(rekord.data() + katalog::format::kPozycjaCob, &cob, 4);
        QCOMPARE(Plik(), rekord);
        // The text shown at first now stands for nothing stored: typed back, it is read as
        // typing, and what reads as no number is refused.
        const QString pierwotny = okno->Pole("txtIc")->text();
        okno->Pole("txtCob")->setText(pierwotny);
        okno->Przycisk("plcSave")->click();
        // The converter used here decides which outcome to expect, so the rows need no column for
        // it. If the text reads as a number, Cob takes that number; if not, one error is reported
        // and the expected bytes stay as they were, with 7,5 in Cob.
        if (konwersje::CzytajSingle(pierwotny)) {
            QVERIFY2(okno->bledy.isEmpty(), qPrintable(okno->bledy.join(u'\n')));
            const float f = *konwersje::CzytajSingle(pierwotny);
            std::memcpy(rekord.data() + katalog::format::kPozycjaCob, &f, 4);
        } else {
            QCOMPARE(okno->bledy.size(), 1);
        }
        QCOMPARE(Plik(), rekord);
    }

    // Enter saves, the main keyboard's and the keypad's alike.
    void zapisWNowymKataloguTworzyRekordPierwszy_data()
    {
        QTest::addColumn<int>("klawisz");
        QTest::addColumn<int>("modyfikatory");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
    // Saving in a catalogue that has no records yet writes the empty record as number 1. Nothing
    // was typed or unlocked before, so Enter alone must produce those 73 bytes.
    void zapisWNowymKataloguTworzyRekordPierwszy()
    {
        QFETCH(int, klawisz);
        QFETCH(int, modyfikatory);
        QVERIFY(okno->Uruchom());
        QTest::keyClick(okno->Pole("txtTyp"), Qt::Key(klawisz), Qt::KeyboardModifiers(modyfikatory));
        QCOMPARE(Plik(), Bajty(katalog::PustyRekord()));
    }

    // A field that holds no number stops the save: nothing is written, and the user is
    // taken back to the field to correct it.
    void nieczytelnaLiczbaNicNieZapisuje_data()
    {
        QTest::addColumn<QString>("pole");
        QTest::addColumn<QString>("tekst");
        QTest::addColumn<QString>("podpis");
        QTest::addColumn<QString>("wyjasnienie"); // what the message tells the user to write
        const QString separator = QStringLiteral("liczba z „,” jako separatorem dziesiętnym, na przykład 12,5.");
        QTest::newRow("empty Ic") << "txtIc" << "" << "Ic [A]" << "jest puste.";
        QTest::newRow("letters in VCE") << "txtVCE" << "abc" << "Vce [V]" << separator;
        // A space between digits is not skipped as a thousands separator; the text counts as no
        // number.
        QTest::newRow("group separator in Ft") << "txtFt" << "1 234" << "Ft [MHz]" << separator;
        QTest::newRow("inf in Power") << "txtPower" << "inf" << "Ptot [W]" << separator;
        QTest::newRow("nan in Cob") << "txtCob" << "nan" << "C ob [pF]" << separator;
        // In words, and the largest number as a user types it, not 3,402823E+38.
        QTest::newRow("beyond single in Temp")
                << "txtTemp" << "1E39" << "Tj max [°C]"
                << "jest za duża. Największa liczba, jaką można zapisać, to 3,4E38.";
        // The smallest single above zero is about 1.4E-45, so 1E-50 would round to 0. The save
        // refuses it instead of storing a zero the user did not type.
        QTest::newRow("nearer zero than a single in VEB")
                << "txtVEB" << "1E-50" << "Veb [V]" << "jest tak bliska zera, że nie można jej zapisać";
        // hFE is stored in 16 bits with a sign, so its message names whole-number limits instead
        // of the decimal separator.
        QTest::newRow("HFE beyond int16") << "txtHFE" << "40000" << "hFE" << "liczbą całkowitą od -32768 do 32767.";
        QTest::newRow("decimal point under a comma locale") << "txtVCB" << "1.5" << "Vcb [V]" << separator;
    }
    // The test follows one refused save to its end: the message, the state left behind, and then a
    // corrected save. The type is changed as well, to show that a good field is not written when
    // another one is bad.
    void nieczytelnaLiczbaNicNieZapisuje()
    {
        QFETCH(QString, pole);
        QFETCH(QString, tekst);
        QFETCH(QString, podpis);
        QFETCH(QString, wyjasnienie);
        QVERIFY(okno->Uruchom(ZestawRekordow(2)));
        const Tranzystor przed = w()->PodajRekord();
        okno->Przycisk("plcEdit")->click();
        okno->Pole("txtTyp")->setText(QStringLiteral("NOWY TYP"));
        QLineEdit *zle = okno->Pole(qPrintable(pole));
        // setText cuts its text to the field's limit. Without the raised limit "40000" would reach
        // hFE as "4000", a valid number, and "1E39" would reach Temp as "1E3".
        zle->setMaxLength(32767);
        zle->setText(tekst);
        okno->Przycisk("plcSave")->click();
        QCOMPARE(Plik(), ZestawRekordow(2));
        QCOMPARE(okno->bledy.size(), 1);
        const QString komunikat = okno->bledy.front();
        QVERIFY2(komunikat.contains(QStringLiteral("„%1”").arg(podpis)), qPrintable(komunikat));
        // An empty field has no text to quote, so the message is searched for the typed text only
        // when there is some.
        if (!tekst.isEmpty())
            QVERIFY2(komunikat.contains(QStringLiteral("„%1”").arg(tekst)), qPrintable(komunikat));
        QVERIFY2(komunikat.contains(wyjasnienie), qPrintable(komunikat));
        QVERIFY2(komunikat.endsWith(QStringLiteral("Rekord nie został zapisany.")), qPrintable(komunikat));
        // Numbers in the message must look as a user would type them, for example 3,4E38, so the
        // "E+" form may not appear anywhere.
        QVERIFY2(!komunikat.contains(QStringLiteral("E+")), qPrintable(komunikat));
        QCOMPARE(w()->focusWidget(), zle);
        // The whole wrong text is selected, so the next key typed replaces it.
        QCOMPARE(zle->selectedText(), tekst);
        QVERIFY(!zle->isReadOnly() && !okno->Pole("txtTyp")->isReadOnly());
        QCOMPARE(okno->Pole("txtTyp")->text(), QStringLiteral("NOWY TYP"));
        // The record in memory still equals the copy taken before editing, although the screen
        // shows NOWY TYP. Values move from the fields to the record only when the save succeeds.
        QCOMPARE(w()->PodajRekord(), przed);
        // Corrected, the same Enter saves.
        zle->setText(QStringLiteral("3"));
        QTest::keyClick(zle, Qt::Key_Return);
        QCOMPARE(okno->bledy.size(), 1);
        // The type takes the first 10 bytes of a record and is filled up with spaces: eight
        // characters and two spaces here. The error count above is still 1, so the second attempt
        // added none.
        QCOMPARE(RekordZPliku(Plik(), 2).left(10), QByteArray("NOWY TYP  "));
    }

    // The length limits bind typing, not display. A stored number may be shown in a longer text,
    // and showing it must not leave a raised limit behind for the next record.
    void maksymalneDlugosciOgraniczajaPisanie()
    {
        Tranzystor dlugi = Przyklad(QStringLiteral("DLUGI"));
        dlugi.Ft = 12345678.0f; // shown whole, longer than its field allows typing
        // The long record is number 1 and an ordinary one number 2. The window opens on 2, goes
        // back to show the long value and returns, so the typing below is done after a long text
        // has been in the field.
        QVERIFY(okno->Uruchom(Bajty(dlugi) + ZestawRekordow(1)));
        okno->Przycisk("plcPrv")->click();
        QCOMPARE(okno->Pole("txtFt")->text(), QStringLiteral("1,234568E+07"));
        okno->Przycisk("plcNext")->click();
        okno->Przycisk("plcEdit")->click();
        for (QLineEdit *p : okno->Pola()) {
            p->clear();
            p->setFocus();
            // Sixteen digits are more than a field accepts and digits suit text and number fields
            // alike, so the length reached is the limit itself.
            QTest::keyClicks(p, QStringLiteral("1234567890123456"));
            QCOMPARE(p->text().size(), p->maxLength());
        }
    }

    // NOWY in a catalogue without a file. Record 1 was shown but not saved, so the new record
    // becomes number 2 and the place before it has to be filled.
    void nowyWPustymKatalogu()
    {
        QVERIFY(okno->Uruchom());
        okno->Przycisk("plcNew")->click();
        const QByteArray dane = Plik();
        // Two records of 73 bytes. The first is the gap, all zero bytes; the second is the empty
        // record as the editor writes it.
        QCOMPARE(dane.size(), 146);
        QCOMPARE(RekordZPliku(dane, 1), QByteArray(73, '\0'));
        QCOMPARE(RekordZPliku(dane, 2), Bajty(katalog::PustyRekord()));
        QCOMPARE(w()->PodajIlosc(), 2);
        QCOMPARE(w()->PodajBiezacy(), 2);
        QVERIFY(!okno->Pole("txtTyp")->isReadOnly());
        QCOMPARE(w()->focusWidget(), okno->Pole("txtTyp"));
        QCOMPARE(okno->Pole("txtTyp")->text(), QString());
        QCOMPARE(okno->Pole("txtHFE")->text(), QStringLiteral("0"));
        // Then only the type typed and saved.
        QTest::keyClicks(okno->Pole("txtTyp"), QStringLiteral("BF245"));
        QTest::keyClick(okno->Pole("txtTyp"), Qt::Key_Return);
        Tranzystor r;
        r.Typ = QStringLiteral("BF245");
        // Saving must replace record 2 in place: the gap stays zero, no third record appears, and
        // the fields not typed in keep their empty values.
        QCOMPARE(Plik(), QByteArray(73, '\0') + Bajty(r));
    }

    // Moving to another record drops what was typed, without saving it. The window goes from 3
    // back to 2 first, because NASTĘPNY on the last record would not move and would keep the text.
    void edycjaPotemNastepnyPorzucaWpisane()
    {
        QVERIFY(okno->Uruchom(ZestawRekordow(3)));
        okno->Przycisk("plcPrv")->click();
        okno->Przycisk("plcEdit")->click();
        okno->Pole("txtTyp")->setText(QStringLiteral("ZGUBIONY"));
        okno->Przycisk("plcNext")->click();
        QCOMPARE(okno->Pole("txtTyp")->text(), QStringLiteral("T3"));
        QCOMPARE(Plik(), ZestawRekordow(3));
    }

    void nieudaneZapisyZachowujaWszystko_data()
    {
        QTest::addColumn<QString>("polecenie");
        QTest::newRow("save") << "plcSave";
        // NOWY fails while adding a fourth record, so the count and the current number must stay
        // at 3.
        QTest::newRow("new") << "plcNew";
    }
    // After a failed write the user must be able to try again with nothing lost: the typed text
    // stays, the fields stay unlocked, and the counters, the record in memory and the file are as
    // before.
    void nieudaneZapisyZachowujaWszystko()
    {
        QFETCH(QString, polecenie);
        QVERIFY(okno->Uruchom(ZestawRekordow(3)));
        okno->Przycisk("plcEdit")->click();
        okno->Pole("txtZam")->setText(QStringLiteral("WPISANE"));
        const QStringList teksty = okno->Teksty();
        {
            Wywolania wywolania;
            wywolania.ZawiedzNazwane("pwrite", ENOSPC, true);
            okno->Przycisk(qPrintable(polecenie))->click();
        }
        QCOMPARE(okno->bledy.size(), 1);
        QVERIFY(okno->bledy.front().contains(katalog::PowodSystemowy(ENOSPC)));
        QCOMPARE(Plik(), ZestawRekordow(3));
        QCOMPARE(okno->Teksty(), teksty);
        QVERIFY(!okno->Zablokowane());
        QCOMPARE(w()->PodajIlosc(), 3);
        QCOMPARE(w()->PodajBiezacy(), 3);
        // Memory is compared with the stored bytes, not with the screen: txtZam shows WPISANE, but
        // the record must still hold the old value.
        QCOMPARE(Bajty(w()->PodajRekord()), RekordZPliku(ZestawRekordow(3), 3));
    }

    void poprzedniINastepnyStajaNaKoncach_data()
    {
        QTest::addColumn<int>("ilosc");
        QTest::addColumn<QStringList>("polecenia");
        QTest::addColumn<int>("biezacy");
        // The number of beeps expected over the whole row, not per step. From record 3 of 3, two
        // steps back reach 1 in silence, and a third stays there and beeps.
        QTest::addColumn<int>("sygnaly");
        QTest::newRow("one record, previous") << 1 << QStringList{"plcPrv"} << 1 << 1;
        QTest::newRow("one record, next") << 1 << QStringList{"plcNext"} << 1 << 1;
        QTest::newRow("three, next at the last") << 3 << QStringList{"plcNext"} << 3 << 1;
        QTest::newRow("three, back to the first") << 3 << QStringList{"plcPrv", "plcPrv"} << 1 << 0;
        QTest::newRow("three, past the first") << 3 << QStringList{"plcPrv", "plcPrv", "plcPrv"} << 1 << 1;
        QTest::newRow("three, back and forth") << 3 << QStringList{"plcPrv", "plcPrv", "plcNext"} << 2 << 0;
    }
    // At either end the command beeps and stays; it does not wrap round. The checks cover screen
    // and memory separately, since both must agree on the record.
    void poprzedniINastepnyStajaNaKoncach()
    {
        QFETCH(int, ilosc);
        QFETCH(QStringList, polecenia);
        QFETCH(int, biezacy);
        QFETCH(int, sygnaly);
        QVERIFY(okno->Uruchom(ZestawRekordow(ilosc)));
        for (const QString &p : polecenia)
            okno->Przycisk(qPrintable(p))->click();
        QCOMPARE(w()->PodajBiezacy(), biezacy);
        QCOMPARE(okno->sygnaly, sygnaly);
        QCOMPARE(okno->Pole("txtTyp")->text(), QStringLiteral("T%1").arg(biezacy));
        // The stored type is padded to its full width, so it is trimmed before comparing.
        QCOMPARE(w()->PodajRekord().Typ.trimmed(), QStringLiteral("T%1").arg(biezacy));
        QVERIFY(okno->Zablokowane());
        QCOMPARE(w()->focusWidget(), okno->Pole("txtTyp"));
    }

    // NASTĘPNY on the last record has nowhere to go, so it beeps and does not reload the fields.
    // The typed text stays, though the fields are locked again, and it is not lost to a later
    // save.
    void wpisanePrzetrwaSygnal()
    {
        QVERIFY(okno->Uruchom(ZestawRekordow(3)));
        okno->Przycisk("plcEdit")->click();
        okno->Pole("txtPol")->setText(QStringLiteral("XYZ"));
        okno->Przycisk("plcNext")->click();
        QCOMPARE(okno->sygnaly, 1);
        QCOMPARE(okno->Pole("txtPol")->text(), QStringLiteral("XYZ"));
        QVERIFY(okno->Zablokowane());
        okno->Przycisk("plcSave")->click(); // a later save writes it
        // Pol takes the 6 bytes behind the 10 of the type, here three letters and three spaces.
        QCOMPARE(RekordZPliku(Plik(), 3).mid(10, 6), QByteArray("XYZ   "));
    }

    void szukanie_data()
    {
        QTest::addColumn<QString>("odpowiedz");
        QTest::addColumn<int>("biezacy"); // from record 5 of six; 0: not found, it stays there
        QTest::newRow("found") << "t2" << 2;
        // Records 4 and 5 carry the same type and the search starts from 5. Answer 4 shows that it
        // runs from the first record, not from the one shown.
        QTest::newRow("lower of two equal") << "DUP" << 4;
        QTest::newRow("only the last record") << "t6" << 6;
        QTest::newRow("not found") << "bc107" << 0;
        QTest::newRow("cancelled") << "" << 5;
    }
    void szukanie()
    {
        QFETCH(QString, odpowiedz);
        QFETCH(int, biezacy);
        // Six records: T1, T2, T3, DUP, DUP, T6. The window opens on 6, and one step back gives
        // the starting record 5.
        QVERIFY(okno->Uruchom(ZestawRekordow(3) + Bajty(Przyklad(QStringLiteral("DUP"), 4))
                              + Bajty(Przyklad(QStringLiteral("DUP"), 5)) + Bajty(Przyklad(QStringLiteral("T6"), 6))));
        okno->Przycisk("plcPrv")->click();
        // Unlocking first gives the later check of the lock a meaning: ZNAJDŹ locks the fields
        // whether it finds, fails or is cancelled.
        okno->Przycisk("plcEdit")->click();
        OpisOkna pytanie, brak;
        // Both answers are set up in the order the boxes appear, the question and then the
        // not-found message, since the click returns only after the last one has closed.
        OdpowiedzPytaniu(odpowiedz, odpowiedz.isEmpty(), &pytanie);
        const bool nieZnaleziony = biezacy == 0;
        if (nieZnaleziony) {
            OdpowiedzOknu(QMessageBox::Ok, &brak);
            // From here on the variable holds the record expected on screen; 0 was only the mark
            // for "not found".
            biezacy = 5;
        }
        okno->Przycisk("plcZnajdz")->click();
        QCOMPARE(pytanie.tytul, QStringLiteral("Szukaj"));
        QCOMPARE(pytanie.tekst, QStringLiteral("Znajdź tranzystor typu:"));
        QCOMPARE(pytanie.domyslny, QString());
        QCOMPARE(w()->PodajBiezacy(), biezacy);
        QCOMPARE(okno->Pole("txtTyp")->text(), QString::fromLatin1(RekordZPliku(Plik(), biezacy).left(10)).trimmed());
        QVERIFY(okno->Zablokowane());
        QCOMPARE(w()->focusWidget(), okno->Pole("txtTyp"));
        if (nieZnaleziony) {
            QCOMPARE(brak.tytul, QStringLiteral("Błąd!"));
            // The message shows the searched type in capitals, although "bc107" was typed.
            QCOMPARE(brak.tekst, QStringLiteral("Tranzystor BC107 nie został odnaleziony!"));
            QCOMPARE(brak.ikona, int(QMessageBox::NoIcon));
            QCOMPARE(brak.przyciski, QStringList{"OK"});
        }
        QVERIFY(okno->bledy.isEmpty());
    }

    // F3 and Shift+F3 after Znajdź: the next and the previous record of the type searched
    // for, counted from the record shown, letter case ignored as Znajdź ignores it; the beep
    // where there is none, the record staying. Steps: "Z:text" answers Znajdź, "F" is F3,
    // "S" Shift+F3, "N" Następny; each followed by "=n", the record then shown, or "=!n", a
    // beep with record n shown.
    void szukanieKolejnych_data()
    {
        QTest::addColumn<QStringList>("typy");
        QTest::addColumn<QString>("kroki");
        // Records 1, 4 and 5 match. The search lands on 1, F3 goes to 4 and 5 and then beeps at 5;
        // Shift+F3 goes back to 4 and 1 and beeps at 1. There is no wrapping round.
        QTest::newRow("matches at both ends") << QStringList{"BC547", "X", "Y", "bc547", "Bc547"}
                                              << "Z:bc547=1 F=4 F=5 F=!5 S=4 S=1 S=!1";
        QTest::newRow("one match") << QStringList{"A", "BC107", "C"} << "Z:bc107=2 F=!2 S=!2";
        // The letters ż, ó and ł must match their capitals, but not their plain forms: record 2,
        // "zolw", is passed over in both directions.
        QTest::newRow("national letters, any case") << QStringList{"żółw", "zolw", "ŻÓŁW", "Żółw"}
                                                    << "Z:żÓłW=1 F=3 F=4 S=3 S=1";
        // NASTĘPNY moves to records that do not match, and the next F3 counts from there. From 3
        // it finds 4; from 5, Shift+F3 finds 4 again.
        QTest::newRow("from a record that is no match") << QStringList{"A", "B", "A", "B", "A"}
                                                        << "Z:b=2 N=3 F=4 N=5 S=4 S=2 S=!2";
        QTest::newRow("none found") << QStringList{"A", "B", "C"} << "Z:zzz=!3 F=!3 S=!3";
        // Both records have the same type, yet F3 beeps: without an earlier search there is no
        // type to look for, and the one shown is not used.
        QTest::newRow("before any search") << QStringList{"A", "A"} << "F=!2 S=!2";
    }
    void szukanieKolejnych()
    {
        QFETCH(QStringList, typy);
        QFETCH(QString, kroki);
        QByteArray katalog;
        for (int i = 0; i < typy.size(); ++i)
            katalog += Bajty(Przyklad(typy.at(i), i + 1));
        QVERIFY(okno->Uruchom(katalog));
        for (const QString &krok : kroki.split(u' ')) {
            // A step is split at the first "=": "F=!5" gives the command "F" and the result "!5",
            // meaning a beep with record 5 shown.
            const QString polecenie = krok.section(u'=', 0, 0), wynik = krok.section(u'=', 1);
            const bool sygnal = wynik.startsWith(u'!');
            const int biezacy = wynik.mid(sygnal ? 1 : 0).toInt();
            // The window's beep counter runs on through the whole row, so each step is judged by
            // the difference.
            const int sygnalyPrzed = okno->sygnaly;
            okno->Przycisk("plcEdit")->click(); // the move locks the fields
            if (polecenie.startsWith(QStringLiteral("Z:"))) {
                OdpowiedzPytaniu(polecenie.mid(2));
                // For ZNAJDŹ the "!" stands for the not-found box, which needs an OK ready before
                // the click. That is also why the beep count is not checked for these steps below.
                if (sygnal)
                    OdpowiedzOknu(QMessageBox::Ok);
                okno->Przycisk("plcZnajdz")->click();
            } else if (polecenie == u'N') {
                okno->Przycisk("plcNext")->click();
            } else {
                // A window manager activates the window again after Znajdź's box; the offscreen
                // platform leaves that to the test, and shortcuts go to the active window.
                w()->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(w()));
                // The key is sent to a field other than txtTyp, so the shortcut must work for the
                // window and not only in the field being searched.
                QTest::keyClick(okno->Pole("txtVCE"), Qt::Key_F3,
                                polecenie == u'S' ? Qt::ShiftModifier : Qt::NoModifier);
            }
            QVERIFY2(w()->PodajBiezacy() == biezacy, qPrintable(krok));
            if (!polecenie.startsWith(QStringLiteral("Z:")))
                QVERIFY2(okno->sygnaly - sygnalyPrzed == int(sygnal), qPrintable(krok));
            QCOMPARE(okno->Pole("txtTyp")->text(), typy.at(biezacy - 1));
            // The position is also given as text for screen readers and must follow each step,
            // including one that stays in place.
            QCOMPARE(w()->accessibleDescription(), QStringLiteral("Rekord %1 z %2").arg(biezacy).arg(typy.size()));
            QVERIFY(okno->Zablokowane());
            QCOMPARE(w()->focusWidget(), okno->Pole("txtTyp"));
        }
        QVERIFY(okno->bledy.isEmpty());
    }

    // A refused keystroke flashes the field and says why in a tip at it: the length limit,
    // with the shorter form of the number meant where one fits; the lock; the code page.
    void odrzuconyKlawiszMowiDlaczego_data()
    {
        QTest::addColumn<QString>("pole");
        QTest::addColumn<bool>("odblokuj");
        QTest::addColumn<QString>("wpisane");
        QTest::addColumn<QString>("tekst"); // the field's text afterwards
        QTest::addColumn<QString>("podpowiedz");
        // The field takes 4 characters, so the fifth key is refused and "0,02" stays. The hint is
        // for the number as meant, 0,025, which without its leading zero fits in 4.
        QTest::newRow("25 mA into Ic") << "txtIc" << true << "0,025" << "0,02"
                                       << "W tym polu mieści się najwyżej 4 znaki. Liczbę 0,025 można wpisać krócej: „,025”.";
        // The same with a limit of 3: "1000" does not fit, but "1E3" has the same value and does.
        QTest::newRow("1000 into Temp") << "txtTemp" << true << "1000" << "100"
                                        << "W tym polu mieści się najwyżej 3 znaki. Liczbę 1000 można wpisać krócej: „1E3”.";
        // 12345 has no equal form in 4 characters, so the tip gives the limit alone and does not
        // offer a rounded number.
        QTest::newRow("no shorter form") << "txtHFE" << true << "12345" << "1234"
                                         << "W tym polu mieści się najwyżej 4 znaki.";
        // Text gets no shorter form. The row also checks the Polish plural: "znaki" after 3 and 4,
        // "znaków" after 10.
        QTest::newRow("text too long") << "txtTyp" << true << "BC547BC547B" << "BC547BC547"
                                       << "W tym polu mieści się najwyżej 10 znaków.";
        QTest::newRow("locked") << "txtTO" << false << "x" << "TO5"
                                << "Pola są zablokowane. Aby zmienić rekord, naciśnij EDYTUJ.";
        QTest::newRow("outside the code page") << "txtZam" << true << QStringLiteral("中") << ""
                << "Tego znaku nie można zapisać w katalogu: katalog przechowuje tylko znaki strony kodowej Windows-1250.";
    }
    void odrzuconyKlawiszMowiDlaczego()
    {
        QFETCH(QString, pole);
        QFETCH(bool, odblokuj);
        QFETCH(QString, wpisane);
        QFETCH(QString, tekst);
        QFETCH(QString, podpowiedz);
        Tranzystor r = Przyklad(QStringLiteral("T1"), 1);
        r.TO = QStringLiteral("TO5");
        QVERIFY(okno->Uruchom(Bajty(r)));
        if (odblokuj)
            okno->Przycisk("plcEdit")->click();
        QLineEdit *p = okno->Pole(qPrintable(pole));
        p->setFocus();
        // Cleared only when unlocked: the locked row expects TO5 still to be there after the
        // refused key.
        if (odblokuj)
            p->clear();
        // The spy is created after the field has been prepared, so it counts only what the typing
        // causes.
        QSignalSpy migniecia(w(), &frmKatalog::ZnakOdrzucony);
        for (QChar c : wpisane) {
            if (c.unicode() < 0x80)
                QTest::keyClick(p, c.toLatin1());
            else // past what QTest maps to keys
                QTest::sendKeyEvent(QTest::Click, p, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QCOMPARE(p->text(), tekst);
        // Each row has exactly one refused key, its last. A second signal would mean that a key
        // that fits was refused as well.
        QCOMPARE(migniecia.size(), 1);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), podpowiedz);
        QToolTip::hideText();
        // The tip must be gone before the next row starts, or that row could find the old one
        // still visible and pass or fail on it.
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // A failed insert or delete says the catalogue is unchanged and what the user can do; a
    // lost handle (Windows, after a refused replacement) leaves the five commands that change
    // the catalogue disabled, as for a catalogue open for reading only.
    void nieudanePrzepisanie_data()
    {
        QTest::addColumn<QString>("polecenie");
        QTest::addColumn<int>("blad"); // the replacement's errno value; 0 with `utracony`
        QTest::addColumn<bool>("utracony"); // the replacement loses the editor's handle instead
        QTest::addColumn<QString>("rada");
        QTest::newRow("insert, disk full") << "plcIns" << ENOSPC << false << "Zwolnij miejsce na dysku";
        QTest::newRow("delete, no rights") << "plcDel" << EACCES << false << "Poproś administratora o prawo zapisu w folderze";
        QTest::newRow("insert, handle lost") << "plcIns" << 0 << true << "uruchom edytor ponownie.";
        QTest::newRow("delete, handle lost") << "plcDel" << 0 << true << "uruchom edytor ponownie.";
    }
    void nieudanePrzepisanie()
    {
        QFETCH(QString, polecenie);
        QFETCH(int, blad);
        QFETCH(bool, utracony);
        QFETCH(QString, rada);
        QVERIFY(okno->Uruchom(ZestawRekordow(3)));
        // Record 2 of 3 is needed for the insert rows. Behind the last record an insert leaves the
        // file alone, so the injected failure would never be met.
        okno->Przycisk("plcPrv")->click();
        // Only the delete asks a question. An answer prepared for the insert would wait for a box
        // that does not come.
        if (polecenie == QLatin1String("plcDel"))
            OdpowiedzOknu(QMessageBox::Yes);
        {
            Wywolania wywolania;
            // the replacement of the catalogue
            wywolania.ZawiedzNazwane("renameat", utracony ? katalog::system::Odpowiedz(katalog::Blad::UtraconyUchwyt())
                                                          : katalog::system::Odpowiedz(blad));
            okno->Przycisk(qPrintable(polecenie))->click();
        }
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), ZestawRekordow(3));
        QCOMPARE(okno->bledy.size(), 1);
        const QString komunikat = okno->bledy.front();
        QVERIFY2(komunikat.contains(QStringLiteral("katalog nie został zmieniony.")), qPrintable(komunikat));
        QVERIFY2(komunikat.contains(rada), qPrintable(komunikat));
        // Each line of the message that is not blank must be a finished sentence.
        for (const QString &linia : komunikat.split(u'\n'))
            QVERIFY2(linia.isEmpty() || linia.endsWith(u'.'), qPrintable(linia));
        QCOMPARE(w()->PodajBiezacy(), 2);
        QCOMPARE(w()->PodajIlosc(), 3);
        // A lost handle turns the open catalogue into a read-only one; an ordinary failure leaves
        // all commands usable for another try.
        QCOMPARE(w()->TylkoDoOdczytu(), utracony);
        for (const char *nazwa : {"plcEdit", "plcSave", "plcNew", "plcIns", "plcDel"})
            QVERIFY2(okno->Przycisk(nazwa)->isEnabled() == !utracony, nazwa);
        QVERIFY(okno->Zablokowane());
        // Enter writes nothing once the handle is lost, and asks nothing.
        QTest::keyClick(okno->Pole("txtTyp"), Qt::Key_Return);
        QCOMPARE(okno->bledy.size(), utracony ? 1 : 1);
    }

    // The information box must not disturb editing: afterwards the fields are still unlocked and
    // the record is the same, unlike after browsing or searching.
    void informacja()
    {
        QVERIFY(okno->Uruchom(ZestawRekordow(2)));
        okno->Przycisk("plcEdit")->click();
        OpisOkna info;
        OdpowiedzOknu(QMessageBox::Ok, &info);
        okno->Przycisk("PlcAbout")->click();
        QCOMPARE(info.tytul, QStringLiteral("ZWD - EDYTOR"));
        QCOMPARE(info.ikona, int(QMessageBox::Information));
        QCOMPARE(info.przyciski, QStringList{"OK"});
        // The text must have exactly three lines parted by "\r\n". The checks below for a lone
        // "\n" make sure that no other kind of line break hides inside them.
        const QStringList linie = info.tekst.split(QStringLiteral("\r\n"));
        QCOMPARE(linie.size(), 3);
        QVERIFY2(linie[0].contains(QStringLiteral(" v" ZWD_WERSJA_PROJEKTU ", ")), qPrintable(linie[0]));
        QVERIFY(!linie[0].contains(u'\n') && !linie[1].contains(u'\n'));
        QVERIFY(linie[1].startsWith(QStringLiteral("WWW: '")) && linie[1].endsWith(u'\''));
        QVERIFY(linie[2].startsWith(QStringLiteral("E-mail: '")) && linie[2].endsWith(u'\''));
        QVERIFY(linie[1].contains(QStringLiteral("example.org")) && linie[2].contains(QStringLiteral("@example.org")));
        QVERIFY(!okno->Zablokowane());
        QCOMPARE(w()->PodajBiezacy(), 2);
    }

    // KONIEC drops unsaved typing, closes the catalogue and ends with code 0. The file must not
    // contain NIEZAPISANY.
    void wyjscieZamykaKatalog()
    {
        QVERIFY(okno->Uruchom(ZestawRekordow(2)));
        okno->Przycisk("plcEdit")->click();
        okno->Pole("txtTyp")->setText(QStringLiteral("NIEZAPISANY"));
        okno->Przycisk("plcKoniec")->click();
        QCOMPARE(okno->kodWyjscia, 0);
        QVERIFY(!w()->Otwarty());
        QVERIFY(okno->Zablokowane());
        QCOMPARE(Plik(), ZestawRekordow(2));
    }

    // Closing the window itself must release the catalogue just as the command does, and write
    // nothing.
    void zamkniecieOknaZamykaKatalog()
    {
        QVERIFY(okno->Uruchom(ZestawRekordow(2)));
        QVERIFY(w()->close());
        QVERIFY(!w()->Otwarty());
        QCOMPARE(Plik(), ZestawRekordow(2));
    }

    void pytanieOUsuniecie()
    {
        QVERIFY(okno->Uruchom(ZestawRekordow(2)));
        // The checks run inside the box's own event loop, while the click on USUŃ below is still
        // waiting. A failed QVERIFY in here leaves only this lambda, not the test.
        GdyOknoModalne([](QWidget *pytanie) {
            auto *box = qobject_cast<QMessageBox *>(pytanie);
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), QStringLiteral("Pytanie"));
            QCOMPARE(box->text(), QStringLiteral("Czy napewno skasować ten rekord?"));
            QCOMPARE(box->icon(), QMessageBox::NoIcon);
            // Yes is the default button, so Enter confirms the deletion.
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::Yes));
            QCOMPARE(box->buttons().size(), 2);
            // Neither Esc nor the title bar's close button answers it.
            QTest::keyClick(box, Qt::Key_Escape);
            // close() returns false when the box refuses to close. The user has to choose one of
            // the two buttons.
            QVERIFY(!box->close());
            QVERIFY(box->isVisible());
            box->button(QMessageBox::No)->click();
        }, QStringLiteral("the delete question"));
        okno->Przycisk("plcDel")->click();
        QCOMPARE(Plik(), ZestawRekordow(2));
    }

    void wstawianieIUsuwanie_data()
    {
        QTest::addColumn<QStringList>("kroki"); // a command, or "tak"/"nie" answering the next question
        QTest::addColumn<int>("start");
        QTest::addColumn<QByteArray>("wynik");
        QTest::addColumn<int>("ilosc");
        QTest::addColumn<int>("biezacy");
        QTest::addColumn<bool>("zablokowane");
        const QByteArray f = ZestawRekordow(5);
        const QByteArray z(73, '\0');
        // Bytes 0 to 145 are records 1 and 2, and 219 is where record 4 begins. The number shown
        // stays 3, which is now the former record 4.
        QTest::newRow("delete 3 of 5") << QStringList{"tak", "plcDel"} << 3 << f.left(146) + f.mid(219) << 4 << 3 << true;
        // With the last record gone there is no number 5 to stay on, so the window steps back to
        // 4.
        QTest::newRow("delete 5 of 5") << QStringList{"tak", "plcDel"} << 5 << f.left(292) << 4 << 4 << true;
        QTest::newRow("answer no") << QStringList{"nie", "plcDel"} << 3 << f << 5 << 3 << true;
        // The new record is 73 zero bytes at offset 146, directly behind record 2. It is shown at
        // once as number 3, unlocked for typing.
        QTest::newRow("insert behind 2 of 5") << QStringList{"plcIns"} << 2 << f.left(146) + z + f.mid(146) << 6 << 3 << false;
        // Behind the last record nothing has to be moved, so the file keeps its 5 records. Number
        // 6 exists only in the window until it is saved.
        QTest::newRow("insert behind 5 of 5") << QStringList{"plcIns"} << 5 << f << 6 << 6 << false;
        QTest::newRow("insert then delete it") << QStringList{"plcIns", "tak", "plcDel"} << 2 << f << 5 << 3 << true;
        // The sixth record was never written, so deleting it leaves the file alone and returns to
        // record 5.
        QTest::newRow("insert at the end, then delete it") << QStringList{"plcIns", "tak", "plcDel"} << 5 << f << 5 << 5 << true;
    }
    void wstawianieIUsuwanie()
    {
        QFETCH(QStringList, kroki);
        QFETCH(int, start);
        QFETCH(QByteArray, wynik);
        QFETCH(int, ilosc);
        QFETCH(int, biezacy);
        QFETCH(bool, zablokowane);
        QVERIFY(okno->Uruchom(ZestawRekordow(5)));
        while (w()->PodajBiezacy() > start)
            okno->Przycisk("plcPrv")->click();
        for (const QString &k : kroki) {
            // An answer is set up one step ahead of the command that asks, hence "tak" stands
            // before "plcDel" in the rows.
            if (k == "tak" || k == "nie")
                OdpowiedzOknu(k == "tak" ? QMessageBox::Yes : QMessageBox::No);
            else
                okno->Przycisk(qPrintable(k))->click();
        }
        QVERIFY(okno->bledy.isEmpty());
        QCOMPARE(Plik(), wynik);
        QCOMPARE(w()->PodajIlosc(), ilosc);
        QCOMPARE(w()->PodajBiezacy(), biezacy);
        QCOMPARE(okno->Zablokowane(), zablokowane);
        QCOMPARE(w()->focusWidget(), okno->Pole("txtTyp"));
        // Memory must match the expected file at the current number. In the row that inserts
        // behind the last record, number 6 lies past the end of those bytes, and the result must
        // equal the new empty record.
        QCOMPARE(w()->PodajRekord(), RekordZBajtow(RekordZPliku(wynik, biezacy)));
    }

    // Deleting the only record leaves a file of 0 bytes, but the window still counts one: an empty
    // record 1, ready to be filled, as in a new catalogue.
    void usuniecieJedynegoRekordu()
    {
        QVERIFY(okno->Uruchom(ZestawRekordow(1)));
        OdpowiedzOknu(QMessageBox::Yes);
        okno->Przycisk("plcDel")->click();
        // Exactly one file may remain in the folder, so a working copy left by the rewrite would
        // fail here. Its name is the one expected after a rewrite.
        QCOMPARE(Wpisy(), QStringList{NazwaPoPrzepisaniu()});
        QCOMPARE(Plik(), QByteArray());
        QCOMPARE(w()->PodajIlosc(), 1);
        QCOMPARE(w()->PodajBiezacy(), 1);
        QCOMPARE(okno->Pole("txtTyp")->text(), QString());
        QCOMPARE(okno->Pole("txtIc")->text(), QStringLiteral("0"));
    }

    void wstawieniePotemZapis()
    {
        QVERIFY(okno->Uruchom(ZestawRekordow(5)));
        okno->Przycisk("plcIns")->click(); // behind the last: the file stays as it was
        QCOMPARE(Plik(), ZestawRekordow(5));
        okno->Pole("txtTyp")->setText(QStringLiteral("SZOSTY"));
        okno->Przycisk("plcSave")->click();
        Tranzystor r;
        r.Typ = QStringLiteral("SZOSTY");
        // The save adds the sixth record at the end, taking the file from 365 to 438 bytes. The
        // fields not typed in hold the values of a fresh record.
        QCOMPARE(Plik(), ZestawRekordow(5) + Bajty(r));
    }

    void nieudanePrzepisanieNicNieZmienia()
    {
        QVERIFY(okno->Uruchom(ZestawRekordow(5)));
        // From record 5 to 4, so that the insert too has to rewrite the file and reaches the
        // failing call.
        okno->Przycisk("plcPrv")->click();
        {
            Wywolania wywolania;
            wywolania.ZawiedzNazwane("fsync", EIO, true);
            okno->Przycisk("plcIns")->click();
            OdpowiedzOknu(QMessageBox::Yes);
            okno->Przycisk("plcDel")->click();
        }
        // One error for each command: the first failure does not stop the second from being tried.
        QCOMPARE(okno->bledy.size(), 2);
        QVERIFY(okno->bledy[0].contains(katalog::PowodSystemowy(EIO)));
        // A failed rewrite must remove its working copy and leave the catalogue under its old
        // name.
        QCOMPARE(Wpisy(), QStringList{"katalog.dat"});
        QCOMPARE(Plik(), ZestawRekordow(5));
        QCOMPARE(w()->PodajIlosc(), 5);
        QCOMPARE(w()->PodajBiezacy(), 4);
        QCOMPARE(okno->Pole("txtTyp")->text(), QStringLiteral("T4"));
        // And the editor goes on working.
        OdpowiedzOknu(QMessageBox::Yes);
        okno->Przycisk("plcDel")->click();
        // With the failure over, the same delete succeeds: records 1 to 3 end at byte 219 and
        // record 5 begins at 292, so only record 4 is gone.
        QCOMPARE(Plik(), ZestawRekordow(5).left(219) + ZestawRekordow(5).mid(292));
    }
};

// Supplies main() with the application object that widgets need and runs the private slots as
// tests, each _data slot feeding rows to the test of the same name. The .moc include below is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_polecenia)
#include "tst_polecenia.moc"
