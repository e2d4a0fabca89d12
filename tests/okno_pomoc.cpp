#include "okno_pomoc.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

namespace {
const char *const kPola[] = {"txtTyp", "txtPol", "txtTO", "txtIc", "txtVCB", "txtVCE", "txtVEB",
                             "txtTemp", "txtFt", "txtCob", "txtZam", "txtPower", "txtHFE", "txtTypObud"};
}

OknoTestowe::~OknoTestowe() = default;

bool OknoTestowe::Uruchom()
{
    okno = std::make_unique<frmKatalog>();
    okno->zglosBlad = [this](const QString &t) { bledy << t; };
    okno->zakonczProgram = [this](int kod) { kodWyjscia = kod; };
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

void GdyOknoModalne(std::function<void(QWidget *)> dzialanie)
{
    auto *zegar = new QTimer;
    zegar->setInterval(5);
    QObject::connect(zegar, &QTimer::timeout, [zegar, dzialanie] {
        QWidget *okno = QApplication::activeModalWidget();
        if (!okno || !okno->isVisible())
            return;
        zegar->stop();
        zegar->deleteLater();
        dzialanie(okno);
    });
    zegar->start();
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

void OdpowiedzOknu(int przycisk, OpisOkna *opis)
{
    GdyOknoModalne([przycisk, opis](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        Opisz(box, opis);
        QAbstractButton *b = box->button(QMessageBox::StandardButton(przycisk));
        QVERIFY(b);
        b->click();
    });
}

void OdpowiedzPytaniu(const QString &tekst, bool anuluj, OpisOkna *opis)
{
    GdyOknoModalne([tekst, anuluj, opis](QWidget *w) {
        auto *pytanie = qobject_cast<QInputDialog *>(w);
        QVERIFY(pytanie);
        Opisz(pytanie, opis);
        if (anuluj) {
            pytanie->reject();
        } else {
            pytanie->setTextValue(tekst);
            pytanie->accept();
        }
    });
}
