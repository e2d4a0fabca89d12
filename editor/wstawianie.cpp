// SPDX-License-Identifier: GPL-3.0-or-later
// Inserting a position behind the current record and deleting the current record.

#include "frmkatalog.h"
#include "rewrite.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>

#include <cerrno>

namespace {

// A question that only its own buttons answer: a QMessageBox would take Esc and the
// title bar's close button as No.
class PytanieBezUcieczki : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->matches(QKeySequence::Cancel))
            return;
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override
    {
        if (!clickedButton()) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

} // namespace

// A rewrite that did not take the catalogue's place left it as it was: the user is told so,
// and what would let the next attempt succeed.
QString frmKatalog::BezZmianyKatalogu(const katalog::Status &status, const QString &czego)
{
    QString rada;
    switch (status.Rodzaj()) {
    case katalog::RodzajBledu::BrakMiejsca:
        rada = QStringLiteral("Zwolnij miejsce na dysku z katalogiem (wstawianie i usuwanie zapisują cały katalog "
                              "do pliku tymczasowego obok niego) i spróbuj ponownie.");
        break;
    case katalog::RodzajBledu::BrakPraw:
        rada = QStringLiteral("Poproś administratora o prawo zapisu w folderze %1 (wstawianie i usuwanie tworzą "
                              "w nim plik tymczasowy) albo skopiuj katalog do folderu, w którym możesz zapisywać.")
                       .arg(katalog::FolderRoboczy());
        break;
    default:
        // Only a failing system call leaves room for a full disk or missing rights; the other
        // refusals say themselves what stands in the way.
        if (!status.JestObcaZmiana() && status.Rodzaj() != katalog::RodzajBledu::Brak)
            rada = QStringLiteral("Sprawdź, czy na dysku jest wolne miejsce i czy masz prawo zapisu w folderze "
                                  "katalogu, i spróbuj ponownie.");
        break;
    }
    return TrescBledu(status) + QStringLiteral("\n\nNie udało się %1; katalog nie został zmieniony.").arg(czego)
            + (rada.isEmpty() ? QString() : QStringLiteral("\n") + rada);
}

bool frmKatalog::ZapytajOUsuniecie()
{
    PytanieBezUcieczki pytanie(QMessageBox::NoIcon, QStringLiteral("Pytanie"),
                               QStringLiteral("Czy napewno skasować ten rekord?"),
                               QMessageBox::Yes | QMessageBox::No, this);
    pytanie.setObjectName(QStringLiteral("pytanieOUsuniecie"));
    pytanie.setDefaultButton(QMessageBox::Yes);
    NaciskajNatychmiast(pytanie);
    return pytanie.exec() == QMessageBox::Yes;
}

bool frmKatalog::ZapytajOZapisMimoZmiany(const QString &tekst)
{
    PytanieBezUcieczki pytanie(QMessageBox::NoIcon, QStringLiteral("Pytanie"), tekst,
                               QMessageBox::Yes | QMessageBox::No, this);
    pytanie.setObjectName(QStringLiteral("pytanieOZapis"));
    pytanie.setDefaultButton(QMessageBox::No);
    return pytanie.exec() == QMessageBox::Yes;
}

bool frmKatalog::PrzyjmijPrzepisanie(const katalog::WynikPrzepisania &w, const QString &czego)
{
    if (!w.status.Udany() && w.status.JestObcaZmiana() && !w.zatwierdzony)
        PokazOdmowe(w.status, {});
    else if (!w.status.Udany())
        PokazBlad(w.zatwierdzony || w.wKopii ? TrescBledu(w.status) : BezZmianyKatalogu(w.status, czego));
    UstawPolecenia();
    if (!w.zatwierdzony)
        return false;
    Ilosc = w.ilosc;
    // With no file left to read (the box above said why), the fields stay as they are.
    if (!NrPliku.Otwarty())
        return false;
    PoWlasnejZmianie();
    ObserwujKatalog();
    return true;
}

void frmKatalog::plcIns_Click()
{
    ZabezpieczPola();
    if (WolnoZmieniac() && (UzgodnijZDyskiem(false, true), JestMiejsce())) {
        const katalog::WynikPrzepisania w = katalog::RozsunRekordy(NrPliku, Ilosc, Biezacy, Pokazywany());
        // Record Biezacy kept its place, so it stays current if the new one cannot be shown.
        if (PrzyjmijPrzepisanie(w, QStringLiteral("wstawić rekordu")))
            PrzejdzDo(Biezacy + 1, true);
    }
    txtTyp->setFocus();
}

void frmKatalog::plcDel_Click()
{
    ZabezpieczPola();
    // Checked before the question too: the record the user is asked about must be the one
    // on disk. The rewrite checks again once Tak is answered.
    if (!WolnoZmieniac()) {
        txtTyp->setFocus();
        return;
    }
    UzgodnijZDyskiem(false, true);
    if (const katalog::Status s = katalog::SprawdzKatalog(NrPliku, Pokazywany()); !s.Udany()) {
        PokazOdmowe(s, QStringLiteral("\n\nRekord nie został usunięty."));
    } else if (ZapytajOUsuniecie()) {
        const katalog::WynikPrzepisania w = katalog::UsunRekord(NrPliku, Ilosc, Biezacy, Pokazywany());
        const bool pokaz = PrzyjmijPrzepisanie(w, QStringLiteral("usunąć rekordu"));
        if (w.zatwierdzony) {
            // The record the fields show is gone: until the one now at its place is read,
            // they may not be saved.
            Biezacy = std::min(Biezacy, Ilosc);
            m_pokazany = false;
        }
        if (pokaz)
            PrzejdzDo(Biezacy);
    }
    txtTyp->setFocus();
}
