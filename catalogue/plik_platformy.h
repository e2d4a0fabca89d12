// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The owners of the platform layer's handles: an open file and an open folder. Each is the
// one owner of what the system handed out, closes it quietly when destroyed (a failure to
// close then has nobody to tell) or by Zamknij(), which reports, and is move-only, so that
// exactly one owner closes it. Public only as members of the catalogue's own handle
// (PlikKatalogu); what can be done with them is the platform layer's (wewnetrzne/platforma.h),
// and only the platform layer makes one from what the system handed out or reads that back.

#include <utility>

namespace katalog {
class Blad;
}

namespace katalog::platforma {

using katalog::Blad;
struct DostepDoPliku;

class Plik {
public:
    Plik() = default;
    ~Plik();
    Plik(Plik &&inny) noexcept
        : m_fd(std::exchange(inny.m_fd, -1))
#ifdef _WIN32
        , m_stan(std::exchange(inny.m_stan, {}))
#endif
    {
    }
    Plik &operator=(Plik &&inny) noexcept;
    Plik(const Plik &) = delete;
    Plik &operator=(const Plik &) = delete;

    bool Otwarty() const { return m_fd >= 0; }
    // Closes it, reporting a failure; closed afterwards either way.
    Blad Zamknij();

private:
    // What the system handed out is seen by the platform layer alone, which makes and reads
    // it through DostepDoPliku.
    friend struct DostepDoPliku;
    explicit Plik(int deskryptor) : m_fd(deskryptor) {}
    int m_fd = -1;
#ifdef _WIN32
    // How the file was opened and locked, so that a replacement that lets go of it can take
    // it again as it was (platforma::ZastapKatalog).
    struct Stan {
        unsigned long dostep = 0, atrybuty = 0;
        bool zablokowany = false;
        unsigned char blokada = 0; // a platforma::Blokada
    } m_stan;
#endif
};

// A folder opened to name entries in it; a default one is the working folder.
class Folder {
public:
    constexpr Folder() = default;
    ~Folder();
    Folder(Folder &&inny) noexcept : m_fd(std::exchange(inny.m_fd, kRoboczy)) {}
    Folder &operator=(Folder &&inny) noexcept;
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    bool Roboczy() const { return m_fd == kRoboczy; }
    // Closes it, reporting a failure; the working folder afterwards either way.
    Blad Zamknij();

private:
    friend struct DostepDoPliku;
    // The working folder as the POSIX *at calls name it (AT_FDCWD).
    static constexpr int kRoboczy = -100;
    explicit Folder(int deskryptor) : m_fd(deskryptor) {}
    int m_fd = kRoboczy;
};

// The working folder, for the calls that name an entry in a folder.
inline const Folder kFolderRoboczy;

} // namespace katalog::platforma
