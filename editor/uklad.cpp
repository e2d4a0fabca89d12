// SPDX-License-Identifier: GPL-3.0-or-later
// The window's layout, its keyboard behaviour and the lock of the fields.

#include "frmkatalog.h"
#include "opisy.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <set>

using katalog::Tranzystor;
using R = RodzajPola;

// The icon sits in the editor's static library, and nothing else refers to its resource
// object: without this call the linker leaves it out of the program.
static void InicjujZasoby() { Q_INIT_RESOURCE(zasoby); }

const frmKatalog::OpisPola frmKatalog::kPola[14] = {
    {&frmKatalog::txtTyp, "txtTyp", "Typ tranzystora", 600, 120, 1455, 285, 10, R::Tekst, &Tranzystor::Typ, nullptr},
    {&frmKatalog::txtPol, "txtPol", "Polaryzacja (NPN/PNP)", 1080, 480, 975, 285, 6, R::Tekst, &Tranzystor::Pol, nullptr},
    {&frmKatalog::txtTO, "txtTO", "Symbol obudowy", 960, 840, 1095, 285, 8, R::Tekst, &Tranzystor::TO, nullptr},
    {&frmKatalog::txtIc, "txtIc", "Max prąd kolektora", 120, 1680, 480, 285, 4, R::Single, nullptr, &Tranzystor::Ic},
    {&frmKatalog::txtVCB, "txtVCB", "Max napięcie kolektor-baza", 600, 1680, 495, 285, 4, R::Single, nullptr, &Tranzystor::VCB},
    {&frmKatalog::txtVCE, "txtVCE", "Max napięcie kolektor-emiter", 1080, 1680, 495, 285, 4, R::Single, nullptr, &Tranzystor::VCE},
    {&frmKatalog::txtVEB, "txtVEB", "Max napięcie emiter-baza", 1560, 1680, 495, 285, 4, R::Single, nullptr, &Tranzystor::VEB},
    {&frmKatalog::txtTemp, "txtTemp", "Max temp. złącza", 120, 2640, 615, 285, 3, R::Single, nullptr, &Tranzystor::Temp},
    {&frmKatalog::txtFt, "txtFt", "Max częstotliwość pracy", 720, 2640, 735, 285, 6, R::Single, nullptr, &Tranzystor::Ft},
    {&frmKatalog::txtCob, "txtCob", "Pojemność", 1440, 2640, 615, 285, 5, R::Single, nullptr, &Tranzystor::Cob},
    {&frmKatalog::txtZam, "txtZam", "Zaminniki", 840, 3120, 1215, 285, 12, R::Tekst, &Tranzystor::Zam, nullptr},
    {&frmKatalog::txtPower, "txtPower", "Max moc tracona", 840, 3480, 1215, 285, 6, R::Single, nullptr, &Tranzystor::Power},
    {&frmKatalog::txtHFE, "txtHFE", "Wzmocnienie stałoprądowe (ß)", 600, 3840, 1455, 285, 4, R::HFE, nullptr, nullptr},
    {&frmKatalog::txtTypObud, "txtTypObud", "Nazwa pliku z rysunkiem obudowy (bez rozszerzenia)", 1440, 4200, 615, 285, 3,
     R::Tekst, &Tranzystor::TypObud, nullptr},
};

