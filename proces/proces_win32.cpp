// SPDX-License-Identifier: GPL-3.0-or-later
// The process on Windows. A GUI program there has no inherited standard descriptors to
// guard, no SIGXFSZ and no SIGTERM/SIGHUP from a terminal: the session's end and the task
// manager's close reach the window as a close, which frmKatalog handles. Qt ends the
// program itself when its window is destroyed.
//
// The editor opens katalog.dat in the folder it starts in. Explorer's "Otwórz za pomocą"
// gives it one katalog.dat as its argument: the editor then starts in that file's folder,
// or refuses with a message, never opening a catalogue in another folder. Nor does it make a
// new catalogue in the Windows folder or in its own, where a start in the wrong folder lands.
//
// A program without a console has no standard error that anyone reads: what stops the start
// is said in a message box.

#include "proces.h"
#include "ustawienia.h"

#include <QLibraryInfo>
#include <QString>

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace proces {
namespace {

std::wstring Szeroki(const char *utf8)
{
    std::wstring wynik(std::size_t(MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wynik.data(), int(wynik.size()));
    if (!wynik.empty())
        wynik.pop_back();
    return wynik;
}

// The folder of the catalogue named on the command line made the working folder; the
// message to show when that cannot be, empty when it is done or nothing was named.
std::wstring PrzejdzDoKataloguZArgumentu()
{
    int ile = 0;
    LPWSTR *argumenty = CommandLineToArgvW(GetCommandLineW(), &ile);
    if (!argumenty)
        return {};
    std::wstring blad;
    if (ile > 2) {
        blad = L"Edytor otwiera jeden plik katalog.dat naraz.";
    } else if (ile == 2) {
        const std::wstring plik = argumenty[1];
        const std::size_t ukosnik = plik.find_last_of(L"\\/");
        const std::wstring nazwa = ukosnik == std::wstring::npos ? plik : plik.substr(ukosnik + 1);
        const std::wstring folder = ukosnik == std::wstring::npos ? std::wstring() : plik.substr(0, ukosnik + 1);
        if (CompareStringOrdinal(nazwa.c_str(), -1, L"katalog.dat", -1, TRUE) != CSTR_EQUAL)
            blad = L"Edytor otwiera tylko plik katalog.dat, a wskazano plik " + plik + L".";
        else if (!folder.empty() && !SetCurrentDirectoryW(folder.c_str()))
            blad = L"Nie można przejść do folderu " + folder + L", w którym leży wskazany katalog.";
    }
    LocalFree(argumenty);
    return blad;
}

std::wstring Zmienna(const wchar_t *nazwa)
{
    const DWORD dlugosc = GetEnvironmentVariableW(nazwa, nullptr, 0);
    if (dlugosc == 0)
        return {};
    std::wstring wynik(dlugosc, L'\0');
    wynik.resize(GetEnvironmentVariableW(nazwa, wynik.data(), dlugosc));
    return wynik;
}

// The full, long form of a folder's path without a trailing backslash, to compare two; as it
// is when the system cannot say more.
std::wstring PelnaSciezka(const std::wstring &sciezka)
{
    std::wstring pelna(MAX_PATH, L'\0');
    DWORD n = GetFullPathNameW(sciezka.c_str(), DWORD(pelna.size()), pelna.data(), nullptr);
    if (n >= pelna.size()) {
        pelna.resize(n);
        n = GetFullPathNameW(sciezka.c_str(), n, pelna.data(), nullptr);
    }
    pelna.resize(n < pelna.size() ? n : 0);
    if (pelna.empty())
        pelna = sciezka;
    std::wstring dluga(pelna.size() + MAX_PATH, L'\0');
    n = GetLongPathNameW(pelna.c_str(), dluga.data(), DWORD(dluga.size()));
    if (n > 0 && n < dluga.size()) {
        dluga.resize(n);
        pelna = dluga;
    }
    while (pelna.size() > 3 && (pelna.back() == L'\\' || pelna.back() == L'/'))
        pelna.pop_back();
    return pelna;
}

bool TakieSame(const std::wstring &a, const std::wstring &b)
{
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether `folder` is `nadrzedny` or lies in it; both full paths.
bool WFolderze(const std::wstring &folder, const std::wstring &nadrzedny)
{
    if (folder.size() < nadrzedny.size())
        return false;
    return TakieSame(folder.substr(0, nadrzedny.size()), nadrzedny)
            && (folder.size() == nadrzedny.size() || folder[nadrzedny.size()] == L'\\');
}

std::wstring FolderProgramu()
{
    std::wstring sciezka(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, sciezka.data(), DWORD(sciezka.size()));
        if (n == 0)
            return {};
        if (n < sciezka.size()) {
            sciezka.resize(n);
            break;
        }
        sciezka.resize(sciezka.size() * 2);
    }
    const std::size_t ukosnik = sciezka.find_last_of(L"\\/");
    return ukosnik == std::wstring::npos ? std::wstring() : PelnaSciezka(sciezka.substr(0, ukosnik + 1));
}

// Qt opens its window through the platform plugin platforms\qwindows.dll, which it looks
// for in the plugin folders of QCoreApplication::libraryPaths (the program's folder, Qt's
// own, QT_PLUGIN_PATH) and in QT_QPA_PLATFORM_PLUGIN_PATH. Without it Qt shows its own
// English box and ends. The message to show instead when it is in none of them; empty when it
// is there, or when another platform is asked for (the tests' offscreen).
std::wstring BrakWtyczkiOkien()
{
    std::wstring platforma = Zmienna(L"QT_QPA_PLATFORM");
    platforma = platforma.substr(0, platforma.find(L':'));
    if (!platforma.empty() && !TakieSame(platforma, L"windows"))
        return {};
    const std::wstring program = FolderProgramu();
    std::vector<std::wstring> foldery{program + L"\\platforms",
                                      QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdWString() + L"\\platforms"};
    // Plugin folders, whose platforms\ Qt reads, and the platform plugins' own folders.
    const std::pair<const wchar_t *, const wchar_t *> kZmienne[] = {{L"QT_PLUGIN_PATH", L"\\platforms"},
                                                                    {L"QT_QPA_PLATFORM_PLUGIN_PATH", L""}};
    for (const auto &[zmienna, podfolder] : kZmienne) {
        const std::wstring lista = Zmienna(zmienna);
        for (std::size_t od = 0; od <= lista.size();) {
            const std::size_t koniec = std::min(lista.find(L';', od), lista.size());
            if (koniec > od)
                foldery.push_back(lista.substr(od, koniec - od) + podfolder);
            od = koniec + 1;
        }
    }
    for (const std::wstring &folder : foldery) {
        const DWORD atrybuty = GetFileAttributesW((folder + L"\\qwindows.dll").c_str());
        if (atrybuty != INVALID_FILE_ATTRIBUTES && !(atrybuty & FILE_ATTRIBUTE_DIRECTORY))
            return {};
    }
    return L"Nie można uruchomić edytora: w folderze programu " + program
            + L" brakuje pliku platforms\\qwindows.dll, przez który biblioteka Qt otwiera okna w Windows."
              L"\n\nZainstaluj program ponownie, aby przywrócić brakujący plik.";
}

// A start in the wrong folder lands in the Windows folder (Wine's choice, and the system's
// for some ways of starting) or in the program's own folder. No catalogue is made there: the
// user's catalogue is elsewhere, and the editor would silently edit a new, empty one. A
// katalog.dat that is already there is the user's and opens as anywhere else. The message
// that says where the editor was started and how to start it in the catalogue's folder;
// empty when the folder is fine.
std::wstring ZlyFolderStartu()
{
    const DWORD brak = GetFileAttributesW(L"katalog.dat") == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0;
    if (brak != ERROR_FILE_NOT_FOUND && brak != ERROR_PATH_NOT_FOUND)
        return {};
    const std::wstring roboczy = PelnaSciezka(L".");
    std::wstring windows(MAX_PATH, L'\0');
    const UINT n = GetSystemWindowsDirectoryW(windows.data(), UINT(windows.size()));
    windows.resize(n < windows.size() ? n : 0);
    const wchar_t *jaki = nullptr;
    if (!windows.empty() && WFolderze(roboczy, PelnaSciezka(windows)))
        jaki = L"folder systemu Windows";
    else if (const std::wstring program = FolderProgramu(); !program.empty() && TakieSame(roboczy, program))
        jaki = L"folder, w którym zainstalowano sam program";
    if (!jaki)
        return {};
    return L"Edytor uruchomiono w folderze " + roboczy + L". To " + jaki
            + L", a nie folder katalogu: nie ma w nim pliku katalog.dat i edytor nie utworzy go tutaj."
              L"\n\nUruchom edytor w folderze, w którym leży katalog.dat: skrótem ZWD EDYTOR z menu Start "
              L"(uruchamia edytor w folderze katalogu wybranym przy instalacji), poleceniem „Otwórz za pomocą” "
              L"na pliku katalog.dat albo ze skrótu, którego pole „Rozpocznij w” wskazuje ten folder. "
              L"Windows uruchamia program w innym folderze m.in. wtedy, gdy ścieżka folderu startowego "
              L"ma więcej niż 260 znaków.";
}

void Powiedz(const std::wstring &tekst, UINT ikona)
{
    MessageBoxW(nullptr, (tekst + L"\n\nProgram zostanie zamknięty.").c_str(),
                Szeroki(ustawienia::kTytulAplikacji).c_str(), MB_OK | ikona);
}

} // namespace

bool PrzygotujProces()
{
    if (const std::wstring blad = PrzejdzDoKataloguZArgumentu(); !blad.empty()) {
        Powiedz(blad, MB_ICONWARNING);
        return false;
    }
    if (const std::wstring blad = BrakWtyczkiOkien(); !blad.empty()) {
        Powiedz(blad, MB_ICONERROR);
        return false;
    }
    if (const std::wstring blad = ZlyFolderStartu(); !blad.empty()) {
        Powiedz(blad, MB_ICONWARNING);
        return false;
    }
    return true;
}

void ZglosBrakOkien()
{
    Powiedz(L"Nie można otworzyć okna edytora: biblioteka Qt nie uruchomiła wtyczki okien "
            L"platforms\\qwindows.dll z folderu programu " + FolderProgramu()
                    + L".\n\nZainstaluj program ponownie, aby przywrócić jego pliki.",
            MB_ICONERROR);
}

void PrzechwycSygnaly(QApplication &) {}

void PilnujOkien(QApplication &) {}

void ZakonczSygnalem() {}

} // namespace proces
