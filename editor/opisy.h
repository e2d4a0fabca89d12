#pragma once
// The window's controls as data: one row a control, in tab order. Geometry is in twips.

#include "frmkatalog.h"

#include <QString>
#include <Qt>

struct frmKatalog::OpisPola {
    QLineEdit *frmKatalog::*kontrolka;
    const char *nazwa;
    const char *podpowiedz;
    int left, top, width, height;
    int maxLength;
    // The record field shown: a text of `szerokosc` bytes, a single, or (neither) HFE.
    QString katalog::Tranzystor::*tekst;
    int szerokosc;
    float katalog::Tranzystor::*liczba;
};

struct frmKatalog::OpisPodpisu {
    QLabel *frmKatalog::*kontrolka;
    const char *nazwa;
    const char *tekst;
    int left, top, width, height;
    Qt::Alignment wyrownanie;
    int pole; // index into kPola of the field it names
};

struct frmKatalog::OpisPrzycisku {
    QPushButton *frmKatalog::*kontrolka;
    const char *nazwa;
    const char *tekst;
    int left, top, width, height;
    void (frmKatalog::*klik)();
};

// Twips to logical pixels, at 15 twips per pixel.
constexpr int piksele(int twipy) { return twipy / 15; }
