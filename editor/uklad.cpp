// The window's layout, its keyboard behaviour and the lock of the fields.

#include "frmkatalog.h"
#include "opisy.h"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>

using katalog::Tranzystor;
namespace u = katalog::format;

const frmKatalog::OpisPola frmKatalog::kPola[14] = {
    {&frmKatalog::txtTyp, "txtTyp", "Typ tranzystora", 600, 120, 1455, 285, 10, &Tranzystor::Typ, u::kRozmiarTyp, nullptr},
    {&frmKatalog::txtPol, "txtPol", "Polaryzacja (NPN/PNP)", 1080, 480, 975, 285, 6, &Tranzystor::Pol, u::kRozmiarPol, nullptr},
    {&frmKatalog::txtTO, "txtTO", "Symbol obudowy", 960, 840, 1095, 285, 8, &Tranzystor::TO, u::kRozmiarTO, nullptr},
    {&frmKatalog::txtIc, "txtIc", "Max prąd kolektora", 120, 1680, 480, 285, 4, nullptr, 0, &Tranzystor::Ic},
    {&frmKatalog::txtVCB, "txtVCB", "Max napięcie kolektor-baza", 600, 1680, 495, 285, 4, nullptr, 0, &Tranzystor::VCB},
    {&frmKatalog::txtVCE, "txtVCE", "Max napięcie kolektor-emiter", 1080, 1680, 495, 285, 4, nullptr, 0, &Tranzystor::VCE},
    {&frmKatalog::txtVEB, "txtVEB", "Max napięcie emiter-baza", 1560, 1680, 495, 285, 4, nullptr, 0, &Tranzystor::VEB},
    {&frmKatalog::txtTemp, "txtTemp", "Max temp. złącza", 120, 2640, 615, 285, 3, nullptr, 0, &Tranzystor::Temp},
    {&frmKatalog::txtFt, "txtFt", "Max częstotliwość pracy", 720, 2640, 735, 285, 6, nullptr, 0, &Tranzystor::Ft},
    {&frmKatalog::txtCob, "txtCob", "Pojemność", 1440, 2640, 615, 285, 5, nullptr, 0, &Tranzystor::Cob},
    {&frmKatalog::txtZam, "txtZam", "Zaminniki", 840, 3120, 1215, 285, 12, &Tranzystor::Zam, u::kRozmiarZam, nullptr},
    {&frmKatalog::txtPower, "txtPower", "Max moc tracona", 840, 3480, 1215, 285, 6, nullptr, 0, &Tranzystor::Power},
    {&frmKatalog::txtHFE, "txtHFE", "Wzmocnienie stałoprądowe (ß)", 600, 3840, 1455, 285, 4, nullptr, 0, nullptr},
    {&frmKatalog::txtTypObud, "txtTypObud", "Nazwa pliku z rysunkiem obudowy (bez rozszerzenia)", 1440, 4200, 615, 285, 3,
     &Tranzystor::TypObud, u::kRozmiarTypObud, nullptr},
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
    {&frmKatalog::plcEdit, "plcEdit", "&EDYTUJ", 2160, 120, 1575, 255, &frmKatalog::plcEdit_Click},
    {&frmKatalog::plcSave, "plcSave", "ZAPI&SZ", 2160, 600, 1575, 255, &frmKatalog::plcSave_Click},
    {&frmKatalog::plcNew, "plcNew", "&NOWY", 2160, 1080, 735, 255, &frmKatalog::plcNew_Click},
    {&frmKatalog::plcIns, "plcIns", "&WSTAW", 2880, 1080, 855, 255, &frmKatalog::plcIns_Click},
    {&frmKatalog::plcDel, "plcDel", "&USUŃ", 2160, 1560, 1575, 255, &frmKatalog::plcDel_Click},
    {&frmKatalog::plcZnajdz, "plcZnajdz", "&Znajdź", 2160, 2160, 1335, 375, &frmKatalog::plcZnajdz_Click},
    {&frmKatalog::plcPrv, "plcPrv", "&Poprzedni", 2160, 2760, 1335, 375, &frmKatalog::plcPrv_Click},
    {&frmKatalog::plcNext, "plcNext", "N&astępny", 2160, 3360, 1335, 375, &frmKatalog::plcNext_Click},
    {&frmKatalog::plcKoniec, "plcKoniec", "&Koniec", 2160, 4080, 1335, 375, &frmKatalog::plcKoniec_Click},
    {&frmKatalog::PlcAbout, "PlcAbout", "Info", 3600, 2160, 135, 2295, &frmKatalog::PlcAbout_Click},
};

namespace {
QRect Geometria(int left, int top, int width, int height)
{
    return QRect(piksele(left), piksele(top), piksele(width), piksele(height));
}
} // namespace

frmKatalog::frmKatalog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmKatalog"));
    setWindowTitle(QStringLiteral("Zbiorowid - EDYTOR"));
    QIcon ikona;
    for (int rozmiar : {16, 32, 64})
        ikona.addFile(QStringLiteral(":/ikona-%1.png").arg(rozmiar));
    setWindowIcon(ikona);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setFixedSize(piksele(3855), piksele(4590));

    zglosBlad = [this](const QString &tekst) { OknoBledu(tekst); };
    zakonczProgram = [](int kod) { QCoreApplication::exit(kod); };

    // Create the controls and give them their initial state, then connect, then place.
    for (const OpisPola &o : kPola) {
        QLineEdit *pole = new QLineEdit(this);
        this->*o.kontrolka = pole;
        pole->setObjectName(QString::fromLatin1(o.nazwa));
        pole->setToolTip(QString::fromUtf8(o.podpowiedz));
        pole->setMaxLength(o.maxLength);
        pole->setAlignment(Qt::AlignCenter);
        pole->setGeometry(Geometria(o.left, o.top, o.width, o.height));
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
        podpis->setGeometry(Geometria(o.left, o.top, o.width, o.height));
    }
    for (const OpisPrzycisku &o : kPrzyciski) {
        QPushButton *przycisk = new QPushButton(QString::fromUtf8(o.tekst), this);
        this->*o.kontrolka = przycisk;
        przycisk->setObjectName(QString::fromLatin1(o.nazwa));
        // Outside a dialog a button takes Return only when it is auto-default.
        przycisk->setAutoDefault(true);
        connect(przycisk, &QPushButton::clicked, this, o.klik);
        przycisk->setGeometry(Geometria(o.left, o.top, o.width, o.height));
    }
    plcSave->setDefault(true);
    PlcAbout->installEventFilter(this); // draws its caption upright, see eventFilter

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

// NrPliku closes the catalogue, if still open, as it is destroyed.
frmKatalog::~frmKatalog() = default;

void frmKatalog::UstawBlokade(bool zablokowane)
{
    for (const OpisPola &o : kPola)
        (this->*o.kontrolka)->setReadOnly(zablokowane);
}

void frmKatalog::ZabezpieczPola() { UstawBlokade(true); }
void frmKatalog::OdbezpieczPola() { UstawBlokade(false); }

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

bool frmKatalog::eventFilter(QObject *obj, QEvent *event)
{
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
