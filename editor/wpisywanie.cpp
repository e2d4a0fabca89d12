// SPDX-License-Identifier: GPL-3.0-or-later
// What the fields take from the keyboard, the clipboard and drops, and how they show it: a
// refused character makes the field flash, a locked field keeps its caret and looks locked.

#include "frmkatalog.h"
#include "konwersje.h"
#include "opisy.h"
#include "tranzystor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QValidator>

#include <cmath>
#include <functional>

namespace {

constexpr int kCzasMigniecia = 250; // ms
constexpr int kCzasPodpowiedzi = 4000; // ms the tip at a field that refused a key stays

// "4 znaki", "10 znaków": the Polish plural of "znak" after a number.
QString Znaki(int n)
{
    const int jednosci = n % 10, dziesiatki = n % 100;
    if (n == 1)
        return QStringLiteral("1 znak");
    if (jednosci >= 2 && jednosci <= 4 && (dziesiatki < 12 || dziesiatki > 14))
        return QStringLiteral("%1 znaki").arg(n);
    return QStringLiteral("%1 znaków").arg(n);
}
const char kWlasnoscOdrzucenia[] = "zwdOdrzucony";

// Keeps a text field to what the code page can store: the text is composed (NFC) so that a
// letter and its combining accent become the one character the code page holds, and
// characters it still lacks are taken out, the rest of the input staying. Stored texts
// come from the code page, so a text shown from the record passes unchanged.
class TylkoZnakiStronyKodowej : public QValidator
{
public:
    TylkoZnakiStronyKodowej(std::function<void()> odrzucono, QObject *rodzic)
        : QValidator(rodzic), m_odrzucono(std::move(odrzucono))
    {
    }

    State validate(QString &tekst, int &pozycja) const override
    {
        const QString zlozony = tekst.normalized(QString::NormalizationForm_C);
        int nowaPozycja = int(tekst.left(pozycja).normalized(QString::NormalizationForm_C).size());
        QString wynik;
        wynik.reserve(zlozony.size());
        bool odrzucony = false;
        for (qsizetype i = 0; i < zlozony.size();) {
            const bool para = zlozony[i].isHighSurrogate() && i + 1 < zlozony.size() && zlozony[i + 1].isLowSurrogate();
            const qsizetype dlugosc = para ? 2 : 1;
            const char32_t znak = para ? QChar::surrogateToUcs4(zlozony[i], zlozony[i + 1]) : zlozony[i].unicode();
            if (!QChar::isSurrogate(znak) && katalog::BajtZnaku(znak) >= 0) {
                wynik += QStringView(zlozony).sliced(i, dlugosc);
            } else {
                odrzucony = true;
                if (i < nowaPozycja)
                    nowaPozycja -= int(std::min<qsizetype>(dlugosc, nowaPozycja - i));
            }
            i += dlugosc;
        }
        if (wynik != tekst) {
            tekst = wynik;
            pozycja = std::min(nowaPozycja, int(wynik.size()));
        }
        if (odrzucony)
            m_odrzucono();
        return Acceptable;
    }

private:
    std::function<void()> m_odrzucono;
};

} // namespace

void frmKatalog::PrzygotujWpisywanie(QLineEdit *pole, const OpisPola &opis)
{
    // QLineEdit reports what its maximum length refuses; the code page's filter reports
    // what it takes out.
    connect(pole, &QLineEdit::inputRejected, this, [this, pole] { OdrzucZnak(pole, PowodLimitu(pole)); });
    if (opis.rodzaj == RodzajPola::Tekst)
        pole->setValidator(new TylkoZnakiStronyKodowej(
                [this, pole] {
                    OdrzucZnak(pole, QStringLiteral("Tego znaku nie można zapisać w katalogu: katalog przechowuje "
                                                    "tylko znaki strony kodowej Windows-1250."));
                },
                pole));
    // A stored value longer than the typing limit raised the field's maximum (see
    // PokazBiezacyRekord); each edit brings it down to the text's length, so the text can
    // shrink back under the limit but never grow past it. setMaxLength resets the caret,
    // hence the restore.
    const int dlugoscMaks = opis.dlugoscMaks;
    connect(pole, &QLineEdit::textEdited, this, [pole, dlugoscMaks] {
        const int granica = std::max(dlugoscMaks, int(pole->text().size()));
        if (pole->maxLength() > granica) {
            const int kursor = pole->cursorPosition();
            pole->setMaxLength(granica);
            pole->setCursorPosition(kursor);
        }
    });
    connect(pole, &QLineEdit::cursorPositionChanged, pole, qOverload<>(&QWidget::update));
    pole->installEventFilter(this); // the locked caret and the keypad's decimal key
}