const frmKatalog::OpisPodpisu frmKatalog::kPodpisy[14] = {
    {&frmKatalog::Label1, "Label1", "Typ:", 120, 120, 495, 285, Qt::AlignRight, 0},
    {&frmKatalog::Label5, "Label5", "Polaryzacja:", 120, 480, 975, 285, Qt::AlignRight, 1},
    {&frmKatalog::Label4, "Label4", "Obudowa:", 120, 840, 855, 285, Qt::AlignRight, 2},
    {&frmKatalog::Label9, "Label9", "Ic  [A]: ", 120, 1200, 480, 495, Qt::AlignHCenter, 3},
    {&frmKatalog::Label6, "Label6", "Vcb [V]:", 600, 1200, 495, 495, Qt::AlignHCenter, 4},
    {&frmKatalog::Label7, "Label7", "Vce [V]:", 1080, 1200, 495, 495, Qt::AlignHCenter, 5},
    {&frmKatalog::Label8, "Label8", "Veb [V]:", 1560, 1200, 495, 495, Qt::AlignHCenter, 6},
    {&frmKatalog::Label10, "Label10", "Tj max [°C]:", 120, 2160, 615, 495, Qt::AlignHCenter, 7},
    {&frmKatalog::Label11, "Label11", "Ft [MHz]:", 720, 2160, 750, 495, Qt::AlignHCenter, 8},
    {&frmKatalog::Label12, "Label12", "C ob [pF]:", 1455, 2160, 600, 495, Qt::AlignHCenter, 9},
    {&frmKatalog::Label13, "Label13", "Zamien.:", 120, 3120, 735, 285, Qt::AlignRight, 10},
    {&frmKatalog::Label2, "Label2", "Ptot [W]:", 120, 3480, 735, 285, Qt::AlignRight, 11},
    {&frmKatalog::Label3, "Label3", "hFE:", 120, 3840, 495, 285, Qt::AlignRight, 12},
    {&frmKatalog::Label14, "Label14", "Symbol rys.obud.:", 120, 4200, 1335, 285, Qt::AlignRight, 13},
};

const frmKatalog::OpisPrzycisku frmKatalog::kPrzyciski[10] = {
    {&frmKatalog::plcEdit, "plcEdit", "&EDYTUJ", 2160, 120, 1575, 255},
    {&frmKatalog::plcSave, "plcSave", "ZAPI&SZ", 2160, 600, 1575, 255},
    {&frmKatalog::plcNew, "plcNew", "&NOWY", 2160, 1080, 735, 255},
    {&frmKatalog::plcIns, "plcIns", "&WSTAW", 2880, 1080, 855, 255},
    {&frmKatalog::plcDel, "plcDel", "&USUŃ", 2160, 1560, 1575, 255},
    {&frmKatalog::plcZnajdz, "plcZnajdz", "&Znajdź", 2160, 2160, 1335, 375},
    {&frmKatalog::plcPrv, "plcPrv", "&Poprzedni", 2160, 2760, 1335, 375},
    {&frmKatalog::plcNext, "plcNext", "N&astępny", 2160, 3360, 1335, 375},
    {&frmKatalog::plcKoniec, "plcKoniec", "&Koniec", 2160, 4080, 1335, 375},
    {&frmKatalog::PlcAbout, "PlcAbout", "Info", 3600, 2160, 135, 2295},
};

namespace {
// Qt gives a plain top-level QWidget the accessible role of a client area ("filler" to
// screen readers); the editor's window is a window, named by its title as Qt names windows.
QAccessibleInterface *DostepneOkno(const QString &klasa, QObject *obiekt)
{
    if (klasa == QLatin1String("frmKatalog") && obiekt && obiekt->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(obiekt), QAccessible::Window);
    return nullptr;
}

constexpr int kCzasWcisniecia = 100; // ms a button looks pressed after its access key
// How long the first show waits for the window manager to tell the frame's size: a window
// manager that frames the window does so as it maps it, within a few tens of ms.
constexpr int kCzasPytaniaORamke = 20, kProbRamki = 50;

// A box's buttons pressed by their keys at once. A button's access key comes as a Shortcut
// event, which Qt answers with a 100 ms animated click, and a message box answers the bare
// letter the same way; here the button is clicked on the press, and the box closes before a
// second press could fall into the animation and be lost.
class NatychmiastoweKlawisze : public QObject
{
public:
    explicit NatychmiastoweKlawisze(QDialog *okno) : QObject(okno), m_okno(okno)
    {
        okno->installEventFilter(this);
        Obejmij();
    }

protected:
    bool eventFilter(QObject *obj, QEvent *event) override
    {
        if (obj == m_okno) {
            // An input box builds its buttons as it is first shown.
            if (event->type() == QEvent::Show)
                Obejmij();
            if (event->type() == QEvent::KeyPress)
                return LiteraBezAlt(static_cast<QKeyEvent *>(event));
            return false;
        }
        auto *przycisk = qobject_cast<QAbstractButton *>(obj);
        if (przycisk && event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent *>(event)->isAmbiguous()
            && przycisk->isEnabled() && przycisk->isVisible()) {
            przycisk->click();
            return true;
        }
        return false;
    }

private:
    void Obejmij()
    {
        for (QAbstractButton *przycisk : m_okno->findChildren<QAbstractButton *>())
            if (m_objete.insert(przycisk).second)
                przycisk->installEventFilter(this);
    }

