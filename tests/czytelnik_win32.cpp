// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for another program that reads the catalogue on Windows: it opens the file in
// one share mode, reads it whole, holds it for a moment, closes it, and starts again 100 ms
// later (at once while the file will not open), until its standard input is closed. It prints "otwarty" once, after its first open.
//
//   czytelnik_win32 FILE MODE HOLD_MS
//   MODE: 0 (no sharing), r (FILE_SHARE_READ), rw (READ|WRITE), rwd (READ|WRITE|DELETE),
//         fopen (_wfopen "rb", as a C program reads)

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::wstring Szeroka(const char *nazwa)
{
    std::wstring wynik(std::strlen(nazwa), L'\0');
    wynik.resize(std::size_t(MultiByteToWideChar(CP_ACP, 0, nazwa, -1, wynik.data(), int(wynik.size()) + 1)));
    if (!wynik.empty())
        wynik.pop_back();
    return wynik;
}

void Zglos(bool &zgloszony)
{
    if (zgloszony)
        return;
    zgloszony = true;
    std::fputs("otwarty\n", stdout);
    std::fflush(stdout);
}

// Holds the file open for `ms` milliseconds, or until `koniec` says to end.
template <typename Koniec>
void Trzymaj(DWORD ms, Koniec koniec)
{
    for (DWORD minelo = 0; minelo < ms && !koniec(); minelo += 10)
        Sleep(10);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fputs("użycie: czytelnik_win32 PLIK 0|r|rw|rwd|fopen TRZYMAJ_MS\n", stderr);
        return 2;
    }
    const std::wstring nazwa = Szeroka(argv[1]);
    const std::string tryb = argv[2];
    const DWORD trzymaj = DWORD(std::atoi(argv[3]));
    DWORD dzielenie = 0;
    if (tryb == "r")
        dzielenie = FILE_SHARE_READ;
    else if (tryb == "rw")
        dzielenie = FILE_SHARE_READ | FILE_SHARE_WRITE;
    else if (tryb == "rwd")
        dzielenie = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    else if (tryb != "0" && tryb != "fopen")
        return 2;
    std::vector<char> bufor(1 << 16);
    bool zgloszony = false;
    const HANDLE wejscie = GetStdHandle(STD_INPUT_HANDLE);
    // Ends once the test closes our input, with every handle of the file closed.
    const auto koniec = [wejscie] { return !PeekNamedPipe(wejscie, nullptr, 0, nullptr, nullptr, nullptr); };
    while (!koniec()) {
        if (tryb == "fopen") {
            if (FILE *f = _wfopen(nazwa.c_str(), L"rb")) {
                while (std::fread(bufor.data(), 1, bufor.size(), f) > 0) {
                }
                Zglos(zgloszony);
                Trzymaj(trzymaj, koniec);
                std::fclose(f);
                Trzymaj(100, koniec);
            }
        } else {
            const HANDLE h = CreateFileW(nazwa.c_str(), GENERIC_READ, dzielenie, nullptr, OPEN_EXISTING, 0, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                DWORD przeczytane = 0;
                while (ReadFile(h, bufor.data(), DWORD(bufor.size()), &przeczytane, nullptr) && przeczytane > 0) {
                }
                Zglos(zgloszony);
                Trzymaj(trzymaj, koniec);
                CloseHandle(h);
                Trzymaj(100, koniec);
            }
        }
        Sleep(1);
    }
    return 0;
}
