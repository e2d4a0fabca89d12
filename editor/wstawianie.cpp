// SPDX-License-Identifier: GPL-3.0-or-later
// Inserting a position behind the current record and deleting the current record.

#include "frmkatalog.h"
#include "rewrite.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>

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

bool frmKatalog::ZapytajOUsuniecie()
{
    PytanieBezUcieczki pytanie(QMessageBox::NoIcon, QStringLiteral("Pytanie"),
                               QStringLiteral("Czy napewno skasować ten rekord?"),
                               QMessageBox::Yes | QMessageBox::No, this);
    pytanie.setObjectName(QStringLiteral("pytanieOUsuniecie"));
    pytanie.setDefaultButton(QMessageBox::Yes);
    return pytanie.exec() == QMessageBox::Yes;
}

void frmKatalog::plcIns_Click()
{
    ZabezpieczPola();
    if (WolnoZmieniac() && JestMiejsce()) {
        const katalog::WynikPrzepisania w = katalog::RozsunRekordy(NrPliku, Ilosc, Biezacy, Pokazywany());
        // A failure names the step that failed (the copy, its attributes): the user is told
        // what became of the command given.
        if (!w.status.Udany() && !w.zatwierdzony)
            PokazBlad(TrescBledu(w.status) + QStringLiteral("\n\nRekord nie został wstawiony."));
        else if (!w.status.Udany())
            PokazBlad(w.status);
        if (w.zatwierdzony) {
            // Record Biezacy kept its place, so it stays current if the new one cannot be shown.
            Ilosc += 1;
            PrzejdzDo(Biezacy + 1, true);
        }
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
    if (const katalog::Status s = katalog::SprawdzKatalog(NrPliku, nullptr, Pokazywany()); !s.Udany()) {
        PokazBlad(TrescBledu(s) + QStringLiteral("\n\nRekord nie został usunięty."));
    } else if (ZapytajOUsuniecie()) {
        const katalog::WynikPrzepisania w = katalog::UsunRekord(NrPliku, Ilosc, Biezacy, Pokazywany());
        if (!w.status.Udany() && !w.zatwierdzony)
            PokazBlad(TrescBledu(w.status) + QStringLiteral("\n\nRekord nie został usunięty."));
        else if (!w.status.Udany())
            PokazBlad(w.status);
        if (w.zatwierdzony) {
            // The record the fields show is gone: until the one now at its place is read,
            // they may not be saved.
            Ilosc = std::max(Ilosc - 1, 1);
            Biezacy = std::min(Biezacy, Ilosc);
            m_pokazany = false;
            PrzejdzDo(Biezacy);
        }
    }
    txtTyp->setFocus();
}
