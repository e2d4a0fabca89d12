// SPDX-License-Identifier: GPL-3.0-or-later
#include "sysio.h"
#include "sysio_przechwyt.h"

#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <cstdio>
#include <cstdlib>
#include <sys/xattr.h>

namespace katalog::system {

// Stands between its callers and the Linux file calls. Each wrapper first asks Odmowa, by the
// call's name, whether to fail; if so, it returns the failure value and the call is not made,
// except that close still releases its descriptor. Otherwise the arguments go to the system, and
// its result and errno come back. openat, ioctl_ficlonerange and fcntl repeat a call interrupted
// by a signal; the rest pass EINTR on.
int openat(int dirfd, const char *sciezka, int flagi, mode_t tryb)
{
    if (Odmowa("openat", dirfd, sciezka))
        return -1;
    int fd;
    do
        fd = ::openat(dirfd, sciezka, flagi, tryb);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int close(int fd)
{
    if (Odmowa("close", fd)) {
        // A failed close still releases the descriptor on Linux; do the same so that
        // an injected failure leaks nothing.
        const int blad = errno;
        ::close(fd);
        errno = blad;
        return -1;
    }
    // Not repeated on EINTR: Linux has already released the number, and a second close could hit a
    // descriptor that another thread has just been given.
    return ::close(fd);
}

// A short count is passed on, so the caller must continue itself: 100 of 256 bytes read at 512
// leave 156 to read at 612.
ssize_t pread(int fd, void *bufor, size_t ile, off_t pozycja)
{
    return Odmowa("pread", fd) ? -1 : ::pread(fd, bufor, ile, pozycja);
}

ssize_t pwrite(int fd, const void *bufor, size_t ile, off_t pozycja)
{
    return Odmowa("pwrite", fd) ? -1 : ::pwrite(fd, bufor, ile, pozycja);
}

int ftruncate(int fd, off_t dlugosc) { return Odmowa("ftruncate", fd) ? -1 : ::ftruncate(fd, dlugosc); }
int fchmod(int fd, mode_t tryb) { return Odmowa("fchmod", fd) ? -1 : ::fchmod(fd, tryb); }
int fsync(int fd) { return Odmowa("fsync", fd) ? -1 : ::fsync(fd); }
int fdatasync(int fd) { return Odmowa("fdatasync", fd) ? -1 : ::fdatasync(fd); }
int fstat(int fd, struct stat *st) { return Odmowa("fstat", fd) ? -1 : ::fstat(fd, st); }

int fstatat(int dirfd, const char *sciezka, struct stat *st, int flagi)
{
    return Odmowa("fstatat", dirfd, sciezka) ? -1 : ::fstatat(dirfd, sciezka, st, flagi);
}

int unlinkat(int dirfd, const char *sciezka, int flagi)
{
    return Odmowa("unlinkat", dirfd, sciezka) ? -1 : ::unlinkat(dirfd, sciezka, flagi);
}

int renameat2(int zdir, const char *z, int nadir, const char *na, unsigned flagi)
{
    if (Odmowa("renameat2", zdir, z, na))
        return -1;
    // Plain renameat replaces the target just as atomically and also works where renameat2 is not
    // supported; only a nonzero `flagi` needs the newer call.
    if (flagi == 0)
        return ::renameat(zdir, z, nadir, na);
    return ::renameat2(zdir, z, nadir, na, flagi);
}

int linkat(int zdir, const char *z, int nadir, const char *na, int flagi)
{
    return Odmowa("linkat", zdir, z, na) ? -1 : ::linkat(zdir, z, nadir, na, flagi);
}

off_t lseek(int fd, off_t pozycja, int skad)
{
    return Odmowa("lseek", fd) ? -1 : ::lseek(fd, pozycja, skad);
}

int sync_file_range(int fd, off_t pozycja, off_t ile, unsigned flagi)
{
    return Odmowa("sync_file_range", fd) ? -1 : ::sync_file_range(fd, pozycja, ile, flagi);
}

int ioctl_ficlonerange(int zrodlo, off_t zrodloOd, off_t ile, int cel, off_t celOd)
{
    if (Odmowa("ioctl_ficlonerange", cel))
        return -1;
    file_clone_range zakres{};
    zakres.src_fd = zrodlo;
    zakres.src_offset = std::uint64_t(zrodloOd);
    // A length of 0 means up to the end of the source, not an empty range.
    zakres.src_length = std::uint64_t(ile);
    zakres.dest_offset = std::uint64_t(celOd);
    int wynik;
    do
        wynik = ::ioctl(cel, FICLONERANGE, &zakres);
    while (wynik < 0 && errno == EINTR);
    return wynik;
}

int fcntl(int fd, int polecenie, struct flock *blokada)
{
    if (Odmowa("fcntl", fd))
        return -1;
    int wynik;
    // A signal during a waiting lock command only restarts the wait, so it cannot be used to give
    // up on a lock.
    do
        wynik = ::fcntl(fd, polecenie, blokada);
    while (wynik < 0 && errno == EINTR);
    return wynik;
}

int fchown(int fd, uid_t wlasciciel, gid_t grupa)
{
    return Odmowa("fchown", fd) ? -1 : ::fchown(fd, wlasciciel, grupa);
}

ssize_t flistxattr(int fd, char *nazwy, size_t rozmiar)
{
    return Odmowa("flistxattr", fd) ? -1 : ::flistxattr(fd, nazwy, rozmiar);
}

ssize_t fgetxattr(int fd, const char *nazwa, void *wartosc, size_t rozmiar)
{
    return Odmowa("fgetxattr", fd, nazwa) ? -1 : ::fgetxattr(fd, nazwa, wartosc, rozmiar);
}

int fsetxattr(int fd, const char *nazwa, const void *wartosc, size_t rozmiar, int flagi)
{
    return Odmowa("fsetxattr", fd, nazwa) ? -1 : ::fsetxattr(fd, nazwa, wartosc, rozmiar, flagi);
}

int fremovexattr(int fd, const char *nazwa)
{
    return Odmowa("fremovexattr", fd, nazwa) ? -1 : ::fremovexattr(fd, nazwa);
}

char *getcwd(char *bufor, size_t rozmiar) { return Odmowa("getcwd") ? nullptr : ::getcwd(bufor, rozmiar); }

char *realpath(const char *sciezka, char *wynik) { return Odmowa("realpath", -1, sciezka) ? nullptr : ::realpath(sciezka, wynik); }

// The names come in readdir's order, unsorted. If the folder cannot be opened, `nazwy` keeps its
// old content; after a read error it holds the names found so far, so it is complete only when 0
// is returned.
int CzytajFolder(const char *sciezka, std::vector<std::string> &nazwy)
{
    if (Odmowa("CzytajFolder", AT_FDCWD, sciezka))
        return -1;
    DIR *dir = ::opendir(sciezka);
    if (!dir)
        return -1;
    nazwy.clear();
    errno = 0;
    while (const dirent *wpis = ::readdir(dir)) {
        const std::string nazwa = wpis->d_name;
        if (nazwa != "." && nazwa != "..")
            nazwy.push_back(nazwa);
        // readdir returns null both at the end and on an error, and only errno tells them apart,
        // so it is zeroed again after the string work, which may have set it.
        errno = 0;
    }
    const int blad = errno;
    ::closedir(dir);
    // closedir may change errno, so the value left by readdir is put back for the caller.
    errno = blad;
    return blad ? -1 : 0;
}

} // namespace katalog::system
