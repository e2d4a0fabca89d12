// SPDX-License-Identifier: GPL-3.0-or-later
// What a Windows user sees and does, for the Wine tests: the texts of a window (a message box,
// an installer's page), a click on one of its buttons, and a command line run as Windows runs
// the commands it registers, with its exit status.
//
//   okna_win32 okno TITLE SECONDS       waits up to SECONDS for a visible window titled exactly
//                                       TITLE (or beginning so, for TITLE ending in "*") and prints
//                                       the texts of its visible controls, one a line, in UTF-8;
//                                       status 1 when none came
//   okna_win32 nacisnij TITLE BUTTON    clicks the visible button BUTTON (its text, "&" included)
//                                       of that window; status 1 when there is none
//   okna_win32 uruchom COMMAND_LINE     runs COMMAND_LINE with CreateProcessW, waits for it and
//                                       ends with its exit status; 255 when it does not start

#include <windows.h>

#include <cstdio>
#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring &tekst)
{
    std::string wynik(std::size_t(WideCharToMultiByte(CP_UTF8, 0, tekst.c_str(), int(tekst.size()), nullptr, 0, nullptr, nullptr)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, tekst.c_str(), int(tekst.size()), wynik.data(), int(wynik.size()), nullptr, nullptr);
    return wynik;
}

// Asked of the window itself: GetWindowTextW gives another process's edit field only the text
// it was created with.
std::wstring Tekst(HWND okno)
{
    DWORD_PTR dlugosc = 0;
    if (!SendMessageTimeoutW(okno, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &dlugosc))
        return {};
    std::wstring wynik(std::size_t(dlugosc) + 1, L'\0');
    DWORD_PTR ile = 0;
    if (!SendMessageTimeoutW(okno, WM_GETTEXT, wynik.size(), reinterpret_cast<LPARAM>(wynik.data()), SMTO_ABORTIFHUNG,
                             5000, &ile))
        return {};
    wynik.resize(std::min<std::size_t>(ile, dlugosc));
    return wynik;
}

struct Szukane {
    std::wstring tytul;
    HWND znalezione = nullptr;
};

BOOL CALLBACK PorownajTytul(HWND okno, LPARAM dane)
{
    auto *szukane = reinterpret_cast<Szukane *>(dane);
    const std::wstring tytul = Tekst(okno);
    const std::wstring &wzor = szukane->tytul;
    const bool pasuje = !wzor.empty() && wzor.back() == L'*' ? tytul.compare(0, wzor.size() - 1, wzor, 0, wzor.size() - 1) == 0
                                                             : tytul == wzor;
    if (IsWindowVisible(okno) && pasuje) {
        szukane->znalezione = okno;
        return FALSE;
    }
    return TRUE;
}

HWND Znajdz(const std::wstring &tytul, DWORD sekundy)
{
    Szukane szukane{tytul};
    for (DWORD minelo = 0;; minelo += 100) {
        EnumWindows(PorownajTytul, reinterpret_cast<LPARAM>(&szukane));
        if (szukane.znalezione || minelo >= sekundy * 1000)
            return szukane.znalezione;
        Sleep(100);
    }
}

BOOL CALLBACK DodajKontrolke(HWND okno, LPARAM dane)
{
    if (IsWindowVisible(okno))
        reinterpret_cast<std::vector<HWND> *>(dane)->push_back(okno);
    return TRUE;
}

// Every visible control of `okno`, the inner dialogs' controls among them.
std::vector<HWND> Kontrolki(HWND okno)
{
    std::vector<HWND> wynik;
    EnumChildWindows(okno, DodajKontrolke, reinterpret_cast<LPARAM>(&wynik));
    return wynik;
}

int Okno(const std::wstring &tytul, DWORD sekundy)
{
    const HWND okno = Znajdz(tytul, sekundy);
    if (!okno)
        return 1;
    for (HWND kontrolka : Kontrolki(okno)) {
        const std::string tekst = Utf8(Tekst(kontrolka));
        if (!tekst.empty())
            std::printf("%s\n", tekst.c_str());
    }
    return 0;
}

int Nacisnij(const std::wstring &tytul, const std::wstring &przycisk)
{
    const HWND okno = Znajdz(tytul, 10);
    if (!okno)
        return 1;
    for (HWND kontrolka : Kontrolki(okno)) {
        wchar_t klasa[16];
        if (GetClassNameW(kontrolka, klasa, 16) && _wcsicmp(klasa, L"Button") == 0 && Tekst(kontrolka) == przycisk
            && IsWindowEnabled(kontrolka)) {
            // A click without the pointer and the focus that X would need; posted, so that a
            // box the click opens does not hold this program up.
            PostMessageW(kontrolka, BM_CLICK, 0, 0);
            return 0;
        }
    }
    return 1;
}

int Uruchom(std::wstring wiersz)
{
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION proces{};
    if (!CreateProcessW(nullptr, wiersz.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &proces)) {
        std::fprintf(stderr, "CreateProcessW: błąd %lu\n", GetLastError());
        return 255;
    }
    CloseHandle(proces.hThread);
    WaitForSingleObject(proces.hProcess, INFINITE);
    DWORD status = 255;
    GetExitCodeProcess(proces.hProcess, &status);
    CloseHandle(proces.hProcess);
    return int(status);
}

} // namespace

int main()
{
    int ile = 0;
    LPWSTR *argumenty = CommandLineToArgvW(GetCommandLineW(), &ile);
    const std::vector<std::wstring> a(argumenty, argumenty + ile);
    LocalFree(argumenty);
    if (a.size() == 4 && a[1] == L"okno")
        return Okno(a[2], DWORD(_wtoi(a[3].c_str())));
    if (a.size() == 4 && a[1] == L"nacisnij")
        return Nacisnij(a[2], a[3]);
    if (a.size() == 3 && a[1] == L"uruchom")
        return Uruchom(a[2]);
    std::fputs("użycie: okna_win32 okno TYTUŁ SEKUNDY | nacisnij TYTUŁ PRZYCISK | uruchom WIERSZ_POLECEŃ\n", stderr);
    return 2;
}
