// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tests' one hook on the catalogue layer's system calls: records every call, and makes
// a chosen one fail or kills the process there. Set while the object lives.

#include "przechwyt.h"

#include <QByteArray>

#include <vector>

#include <sys/types.h>

class Wywolania
{
public:
    struct Wpis {
        QByteArray nazwa;
        int fd = -1;
        QByteArray sciezka, cel;
        // Whether `fd` denotes a directory (AT_FDCWD: the working one), and which, as looked
        // at just before the call.
        bool folder = false;
        dev_t urzadzenie = 0;
        ino_t wezel = 0;
        bool TenSamFolder(const Wpis &inny) const
        {
            return folder && inny.folder && urzadzenie == inny.urzadzenie && wezel == inny.wezel;
        }
    };

    Wywolania();
    ~Wywolania();
    Wywolania(const Wywolania &) = delete;
    Wywolania &operator=(const Wywolania &) = delete;

    // Call k (counted from 1 since construction) fails with `blad`; with `kazde`, so does
    // every call after it. With `nazwa`, only the calls of that name count and fail.
    void ZawiedzNr(int k, int blad, bool kazde = false, const char *nazwa = nullptr);
    // The first call named `nazwa` fails with `blad`; with `kazde`, every call of that name.
    void ZawiedzNazwane(const char *nazwa, int blad, bool kazde = false) { ZawiedzNr(1, blad, kazde, nazwa); }
    // Call k kills the process with SIGKILL, before it is made.
    void ZabijNr(int k);

    int Ile() const { return int(m_lista.size()); }
    int Ile(const char *nazwa) const; // the calls of that name so far
    const std::vector<Wpis> &Lista() const { return m_lista; }
    // The name of the first call made to fail; empty while none has been.
    const QByteArray &Nieudane() const { return m_nieudane; }

private:
    int Przechwyc(const katalog::system::Wywolanie &w);

    std::vector<Wpis> m_lista;
    int m_nr = 0, m_blad = 0, m_zabij = 0;
    int m_liczone = 0; // the calls counted towards m_nr
    bool m_kazde = false;
    QByteArray m_nazwa, m_nieudane;
};
