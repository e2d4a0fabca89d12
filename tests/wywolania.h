#pragma once
// The tests' one hook on the catalogue layer's system calls: records every call, and makes
// a chosen one fail or kills the process there. Set while the object lives.

#include "sysio.h"

#include <QByteArray>

#include <vector>

class Wywolania
{
public:
    struct Wpis {
        QByteArray nazwa;
        int fd = -1;
        QByteArray sciezka, cel;
        // The descriptor is the working directory (looked at just before the call).
        bool folderRoboczy = false;
    };

    Wywolania();
    ~Wywolania();
    Wywolania(const Wywolania &) = delete;
    Wywolania &operator=(const Wywolania &) = delete;

    // Call k (counted from 1 since construction) fails with `blad`; with `kazde`, so does
    // every call after it.
    void ZawiedzNr(int k, int blad, bool kazde = false);
    // The first call named `nazwa` fails with `blad`; with `kazde`, every call of that name.
    void ZawiedzNazwane(const char *nazwa, int blad, bool kazde = false);
    // Call k kills the process with SIGKILL, before it is made.
    void ZabijNr(int k);

    int Ile() const { return int(m_lista.size()); }
    const std::vector<Wpis> &Lista() const { return m_lista; }
    // The name of the first call made to fail; empty while none has been.
    const QByteArray &Nieudane() const { return m_nieudane; }

private:
    int Przechwyc(const katalog::system::Wywolanie &w);

    std::vector<Wpis> m_lista;
    int m_nr = 0, m_blad = 0, m_zabij = 0;
    bool m_kazde = false;
    QByteArray m_nazwa, m_nieudane;
};