    // A message box takes a button's letter without Alt too.
    bool LiteraBezAlt(const QKeyEvent *klawisz)
    {
        if (!m_okno->inherits("QMessageBox")
            || (klawisz->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)))
            return false;
        const int kod = klawisz->key() & ~Qt::KeyboardModifierMask;
        for (QAbstractButton *przycisk : m_okno->findChildren<QAbstractButton *>()) {
            const QKeySequence skrot = przycisk->shortcut();
            if (!skrot.isEmpty() && skrot[0].key() == kod && przycisk->isEnabled() && przycisk->isVisible()) {
                przycisk->click();
                return true;
            }
        }
        return false;
    }

    QDialog *m_okno;
    std::set<QAbstractButton *> m_objete;
};

QRect Geometria(int lewy, int gorny, int szerokosc, int wysokosc)
{
    return QRect(piksele(lewy), piksele(gorny), piksele(szerokosc), piksele(wysokosc));
}
} // namespace

frmKatalog::frmKatalog(QWidget *parent) : QWidget(parent)
{
    static const bool zarejestrowane = [] {
        QAccessible::installFactory(DostepneOkno);
        return true;
    }();
    Q_UNUSED(zarejestrowane);
    setObjectName(QStringLiteral("frmKatalog"));
    setWindowTitle(QStringLiteral("Zbiorowid - EDYTOR"));
    InicjujZasoby();
    QIcon ikona;
    for (int rozmiar : {16, 32, 64})
        ikona.addFile(QStringLiteral(":/ikona-%1.png").arg(rozmiar));
    setWindowIcon(ikona);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setFixedSize(piksele(3855), piksele(4590));

    // Create the controls and give them their initial state, then connect, then place.
    for (const OpisPola &o : kPola) {
        QLineEdit *pole = new QLineEdit(this);
        this->*o.kontrolka = pole;
        pole->setObjectName(QString::fromLatin1(o.nazwa));
        pole->setToolTip(QString::fromUtf8(o.podpowiedz));
        pole->setMaxLength(o.dlugoscMaks);
        pole->setAlignment(Qt::AlignCenter);
        PrzygotujWpisywanie(pole, o);
        pole->setGeometry(Geometria(o.lewy, o.gorny, o.szerokosc, o.wysokosc));
    }
    for (const OpisPodpisu &o : kPodpisy) {
        QLabel *podpis = new QLabel(QString::fromUtf8(o.tekst), this);
        this->*o.kontrolka = podpis;
        podpis->setObjectName(QString::fromLatin1(o.nazwa));
        podpis->setFrameStyle(QFrame::Box | QFrame::Plain);
        podpis->setLineWidth(1);
        podpis->setAlignment(o.wyrownanie | Qt::AlignVCenter);
        podpis->setWordWrap(true);
        podpis->setBuddy(this->*kPola[o.pole].kontrolka); // screen readers name the field by it
        podpis->setGeometry(Geometria(o.lewy, o.gorny, o.szerokosc, o.wysokosc));
    }
    for (const OpisPrzycisku &o : kPrzyciski) {
        QPushButton *przycisk = new QPushButton(QString::fromUtf8(o.tekst), this);
        this->*o.kontrolka = przycisk;
        przycisk->setObjectName(QString::fromLatin1(o.nazwa));
        // Outside a dialog a button takes Return only when it is auto-default.
        przycisk->setAutoDefault(true);
        przycisk->setGeometry(Geometria(o.lewy, o.gorny, o.szerokosc, o.wysokosc));
        przycisk->installEventFilter(this); // its access key, see NacisnijKlawiszemDostepu
    }
    plcSave->setDefault(true);
    m_zwolnienie = new QTimer(this);
    m_zwolnienie->setSingleShot(true);
    m_zwolnienie->setInterval(kCzasWcisniecia);
    connect(m_zwolnienie, &QTimer::timeout, this, [this] {
        if (m_wcisniety)
            m_wcisniety->setDown(false);
        m_wcisniety = nullptr;
    });
    connect(plcEdit, &QPushButton::clicked, this, &frmKatalog::plcEdit_Click);
    connect(plcSave, &QPushButton::clicked, this, &frmKatalog::plcSave_Click);
    connect(plcNew, &QPushButton::clicked, this, &frmKatalog::plcNew_Click);
    connect(plcIns, &QPushButton::clicked, this, &frmKatalog::plcIns_Click);
    connect(plcDel, &QPushButton::clicked, this, &frmKatalog::plcDel_Click);
    connect(plcZnajdz, &QPushButton::clicked, this, &frmKatalog::plcZnajdz_Click);
    connect(plcPrv, &QPushButton::clicked, this, &frmKatalog::plcPrv_Click);
    connect(plcNext, &QPushButton::clicked, this, &frmKatalog::plcNext_Click);
    connect(plcKoniec, &QPushButton::clicked, this, &frmKatalog::plcKoniec_Click);
    connect(PlcAbout, &QPushButton::clicked, this, &frmKatalog::PlcAbout_Click);
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(f3, &QShortcut::activated, this, [this] { SzukajKolejnego(false); });
    auto *shiftF3 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
    connect(shiftF3, &QShortcut::activated, this, [this] { SzukajKolejnego(true); });
    connect(qApp, &QApplication::focusChanged, this, &frmKatalog::UstawDomyslny);
    m_ramka = new QTimer(this);
    m_ramka->setInterval(kCzasPytaniaORamke);
    connect(m_ramka, &QTimer::timeout, this, &frmKatalog::WysrodkujZRamka);

    QWidget *poprzedni = nullptr;
    const auto dalej = [&](QWidget *w) {
        if (poprzedni)
            setTabOrder(poprzedni, w);
        poprzedni = w;
    };
    for (const OpisPola &o : kPola)
        dalej(this->*o.kontrolka);
    for (const OpisPrzycisku &o : kPrzyciski)
        dalej(this->*o.kontrolka);

    DopasujCzcionke();
    ZabezpieczPola();
    txtTyp->setFocus();

    if (const QScreen *ekran = screen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), ekran->availableGeometry()));
}

