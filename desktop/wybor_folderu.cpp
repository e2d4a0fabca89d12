// SPDX-License-Identifier: GPL-3.0-or-later
// The menu's question at a first start: the user's data folder holds no catalogue yet, so
// where is the catalogue? A folder chosen in a folder dialog that starts in the home folder,
// or the data folder kept. The launcher asks this program and remembers the answer; the
// editor itself knows nothing of it and opens katalog.dat in the folder it starts in.
//
//   wybor-folderu DATA_FOLDER [REMEMBERED_FOLDER]
//
// REMEMBERED_FOLDER is an earlier answer whose folder is gone (a disk not connected): the
// question then says so. Prints the answer, the folder and a line break, on stdout and ends
// with status 0; status 2 when the user closed the question without an answer; status 3 when
// it cannot be asked (a platform without a screen, where nobody would see it).

#include "teksty_pl.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace {

constexpr int kBrakOdpowiedzi = 2;
constexpr int kNieMoznaZapytac = 3;

// Qt's folder dialog in Polish, whether or not Qt's own Polish translations are installed.
constexpr Tlumaczenie kTlumaczenia[] = {
    {"QFileDialog", "Look in:", "Szukaj w:"},
    {"QFileDialog", "Directory:", "Folder:"},
    {"QFileDialog", "Files of type:", "Pliki typu:"},
    {"QFileDialog", "Directories", "Foldery"},
    {"QFileDialog", "&Choose", "&Wybierz"},
    {"QFileDialog", "Back", "Wstecz"},
    {"QFileDialog", "Forward", "Dalej"},
    {"QFileDialog", "Parent Directory", "Folder nadrzędny"},
    {"QFileDialog", "Create New Folder", "Utwórz nowy folder"},
    {"QFileDialog", "New Folder", "Nowy folder"},
    {"QFileDialog", "&New Folder", "&Nowy folder"},
    {"QFileDialog", "List View", "Lista"},
    {"QFileDialog", "Detail View", "Szczegóły"},
    {"QFileDialog", "Sidebar", "Panel boczny"},
    {"QFileDialog", "&Rename", "Zmień &nazwę"},
    {"QFileDialog", "&Delete", "&Usuń"},
    {"QFileDialog", "Show &hidden files", "Pokaż &ukryte pliki"},
    {"QFileDialog", "My Computer", "Komputer"},
    {"QFileDialog", "Computer", "Komputer"},
    {"QFileSystemModel", "Name", "Nazwa"},
    {"QFileSystemModel", "Size", "Rozmiar"},
    {"QFileSystemModel", "Type", "Typ"},
    {"QFileSystemModel", "Date Modified", "Data modyfikacji"},
    {"QFileSystemModel", "Computer", "Komputer"},
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication aplikacja(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("zwd-edytor"));
    const QStringList argumenty = QCoreApplication::arguments();
    if (argumenty.size() < 2 || argumenty.size() > 3) {
        std::fputs("użycie: wybor-folderu FOLDER_DANYCH [ZAPAMIĘTANY_FOLDER]\n", stderr);
        return kNieMoznaZapytac;
    }
    const QString platforma = QGuiApplication::platformName();
    if (platforma == QLatin1String("offscreen") || platforma == QLatin1String("minimal"))
        return kNieMoznaZapytac;
    ZainstalujPolskieTeksty(aplikacja);
    ZainstalujTlumaczenia(aplikacja, kTlumaczenia);

    const QString dane = argumenty.at(1);
    QString tekst;
    if (argumenty.size() == 3)
        tekst = QStringLiteral("Zapamiętanego folderu katalogu %1 nie ma (może jest na dysku, który "
                               "nie jest podłączony).\n\n")
                        .arg(QDir::toNativeSeparators(argumenty.at(2)));
    tekst += QStringLiteral("W folderze danych %1 nie ma jeszcze katalogu (katalog.dat).\n\n"
                            "Gdzie jest Twój katalog? Wskaż jego folder albo zostaw folder danych: "
                            "edytor utworzy w nim pusty katalog.")
                     .arg(QDir::toNativeSeparators(dane));

    QString folder;
    while (folder.isEmpty()) {
        QMessageBox pytanie(QMessageBox::Question, QStringLiteral("Folder katalogu"), tekst);
        QPushButton *wskaz = pytanie.addButton(QStringLiteral("&Wskaż folder…"), QMessageBox::AcceptRole);
        QPushButton *zostaw = pytanie.addButton(QStringLiteral("&Zostaw folder danych"), QMessageBox::AcceptRole);
        pytanie.addButton(QMessageBox::Cancel);
        pytanie.setDefaultButton(wskaz);
        pytanie.exec();
        if (pytanie.clickedButton() == zostaw) {
            folder = dane;
        } else if (pytanie.clickedButton() == wskaz) {
            // Cancelled, the folder dialog brings the question back.
            folder = QFileDialog::getExistingDirectory(nullptr, QStringLiteral("Wybierz folder katalogu"),
                                                       QDir::homePath());
        } else {
            return kBrakOdpowiedzi;
        }
    }
    const QByteArray wynik = QFile::encodeName(folder) + '\n';
    if (std::fwrite(wynik.constData(), 1, wynik.size(), stdout) != size_t(wynik.size()) || std::fflush(stdout) != 0)
        return kNieMoznaZapytac;
    return 0;
}
