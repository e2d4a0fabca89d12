// SPDX-License-Identifier: GPL-3.0-or-later
#include "strona_kodowa.h"

#include <windows.h>

namespace katalog {

namespace {
constexpr UINT kStronaKodowa = 1250;
}

// The system's converter, without best-fit mapping: the way back must give each byte
// itself, not a look-alike.
bool ZnakiStronyKodowej(char16_t (&znaki)[256])
{
    char wszystkie[256];
    for (int i = 0; i < 256; ++i)
        wszystkie[i] = char(i);
    wchar_t szerokie[256];
    if (MultiByteToWideChar(kStronaKodowa, 0, wszystkie, 256, szerokie, 256) != 256)
        return false;
    char zpowrotem[256];
    BOOL zastepczy = FALSE;
    if (WideCharToMultiByte(kStronaKodowa, WC_NO_BEST_FIT_CHARS, szerokie, 256, zpowrotem, 256, nullptr, &zastepczy) != 256
        || zastepczy)
        return false;
    for (int i = 0; i < 256; ++i) {
        if (zpowrotem[i] != wszystkie[i])
            return false;
        znaki[i] = char16_t(szerokie[i]);
    }
    return true;
}

} // namespace katalog
