// Moving through the catalogue without changing it, the information box and the exit.

#include "frmkatalog.h"
#include "ustawienia.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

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
    // Cancel gives the empty string, which means no search.
    const QString odpowiedz = QInputDialog::getText(this, QStringLiteral("Szukaj"),
                                                    QStringLiteral("Znajdź tranzystor typu:"));
    if (!odpowiedz.isEmpty()) {
        // Not trimmed: spaces typed around the answer take part in the comparison.
        const QString szukany = odpowiedz.toUpper();
        std::int32_t znaleziony = 0;
        if (const katalog::Status s = katalog::ZnajdzTyp(NrPliku, Ilosc, szukany, znaleziony); !s.Udany()) {
            PokazBlad(s);
        } else if (znaleziony > 0) {
            PrzejdzDo(znaleziony);
        } else {
            QMessageBox okno(QMessageBox::NoIcon, QStringLiteral("Błąd!"),
                             QStringLiteral("Tranzystor ") + szukany + QStringLiteral(" nie został odnaleziony!"),
                             QMessageBox::Ok, this);
            okno.exec();
        }
    }
    txtTyp->setFocus();
}

namespace {
QString TekstInformacji()
{
    using namespace ustawienia;
    return QString::fromUtf8(kTytulAplikacji) + u' ' + QString::fromUtf8(kWersja) + QStringLiteral(", ")
            + QString::fromUtf8(kAutorzy) + QStringLiteral("\r\nWWW: '") + QString::fromUtf8(kAdresWWW)
            + QStringLiteral("'\r\nE-mail: '") + QString::fromUtf8(kAdresEmail) + u'\'';
}
} // namespace

void frmKatalog::PlcAbout_Click()
{
    QMessageBox okno(QMessageBox::Information, QString::fromUtf8(ustawienia::kTytulAplikacji),
                     TekstInformacji(), QMessageBox::Ok, this);
    okno.exec();
    txtTyp->setFocus();
}

void frmKatalog::plcKoniec_Click()
{
    // Ends at once: no question, and text typed but not saved is not saved.
    ZabezpieczPola();
    katalog::ZamknijKatalog(NrPliku);
    if (m_zakoncz)
        m_zakoncz(0);
    else
        QCoreApplication::exit(0);
}
