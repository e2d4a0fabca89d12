// SPDX-License-Identifier: GPL-3.0-or-later
#include "sysio.h"
#include "sysio_przechwyt.h"

#include <cerrno>

namespace katalog::system {
namespace {
// Keeps one hook for the whole process, which UstawPrzechwyt replaces and Odmowa consults, built
// on first use.
Przechwyt &BiezacyPrzechwyt()
{
    static Przechwyt p;
    return p;
}
} // namespace

bool Odmowa(const char *nazwa, int fd, const char *sciezka, const char *cel)
{
    const Przechwyt &p = BiezacyPrzechwyt();
    // Calling an empty std::function would throw std::bad_function_call.
    if (!p)
        return false;
    if (const int blad = p(Wywolanie{nazwa, fd, sciezka, cel})) {
        errno = blad;
        return true;
    }
    return false;
}

// Passing an empty function removes the hook, so later calls go straight through.
void UstawPrzechwyt(Przechwyt p) { BiezacyPrzechwyt() = std::move(p); }

} // namespace katalog::system
