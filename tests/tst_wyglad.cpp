// SPDX-License-Identifier: GPL-3.0-or-later
// What the user sees of the fields: the lock drawn, the caret, the flash of a refused
// character, what typing and pasting may put in, and the window staying in step with the
// file when a record cannot be shown.

#include "okno_pomoc.h"
#include "wywolania.h"
#include "teksty_pl.h"

#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QtTest>

using katalog::Tranzystor;

namespace {
// The background of a field, inside its frame and left of a centred short text.
QColor Tlo(QLineEdit *pole)
{
    return pole->grab().toImage().pixelColor(4, pole->height() / 2);
}

QPalette Paleta(const QColor &okno, const QColor &pole, const QColor &tekst)
{
    QPalette p(tekst, okno, okno.lighter(130), okno.darker(130), okno.darker(110), tekst, tekst, pole, okno);
    return p;
}

// Whether any pixel of the column at x (text rows only) differs from the background.
bool KolumnaZaznaczona(const QImage &obraz, int x)
{
    const QColor tlo = obraz.pixelColor(3, obraz.height() / 2);
    for (int y = obraz.height() / 3; y < obraz.height() * 2 / 3; ++y)
        if (obraz.pixelColor(x, y) != tlo)
            return true;
    return false;
}

// Types each character as a key with that text, as a keyboard layout or compose key gives it.
void Pisz(QLineEdit *pole, const QString &tekst)
{
    for (qsizetype i = 0; i < tekst.size(); ++i) {
        const qsizetype n = tekst[i].isHighSurrogate() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, pole, Qt::Key_unknown, tekst.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
}

void Wklej(QLineEdit *pole, const QString &tekst)
{
    QApplication::clipboard()->setText(tekst);
    QTest::keyClick(pole, Qt::Key_V, Qt::ControlModifier);
}

void Upusc(QLineEdit *pole, const QString &tekst)
{
    QMimeData dane;
    dane.setText(tekst);
    const QPointF srodek = QRectF(pole->rect()).center();
    QDragEnterEvent wejscie(srodek.toPoint(), Qt::CopyAction, &dane, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pole, &wejscie);
    QDragMoveEvent ruch(srodek.toPoint(), Qt::CopyAction, &dane, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pole, &ruch);
    QDropEvent upuszczenie(srodek, Qt::CopyAction, &dane, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pole, &upuszczenie);
}
} // namespace

class tst_wyglad : public TestOkna
{
    Q_OBJECT

private slots:

    void ikonaJestWProgramie()
    {
        QVERIFY(QFile::exists(QStringLiteral(":/ikona-32.png")));
        QVERIFY(okno->Uruchom(ZestawRekordow(1)));
        const QIcon ikona = okno->get()->windowIcon();
        QVERIFY(ikona.availableSizes().contains(QSize(32, 32)));
        QCOMPARE(ikona.pixmap(QSize(32, 32)).size(), QSize(32, 32));
    }

