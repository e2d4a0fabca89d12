// SPDX-License-Identifier: GPL-3.0-or-later
// The process on Windows. A GUI program there has no inherited standard descriptors to
// guard, no SIGXFSZ and no SIGTERM/SIGHUP from a terminal: the session's end and the task
// manager's close reach the window as a close, which frmKatalog handles. Qt ends the
// program itself when its window is destroyed.

#include "proces.h"

namespace proces {

bool PrzygotujProces() { return true; }

void PrzechwycSygnaly(QApplication &) {}

void PilnujOkien(QApplication &) {}

void ZakonczSygnalem() {}

} // namespace proces
