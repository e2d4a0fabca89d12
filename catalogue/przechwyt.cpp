// SPDX-License-Identifier: GPL-3.0-or-later
#include "przechwyt.h"

namespace katalog::system {
namespace {
Przechwyt &BiezacyPrzechwyt()
{
    static Przechwyt p;
    return p;
}
// A counter rather than a flag, so nested BezPrzechwytu objects keep the hook suspended until the
// outermost one ends, on their own thread only.
thread_local int t_bezPrzechwytu = 0;
} // namespace

BezPrzechwytu::BezPrzechwytu() { ++t_bezPrzechwytu; }
BezPrzechwytu::~BezPrzechwytu() { --t_bezPrzechwytu; }

// With no hook set, or while suspended, the answer is an empty Blad.
Blad Odmowa(const char *nazwa, int fd, const char *sciezka, const char *cel, int flagi)
{
    const Przechwyt &p = BiezacyPrzechwyt();
    return p && t_bezPrzechwytu == 0 ? p(Wywolanie{nazwa, fd, sciezka, cel, flagi}).blad : Blad();
}

void UstawPrzechwyt(Przechwyt p) { BiezacyPrzechwyt() = std::move(p); }

} // namespace katalog::system
