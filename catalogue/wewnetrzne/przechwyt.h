// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The test hook on the platform layer's system calls. Each implementation of platforma.h
// asks it before every call it makes, so that a test can make any one of them fail (or stop
// the process there) and check that nothing is lost. In the program no hook is set.
//
// A call is named after the POSIX call it is (openat, pread, pwrite, fsync, renameat for a
// rename that may replace, renameat2 for one that may not, opendir for a folder's listing,
// ioctl, ...). The Win32 side names each of its calls after the POSIX call it does the work
// of (WriteFile at an offset is "pwrite", MoveFileExW replacing "renameat"), so that one
// test, which looks for a write and then a flush, reads the same on both systems.

#include "status.h"

#include <functional>

namespace katalog::system {

// The working folder as Wywolanie::fd names it, for a call in the working folder.
inline constexpr int kFolderRoboczy = -100;

// What a call is about to do: its name, and the descriptor and paths it was given, so that
// a hook can tell, say, a folder's fsync from a file's. Converts to the name, for a hook that
// needs nothing more.
struct Wywolanie {
    const char *nazwa;
    int fd = -1;                    // the descriptor acted on; for a call in a folder, the folder's
    const char *sciezka = nullptr;  // the path, or for a rename or link the source
    const char *cel = nullptr;      // a rename's or link's target
    int flagi = 0;                  // an open's flags (O_*), for the calls that take them
    operator const char *() const { return nazwa; }
};

// What the hook answers: 0 lets the call go ahead; an errno value makes the call fail with
// it, as that POSIX call would, without calling; a Blad makes it fail so, which also gives the
// failures that no system code means (Blad::UtraconyUchwyt).
struct Odpowiedz {
    Odpowiedz(int kod = 0) : blad(kod) {}
    Odpowiedz(Blad b) : blad(b) {}
    Blad blad;
};
// Called with the call's description before the real call.
using Przechwyt = std::function<Odpowiedz(const Wywolanie &wywolanie)>;
void UstawPrzechwyt(Przechwyt przechwyt);

// For the implementations: the failure the hook asks the call `nazwa` to fail with, or none
// to make it. `fd`, `sciezka` and `cel` are what the call was given, as Wywolanie describes
// them, and `flagi` an open's flags.
Blad Odmowa(const char *nazwa, int fd = -1, const char *sciezka = nullptr, const char *cel = nullptr, int flagi = 0);

// While one lives, this thread's calls are not asked about: the calls of the lock file that
// other computers see, whose failure fails no catalogue operation (the editor then keeps the
// lock byte alone), as the calls that cannot fail one are never asked about.
class BezPrzechwytu
{
public:
    BezPrzechwytu();
    ~BezPrzechwytu();
    BezPrzechwytu(const BezPrzechwytu &) = delete;
    BezPrzechwytu &operator=(const BezPrzechwytu &) = delete;
};

} // namespace katalog::system