    // Locked and unlocked fields stand apart by a contrast of at least 3:1 in the palettes
    // the desktop may give, light, dark and high-contrast; the text stays readable on both,
    // and every field of a state looks alike.
    void blokadaWidacNaPolach_data()
    {
        QTest::addColumn<QPalette>("paleta");
        QTest::newRow("light (Fusion's own)") << QPalette();
        QTest::newRow("dark") << Paleta(QColor(0x31, 0x36, 0x3b), QColor(0x1b, 0x1e, 0x20), QColor(0xfc, 0xfc, 0xfc));
        QTest::newRow("high contrast, white on black") << Paleta(Qt::black, Qt::black, Qt::white);
        QTest::newRow("high contrast, black on white") << Paleta(Qt::white, Qt::white, Qt::black);
        QTest::newRow("text hardly apart from the field")
                << Paleta(QColor(0x50, 0x50, 0x50), QColor(0x50, 0x50, 0x50), QColor(0x40, 0x40, 0x40));
    }
    void blokadaWidacNaPolach()
    {
        QFETCH(QPalette, paleta);
        const QPalette przed = QApplication::palette();
        const auto przywroc = qScopeGuard([&] { QApplication::setPalette(przed); });
        QApplication::setPalette(paleta.resolveMask() ? paleta : QApplication::style()->standardPalette());
        QVERIFY(okno->Uruchom(ZestawRekordow(1)));
        const auto sprawdz = [&] {
            const QColor zablokowane = Tlo(okno->Pole("txtPol"));
            for (QLineEdit *p : okno->Pola())
                QCOMPARE(Tlo(p), zablokowane);
            okno->Przycisk("plcEdit")->click();
            const QColor odblokowane = Tlo(okno->Pole("txtPol"));
            for (QLineEdit *p : okno->Pola())
                QCOMPARE(Tlo(p), odblokowane);
            okno->Przycisk("plcSave")->click();
            QCOMPARE(Tlo(okno->Pole("txtPol")), zablokowane);
            const double kontrast = frmKatalog::Kontrast(zablokowane, odblokowane);
            QVERIFY2(kontrast >= 3.0, qPrintable(QStringLiteral("locked %1, unlocked %2: %3:1")
                                                         .arg(zablokowane.name(), odblokowane.name())
                                                         .arg(kontrast)));
            const QColor tekst = QApplication::palette(okno->Pole("txtPol")).color(QPalette::Text);
            if (frmKatalog::Kontrast(tekst, odblokowane) >= 3.0 * 4.5) // the palette leaves room for both
                QVERIFY(frmKatalog::Kontrast(tekst, zablokowane) >= 4.5);
            // Still selectable, as a locked field should be.
            QLineEdit *typ = okno->Pole("txtTyp");
            typ->selectAll();
            QCOMPARE(typ->selectedText(), typ->text());
        };
        sprawdz();
    }

