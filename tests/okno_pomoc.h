// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window under test: started in a fresh working directory, with its error reports and
// its exit caught instead of shown.

#include "frmkatalog.h"
#include "pomoc.h"

#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QStringList>

#include <functional>
#include <memory>

class OknoTestowe
{
public:
    OknoTestowe() = default;
    ~OknoTestowe();

    // Creates the window and runs its start-up in the current directory; shows it when the
    // start-up succeeds.
    bool Uruchom();
    // The same on a catalogue katalog.dat written with `katalog` first.
    bool Uruchom(const QByteArray &katalog);
    frmKatalog *operator->() const { return okno.get(); }
    frmKatalog *get() const { return okno.get(); }

    QLineEdit *Pole(const char *nazwa) const;
    QPushButton *Przycisk(const char *nazwa) const;
    QList<QLineEdit *> Pola() const; // all fourteen, in record order
    bool Zablokowane() const;        // all fourteen read-only
    QStringList Teksty() const;      // the fourteen texts shown

    QStringList bledy;        // the error reports, in order
    int kodWyjscia = -1;      // what the exit command asked for
    int sygnaly = 0;          // beeps

private:
    std::unique_ptr<frmKatalog> okno;
};

// The fixture of the window suites, their base class: Polish texts for Qt's own buttons, a
// fresh working folder and an unstarted window for every test, and after it no system call
// left failing, the window gone and no top-level widget left.
class TestOkna : public QObject
{
    Q_OBJECT

protected:
    std::unique_ptr<FolderTestowy> folder;
    std::unique_ptr<OknoTestowe> okno;
    frmKatalog *w() const { return okno->get(); }

private slots: // Qt Test finds them by name; as private slots of their own they are no tests
    void initTestCase();
    void init();
    void cleanup();
};

// Runs `dzialanie` on the next modal box once it is open, from inside its event loop; boxes
// take the expected actions in the order they were given. `opis` names the box in a failure.
// A box that nobody expected, or that is still open about a second after it opened, fails the
// running test with its title and text and is closed, so that the test goes on instead of
// hanging. An expected box that never opens fails the test when its OknoTestowe goes.
void GdyOknoModalne(std::function<void(QWidget *okno)> dzialanie, const QString &opis = QStringLiteral("a modal box"));
// Starts that watch without expecting a box; OknoTestowe::Uruchom does it.
void PilnujOkienModalnych();
// The expected boxes that have not opened yet, named by their `opis`.
QStringList NieotwarteOkna();
// The same, and forgets them: a box that will not come no longer waits to be answered.
QStringList ZapomnijNieotwarteOkna();
// Answers the next QMessageBox with the given standard button, and returns its texts and
// look through the pointers that are not null.
struct OpisOkna {
    QString tytul, tekst;
    int ikona = -1;
    QStringList przyciski;
    QString domyslny;
};
void OdpowiedzOknu(int przycisk, OpisOkna *opis = nullptr);
// Answers the next input box with `tekst` (OK), or cancels it when `anuluj`.
void OdpowiedzPytaniu(const QString &tekst, bool anuluj = false, OpisOkna *opis = nullptr);
