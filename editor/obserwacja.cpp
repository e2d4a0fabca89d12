// SPDX-License-Identifier: GPL-3.0-or-later
// Following the catalogue program's changes: the user shares the file with it every day, so
// the window follows what it writes, appends and renames into place, and tells the user only
// of what happens to the record they are looking at.

#include "frmkatalog.h"
#include "opisy.h"
#include "ustawienia.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemWatcher>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>

#include <cerrno>
#include <iterator>

namespace {
// A writer's burst of changes (a copy written block by block, a rename after it) is followed
// once it is over.
constexpr int kPauzaZmian = 100;    // ms
constexpr int kPonownaProba = 250;  // ms, while a box is open or a command runs
} // namespace

void frmKatalog::ObserwujKatalog()
{
    if (!m_obserwator) {
        m_obserwator = new QFileSystemWatcher(this);
        m_pauzaZmian = new QTimer(this);
        m_pauzaZmian->setSingleShot(true);
        m_pauzaZmian->setInterval(kPauzaZmian);
        connect(m_obserwator, &QFileSystemWatcher::fileChanged, m_pauzaZmian, qOverload<>(&QTimer::start));
        connect(m_obserwator, &QFileSystemWatcher::directoryChanged, m_pauzaZmian, qOverload<>(&QTimer::start));
        connect(m_pauzaZmian, &QTimer::timeout, this, &frmKatalog::ZmianaZZewnatrz);
    }
    // A watch follows the file it was set on, not its name: after a rewrite, ours or
    // another program's, it is set again on the file the name now denotes.
    if (const QStringList pliki = m_obserwator->files(); !pliki.isEmpty())
        m_obserwator->removePaths(pliki);
    if (!NrPliku.Otwarty())
        return;
    m_obserwator->addPath(QDir::current().absoluteFilePath(QString::fromLocal8Bit(NrPliku.Nazwa())));
    if (m_obserwator->directories().isEmpty())
        m_obserwator->addPath(QDir::currentPath());
}

void frmKatalog::ZmianaZZewnatrz()
{
    // A box waits for the user, and the command behind it acts on the record it asked about:
    // the change is followed once that command has ended.
    if (m_uzgadnianie || QApplication::activeModalWidget()) {
        m_pauzaZmian->start(kPonownaProba);
        return;
    }
    UzgodnijZDyskiem(true);
}

bool frmKatalog::TrwaWpisywanie() const
{
    if (txtTyp->isReadOnly())
        return false;
    for (int i = 0; i < int(std::size(kPola)); ++i)
        if ((this->*kPola[i].kontrolka)->text() != m_tekstyPol[i])
            return true;
    return false;
}

void frmKatalog::Powiadom(const QString &tekst)
{
    if (tekst == m_powiadomiono)
        return;
    m_powiadomiono = tekst;
    if (m_zglosBlad) {
        m_zglosBlad(tekst);
        return;
    }
    QMessageBox okno(QMessageBox::Information, QString::fromUtf8(ustawienia::kTytulAplikacji), tekst, QMessageBox::Ok,
                     this);
    okno.setObjectName(QStringLiteral("zmianaZZewnatrz"));
    okno.exec();
}

void frmKatalog::PoWlasnejZmianie()
{
    m_dlugoscWidziana = NrPliku.Dlugosc();
}

