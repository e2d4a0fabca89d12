// SPDX-License-Identifier: GPL-3.0-or-later
#include "wywolania.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Wywolania::Wywolania()
{
    katalog::system::UstawPrzechwyt([this](const katalog::system::Wywolanie &w) { return Przechwyc(w); });
}

Wywolania::~Wywolania() { katalog::system::UstawPrzechwyt(nullptr); }

void Wywolania::ZawiedzNr(int k, int blad, bool kazde, const char *nazwa)
{
    m_nr = k, m_blad = blad, m_kazde = kazde;
    m_nazwa = nazwa;
    m_liczone = 0;
}

int Wywolania::Ile(const char *nazwa) const
{
    return int(std::count_if(m_lista.begin(), m_lista.end(), [nazwa](const Wpis &w) { return w.nazwa == nazwa; }));
}

void Wywolania::ZabijNr(int k) { m_zabij = k; }

int Wywolania::Przechwyc(const katalog::system::Wywolanie &w)
{
    Wpis wpis;
    wpis.nazwa = w.nazwa;
    wpis.fd = w.fd;
    wpis.sciezka = w.sciezka;
    wpis.cel = w.cel;
    // The plain calls, not the wrappers: this runs inside one.
    struct stat st;
    if ((w.fd == AT_FDCWD ? ::stat(".", &st) : w.fd >= 0 ? ::fstat(w.fd, &st) : -1) == 0 && S_ISDIR(st.st_mode)) {
        wpis.folder = true;
        wpis.urzadzenie = st.st_dev;
        wpis.wezel = st.st_ino;
    }
    m_lista.push_back(std::move(wpis));
    const int k = Ile();

    if (k == m_zabij)
        ::kill(::getpid(), SIGKILL);
    if (m_nr == 0 || (!m_nazwa.isNull() && m_nazwa != w.nazwa))
        return 0;
    ++m_liczone;
    if (m_liczone < m_nr || (m_liczone > m_nr && !m_kazde))
        return 0;
    if (m_nieudane.isEmpty())
        m_nieudane = w.nazwa;
    return m_blad;
}
