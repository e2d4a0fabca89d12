// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's controls as data: one row a control, in tab order. Geometry is in twips.

#include "frmkatalog.h"

#include <QString>
#include <Qt>

// What a field shows of the record, and so how its text is converted.
enum class RodzajPola { Tekst, Single, HFE };

struct frmKatalog::OpisPola {
    QLineEdit *frmKatalog::*kontrolka;
    const char *nazwa;
    const char *podpowiedz;
    int lewy, gorny, szerokosc, wysokosc;
    int dlugoscMaks; // the most the user may type; a longer stored value is still shown whole
    RodzajPola rodzaj;
    QString katalog::Tranzystor::*tekst; // for RodzajPola::Tekst only
    float katalog::Tranzystor::*liczba;  // for RodzajPola::Single only
};

struct frmKatalog::OpisPodpisu {
    QLabel *frmKatalog::*kontrolka;
    const char *nazwa;
    const char *tekst;
    int lewy, gorny, szerokosc, wysokosc;
    Qt::Alignment wyrownanie;
    int pole; // index into kPola of the field it names
};

struct frmKatalog::OpisPrzycisku {
    QPushButton *frmKatalog::*kontrolka;
    const char *nazwa;
    const char *tekst;
    int lewy, gorny, szerokosc, wysokosc;
};

// Twips to logical pixels, at 15 twips per pixel.
constexpr int piksele(int twipy) { return twipy / 15; }
