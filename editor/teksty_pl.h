// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <span>

class QCoreApplication;

// One of Qt's own texts, in the translation context Qt looks it up in, and its Polish form.
struct Tlumaczenie {
    const char *kontekst;
    const char *tekst;
    const char *polski;
};

// Puts Qt's own visible texts that the editor shows (the standard buttons of message and
// input boxes, the fields' context menu) into Polish, whether or not the system has Qt's
// Polish translations installed.
void ZainstalujPolskieTeksty(QCoreApplication &aplikacja);

// The same for a table of further texts, which must live as long as the application.
void ZainstalujTlumaczenia(QCoreApplication &aplikacja, std::span<const Tlumaczenie> tlumaczenia);
