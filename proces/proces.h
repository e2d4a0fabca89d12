// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The process around the window: what the system may hand the program at its start (closed
// standard descriptors, no display) and do to it while it runs (a termination signal, a
// file-size limit, its window destroyed from outside). proces.cpp holds what all platforms
// share, proces_posix.cpp and proces_win32.cpp the rest.

#include <memory>

class QApplication;

namespace proces {

// First thing in main. Opens descriptors 0-2 on /dev/null where they are closed, so that no
// file or connection opened later becomes the program's stderr. Ignores SIGXFSZ, so that a
// write past a file-size limit fails with EFBIG and is reported like any failed write
// instead of killing the program halfway. Raises a soft limit of open files too low for the
// window and a rewrite. False when /dev/null cannot be opened, or when the hard limit of
// open files is too low, which has then been said on stderr. In a Wayland session that has X
// besides, prefers X, whose window manager draws a frame that honours the fixed size, unless
// QT_QPA_PLATFORM names a platform. On Windows, where none of that applies, it changes to the
// folder of a katalog.dat given as the argument (Explorer's "Otwórz za pomocą"), and is false
// after a message box when the command line, a missing window plugin or the folder it was
// started in rules the start out.
bool PrzygotujProces();

// Constructs the application. When the platform cannot start (no graphical display), says
// so in Polish with ZglosBrakOkien and ends the process with status 1; Qt's own warnings from
// the attempt are dropped then, and passed on unchanged when the start succeeds.
std::unique_ptr<QApplication> UtworzAplikacje(int &argc, char **argv);

// Tells the user, where the platform's user looks, that no window can open: on stderr,
// naming DISPLAY and WAYLAND_DISPLAY, on Linux; in a message box naming the window plugin on
// Windows. Called from inside Qt's failed start.
void ZglosBrakOkien();

// SIGTERM, SIGINT and SIGHUP end the event loop. A thread of its own takes them (they are
// blocked in every other thread since PrzygotujProces) and only writes to a pipe, which the
// event loop reads, so a command in progress (a rewrite of the catalogue) runs to its end
// first and nothing is left half done; the first signal that came is the one the program
// ends by. A signal that was ignored when the program started stays ignored.
void PrzechwycSygnaly(QApplication &aplikacja);

// Ends the event loop with status 1 when the native window of one of the program's open
// windows is destroyed from outside, so that the program does not run on without a window
// while holding the catalogue. (A lost X connection already ends the program in Qt.)
void PilnujOkien(QApplication &aplikacja);

// After the event loop and the window are gone: when a signal ended the loop, ends the
// process by that same signal, as the one who sent it expects. Returns otherwise.
void ZakonczSygnalem();

} // namespace proces
