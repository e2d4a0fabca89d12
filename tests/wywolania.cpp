// SPDX-License-Identifier: GPL-3.0-or-later
#include "wywolania.h"

#include "platforma.h"

#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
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

// Whether the call's descriptor is a folder, and which. The plain calls, not the wrappers:
// this runs inside one.
void OpiszFolder(int fd, Wywolania::Wpis &wpis)
{
#ifdef _WIN32
    // The C library does not describe a folder's handle; the platform layer opens no folder
    // but the working one there, so every folder is that one.
    BY_HANDLE_FILE_INFORMATION info;
    const HANDLE h = fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : INVALID_HANDLE_VALUE;
    wpis.folder = fd == katalog::platforma::kFolderRoboczy
            || (h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info)
                && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY));
#else
    struct stat st;
    if ((fd == katalog::platforma::kFolderRoboczy ? ::stat(".", &st) : fd >= 0 ? ::fstat(fd, &st) : -1) == 0 && S_ISDIR(st.st_mode)) {
        wpis.folder = true;
        wpis.urzadzenie = st.st_dev;
        wpis.wezel = st.st_ino;
    }
#endif
}
} // namespace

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
    OpiszFolder(w.fd, wpis);
    m_lista.push_back(std::move(wpis));
    const int k = Ile();

    if (k == m_zabij)
        ZabijProces();
    if (m_nr == 0 || (!m_nazwa.isNull() && m_nazwa != w.nazwa))
        return 0;
    ++m_liczone;
    if (m_liczone < m_nr || (m_liczone > m_nr && !m_kazde))
        return 0;
    if (m_nieudane.isEmpty())
        m_nieudane = w.nazwa;
    return m_blad;
}

bool OtwarcieBezNazwy(const katalog::system::Wywolanie &w)
{
#ifdef O_TMPFILE
    return qstrcmp(w.nazwa, "openat") == 0 && (w.flagi & O_TMPFILE) == O_TMPFILE;
#else
    Q_UNUSED(w);
    return false;
#endif
}

void ProbaAwarii::Wlacz()
{
    m_wywolania.emplace();
    m_wywolania->ZawiedzNr(m_k, m_blad, m_kazde);
}

void ProbaAwarii::Wylacz()
{
    if (!m_wywolania)
        return;
    m_ile = m_wywolania->Ile();
    m_nieudane = m_wywolania->Nieudane();
    m_wywolania.reset();
}

QByteArray ProbaAwarii::Opis() const
{
    return "call " + QByteArray::number(m_k) + " (" + (m_nieudane.isEmpty() ? QByteArray("none failed") : m_nieudane) + ")";
}

int KazdeWywolanieZawodzi(int blad, bool kazde, const std::function<void(ProbaAwarii &proba)> &przebieg)
{
    int trafione = 0;
    for (int k = 1;; ++k) {
        ProbaAwarii proba(k, blad, kazde);
        przebieg(proba);
        proba.Wylacz();
        if (QTest::currentTestFailed()) {
            qWarning("The failure above came in the run where %s failed with errno %d%s", proba.Opis().constData(), blad,
                     kazde ? " and so did every call after it" : "");
            return trafione;
        }
        if (!proba.Trafiona())
            return trafione;
        ++trafione;
    }
}
