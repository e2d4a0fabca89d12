// SPDX-License-Identifier: GPL-3.0-or-later
#include "okno_pomoc.h"
#include "przechwyt.h"
#include "teksty_pl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <deque>

namespace {
// Pola() and Teksty() follow this order, so index 0 is txtTyp and index 13 is txtTypObud in both
// lists. Each name must be the object name of a QLineEdit in the window: Pole() finds it by that
// name and gives null otherwise, and Zablokowane() and Teksty() dereference every entry.
const char *const kPola[] = {"txtTyp", "txtPol", "txtTO", "txtIc", "txtVCB", "txtVCE", "txtVEB",
                             "txtTemp", "txtFt", "txtCob", "txtZam", "txtPower", "txtHFE", "txtTypObud"};
}

OknoTestowe::~OknoTestowe()
{
    // Every box a scenario expected must have opened by the time its window goes.
    if (const QStringList brak = ZapomnijNieotwarteOkna(); !brak.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("Expected boxes never opened: ") + brak.join(QStringLiteral("; "))),
                     __FILE__, __LINE__);
}

void TestOkna::initTestCase()
{
    ZainstalujPolskieTeksty(*QCoreApplication::instance());
    // The meta-type system must know the pointer type before a signal argument of it can be queued
    // or recorded in a QVariant.
    qRegisterMetaType<QLineEdit *>();
}

void TestOkna::init()
{
    folder = std::make_unique<FolderTestowy>();
    okno = std::make_unique<OknoTestowe>();
}

void TestOkna::cleanup()
{
    katalog::system::UstawPrzechwyt(nullptr);
    okno.reset();
    folder.reset();
    // A tip the window hid as it went deletes itself later (on Windows it has no parent).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

bool OknoTestowe::Uruchom()
{
    // Started before Form_Load, because a modal box opened there runs its own event loop and only
    // the guard's timer could answer it.
    PilnujOkienModalnych();
    okno = std::make_unique<frmKatalog>();
    // Set before Form_Load, so that what it reports is collected too. The callbacks hold this
    // object's address, so it must stay in place while the window lives.
    okno->PrzechwycBledy([this](const QString &t) { bledy << t; });
    okno->PrzechwycWyjscie([this](int kod) { kodWyjscia = kod; });
    QObject::connect(okno.get(), &frmKatalog::SygnalWydany, [this] { ++sygnaly; });
    if (!okno->Form_Load())
        return false;
    okno->show();
    okno->activateWindow();
    return QTest::qWaitForWindowActive(okno.get());
}

bool OknoTestowe::Uruchom(const QByteArray &katalog)
{
    ZapiszPlik(QStringLiteral("katalog.dat"), katalog);
    return Uruchom();
}

QLineEdit *OknoTestowe::Pole(const char *nazwa) const { return okno->findChild<QLineEdit *>(QLatin1String(nazwa)); }

QPushButton *OknoTestowe::Przycisk(const char *nazwa) const
{
    return okno->findChild<QPushButton *>(QLatin1String(nazwa));
}

QList<QLineEdit *> OknoTestowe::Pola() const
{
    QList<QLineEdit *> l;
    for (const char *n : kPola)
        l << Pole(n);
    return l;
}

// One editable field is enough for false.
bool OknoTestowe::Zablokowane() const
{
    for (QLineEdit *p : Pola())
        if (!p->isReadOnly())
            return false;
    return true;
}

QStringList OknoTestowe::Teksty() const
{
    QStringList l;
    for (QLineEdit *p : Pola())
        l << p->text();
    return l;
}

namespace {

// How long a modal box may stay open: an expected one is answered within a few
// milliseconds, so a box still open after this was not expected or not answered.
constexpr int kTerminOkna = 1000;

// Watches the modal boxes for as long as the window tests run. Each box that opens takes the
// oldest expected action; a box that nobody expected, or that its action left open, fails
// the running test once the deadline passes and is closed, so that the test goes on.
struct StraznikOkien {
    struct Oczekiwanie {
        QString opis;
        std::function<void(QWidget *)> dzialanie;
    };
    std::deque<Oczekiwanie> kolejka;
    // Becomes null when the box is destroyed, so a later box at the same address still counts as a
    // new one.
    QPointer<QWidget> okno; // the box open now
    bool obsluzone = false; // whether it has had its action
    QElapsedTimer od;       // since when it is open
    QTimer *zegar = nullptr;

    void Uruchom()
    {
        // Every start of a window and every queued action comes through here; only the first call
        // creates the timer, and the application must exist by then.
        if (zegar)
            return;
        zegar = new QTimer(QCoreApplication::instance()); // goes with the application
        zegar->setInterval(5);
        QObject::connect(zegar, &QTimer::timeout, [this] { Sprawdz(); });
        zegar->start();
    }

    // Runs every 5 ms, inside a modal box's own event loop too. With two actions queued, the first
    // box takes the first; if it stays open it gets no second one but fails at 1000 ms, and the
    // other action waits for the next box.
    void Sprawdz()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) {
            // A box hidden and shown again later counts as new and takes the next action.
            okno = nullptr;
            return;
        }
        if (w != okno) {
            okno = w;
            obsluzone = false;
            od.start();
        }
        if (!obsluzone && !kolejka.empty()) {
            obsluzone = true;
            // Moved out before pop_front() destroys the entry. The action may close the box, so w
            // is not used after it.
            const Oczekiwanie o = std::move(kolejka.front());
            kolejka.pop_front();
            o.dzialanie(w);
            return;
        }
        if (od.elapsed() < kTerminOkna)
            return;
        okno = nullptr;
        QString tekst;
        if (auto *box = qobject_cast<QMessageBox *>(w))
            tekst = box->text();
        else if (auto *pytanie = qobject_cast<QInputDialog *>(w))
            tekst = pytanie->labelText();
        QTest::qFail(qPrintable(QStringLiteral("%1 box \"%2\" still open after %3 ms: \"%4\"")
                                        .arg(obsluzone ? QStringLiteral("An answered") : QStringLiteral("An unexpected"),
                                             w->windowTitle())
                                        .arg(kTerminOkna)
                                        .arg(tekst)),
                     __FILE__, __LINE__);
        // done() closes even a box that refuses its close button.
        if (auto *d = qobject_cast<QDialog *>(w))
            d->done(QDialog::Rejected);
        else
            w->close();
    }
};