// NrPliku closes the catalogue, if still open, as it is destroyed. The focus moves as the
// controls go, and the default buttons are no longer this window's to set.
frmKatalog::~frmKatalog()
{
    disconnect(qApp, nullptr, this, nullptr);
    m_konczy = true;
    // A field's tip has no parent on Windows, where it would otherwise outlive the window.
    QToolTip::hideText();
}

void frmKatalog::UstawZabezpieczenie(bool zabezpieczone)
{
    UstawPolecenia();
    for (const OpisPola &o : kPola) {
        QLineEdit *pole = this->*o.kontrolka;
        pole->setReadOnly(zabezpieczone);
        KolorujPole(pole);
    }
}

void frmKatalog::ZabezpieczPola() { UstawZabezpieczenie(true); }

// Also when a rewrite has lost the catalogue's handle and left it for reading only.
void frmKatalog::UstawPolecenia()
{
    const bool wolno = !NrPliku.TylkoDoOdczytu();
    for (QPushButton *p : {plcEdit, plcSave, plcNew, plcIns, plcDel})
        p->setEnabled(wolno);
}

void frmKatalog::OpiszPolozenie()
{
    setAccessibleDescription(QStringLiteral("Rekord %1 z %2").arg(Biezacy).arg(Ilosc));
}
void frmKatalog::OdbezpieczPola() { UstawZabezpieczenie(false); }

