// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every system call that the catalogue layer makes goes through these wrappers, so that a
// test can make any one of them fail (or stop the process there) and check that nothing is
// lost. In the program no hook is set and each wrapper is the plain call.

#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#ifdef _WIN32
#include "sysio_win32.h"
#endif

namespace katalog::system {

// What a wrapper is about to do: its name, and the descriptor and paths it was given, so that
// a hook can tell, say, a folder's fsync from a file's. Converts to the name, for a hook that
// needs nothing more.
struct Wywolanie {
    const char *nazwa;
    int fd = -1;                    // the descriptor acted on; for an *at call, its directory's
    const char *sciezka = nullptr;  // the path, or for a rename or link the source
    const char *cel = nullptr;      // a rename's or link's target
    operator const char *() const { return nazwa; }
};

// Called with the call's description before the real call. Returning 0 lets the call go
// ahead; returning an errno value makes the wrapper fail with it, without calling.
using Przechwyt = std::function<int(const Wywolanie &wywolanie)>;
void UstawPrzechwyt(Przechwyt przechwyt);

int openat(int dirfd, const char *sciezka, int flagi, mode_t tryb = 0);
int close(int fd);
ssize_t pread(int fd, void *bufor, size_t ile, off_t pozycja);
ssize_t pwrite(int fd, const void *bufor, size_t ile, off_t pozycja);
int ftruncate(int fd, off_t dlugosc);
int fchmod(int fd, mode_t tryb);
int fsync(int fd);
int fdatasync(int fd);
int fstat(int fd, struct stat *st);
int fstatat(int dirfd, const char *sciezka, struct stat *st, int flagi);
int unlinkat(int dirfd, const char *sciezka, int flagi);
int renameat2(int zdir, const char *z, int nadir, const char *na, unsigned flagi);
int linkat(int zdir, const char *z, int nadir, const char *na, int flagi);
off_t lseek(int fd, off_t pozycja, int skad);
int sync_file_range(int fd, off_t pozycja, off_t ile, unsigned flagi);
// The FICLONERANGE ioctl: `cel` shares `ile` bytes of `zrodlo` from `zrodloOd` on at
// `celOd`, with no data copied. Offsets and length are multiples of the file system's block
// size. Where the file system cannot share extents it fails with EOPNOTSUPP (ext4, tmpfs;
// always on Windows), ENOTTY (FUSE), EXDEV or EINVAL.
int ioctl_ficlonerange(int zrodlo, off_t zrodloOd, off_t ile, int cel, off_t celOd);
// fcntl's lock commands only (F_OFD_SETLK, F_OFD_GETLK, F_SETLK, F_GETLK).
int fcntl(int fd, int polecenie, struct flock *blokada);
int fchown(int fd, uid_t wlasciciel, gid_t grupa);
ssize_t flistxattr(int fd, char *nazwy, size_t rozmiar);
ssize_t fgetxattr(int fd, const char *nazwa, void *wartosc, size_t rozmiar);
int fsetxattr(int fd, const char *nazwa, const void *wartosc, size_t rozmiar, int flagi);
int fremovexattr(int fd, const char *nazwa);
// On Windows in UTF-8, for messages only (see sysio_win32.cpp).
char *getcwd(char *bufor, size_t rozmiar);
// realpath(3) with a buffer of PATH_MAX bytes.
char *realpath(const char *sciezka, char *wynik);
// Names of all entries of a directory except "." and "..".
int CzytajFolder(const char *sciezka, std::vector<std::string> &nazwy);

} // namespace katalog::system