StraznikOkien &Straznik()
{
    static StraznikOkien s;
    return s;
}

} // namespace

void PilnujOkienModalnych() { Straznik().Uruchom(); }

// Call it before the step that opens the box: exec() blocks the test until the box closes. Actions
// are served in the order they were queued.
void GdyOknoModalne(std::function<void(QWidget *)> dzialanie, const QString &opis)
{
    Straznik().Uruchom();
    Straznik().kolejka.push_back({opis, std::move(dzialanie)});
}

QStringList NieotwarteOkna()
{
    QStringList l;
    for (const StraznikOkien::Oczekiwanie &o : Straznik().kolejka)
        l << o.opis;
    return l;
}

QStringList ZapomnijNieotwarteOkna()
{
    const QStringList l = NieotwarteOkna();
    Straznik().kolejka.clear();
    return l;
}

namespace {
void Opisz(QDialog *okno, OpisOkna *opis)
{
    if (!opis)
        return;
    opis->tytul = okno->windowTitle();
    opis->przyciski.clear();
    for (QPushButton *p : okno->findChildren<QPushButton *>())
        if (p->isVisible())
            opis->przyciski << p->text();
    if (auto *box = qobject_cast<QMessageBox *>(okno)) {
        opis->tekst = box->text();
        opis->ikona = box->icon();
        opis->domyslny = box->defaultButton() ? box->defaultButton()->text() : QString();
    } else if (auto *pytanie = qobject_cast<QInputDialog *>(okno)) {
        opis->tekst = pytanie->labelText();
        opis->domyslny = pytanie->textValue(); // the entry line's initial text
    }
}
} // namespace

// The description is filled in when the box opens, so opis must live until then; null means none
// is wanted. For QMessageBox::Yes the expectation reads "a message box answered Yes".
void OdpowiedzOknu(int przycisk, OpisOkna *opis)
{
    const QMetaObject &mo = QMessageBox::staticMetaObject;
    const char *nazwa = mo.enumerator(mo.indexOfEnumerator("StandardButtons")).valueToKey(przycisk);
    GdyOknoModalne(
            [przycisk, opis](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                // A failed check leaves only this lambda. The box stays open until Sprawdz()
                // closes it at the deadline.
                QVERIFY(box);
                Opisz(box, opis);
                QAbstractButton *b = box->button(QMessageBox::StandardButton(przycisk));
                QVERIFY(b);
                b->click();
            },
            QStringLiteral("a message box answered %1").arg(QLatin1String(nazwa)));
}

void OdpowiedzPytaniu(const QString &tekst, bool anuluj, OpisOkna *opis)
{
    GdyOknoModalne(
            [tekst, anuluj, opis](QWidget *w) {
                auto *pytanie = qobject_cast<QInputDialog *>(w);
                QVERIFY(pytanie);
                // Read before setTextValue(), or domyslny would hold the answer instead of the
                // initial text.
                Opisz(pytanie, opis);
                if (anuluj) {
                    pytanie->reject();
                } else {
                    pytanie->setTextValue(tekst);
                    pytanie->accept();
                }
            },
            anuluj ? QStringLiteral("an input box cancelled") : QStringLiteral("an input box answered \"%1\"").arg(tekst));
}
