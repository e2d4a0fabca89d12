// SPDX-License-Identifier: GPL-3.0-or-later
#include "we_wy.h"

#include "sysio.h"

#include <cerrno>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>

namespace katalog {

int CzytajWszystko(int fd, unsigned char *bufor, std::int64_t ile, std::int64_t pozycja,
                   std::int64_t &przeczytane)
{
    przeczytane = 0;
    while (przeczytane < ile) {
        const ssize_t n = system::pread(fd, bufor + przeczytane, size_t(ile - przeczytane),
                                        off_t(pozycja + przeczytane));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        przeczytane += n;
    }
    return 0;
}

int PiszWszystko(int fd, const unsigned char *bufor, std::int64_t ile, std::int64_t pozycja)
{
    while (ile > 0) {
        const ssize_t n = system::pwrite(fd, bufor, size_t(ile), off_t(pozycja));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        bufor += n, ile -= n, pozycja += n;
    }
    return 0;
}

namespace {
// A request of the lock kind `rodzaj` over the editors' byte.
struct flock BajtEdytorow(short rodzaj)
{
    struct flock blokada = {};
    blokada.l_type = rodzaj;
    blokada.l_whence = SEEK_SET;
    blokada.l_start = off_t(kPozycjaBlokady);
    blokada.l_len = 1;
    return blokada;
}
} // namespace

int ZalozBlokade(int fd, short rodzaj)
{
    struct flock blokada = BajtEdytorow(rodzaj);
    if (system::fcntl(fd, F_OFD_SETLK, &blokada) == 0)
        return 0;
    switch (errno) {
    case EAGAIN:
    case EACCES:
        return EAGAIN;
    case EINVAL:     // a kernel without open file description locks
    case ENOTSUP:    // a file system without locks
    case ENOLCK:     // a network file system whose lock service does not answer
        return 0;
    default:
        return errno;
    }
}

bool RowneBezWielkosci(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        auto male = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        if (male(static_cast<unsigned char>(*a)) != male(static_cast<unsigned char>(*b)))
            return false;
        if (!*a)
            return true;
    }
}

Blokujacy KtoBlokuje(int fd, short rodzaj)
{
    struct flock blokada = BajtEdytorow(rodzaj);
    Blokujacy kto;
    if (system::fcntl(fd, F_OFD_GETLK, &blokada) != 0 || blokada.l_type == F_UNLCK)
        return kto;
    kto.jest = true;
    kto.edytor = blokada.l_start == off_t(kPozycjaBlokady) && blokada.l_len == 1;
    kto.pid = blokada.l_pid > 0 ? long(blokada.l_pid) : 0;
    return kto;
}

bool ZablokowanyPrzezInnych(int fd)
{
    struct flock blokada = {};
    blokada.l_type = F_WRLCK;
    blokada.l_whence = SEEK_SET; // l_start = l_len = 0: anywhere in the file
    return system::fcntl(fd, F_OFD_GETLK, &blokada) == 0 && blokada.l_type != F_UNLCK;
}

namespace {

// Whether the names `a` and `b` denote one file (the same device and inode).
bool TenSamPlik(const char *a, const char *b)
{
    struct stat stA, stB;
    return system::fstatat(AT_FDCWD, a, &stA, AT_SYMLINK_NOFOLLOW) == 0
            && system::fstatat(AT_FDCWD, b, &stB, AT_SYMLINK_NOFOLLOW) == 0
            && stA.st_dev == stB.st_dev && stA.st_ino == stB.st_ino;
}

// Whether the working folder's only entry whose name equals `na` ignoring case is `z`: then a
// name `na` that exists can be nothing but `z`, whatever inode numbers the file system gives.
bool JedynyWpis(const char *z, const char *na)
{
    const int blad = errno;
    std::vector<std::string> nazwy;
    const bool odczytany = system::CzytajFolder(".", nazwy) == 0;
    errno = blad;
    if (!odczytany)
        return false;
    int rowne = 0;
    bool jestZ = false;
    for (const std::string &n : nazwy)
        if (RowneBezWielkosci(n.c_str(), na)) {
            ++rowne;
            jestZ = jestZ || n == z;
        }
    return rowne == 1 && jestZ;
}

} // namespace

int ZmienNazweBezZastepowania(const char *z, const char *na)
{
    if (system::renameat2(AT_FDCWD, z, AT_FDCWD, na, RENAME_NOREPLACE) == 0)
        return 0;
    int blad = errno;
    if (blad == EINVAL || blad == ENOSYS || blad == EOPNOTSUPP) {
        if (system::linkat(AT_FDCWD, z, AT_FDCWD, na, 0) == 0)
            return system::unlinkat(AT_FDCWD, z, 0) == 0 ? 0 : errno;
        blad = errno;
    }
    if (blad == EEXIST && (TenSamPlik(z, na) || JedynyWpis(z, na)))
        return system::renameat2(AT_FDCWD, z, AT_FDCWD, na, 0) == 0 ? 0 : errno;
    return blad;
}

int UtrwalFolder()
{
    const int dir = system::openat(AT_FDCWD, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return errno;
    int blad = system::fsync(dir) == 0 ? 0 : errno;
    if (system::close(dir) != 0 && blad == 0)
        blad = errno;
    return blad;
}

} // namespace katalog