    // A click into a number field that shows a blank record's 0 selects it, as Tab does, so
    // that typing replaces it; elsewhere a click places the cursor as usual.
    void klikniecieWZero_data()
    {
        QTest::addColumn<QString>("pole");
        QTest::addColumn<bool>("nowy"); // NOWY first, else EDYTUJ on a record whose Tj is 2
        QTest::addColumn<int>("x");     // where the click lands, from the field's left
        QTest::addColumn<QString>("wpisane");
        QTest::addColumn<float>("zapisane"); // the field's value stored by Enter
        QTest::newRow("Tj, middle") << "txtTemp" << true << 20 << "150" << 150.0f;
        QTest::newRow("Ic, left edge") << "txtIc" << true << 3 << "150" << 150.0f;
        QTest::newRow("Ft, right edge") << "txtFt" << true << 44 << "150" << 150.0f;
        QTest::newRow("hFE") << "txtHFE" << true << 10 << "150" << 150.0f;
        QTest::newRow("Tj of 2, clicked behind it") << "txtTemp" << false << 38 << "15" << 215.0f;
    }
    void klikniecieWZero()
    {
        QFETCH(QString, pole);
        QFETCH(bool, nowy);
        QFETCH(int, x);
        QFETCH(QString, wpisane);
        QFETCH(float, zapisane);
        Tranzystor r = Przyklad(QStringLiteral("T1"));
        r.Temp = 2;
        QVERIFY(okno->Uruchom(Bajty(r)));
        QSignalSpy odrzucenia(okno->get(), &frmKatalog::ZnakOdrzucony);
        okno->Przycisk(nowy ? "plcNew" : "plcEdit")->click();
        QLineEdit *p = okno->Pole(qPrintable(pole));
        QCOMPARE(p->text(), nowy ? QStringLiteral("0") : QStringLiteral("2"));
        QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(x, p->height() / 2));
        QCOMPARE(QApplication::focusWidget(), p);
        QTest::keyClicks(p, wpisane);
        QCOMPARE(odrzucenia.size(), 0);
        QTest::keyClick(p, Qt::Key_Return);
        QVERIFY(okno->bledy.isEmpty());
        const Tranzystor zapisany = RekordZBajtow(
                RekordZPliku(CzytajPlik(QStringLiteral("katalog.dat")), okno->get()->PodajBiezacy()));
        const float wartosc = pole == QLatin1String("txtHFE") ? float(zapisany.HFE)
                : pole == QLatin1String("txtIc")              ? zapisany.Ic
                : pole == QLatin1String("txtFt")              ? zapisany.Ft
                                                              : zapisany.Temp;
        QCOMPARE(wartosc, zapisane);
        // Locked, a click selects nothing.
        QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(x, p->height() / 2));
        QVERIFY(!p->hasSelectedText());
    }

    // A locked field with the focus shows its caret where the cursor is; without the focus
    // there is none.
    void zablokowanePoleMaKursor()
    {
        // One record: the type field shows "T1", with the cursor behind its last letter.
        QVERIFY(okno->Uruchom(ZestawRekordow(1)));
        QLineEdit *typ = okno->Pole("txtTyp");
        QVERIFY(typ->isReadOnly());
        QTRY_VERIFY(typ->hasFocus());
        const QImage zKursorem = typ->grab().toImage();
        okno->Pole("txtPol")->setFocus();
        QTRY_VERIFY(!typ->hasFocus());
        const QImage bezKursora = typ->grab().toImage();
        QVERIFY(!KolumnaZaznaczona(bezKursora, typ->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() + 1));
        // Inside the frame: the text is what stands out from the background without the
        // focus, the caret what the focus adds. The caret stands just behind the text, where
        // an unlocked field draws it, not over its last letter.
        const QColor tlo = bezKursora.pixelColor(3, bezKursora.height() / 2);
        int koniecTekstu = -1, poczatekKursora = -1;
        for (int x = 3; x < bezKursora.width() - 3; ++x)
            for (int y = bezKursora.height() / 3; y < bezKursora.height() * 2 / 3; ++y) {
                if (bezKursora.pixelColor(x, y) != tlo)
                    koniecTekstu = x;
                if (poczatekKursora < 0 && zKursorem.pixelColor(x, y) != bezKursora.pixelColor(x, y))
                    poczatekKursora = x;
            }
        QVERIFY2(koniecTekstu >= 0, "no text drawn");
        QVERIFY2(poczatekKursora >= 0, "no caret drawn");
        QVERIFY2(poczatekKursora > koniecTekstu && poczatekKursora - koniecTekstu <= 4,
                 qPrintable(QStringLiteral("caret at %1, text ends at %2").arg(poczatekKursora).arg(koniecTekstu)));
    }

    // A locked field takes nothing from typing, pasting, cutting, dropping or undo, and
    // flashes at each refused key.
    void zablokowanePoleNieBierzeNiczego()
    {
        QVERIFY(okno->Uruchom(ZestawRekordow(1)));
        okno->Przycisk("plcEdit")->click();
        QLineEdit *typ = okno->Pole("txtTyp");
        const QString przed = typ->text();
        QTest::keyClicks(typ, QStringLiteral("XY"));
        okno->Przycisk("plcPrv")->click(); // beeps at record 1, and locks
        QCOMPARE(typ->text(), przed + QStringLiteral("XY"));
        const QString zablokowany = typ->text();
        typ->setFocus();
        QSignalSpy odrzucenia(okno->get(), &frmKatalog::ZnakOdrzucony);
        // Each refusal flashes the field.
        int oczekiwane = 0;
        const auto odrzucony = [&] { return odrzucenia.size() == ++oczekiwane; };
        QTest::keyClick(typ, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(odrzucony());
        QTest::keyClick(typ, Qt::Key_A);
        QVERIFY(odrzucony());
        Wklej(typ, QStringLiteral("W"));
        QVERIFY(odrzucony());
        Upusc(typ, QStringLiteral("UPUSZCZONY"));
        typ->selectAll();
        QTest::keyClick(typ, Qt::Key_X, Qt::ControlModifier);
        QVERIFY(odrzucony());
        QTest::keyClick(typ, Qt::Key_Backspace);
        QVERIFY(odrzucony());
        QTest::keyClick(typ, Qt::Key_Delete);
        QVERIFY(odrzucony());
        QCOMPARE(typ->text(), zablokowany);
        // Moving, selecting and copying are no refusals.
        QTest::keyClick(typ, Qt::Key_Left);
        QTest::keyClick(typ, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(typ, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(odrzucenia.size(), oczekiwane);
        QVERIFY(okno->bledy.isEmpty());
        // Unlocked, a drop goes in.
        okno->Przycisk("plcEdit")->click();
        typ->clear();
        Upusc(typ, QStringLiteral("UPUSZCZONY"));
        QCOMPARE(typ->text(), QStringLiteral("UPUSZCZONY"));
    }

    // A keystroke, paste or drop that a field refuses flashes the field, opens no box and
    // leaves the rest of the input in.
    void odrzuconyZnakMiga_data()
    {
        QTest::addColumn<QString>("pole");
        QTest::addColumn<QString>("poczatek");
        QTest::addColumn<QString>("sposob"); // "pisz", "wklej" or "upusc"
        QTest::addColumn<QString>("wejscie");
        QTest::addColumn<QString>("wynik");
        QTest::addColumn<bool>("odrzucony");
        QTest::newRow("fifth character of 0,025") << "txtIc" << "" << "pisz" << "0,025" << "0,02" << true;
        QTest::newRow("150 after a 0") << "txtTemp" << "0" << "pisz" << "150" << "015" << true;
        QTest::newRow("fits") << "txtTemp" << "" << "pisz" << "150" << "150" << false;
        QTest::newRow("paste too long") << "txtTO" << "" << "wklej" << "TO-220ABCD" << "TO-220AB" << true;
        QTest::newRow("typed snowman") << "txtTyp" << "" << "pisz" << "BC\u2603107" << "BC107" << true;
        QTest::newRow("pasted snowman, rest goes in") << "txtZam" << "" << "wklej" << "A\u2603B" << "AB" << true;
        QTest::newRow("pasted emoji") << "txtTyp" << "" << "wklej" << "X\U0001F600Y" << "XY" << true;
        QTest::newRow("dropped snowman") << "txtPol" << "" << "upusc" << "N\u2603PN" << "NPN" << true;
        QTest::newRow("combining accent composed") << "txtTyp" << "" << "wklej" << "Cafe\u0301" << "Caf\u00e9" << false;
        QTest::newRow("Polish letters") << "txtZam" << "" << "wklej" << "ŁÓDŹ żółć" << "ŁÓDŹ żółć" << false;
        QTest::newRow("beta of the hFE caption") << "txtTyp" << "" << "wklej" << "\u00df" << "\u00df" << false;
    }
    void odrzuconyZnakMiga()
    {
        QFETCH(QString, pole);
        QFETCH(QString, poczatek);
        QFETCH(QString, sposob);
        QFETCH(QString, wejscie);
        QFETCH(QString, wynik);
        QFETCH(bool, odrzucony);
        QVERIFY(okno->Uruchom(ZestawRekordow(1)));
        QSignalSpy odrzucenia(okno->get(), &frmKatalog::ZnakOdrzucony);
        okno->Przycisk("plcEdit")->click();
        QLineEdit *p = okno->Pole(qPrintable(pole));
        const QColor tlo = Tlo(p);
        p->setText(poczatek);
        p->setFocus();
        p->end(false);
        if (sposob == QLatin1String("pisz"))
            Pisz(p, wejscie);
        else if (sposob == QLatin1String("wklej"))
            Wklej(p, wejscie);
        else
            Upusc(p, wejscie);
        QCOMPARE(p->text(), wynik);
        QCOMPARE(!odrzucenia.isEmpty(), odrzucony);
        if (odrzucony) {
            QCOMPARE(odrzucenia.first().first().value<QLineEdit *>(), p);
            QVERIFY(Tlo(p) != tlo);
            QTRY_COMPARE(Tlo(p), tlo); // the flash passes
        }
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(okno->bledy.isEmpty());
    }

    // A stored value longer than its field's typing limit is shown and saved whole; typing
    // and pasting cannot make it longer, nor a shortened one grow past the limit again.
    void dlugaWartoscNieRosnie()
    {
        Tranzystor r = Przyklad(QStringLiteral("DLUGI"));
        r.Power = 12345680.0f; // shown with seven digits, and so saved unchanged
        QVERIFY(okno->Uruchom(Bajty(r)));
        QLineEdit *moc = okno->Pole("txtPower");
        QCOMPARE(moc->text(), QStringLiteral("1,234568E+07"));
        QSignalSpy odrzucenia(okno->get(), &frmKatalog::ZnakOdrzucony);
        okno->Przycisk("plcEdit")->click();
        moc->setFocus();
        moc->end(false);
        QTest::keyClick(moc, Qt::Key_1);
        Wklej(moc, QStringLiteral("23"));
        QCOMPARE(moc->text(), QStringLiteral("1,234568E+07"));
        QCOMPARE(odrzucenia.size(), 2);
        okno->Przycisk("plcSave")->click();
        QVERIFY(okno->bledy.isEmpty());
        QCOMPARE(RekordZPliku(CzytajPlik(QStringLiteral("katalog.dat")), 1), Bajty(r));

        // Shortened, it takes typing again only up to the limit of six.
        okno->Przycisk("plcEdit")->click();
        moc->setFocus();
        moc->end(false);
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(moc, Qt::Key_Backspace);
        QCOMPARE(moc->text(), QStringLiteral("1,23"));
        QTest::keyClicks(moc, QStringLiteral("4567"));
        QCOMPARE(moc->text(), QStringLiteral("1,2345"));
        QCOMPARE(moc->cursorPosition(), 6);
    }

    // Texts are composed before they are encoded: an accent typed or set as a combining
    // mark is stored as the code page's accented letter, not as '?'.
    void zapisSkladaZnaki()
    {
        QVERIFY(okno->Uruchom(ZestawRekordow(1)));
        okno->Przycisk("plcEdit")->click();
        okno->Pole("txtTyp")->setText(QStringLiteral("Cafe\u0301"));
        okno->Pole("txtZam")->setText(QStringLiteral("Z\u0307ABA"));
        okno->Przycisk("plcSave")->click();
        QVERIFY(okno->bledy.isEmpty());
        const QByteArray rekord = RekordZPliku(CzytajPlik(QStringLiteral("katalog.dat")), 1);
        QCOMPARE(rekord.left(10), QByteArray("Caf\xe9" "      "));
        QCOMPARE(rekord.mid(52, 12), QByteArray("\xaf" "ABA        "));
    }

    // The keypad's decimal key types the locale's decimal separator into a number field,
    // and only there.
    void przecinekZKlawiaturyNumerycznej_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("pole");
        QTest::addColumn<int>("klawisz");
        QTest::addColumn<QString>("wynik");
        QTest::newRow("pl single") << "pl_PL" << "txtIc" << int(Qt::Key_Period) << "0,5";
        QTest::newRow("pl hFE") << "pl_PL" << "txtHFE" << int(Qt::Key_Period) << "0,5";
        QTest::newRow("pl text keeps the point") << "pl_PL" << "txtTyp" << int(Qt::Key_Period) << "0.5";
        QTest::newRow("en single keeps the point") << "en_US" << "txtIc" << int(Qt::Key_Period) << "0.5";
        QTest::newRow("en single, keypad comma") << "en_US" << "txtIc" << int(Qt::Key_Comma) << "0.5";
    }
    void przecinekZKlawiaturyNumerycznej()
    {
        QFETCH(QString, locale);
        QFETCH(QString, pole);
        QFETCH(int, klawisz);
        QFETCH(QString, wynik);
        QLocale::setDefault(QLocale(locale));
        const auto przywroc = qScopeGuard([] { QLocale::setDefault(QLocale(QStringLiteral("pl_PL"))); });
        QVERIFY(okno->Uruchom(ZestawRekordow(1)));
        okno->Przycisk("plcEdit")->click();
        QLineEdit *p = okno->Pole(qPrintable(pole));
        p->clear();
        p->setFocus();
        QTest::keyClick(p, Qt::Key_0);
        QTest::keyClick(p, char(klawisz == Qt::Key_Comma ? ',' : '.'), Qt::KeypadModifier);
        QTest::keyClick(p, Qt::Key_5);
        QCOMPARE(p->text(), wynik);
        // Locked, the key types nothing.
        okno->Przycisk("plcSave")->click();
        QTest::keyClick(p, char(klawisz == Qt::Key_Comma ? ',' : '.'), Qt::KeypadModifier);
        QCOMPARE(p->text(), wynik);
    }

    // When the record to be shown cannot be read, the editor stays on the record it was
    // on, locked, says so, and that record can still be saved. After a delete the record
    // shown is gone, and saving is refused until another is shown.
    void nieudanePrzejscie_data()
    {
        QTest::addColumn<QString>("przycisk");
        QTest::addColumn<int>("ilosc");
        QTest::addColumn<int>("biezacy");
        QTest::addColumn<bool>("moznaZapisac");
        QTest::newRow("previous") << "plcPrv" << 5 << 3 << true;
        QTest::newRow("next") << "plcNext" << 5 << 3 << true;
        QTest::newRow("new") << "plcNew" << 6 << 3 << true;
        QTest::newRow("insert") << "plcIns" << 6 << 3 << true;
        QTest::newRow("delete") << "plcDel" << 4 << 3 << false;
        QTest::newRow("search") << "plcZnajdz" << 5 << 3 << true;
    }
    void nieudanePrzejscie()
    {
        QFETCH(QString, przycisk);
        QFETCH(int, ilosc);
        QFETCH(int, biezacy);
        QFETCH(bool, moznaZapisac);
        // Runs the command on record 3 of five, failing the k-th read at an offset (none
        // for 0); returns how many there were.
        const auto wykonaj = [&](OknoTestowe &o, int k) {
            if (!o.Uruchom(ZestawRekordow(5)))
                return -1;
            o.Przycisk("plcPrv")->click();
            o.Przycisk("plcPrv")->click();
            o.Przycisk("plcEdit")->click();
            if (przycisk == QLatin1String("plcDel"))
                OdpowiedzOknu(QMessageBox::Yes);
            if (przycisk == QLatin1String("plcZnajdz"))
                OdpowiedzPytaniu(QStringLiteral("T4"));
            Wywolania wywolania;
            wywolania.ZawiedzNr(k, EIO, false, "pread");
            o.Przycisk(qPrintable(przycisk))->click();
            return wywolania.Ile("pread");
        };
        int odczyty;
        {
            FolderTestowy proba;
            OknoTestowe o;
            odczyty = wykonaj(o, 0);
            QVERIFY(odczyty > 0);
        }
        // The last read is the one that shows the record moved to.
        QVERIFY(wykonaj(*okno, odczyty) == odczyty);
        const QStringList pokazane = [&] {
            FolderTestowy inny;
            OknoTestowe o;
            o.Uruchom(ZestawRekordow(5));
            o.Przycisk("plcPrv")->click();
            o.Przycisk("plcPrv")->click();
            return o.Teksty();
        }();
        QCOMPARE(okno->get()->PodajIlosc(), ilosc);
        QCOMPARE(okno->get()->PodajBiezacy(), biezacy);
        QCOMPARE(okno->get()->accessibleDescription(), QStringLiteral("Rekord %1 z %2").arg(biezacy).arg(ilosc));
        QVERIFY(okno->Zablokowane());
        QCOMPARE(okno->bledy.size(), 1);
        QCOMPARE(okno->Teksty(), pokazane);
        QCOMPARE(okno->get()->Pokazany(), moznaZapisac);
        const QString prawda = moznaZapisac
                ? QStringLiteral("Edytor pozostaje przy rekordzie 3, który pola nadal pokazują.")
                : QStringLiteral("Pola nie pokazują rekordu 3; nie można ich zapisać");
        QVERIFY2(okno->bledy.front().contains(prawda), qPrintable(okno->bledy.front()));

        // A rewrite may leave the catalogue's name in another case.
        const auto Katalog = [] { return CzytajPlik(WpisyBezWielkosci("katalog.dat").value(0)); };
        const QByteArray przed = Katalog();
        okno->Przycisk("plcSave")->click();
        if (moznaZapisac) {
            QCOMPARE(okno->bledy.size(), 1);
            QCOMPARE(RekordZPliku(Katalog(), 3), RekordZPliku(ZestawRekordow(5), 3));
        } else {
            QCOMPARE(okno->bledy.size(), 2);
            QCOMPARE(Katalog(), przed);
        }
    }

    // The no-match box stays within the screen, its OK button in reach, whatever the
    // length of the search text, and its text is the whole message.
    void brakTrafieniaMiesciSie_data()
    {
        QTest::addColumn<QString>("szukany");
        QTest::addColumn<bool>("przewijany");
        QTest::newRow("short") << "BC547" << false;
        QTest::newRow("long words") << QStringLiteral("BC547 ").repeated(2000).trimmed() << true;
        QTest::newRow("one long word") << QStringLiteral("X").repeated(20000) << true;
    }
    void brakTrafieniaMiesciSie()
    {
        QFETCH(QString, szukany);
        QFETCH(bool, przewijany);
        QVERIFY(okno->Uruchom(ZestawRekordow(2)));
        bool sprawdzony = false;
        GdyOknoModalne([&](QWidget *pytanie) {
            auto *wejscie = qobject_cast<QInputDialog *>(pytanie);
            QVERIFY(wejscie);
            wejscie->setTextValue(szukany);
            wejscie->accept();
            GdyOknoModalne([&](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                QVERIFY(box);
                const auto zamknij = qScopeGuard([box] { box->button(QMessageBox::Ok)->click(); });
                QCOMPARE(box->windowTitle(), QStringLiteral("Błąd!"));
                QCOMPARE(box->text(), QStringLiteral("Tranzystor ") + szukany.toUpper()
                                              + QStringLiteral(" nie został odnaleziony!"));
                const QRect ekran = box->screen()->availableGeometry();
                QVERIFY2(ekran.contains(box->frameGeometry()), qPrintable(QStringLiteral("%1x%2")
                                                                                  .arg(box->width())
                                                                                  .arg(box->height())));
                QAbstractButton *ok = box->button(QMessageBox::Ok);
                QVERIFY(ok->isVisible());
                QVERIFY(ekran.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
                auto *tekst = box->findChild<QPlainTextEdit *>();
                QCOMPARE(tekst != nullptr && tekst->isVisible(), przewijany);
                if (tekst)
                    QCOMPARE(tekst->toPlainText(), box->text());
                sprawdzony = true;
            });
        });
        okno->Przycisk("plcZnajdz")->click();
        QVERIFY(sprawdzony);
        QCOMPARE(okno->get()->PodajBiezacy(), 2);
    }
};

QTEST_MAIN(tst_wyglad)
#include "tst_wyglad.moc"
