#include "wywolania.h"

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#endif

namespace {
// Ends the process at once, as a power cut or a kill would: no cleanup of any kind.
[[noreturn]] void ZabijProces()
{
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), 137);
#else
    ::kill(::getpid(), SIGKILL);
#endif
    std::abort();
}
// Whether `fd` is the working directory. The plain calls, not the wrappers: this runs
// inside one.
bool FolderRoboczy(int fd)
{
    if (fd < 0)
        return false;
#ifdef _WIN32
    // The C library does not describe a folder's handle, and the seam opens no folder but
    // the working one.
    BY_HANDLE_FILE_INFORMATION info;
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    return h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info)
            && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
#else
    struct stat st, roboczy;
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && ::stat(".", &roboczy) == 0
            && st.st_dev == roboczy.st_dev && st.st_ino == roboczy.st_ino;
#endif
}
} // namespace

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
    wpis.folderRoboczy = FolderRoboczy(w.fd);
    m_lista.push_back(std::move(wpis));
    const int k = Ile();

    if (k == m_zabij)
        ZabijProces();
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