QString frmKatalog::PowodLimitu(QLineEdit *pole) const
{
    const OpisPola *opis = nullptr;
    for (const OpisPola &o : kPola)
        if (this->*o.kontrolka == pole)
            opis = &o;
    const int dlugosc = opis ? opis->dlugoscMaks : pole->maxLength();
    QString powod = QStringLiteral("W tym polu mieści się najwyżej %1.").arg(Znaki(dlugosc));
    if (opis && opis->rodzaj != RodzajPola::Tekst && m_poleZamiaru == pole) {
        const QString krotsza = konwersje::KrotszaPostac(m_zamiar, dlugosc, opis->rodzaj == RodzajPola::HFE);
        if (!krotsza.isEmpty() && krotsza != m_zamiar.trimmed())
            powod += QStringLiteral(" Liczbę %1 można wpisać krócej: „%2”.").arg(m_zamiar.trimmed(), krotsza);
    }
    return powod;
}

QString frmKatalog::PowodBlokady() const
{
    if (NrPliku.TylkoDoOdczytu())
        return QStringLiteral("Katalog jest otwarty tylko do odczytu, więc pól nie można zmieniać.");
    return QStringLiteral("Pola są zablokowane. Aby zmienić rekord, naciśnij %1.")
            .arg(plcEdit->text().remove(u'&'));
}

void frmKatalog::OdrzucZnak(QLineEdit *pole, const QString &powod)
{
    emit ZnakOdrzucony(pole);
    // The tip stands just below the field, where the eye already is, and covers no field of
    // the row the user types in.
    QToolTip::showText(pole->mapToGlobal(QPoint(0, pole->height())), powod, pole, QRect(), kCzasPodpowiedzi);
    pole->setProperty(kWlasnoscOdrzucenia, true);
    KolorujPole(pole);
    QTimer::singleShot(kCzasMigniecia, pole, [this, pole] {
        pole->setProperty(kWlasnoscOdrzucenia, false);
        KolorujPole(pole);
    });
}

namespace {
// WCAG's relative luminance and contrast ratio.
double Luminancja(const QColor &c)
{
    const auto liniowa = [](double s) { return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4); };
    return 0.2126 * liniowa(c.redF()) + 0.7152 * liniowa(c.greenF()) + 0.0722 * liniowa(c.blueF());
}
} // namespace

