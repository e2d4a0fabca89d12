// SPDX-License-Identifier: GPL-3.0-or-later
// The process on Windows. A GUI program there has no inherited standard descriptors to
// guard, no SIGXFSZ and no SIGTERM/SIGHUP from a terminal: the session's end and the task
// manager's close reach the window as a close, which frmKatalog handles. Qt ends the
// program itself when its window is destroyed.
//
// The editor opens katalog.dat in the folder it starts in. Explorer's "Otwórz za pomocą"
// gives it one katalog.dat as its argument: the editor then starts in that file's folder,
// or refuses with a message, never opening a catalogue in another folder.

#include "proces.h"
#include "ustawienia.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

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

} // namespace

bool PrzygotujProces()
{
    const std::wstring blad = PrzejdzDoKataloguZArgumentu();
    if (blad.empty())
        return true;
    MessageBoxW(nullptr, (blad + L"\n\nProgram zostanie zamknięty.").c_str(),
                Szeroki(ustawienia::kTytulAplikacji).c_str(), MB_OK | MB_ICONWARNING);
    return false;
}

void PrzechwycSygnaly(QApplication &) {}

void PilnujOkien(QApplication &) {}

void ZakonczSygnalem() {}

} // namespace proces
