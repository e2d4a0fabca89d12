// SPDX-License-Identifier: GPL-3.0-or-later
// Moving through the catalogue without changing it, the information box and the exit.

#include "frmkatalog.h"
#include "szukanie.h"
#include "ustawienia.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>

namespace {
// A message box grows with its text: a long search text would make it wider or taller than
// the screen, its OK button out of reach. Such a text is shown whole in a read-only,
// scrolled view of bounded size in the label's place; the box's text stays the same.
void ZmiescNaEkranie(QMessageBox &okno, const QScreen *ekran)
{
    auto *etykieta = okno.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    auto *uklad = qobject_cast<QGridLayout *>(okno.layout());
    if (!ekran || !etykieta || !uklad)
        return;
    const QRect miejsce = ekran->availableGeometry();
    const int szerokosc = std::min(miejsce.width() / 2, 480);
    const QFontMetrics miary = etykieta->fontMetrics();
    if (miary.horizontalAdvance(okno.text()) <= szerokosc)
        return;
    auto *tekst = new QPlainTextEdit(okno.text(), &okno);
    tekst->setObjectName(QStringLiteral("tekstOkna"));
    tekst->setReadOnly(true);
    tekst->setFrameShape(QFrame::NoFrame);
    tekst->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    tekst->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette paleta = tekst->palette();
    paleta.setColor(QPalette::Base, okno.palette().color(QPalette::Window));
    tekst->setPalette(paleta);
    const int potrzebna = miary.boundingRect(QRect(0, 0, szerokosc - 2 * miary.averageCharWidth(), 1 << 20),
                                             Qt::TextWordWrap | Qt::TextWrapAnywhere, okno.text()).height()
            + 4 * miary.height();
    tekst->setFixedSize(szerokosc, std::min(potrzebna, miejsce.height() / 2));
    int wiersz, kolumna, wiersze, kolumny;
    uklad->getItemPosition(uklad->indexOf(etykieta), &wiersz, &kolumna, &wiersze, &kolumny);
    etykieta->hide();
    uklad->addWidget(tekst, wiersz, kolumna, wiersze, kolumny);
}

QString TekstInformacji()
{
    using namespace ustawienia;
    return QString::fromUtf8(kTytulAplikacji) + u' ' + QString::fromUtf8(kWersja) + QStringLiteral(", ")
            + QString::fromUtf8(kAutorzy) + QStringLiteral("\r\nWWW: '") + QString::fromUtf8(kAdresWWW)
            + QStringLiteral("'\r\nE-mail: '") + QString::fromUtf8(kAdresEmail) + u'\'';
}
} // namespace

void frmKatalog::plcPrv_Click()
{
    ZabezpieczPola();
    if (Biezacy == 1)
        Sygnal();
    else
        PrzejdzDo(Biezacy - 1);
    txtTyp->setFocus();
}

void frmKatalog::plcNext_Click()
{
    ZabezpieczPola();
    if (Biezacy == Ilosc)
        Sygnal();
    else
        PrzejdzDo(Biezacy + 1);
    txtTyp->setFocus();
}

void frmKatalog::plcZnajdz_Click()
{
    ZabezpieczPola();
    QInputDialog pytanie(this);
    pytanie.setWindowTitle(QStringLiteral("Szukaj"));
    pytanie.setLabelText(QStringLiteral("Znajdź tranzystor typu:"));
    pytanie.setInputMode(QInputDialog::TextInput);
    NaciskajNatychmiast(pytanie);
    // Cancel gives the empty string, which means no search.
    const QString odpowiedz = pytanie.exec() == QDialog::Accepted ? pytanie.textValue() : QString();
    if (!odpowiedz.isEmpty()) {
        // Not trimmed: spaces typed around the answer take part in the comparison.
        const QString szukany = odpowiedz.toUpper();
        m_szukany = szukany;
        std::int32_t znaleziony = 0;
        if (const katalog::Status s = katalog::ZnajdzTyp(NrPliku, Ilosc, szukany, znaleziony); !s.Udany()) {
            PokazBlad(s);
        } else if (znaleziony > 0) {
            PrzejdzDo(znaleziony);
        } else {
            QMessageBox okno(QMessageBox::NoIcon, QStringLiteral("Błąd!"),
                             QStringLiteral("Tranzystor ") + szukany + QStringLiteral(" nie został odnaleziony!"),
                             QMessageBox::Ok, this);
            ZmiescNaEkranie(okno, screen());
            NaciskajNatychmiast(okno);
            okno.exec();
        }
    }
    txtTyp->setFocus();
}

void frmKatalog::SzukajKolejnego(bool wstecz)
{
    ZabezpieczPola();
    std::int32_t znaleziony = 0;
    katalog::Status s = katalog::Status::Powodzenie();
    if (!m_szukany.isEmpty())
        s = wstecz ? katalog::ZnajdzPoprzedniTyp(NrPliku, Biezacy, m_szukany, znaleziony)
                   : katalog::ZnajdzNastepnyTyp(NrPliku, Biezacy, Ilosc, m_szukany, znaleziony);
    if (!s.Udany())
        PokazBlad(s);
    else if (znaleziony > 0)
        PrzejdzDo(znaleziony);
    else
        Sygnal(); // as at either end of browsing
    txtTyp->setFocus();
}

void frmKatalog::PlcAbout_Click()
{
    QMessageBox okno(QMessageBox::Information, QString::fromUtf8(ustawienia::kTytulAplikacji),
                     TekstInformacji(), QMessageBox::Ok, this);
    NaciskajNatychmiast(okno);
    okno.exec();
    txtTyp->setFocus();
}

void frmKatalog::plcKoniec_Click()
{
    // Ends at once: no question, and text typed but not saved is not saved.
    ZabezpieczPola();
    katalog::ZamknijKatalog(NrPliku);
    m_blokadaKomputerow.Zwolnij();
    if (m_zakoncz)
        m_zakoncz(0);
    else
        QCoreApplication::exit(0);
}