void frmKatalog::NaciskajNatychmiast(QDialog &okno) { new NatychmiastoweKlawisze(&okno); }

void frmKatalog::UstawDomyslny()
{
    if (m_konczy)
        return;
    // The window's own focus child, which stays while a box over the window has the focus.
    QPushButton *cel = plcSave;
    for (const OpisPrzycisku &o : kPrzyciski)
        if (focusWidget() == this->*o.kontrolka)
            cel = this->*o.kontrolka;
    for (const OpisPrzycisku &o : kPrzyciski)
        (this->*o.kontrolka)->setDefault(this->*o.kontrolka == cel);
}

// The constructor centres the client area, which is all that can be known before the window
// is shown: without a window manager, or under Wayland, nothing frames the window, or the
// program is not told the frame's size. A window manager that frames it says so as it maps
// the window; the window is then moved once, so that the frame stands at the screen's centre.
void frmKatalog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_pokazane)
        return;
    m_pokazane = true;
    m_probyRamki = 0;
    m_ramka->start();
}

void frmKatalog::WysrodkujZRamka()
{
    const QWindow *okno = windowHandle();
    const QScreen *ekran = screen();
    if (!okno || !ekran || ++m_probyRamki > kProbRamki) {
        m_ramka->stop();
        return;
    }
    const QMargins ramka = okno->frameMargins();
    if (ramka.isNull())
        return;
    m_ramka->stop();
    const QRect cel = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameGeometry().size(),
                                          ekran->availableGeometry());
    move(cel.topLeft()); // a top-level window's position is its frame's
}

bool frmKatalog::PodpisyMieszczaSie() const
{
    for (const OpisPodpisu &o : kPodpisy) {
        const QLabel *podpis = this->*o.kontrolka;
        const QRect miejsce = podpis->contentsRect();
        const QRect potrzebne = podpis->fontMetrics().boundingRect(
                miejsce, int(podpis->alignment()) | Qt::TextWordWrap, podpis->text());
        if (!miejsce.contains(potrzebne))
            return false;
    }
    return true;
}

// The boxes are small (a caption gets 19 or 33 pixels of height), so the window uses the
// largest font, no larger than the desktop's, at which every caption fits its border.
void frmKatalog::DopasujCzcionke()
{
    QFont czcionka = QApplication::font(this);
    int rozmiar = czcionka.pixelSize() > 0 ? czcionka.pixelSize()
                                           : QFontMetrics(czcionka).height() - 2;
    for (rozmiar = qMin(rozmiar, 12); rozmiar > 6; --rozmiar) {
        czcionka.setPixelSize(rozmiar);
        setFont(czcionka);
        if (PodpisyMieszczaSie())
            break;
    }
}