void frmKatalog::UzgodnijZDyskiem(bool powiadom, bool tylkoPlik)
{
    if (!NrPliku.Otwarty() || m_uzgadnianie)
        return;
    m_uzgadnianie = true;
    const auto powiedz = [&](const QString &tekst) {
        if (powiadom)
            Powiadom(tekst);
        else
            m_powiadomiono = tekst; // the refusal that follows says it
    };
    const auto koniec = qScopeGuard([this] { m_uzgadnianie = false; });

    const katalog::Przejecie przejecie = katalog::OtworzPonownie(NrPliku);
    const bool przejety = przejecie.przejety;
    if (const katalog::Status &s = przejecie.status; !s.Udany()) {
        // The file in the catalogue's place cannot be taken over; this editor keeps the one
        // it has, which the check before every write no longer lets it write.
        powiedz(QStringLiteral("Inny program zastąpił plik katalogu nowym plikiem, ale edytor nie może go "
                               "otworzyć:\n%1.\n\nPola pokazują rekord poprzedniego pliku; nie można go zmieniać, "
                               "dopóki edytor nie otworzy nowego.").arg(s.Komunikat()));
        return;
    }
    if (przejety) {
        // The file put in the catalogue's place is as much the other editor's as the old one
        // was: the lock file beside it still names that editor, so this one goes on browsing.
        if (!m_zmieniaInny.isEmpty() && !NrPliku.TylkoDoOdczytu())
            katalog::TylkoDoPrzegladania(NrPliku, katalog::Blad::ZErrno(EBUSY));
        UstawPolecenia();
        m_dlugoscWidziana = -1;
    }
    // A watch on a file that was renamed or replaced is dropped; its name may have changed case.
    if (przejety || !m_obserwator
        || !m_obserwator->files().contains(QDir::current().absoluteFilePath(QString::fromLocal8Bit(NrPliku.Nazwa()))))
        ObserwujKatalog();
    std::int64_t dlugosc = 0;
    if (!katalog::DlugoscKatalogu(NrPliku, dlugosc).Udany())
        return;
    if (dlugosc != m_dlugoscWidziana) {
        m_dlugoscWidziana = dlugosc;
        Ilosc = katalog::LiczbaRekordow(dlugosc);
        OpiszPolozenie();
    }
    if (tylkoPlik)
        return;
    const bool wpisywanie = TrwaWpisywanie();
    const bool otwarte = !txtTyp->isReadOnly();
    if (Biezacy > Ilosc) {
        const std::int32_t byl = Biezacy;
        if (wpisywanie)
            powiedz(QStringLiteral("Inny program skrócił katalog: nie ma w nim już rekordu %1, który edytujesz. "
                                   "Wpisane dane zostały w polach; ZAPISZ zapyta, czy zapisać je jako nowy rekord "
                                   "na końcu katalogu.").arg(byl));
        else if (PrzejdzDo(Ilosc, otwarte))
            powiedz(QStringLiteral("Inny program skrócił katalog: nie ma w nim już rekordu %1, który edytor "
                                   "pokazywał. Pola pokazują teraz ostatni rekord, %2.").arg(byl).arg(Biezacy));
        return;
    }
    if (!m_pokazany)
        return;
    katalog::RekordBajty teraz;
    if (!katalog::CzytajSurowy(NrPliku, Biezacy, teraz).Udany())
        return;
    if (teraz == m_naDysku.bajty) {
        m_powiadomiono.clear();
        return;
    }
    if (wpisywanie) {
        powiedz(QStringLiteral("Inny program zmienił rekord %1, który edytujesz. Wpisane dane zostały w polach; "
                               "ZAPISZ zapyta, czy zapisać je w miejsce zmian tamtego programu.").arg(Biezacy));
    } else if (PrzejdzDo(Biezacy, otwarte)) {
        powiedz(QStringLiteral("Inny program zmienił rekord %1, który edytor pokazuje. Pola pokazują go teraz "
                               "takim, jaki jest w pliku.").arg(Biezacy));
    }
}

void frmKatalog::PokazOdmowe(const katalog::Status &status, const QString &skutek)
{
    if (!status.JestObcaZmiana()) {
        PokazBlad(status.Komunikat() + skutek);
        return;
    }
    UzgodnijZDyskiem(false);
    // With no catalogue in the folder, repeating the command meets the same refusal, and a
    // question about the other program's changes would have no file to write into.
    std::vector<QByteArray> wpisy;
    if (katalog::ZnajdzWpisy(katalog::kNazwaKatalogu, wpisy).Udany() && wpisy.empty()) {
        PokazBlad(TrescBledu(status) + QStringLiteral("\n\nW folderze nie ma teraz pliku katalogu, więc edytor nie "
                                                      "może niczego zapisać. Przywróć plik katalog.dat na jego "
                                                      "miejsce: edytor otworzy go sam. ")
                  + (TrwaWpisywanie() ? QStringLiteral("Wpisane dane zostały w polach.")
                                      : QStringLiteral("Pola pokazują rekord %1 taki, jaki edytor ostatnio odczytał.")
                                                .arg(Biezacy)));
        return;
    }
    const QString teraz = TrwaWpisywanie()
            ? QStringLiteral("Wpisane dane zostały w polach; ZAPISZ zapyta, czy zapisać je w miejsce zmian tamtego "
                             "programu.")
            : QStringLiteral("Pola pokazują teraz rekord %1 taki, jaki jest w pliku; polecenie można powtórzyć.")
                      .arg(Biezacy);
    PokazBlad(TrescBledu(status) + QStringLiteral("\n\n") + teraz);
}
