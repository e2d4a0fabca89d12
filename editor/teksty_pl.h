// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
class QCoreApplication;

// Puts Qt's own visible texts that the editor shows (the standard buttons of message and
// input boxes, the fields' context menu) into Polish, whether or not the system has Qt's
// Polish translations installed.
void ZainstalujPolskieTeksty(QCoreApplication &aplikacja);