void frmKatalog::keyPressEvent(QKeyEvent *event)
{
    // Return reaches the window when a field has it (a focused button takes it itself): it
    // presses the default button, locked fields or not. Esc does nothing.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        plcSave->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Qt answers a button's access key with an animated click: the command runs 100 ms later,
// and a press during those 100 ms restarts the wait instead of counting, so quick presses
// and a held key were lost. Here the command runs on the press itself, and the pressed look
// follows it instead of going before it.
void frmKatalog::NacisnijKlawiszemDostepu(QPushButton *przycisk)
{
    if (m_wcisniety && m_wcisniety != przycisk)
        m_wcisniety->setDown(false);
    m_wcisniety = nullptr;
    QPointer<QPushButton> straz(przycisk);
    przycisk->click();
    if (!straz || !przycisk->isEnabled())
        return;
    przycisk->setDown(true);
    m_wcisniety = przycisk;
    m_zwolnienie->start();
}

bool frmKatalog::eventFilter(QObject *obj, QEvent *event)
{
    if (auto *przycisk = qobject_cast<QPushButton *>(obj)) {
        // An ambiguous key (two buttons with one letter) keeps Qt's answer: the focus moves.
        if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent *>(event)->isAmbiguous()) {
            NacisnijKlawiszemDostepu(przycisk);
            return true;
        }
        // Outside a dialog Qt makes an auto-default button default as it takes the focus and
        // leaves ZAPISZ default too, so two buttons looked like Enter's; and ZAPISZ lost its
        // default look once it had had the focus. After the button's own handling, only
        // Enter's button is drawn as the default.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            static_cast<QObject *>(przycisk)->event(event);
            UstawDomyslny();
            return true;
        }
        // A mouse press or the space bar takes the pressed look over: the release that ends
        // it is theirs.
        if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)
            && przycisk == m_wcisniety) {
            m_wcisniety = nullptr;
            m_zwolnienie->stop();
        }
    }
    if (auto *pole = qobject_cast<QLineEdit *>(obj)) {
        if (event->type() == QEvent::KeyPress) {
            auto *klawisz = static_cast<QKeyEvent *>(event);
            if (ZamienPrzecinekKlawiatury(pole, klawisz))
                return true;
            if (pole->isReadOnly() && ZmieniaTekst(klawisz))
                OdrzucZnak(pole, PowodBlokady()); // and the field itself ignores the key
            // The text the key would make, for the tip should the length limit refuse it.
            m_poleZamiaru = nullptr;
            if (!pole->isReadOnly() && !klawisz->text().isEmpty() && klawisz->text().front().isPrint()) {
                QString zamiar = pole->text();
                int kursor = pole->cursorPosition();
                if (pole->hasSelectedText()) {
                    kursor = pole->selectionStart();
                    zamiar.remove(kursor, pole->selectedText().size());
                }
                m_zamiar = zamiar.insert(kursor, klawisz->text());
                m_poleZamiaru = pole;
            }
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            static_cast<QObject *>(pole)->event(event); // the click places the cursor first
            ZaznaczZero(pole);
            return true;
        }
        if (event->type() == QEvent::Paint && pole->isReadOnly() && pole->hasFocus()) {
            // Qt draws no caret in a read-only field: paint the field, then the caret over it.
            static_cast<QObject *>(pole)->event(event);
            RysujKursor(pole);
            return true;
        }
        return QWidget::eventFilter(obj, event);
    }
    // "Info" stands on a strip 9 pixels wide: draw the button without its caption and the
    // caption turned upright over it.
    if (obj == PlcAbout && event->type() == QEvent::Paint) {
        QPainter p(PlcAbout);
        QStyleOptionButton opcje;
        opcje.initFrom(PlcAbout);
        opcje.features = QStyleOptionButton::None;
        if (PlcAbout->isDown())
            opcje.state |= QStyle::State_Sunken;
        else
            opcje.state |= QStyle::State_Raised;
        PlcAbout->style()->drawControl(QStyle::CE_PushButtonBevel, &opcje, &p, PlcAbout);
        p.translate(0, PlcAbout->height());
        p.rotate(-90);
        p.setPen(PlcAbout->palette().color(QPalette::ButtonText));
        p.drawText(QRect(0, 0, PlcAbout->height(), PlcAbout->width()), Qt::AlignCenter, PlcAbout->text());
        return true;
    }
    return QWidget::eventFilter(obj, event);
}