double frmKatalog::Kontrast(const QColor &a, const QColor &b)
{
    const double la = Luminancja(a), lb = Luminancja(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The locked look must stand apart from the unlocked one by a contrast of 3:1 (what WCAG
// asks of a control's states), in whatever palette the desktop gives: the input field's
// colour moved towards the text's colour until it does. In a light palette that is a mid
// grey under black text, in a dark one a lighter grey under white text; the text keeps
// at least the rest of the contrast the palette has between its field and its text.
QColor frmKatalog::TloZablokowanego(const QPalette &paleta)
{
    const QColor pole = paleta.color(QPalette::Base), tekst = paleta.color(QPalette::Text);
    for (int krok = 1; krok <= 64; ++krok) {
        const double t = krok / 64.0;
        const QColor c = QColor::fromRgbF(float(pole.redF() + (tekst.redF() - pole.redF()) * t),
                                          float(pole.greenF() + (tekst.greenF() - pole.greenF()) * t),
                                          float(pole.blueF() + (tekst.blueF() - pole.blueF()) * t));
        if (Kontrast(c, pole) >= kKontrastBlokady)
            return c;
    }
    // A palette whose text hardly differs from its field: black or white, whichever stands
    // farther from the field.
    return Kontrast(pole, Qt::black) >= Kontrast(pole, Qt::white) ? QColor(Qt::black) : QColor(Qt::white);
}

// A locked field has TloZablokowanego behind its text, an unlocked one the colour of an
// input field; a field that has just refused a character flashes.
void frmKatalog::KolorujPole(QLineEdit *pole)
{
    const QPalette wzor = QApplication::palette(pole);
    QColor tlo = pole->isReadOnly() ? TloZablokowanego(wzor) : wzor.color(QPalette::Base);
    if (pole->property(kWlasnoscOdrzucenia).toBool())
        tlo = QColor(0xff, 0xb4, 0xb4);
    QPalette paleta = pole->palette();
    if (paleta.color(QPalette::Base) == tlo)
        return;
    paleta.setColor(QPalette::Base, tlo);
    pole->setPalette(paleta);
}

bool frmKatalog::PoleLiczbowe(const QLineEdit *pole) const
{
    for (const OpisPola &o : kPola)
        if (this->*o.kontrolka == pole)
            return o.rodzaj != RodzajPola::Tekst;
    return false;
}

// A click into a number field puts the cursor where it lands, beside the 0 that a blank
// record shows: typing 150 there would make 0150, cut by the length limit to 015, or 1500
// in front of it. Tab selects the field's text, and so does a click on a 0 in an unlocked
// field, so that what is typed replaces it.
void frmKatalog::ZaznaczZero(QLineEdit *pole)
{
    if (!pole->isReadOnly() && !pole->hasSelectedText() && pole->text() == QLatin1String("0")
        && PoleLiczbowe(pole))
        pole->selectAll();
}

// The keypad's decimal key types '.' (or ',') whatever the locale: in a number field it
// types the locale's decimal separator, as spreadsheets do.
bool frmKatalog::ZamienPrzecinekKlawiatury(QLineEdit *pole, QKeyEvent *klawisz)
{
    if (!(klawisz->modifiers() & Qt::KeypadModifier)
        || (klawisz->text() != QLatin1String(".") && klawisz->text() != QLatin1String(",")))
        return false;
    const QString separator = QLocale().decimalPoint();
    if (!PoleLiczbowe(pole) || klawisz->text() == separator)
        return false;
    QKeyEvent zamiana(klawisz->type(), klawisz->key(), klawisz->modifiers() & ~Qt::KeypadModifier, separator,
                      klawisz->isAutoRepeat(), klawisz->count());
    QCoreApplication::sendEvent(pole, &zamiana);
    klawisz->setAccepted(zamiana.isAccepted());
    return true;
}

// Whether the key would change an unlocked field's text: a printable character typed, or
// one of the editing keys and shortcuts. A locked field refuses these, with the flash.
bool frmKatalog::ZmieniaTekst(const QKeyEvent *klawisz)
{
    if (klawisz->matches(QKeySequence::Paste) || klawisz->matches(QKeySequence::Cut)
        || klawisz->matches(QKeySequence::Undo) || klawisz->matches(QKeySequence::Redo)
        || klawisz->matches(QKeySequence::Delete) || klawisz->matches(QKeySequence::DeleteStartOfWord)
        || klawisz->matches(QKeySequence::DeleteEndOfWord) || klawisz->key() == Qt::Key_Backspace)
        return true;
    const Qt::KeyboardModifiers bezZnaku = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const QString tekst = klawisz->text();
    return !(klawisz->modifiers() & bezZnaku) && !tekst.isEmpty() && tekst.front().isPrint();
}

// A steady caret at the cursor, in the text's colour.
void frmKatalog::RysujKursor(QLineEdit *pole)
{
    const QRect miejsce = pole->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    if (miejsce.height() <= 0)
        return;
    // The rectangle is wider than the caret and centred on the cursor's x (Qt pads it by
    // five pixels on either side), so the caret stands at its middle, where an unlocked
    // field draws it.
    QPainter p(pole);
    p.fillRect(QRect(miejsce.left() + miejsce.width() / 2, miejsce.top(), 1, miejsce.height()),
               pole->palette().color(QPalette::Text));
}
