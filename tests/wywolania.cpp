#include "wywolania.h"

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

Wywolania::Wywolania()
{
    katalog::system::UstawPrzechwyt([this](const katalog::system::Wywolanie &w) { return Przechwyc(w); });
}

Wywolania::~Wywolania() { katalog::system::UstawPrzechwyt(nullptr); }

void Wywolania::ZawiedzNr(int k, int blad, bool kazde)
{
    m_nr = k, m_blad = blad, m_kazde = kazde;
    m_nazwa.clear();
}

void Wywolania::ZawiedzNazwane(const char *nazwa, int blad, bool kazde)
{
    m_nazwa = nazwa, m_blad = blad, m_kazde = kazde;
    m_nr = 0;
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
    struct stat st, roboczy;
    wpis.folderRoboczy = w.fd >= 0 && ::fstat(w.fd, &st) == 0 && S_ISDIR(st.st_mode) && ::stat(".", &roboczy) == 0
            && st.st_dev == roboczy.st_dev && st.st_ino == roboczy.st_ino;
    m_lista.push_back(std::move(wpis));
    const int k = Ile();

    if (k == m_zabij)
        ::kill(::getpid(), SIGKILL);
    bool zawiedz;
    if (!m_nazwa.isEmpty())
        zawiedz = m_nazwa == w.nazwa && (m_kazde || m_nieudane.isEmpty());
    else
        zawiedz = m_nr > 0 && (k == m_nr || (m_kazde && k > m_nr));
    if (!zawiedz)
        return 0;
    if (m_nieudane.isEmpty())
        m_nieudane = w.nazwa;
    return m_blad;
}
