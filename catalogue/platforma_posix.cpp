// SPDX-License-Identifier: GPL-3.0-or-later
// The platform layer on Linux (and other POSIX systems where the calls exist): descriptors,
// *at calls relative to a folder's descriptor, open file description locks, unnamed copies.
// Where a file system lacks a feature (FUSE, NFS, SMB, an old kernel), the call's own error
// says so, and the fallback for it lives here beside the call.

#include "platforma.h"
#include "przechwyt.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <grp.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <string_view>
#include <string>
#include <utility>
#include <vector>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace katalog::platforma {

// The descriptor behind an owner: seen here and in the system calls below, nowhere else.
struct DostepDoPliku {
    static_assert(Folder::kRoboczy == AT_FDCWD && system::kFolderRoboczy == AT_FDCWD,
                  "the working folder is AT_FDCWD to the *at calls");
    static int Fd(const Plik &plik) { return plik.m_fd; }
    static int Fd(const Folder &folder) { return folder.m_fd; }
    template <typename Posiadacz>
    static Posiadacz Nowy(int fd) { return Posiadacz(fd); }
};

RodzajBledu RodzajKodu(int kod)
{
    switch (kod) {
    case 0:
        return RodzajBledu::Brak;
    case ETXTBSY:
        return RodzajBledu::WUzyciu;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return RodzajBledu::BrakMiejsca;
    case EACCES:
    case EPERM:
    case EROFS:
        return RodzajBledu::BrakPraw;
    case ENOENT:
        return RodzajBledu::Nieistnieje;
    case EEXIST:
        return RodzajBledu::Istnieje;
    case ELOOP:
        return RodzajBledu::Dowiazanie;
    case ENXIO:
        return RodzajBledu::NieZwyklyPlik;
    case ENOSYS:
    case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
    case EOPNOTSUPP:
#endif
        return RodzajBledu::NieObslugiwane;
    default:
        return RodzajBledu::Inny;
    }
}

// The codes here are errno values already.
int KodZErrno(int kod) { return kod; }
int ErrnoKomunikatu(int kod) { return kod; }

QString OpisKodu(int kod) { return QString::fromLocal8Bit(std::strerror(kod)); }

namespace {

int Fd(const Plik &plik) { return DostepDoPliku::Fd(plik); }
int Fd(const Folder &folder) { return DostepDoPliku::Fd(folder); }

using system::Odmowa;

// The errno value of the call that has just failed: read here, at once, and nowhere else.
Blad Niepowodzenie() { return Blad(errno); }

template <typename T>
Wynik<T> Niepowodzenie(T wartosc = T{}) { return {wartosc, Blad(errno)}; }

// Each system call the layer makes that can fail a catalogue operation, with the hook asked
// first, repeated where a signal interrupts it, and its error read at once. The names are the
// calls'. The questions that cannot fail one (the user's number and name, which file system,
// a refresh from the server, whether another program flocked the file) call the system
// directly.
namespace przechwycone {

Wynik<int> openat(int folder, const char *sciezka, int flagi, mode_t tryb = 0)
{
    if (const Blad b = Odmowa("openat", folder, sciezka, nullptr, flagi))
        return {-1, Blad(b)};
    int fd;
    do
        fd = ::openat(folder, sciezka, flagi, tryb);
    while (fd < 0 && errno == EINTR);
    return fd < 0 ? Niepowodzenie(-1) : Wynik<int>{fd, {}};
}

Blad close(int fd)
{
    if (const Blad b = Odmowa("close", fd)) {
        // A failed close still releases the descriptor on Linux; do the same, so that an
        // injected failure leaks nothing.
        ::close(fd);
        return Blad(b);
    }
    return ::close(fd) == 0 ? Blad() : Niepowodzenie();
}

Blad fstat(int fd, struct stat &st)
{
    if (const Blad b = Odmowa("fstat", fd))
        return Blad(b);
    return ::fstat(fd, &st) == 0 ? Blad() : Niepowodzenie();
}

Blad fstatat(int folder, const char *sciezka, struct stat &st, int flagi)
{
    if (const Blad b = Odmowa("fstatat", folder, sciezka))
        return Blad(b);
    return ::fstatat(folder, sciezka, &st, flagi) == 0 ? Blad() : Niepowodzenie();
}

Blad fsync(int fd)
{
    if (const Blad b = Odmowa("fsync", fd))
        return Blad(b);
    return ::fsync(fd) == 0 ? Blad() : Niepowodzenie();
}

Blad linkat(int zFolder, const char *z, int naFolder, const char *na, int flagi)
{
    if (const Blad b = Odmowa("linkat", zFolder, z, na))
        return Blad(b);
    return ::linkat(zFolder, z, naFolder, na, flagi) == 0 ? Blad() : Niepowodzenie();
}

Blad unlinkat(int folder, const char *sciezka)
{
    if (const Blad b = Odmowa("unlinkat", folder, sciezka))
        return Blad(b);
    return ::unlinkat(folder, sciezka, 0) == 0 ? Blad() : Niepowodzenie();
}

Blad renameat(int zFolder, const char *z, int naFolder, const char *na)
{
    if (const Blad b = Odmowa("renameat", zFolder, z, na))
        return Blad(b);
    return ::renameat(zFolder, z, naFolder, na) == 0 ? Blad() : Niepowodzenie();
}

Blad renameat2(int zFolder, const char *z, int naFolder, const char *na, unsigned flagi)
{
    if (const Blad b = Odmowa("renameat2", zFolder, z, na))
        return Blad(b);
    return ::renameat2(zFolder, z, naFolder, na, flagi) == 0 ? Blad() : Niepowodzenie();
}

Blad fchown(int fd, uid_t wlasciciel, gid_t grupa)
{
    if (const Blad b = Odmowa("fchown", fd))
        return Blad(b);
    return ::fchown(fd, wlasciciel, grupa) == 0 ? Blad() : Niepowodzenie();
}

Wynik<ssize_t> fgetxattr(int fd, const char *nazwa, void *wartosc, size_t rozmiar)
{
    if (const Blad b = Odmowa("fgetxattr", fd, nazwa))
        return {-1, Blad(b)};
    const ssize_t n = ::fgetxattr(fd, nazwa, wartosc, rozmiar);
    return n < 0 ? Niepowodzenie<ssize_t>(-1) : Wynik<ssize_t>{n, {}};
}

Wynik<ssize_t> flistxattr(int fd, char *nazwy, size_t rozmiar)
{
    if (const Blad b = Odmowa("flistxattr", fd))
        return {-1, Blad(b)};
    const ssize_t n = ::flistxattr(fd, nazwy, rozmiar);
    return n < 0 ? Niepowodzenie<ssize_t>(-1) : Wynik<ssize_t>{n, {}};
}

Blad fsetxattr(int fd, const char *nazwa, const void *wartosc, size_t rozmiar)
{
    if (const Blad b = Odmowa("fsetxattr", fd, nazwa))
        return Blad(b);
    return ::fsetxattr(fd, nazwa, wartosc, rozmiar, 0) == 0 ? Blad() : Niepowodzenie();
}

Blad fremovexattr(int fd, const char *nazwa)
{
    if (const Blad b = Odmowa("fremovexattr", fd, nazwa))
        return Blad(b);
    return ::fremovexattr(fd, nazwa) == 0 ? Blad() : Niepowodzenie();
}

// In the locale's encoding, as the file names are.
Wynik<QString> getcwd()
{
    if (const Blad b = Odmowa("getcwd"))
        return {{}, Blad(b)};
    char folder[PATH_MAX];
    if (!::getcwd(folder, sizeof folder))
        return Niepowodzenie<QString>();
    return {QString::fromLocal8Bit(folder), {}};
}

// opendir, readdir and closedir: the names of the folder's entries.
Wynik<std::vector<std::string>> opendir(const char *sciezka)
{
    if (const Blad b = Odmowa("opendir", AT_FDCWD, sciezka))
        return {{}, Blad(b)};
    DIR *dir = ::opendir(sciezka);
    if (!dir)
        return Niepowodzenie<std::vector<std::string>>();
    Wynik<std::vector<std::string>> wynik;
    errno = 0;
    while (const dirent *wpis = ::readdir(dir)) {
        wynik.wartosc.emplace_back(wpis->d_name);
        errno = 0;
    }
    wynik.blad = Niepowodzenie(); // 0 at the end of the entries
    ::closedir(dir);
    return wynik;
}

Wynik<std::string> realpath(const char *sciezka)
{
    if (const Blad b = Odmowa("realpath", -1, sciezka))
        return {{}, Blad(b)};
    char cel[PATH_MAX];
    if (!::realpath(sciezka, cel))
        return Niepowodzenie<std::string>();
    return {cel, {}};
}

Wynik<std::string> readlink(const char *sciezka)
{
    if (const Blad b = Odmowa("readlink", -1, sciezka))
        return {{}, Blad(b)};
    char tresc[PATH_MAX];
    const ssize_t dlugosc = ::readlink(sciezka, tresc, sizeof tresc);
    if (dlugosc < 0)
        return Niepowodzenie<std::string>();
    if (std::size_t(dlugosc) >= sizeof tresc)
        return {{}, Blad(ENAMETOOLONG)};
    return {std::string(tresc, std::size_t(dlugosc)), {}};
}

// fcntl's record lock commands.
Blad fcntl(int fd, int polecenie, struct flock &blokada)
{
    if (const Blad b = Odmowa("fcntl", fd))
        return Blad(b);
    int wynik;
    do
        wynik = ::fcntl(fd, polecenie, &blokada);
    while (wynik < 0 && errno == EINTR);
    return wynik == 0 ? Blad() : Niepowodzenie();
}

// One pread or pwrite, repeated when a signal interrupts it; the count moved.
Wynik<ssize_t> pread(int fd, void *bufor, std::size_t ile, off_t pozycja)
{
    for (;;) {
        if (const Blad b = Odmowa("pread", fd))
            return {-1, Blad(b)};
        const ssize_t n = ::pread(fd, bufor, ile, pozycja);
        if (n >= 0)
            return {n, {}};
        if (errno != EINTR)
            return Niepowodzenie<ssize_t>(-1);
    }
}

Wynik<ssize_t> pwrite(int fd, const void *bufor, std::size_t ile, off_t pozycja)
{
    for (;;) {
        if (const Blad b = Odmowa("pwrite", fd))
            return {-1, Blad(b)};
        const ssize_t n = ::pwrite(fd, bufor, ile, pozycja);
        if (n >= 0)
            return {n, {}};
        if (errno != EINTR)
            return Niepowodzenie<ssize_t>(-1);
    }
}

Blad ftruncate(int fd, off_t dlugosc)
{
    if (const Blad b = Odmowa("ftruncate", fd))
        return Blad(b);
    return ::ftruncate(fd, dlugosc) == 0 ? Blad() : Niepowodzenie();
}

Blad fdatasync(int fd)
{
    if (const Blad b = Odmowa("fdatasync", fd))
        return Blad(b);
    return ::fdatasync(fd) == 0 ? Blad() : Niepowodzenie();
}

Blad fchmod(int fd, mode_t tryb)
{
    if (const Blad b = Odmowa("fchmod", fd))
        return Blad(b);
    return ::fchmod(fd, tryb) == 0 ? Blad() : Niepowodzenie();
}

Wynik<off_t> lseek(int fd, off_t pozycja, int skad)
{
    if (const Blad b = Odmowa("lseek", fd))
        return {-1, Blad(b)};
    const off_t wynik = ::lseek(fd, pozycja, skad);
    return wynik < 0 ? Niepowodzenie<off_t>(-1) : Wynik<off_t>{wynik, {}};
}

Blad sync_file_range(int fd, off_t od, off_t ile, unsigned flagi)
{
    if (const Blad b = Odmowa("sync_file_range", fd))
        return Blad(b);
    return ::sync_file_range(fd, od, ile, flagi) == 0 ? Blad() : Niepowodzenie();
}

Blad flock(int fd, int rodzaj)
{
    if (const Blad b = Odmowa("flock", fd))
        return Blad(b);
    return ::flock(fd, rodzaj) == 0 ? Blad() : Niepowodzenie();
}

// The FICLONERANGE ioctl.
Blad ioctl_ficlonerange(int cel, const file_clone_range &zakres)
{
    if (const Blad b = Odmowa("ioctl", cel))
        return Blad(b);
    int wynik;
    do
        wynik = ::ioctl(cel, FICLONERANGE, &zakres);
    while (wynik < 0 && errno == EINTR);
    return wynik == 0 ? Blad() : Niepowodzenie();
}

} // namespace przechwycone

Wlasciwosci ZeStat(const struct stat &st)
{
    Wlasciwosci w;
    w.urzadzenie = std::uint64_t(st.st_dev);
    w.wezel = std::uint64_t(st.st_ino);
    w.rodzaj = S_ISREG(st.st_mode) ? Rodzaj::Zwykly
            : S_ISDIR(st.st_mode) ? Rodzaj::Folder
            : S_ISLNK(st.st_mode) ? Rodzaj::Dowiazanie
            : S_ISFIFO(st.st_mode) ? Rodzaj::Lacze
                                   : Rodzaj::Inny;
    w.dlugosc = std::int64_t(st.st_size);
    w.nazwy = std::uint64_t(st.st_nlink);
    w.wlasciciel = std::uint32_t(st.st_uid);
    w.grupa = std::uint32_t(st.st_gid);
    w.uprawnienia = std::uint32_t(st.st_mode & 07777);
    w.inniPisza = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    w.zmiana = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return w;
}

template <typename Posiadacz>
Wynik<Posiadacz> Wlasny(const Wynik<int> &fd)
{
    return fd.blad ? Wynik<Posiadacz>{Posiadacz(), fd.blad} : Wynik<Posiadacz>{DostepDoPliku::Nowy<Posiadacz>(fd.wartosc), {}};
}

// An error that says the file system has no such feature, rather than that the call failed.
bool BrakFunkcji(int kod) { return kod == EINVAL || kod == ENOSYS || kod == EOPNOTSUPP || kod == ENOTSUP; }

} // namespace

Wynik<QString> SciezkaFolderuRoboczego() { return przechwycone::getcwd(); }

Wynik<std::vector<std::string>> CzytajFolder(const char *sciezka)
{
    Wynik<std::vector<std::string>> wynik = przechwycone::opendir(sciezka);
    std::erase_if(wynik.wartosc, [](const std::string &nazwa) { return nazwa == "." || nazwa == ".."; });
    return wynik;
}

Wynik<Wlasciwosci> WlasciwosciPliku(const Plik &plik)
{
    struct stat st;
    if (const Blad b = przechwycone::fstat(Fd(plik), st))
        return {{}, b};
    return {ZeStat(st), {}};
}

// AT_STATX_FORCE_SYNC makes FUSE and NFS ask the server for the attributes, which then stand
// in the client's cache for the fstat after it. POSIX_FADV_DONTNEED drops the clean cached
// pages (FUSE keeps them for as long as the file stays open, and the editor keeps it open).
// Neither can fail the check: what they could not refresh, the fstat after them reads as
// before.
void OdswiezZSerwera(const Plik &plik)
{
    struct statx sx;
    (void)::statx(Fd(plik), "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &sx);
    (void)::posix_fadvise(Fd(plik), 0, 0, POSIX_FADV_DONTNEED);
}

Wynik<Wlasciwosci> WlasciwosciWpisu(const Folder &folder, const char *nazwa, bool zaDowiazaniem)
{
    struct stat st;
    if (const Blad b = przechwycone::fstatat(Fd(folder), nazwa, st, zaDowiazaniem ? 0 : AT_SYMLINK_NOFOLLOW))
        return {{}, b};
    return {ZeStat(st), {}};
}

std::uint32_t Uzytkownik() { return std::uint32_t(::geteuid()); }

std::string NazwaUzytkownika(std::uint32_t uzytkownik)
{
    const passwd *wpis = ::getpwuid(uid_t(uzytkownik));
    return wpis ? std::string(wpis->pw_name) : std::string();
}

Wynik<std::string> CelDowiazania(const char *wpis) { return przechwycone::realpath(wpis); }

Wynik<std::string> TrescDowiazania(const char *sciezka) { return przechwycone::readlink(sciezka); }

Wynik<Folder> OtworzFolder(const char *sciezka)
{
    return Wlasny<Folder>(przechwycone::openat(AT_FDCWD, sciezka, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

namespace {

Wynik<int> OtworzDeskryptor(int folder, const char *nazwa, Tryb tryb)
{
    // O_NONBLOCK: a FIFO in the catalogue's place would otherwise hold open() until some
    // writer came. On a regular file the flag changes nothing.
    switch (tryb) {
    case Tryb::Zapis:
        return przechwycone::openat(folder, nazwa, O_RDWR | O_CLOEXEC | O_NONBLOCK);
    case Tryb::Odczyt:
        return przechwycone::openat(folder, nazwa, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    case Tryb::UtworzLubOtworz:
        // O_NOFOLLOW: a link planted in the name's place after the folder was listed is not
        // followed; the caller lists again and judges it as a link.
        return przechwycone::openat(folder, nazwa, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    case Tryb::OdczytBezDowiazan:
        return przechwycone::openat(folder, nazwa, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    case Tryb::ZapisBezDowiazan:
        return przechwycone::openat(folder, nazwa, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    }
    return {-1, Blad(EINVAL)};
}

} // namespace

Wynik<Plik> Otworz(const Folder &folder, const char *nazwa, Tryb tryb) { return Wlasny<Plik>(OtworzDeskryptor(Fd(folder), nazwa, tryb)); }

Plik::~Plik()
{
    if (m_fd >= 0)
        (void)przechwycone::close(m_fd);
}

Plik &Plik::operator=(Plik &&inny) noexcept
{
    if (this != &inny) {
        if (m_fd >= 0)
            (void)przechwycone::close(m_fd);
        m_fd = std::exchange(inny.m_fd, -1);
    }
    return *this;
}

Blad Plik::Zamknij()
{
    const int fd = std::exchange(m_fd, -1);
    return fd >= 0 ? przechwycone::close(fd) : Blad();
}

Folder::~Folder()
{
    if (m_fd != AT_FDCWD)
        (void)przechwycone::close(m_fd);
}

Folder &Folder::operator=(Folder &&inny) noexcept
{
    if (this != &inny) {
        if (m_fd != AT_FDCWD)
            (void)przechwycone::close(m_fd);
        m_fd = std::exchange(inny.m_fd, AT_FDCWD);
    }
    return *this;
}

Blad Folder::Zamknij()
{
    const int fd = std::exchange(m_fd, AT_FDCWD);
    return fd != AT_FDCWD ? przechwycone::close(fd) : Blad();
}

namespace {

struct flock BajtEdytorow(Blokada rodzaj)
{
    struct flock blokada = {};
    blokada.l_type = rodzaj == Blokada::Wylaczna ? F_WRLCK : F_RDLCK;
    blokada.l_whence = SEEK_SET;
    blokada.l_start = off_t(kPozycjaBlokady);
    blokada.l_len = 1;
    return blokada;
}

} // namespace

// An open file description lock (F_OFD_SETLK): it belongs to the open, not to the process,
// so two opens in one process conflict as two editors do, and it moves with the descriptor
// into the new catalogue's handle.
Blad Zablokuj(Plik &plik, Blokada rodzaj)
{
    const int fd = Fd(plik);
    struct flock blokada = BajtEdytorow(rodzaj);
    const Blad b = przechwycone::fcntl(fd, F_OFD_SETLK, blokada);
    switch (b.Kod()) {
    case EAGAIN:
    case EACCES:
        return Blad(EAGAIN, RodzajBledu::Zablokowany);
    case EINVAL:  // a kernel without open file description locks
    case ENOTSUP: // a file system without locks
    case ENOLCK:  // a network file system whose lock service does not answer
        return {};
    default:
        return b;
    }
}

Blokujacy KtoBlokuje(const Plik &plik, Blokada rodzaj)
{
    struct flock blokada = BajtEdytorow(rodzaj);
    Blokujacy kto;
    if (przechwycone::fcntl(Fd(plik), F_OFD_GETLK, blokada) || blokada.l_type == F_UNLCK)
        return kto;
    kto.edytor = blokada.l_start == off_t(kPozycjaBlokady) && blokada.l_len == 1;
    kto.pid = blokada.l_pid > 0 ? long(blokada.l_pid) : 0;
    return kto;
}

// A shared flock conflicts only with an exclusive one, so the try keeps out nobody else's
// shared lock. Tried before the editors' own lock is taken: where flock is carried out by
// record locks (NFS), its release would otherwise release ours with it.
bool ZablokowanyCalyPlik(const Plik &plik)
{
    int wynik;
    do
        wynik = ::flock(Fd(plik), LOCK_SH | LOCK_NB);
    while (wynik < 0 && errno == EINTR);
    if (wynik < 0)
        return errno == EWOULDBLOCK;
    (void)::flock(Fd(plik), LOCK_UN);
    return false;
}

bool ZablokowanyPrzezInnych(const Plik &plik)
{
    struct flock blokada = {};
    blokada.l_type = F_WRLCK;
    blokada.l_whence = SEEK_SET; // l_start = l_len = 0: anywhere in the file
    return !przechwycone::fcntl(Fd(plik), F_OFD_GETLK, blokada) && blokada.l_type != F_UNLCK;
}

Wynik<std::int64_t> Czytaj(const Plik &plik, unsigned char *bufor, std::int64_t ile, std::int64_t pozycja)
{
    Wynik<std::int64_t> wynik;
    std::int64_t &przeczytane = wynik.wartosc;
    while (przeczytane < ile) {
        const Wynik<ssize_t> n = przechwycone::pread(Fd(plik), bufor + przeczytane, size_t(ile - przeczytane),
                                                     off_t(pozycja + przeczytane));
        if (n.blad)
            return {przeczytane, n.blad};
        if (n.wartosc == 0)
            break;
        przeczytane += n.wartosc;
    }
    return wynik;
}

Blad Pisz(Plik &plik, const unsigned char *bufor, std::int64_t ile, std::int64_t pozycja)
{
    while (ile > 0) {
        const Wynik<ssize_t> n = przechwycone::pwrite(Fd(plik), bufor, size_t(ile), off_t(pozycja));
        if (n.blad)
            return n.blad;
        if (n.wartosc == 0)
            return Blad(ENOSPC);
        bufor += n.wartosc, ile -= n.wartosc, pozycja += n.wartosc;
    }
    return {};
}

// ftruncate(2) answers EPERM where the file system cannot extend a file, and FAT drivers
// (fusefat) so refuse every truncate, even one to the length the file has: a call the file
// system does not have for the file, not a refusal for want of rights.
Blad UstawDlugosc(Plik &plik, std::int64_t dlugosc)
{
    const Blad b = przechwycone::ftruncate(Fd(plik), off_t(dlugosc));
    return b.Kod() == EPERM ? Blad(EPERM, RodzajBledu::NieObslugiwane) : b;
}

Blad Utrwal(Plik &plik) { return przechwycone::fsync(Fd(plik)); }

// fdatasync(2) answers EINVAL or EROFS for a file that does not support synchronisation: the
// file has no such feature, which is no failure to put its data on the disk.
Blad UtrwalDane(Plik &plik)
{
    const Blad b = przechwycone::fdatasync(Fd(plik));
    return b.Kod() == EINVAL || b.Kod() == EROFS ? Blad(b.Kod(), RodzajBledu::NieObslugiwane) : b;
}

Blad UtrwalFolder(const Folder &folder)
{
    if (!folder.Roboczy())
        return przechwycone::fsync(Fd(folder));
    Wynik<Folder> dir = OtworzFolder(".");
    if (dir.blad)
        return dir.blad;
    const Blad utrwalenie = przechwycone::fsync(Fd(dir.wartosc));
    const Blad zamkniecie = dir.wartosc.Zamknij();
    return utrwalenie ? utrwalenie : zamkniecie;
}

Wynik<Zakres> Dane(const Plik &plik, std::int64_t od, std::int64_t koniec)
{
    const auto lseek = [fd = Fd(plik)](std::int64_t pozycja, int skad) -> Wynik<std::int64_t> {
        const Wynik<off_t> wynik = przechwycone::lseek(fd, off_t(pozycja), skad);
        return {std::int64_t(wynik.wartosc), wynik.blad};
    };
    const Wynik<std::int64_t> dane = lseek(od, SEEK_DATA);
    if (dane.blad.Kod() == ENXIO) // nothing but a hole from `od` to the end of the file
        return {{koniec, koniec}, {}};
    const Wynik<std::int64_t> dziura = dane.blad ? dane : lseek(dane.wartosc, SEEK_HOLE);
    if (dziura.blad) {
        if (dziura.blad.Kod() != EINVAL && dziura.blad.Kod() != EOPNOTSUPP)
            return {{}, dziura.blad};
        return {{od, koniec}, {}}; // no hole reporting here: all of it is data
    }
    const std::int64_t poczatek = std::min(std::max(dane.wartosc, od), koniec);
    return {{poczatek, std::max(poczatek, std::min(dziura.wartosc, koniec))}, {}};
}

Blad ZacznijZapis(Plik &plik, std::int64_t od, std::int64_t ile)
{
    const Blad b = przechwycone::sync_file_range(Fd(plik), off_t(od), off_t(ile), SYNC_FILE_RANGE_WRITE);
    return BrakFunkcji(b.Kod()) || b.Kod() == ESPIPE ? Blad() : b;
}

Blad flock(int fd, int rodzaj)
{
    if (const Blad b = Odmowa("flock", fd))
        return Blad(b);
    return ::flock(fd, rodzaj) == 0 ? Blad() : Niepowodzenie();
}

// The FICLONERANGE ioctl. Where the file system cannot share extents it fails with
// EOPNOTSUPP (ext4, tmpfs), ENOTTY (FUSE), EXDEV, EINVAL or ENOSYS.
Wynik<bool> Wspoldziel(const Plik &zrodlo, std::int64_t ile, Plik &cel)
{
    const auto niemozliwe = [](int kod) { return BrakFunkcji(kod) || kod == ENOTTY || kod == EXDEV; };
    file_clone_range zakres{};
    zakres.src_fd = Fd(zrodlo);
    zakres.src_offset = 0;
    zakres.src_length = std::uint64_t(ile);
    zakres.dest_offset = 0;
    const Blad b = przechwycone::ioctl_ficlonerange(Fd(cel), zakres);
    if (!b)
        return {true, {}};
    return {false, niemozliwe(b.Kod()) ? Blad() : b};
}

Wynik<Kopia> UtworzKopie(const Folder &folder, const char *nazwa)
{
    // Never O_TRUNC: a planted link would make that destroy another file; O_EXCL and
    // O_NOFOLLOW refuse any existing entry.
    const Wynik<int> bezNazwy = przechwycone::openat(Fd(folder), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (!bezNazwy.blad)
        return {{DostepDoPliku::Nowy<Plik>(bezNazwy.wartosc), false}, {}};
    // A kernel or file system without unnamed files.
    if (bezNazwy.blad.Kod() != EISDIR && bezNazwy.blad.Kod() != EOPNOTSUPP && bezNazwy.blad.Kod() != EINVAL)
        return {{}, bezNazwy.blad};
    const Wynik<int> nazwana =
            przechwycone::openat(Fd(folder), nazwa, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (nazwana.blad)
        return {{}, nazwana.blad};
    return {{DostepDoPliku::Nowy<Plik>(nazwana.wartosc), true}, {}};
}

// Through /proc, which any user may; where there is no /proc, through the descriptor itself
// (AT_EMPTY_PATH, which needs a capability on older kernels).
Blad NazwijKopie(Plik &plik, const Folder &folder, const char *nazwa)
{
    const std::string sciezka = "/proc/self/fd/" + std::to_string(Fd(plik));
    const Blad b = przechwycone::linkat(AT_FDCWD, sciezka.c_str(), Fd(folder), nazwa, AT_SYMLINK_FOLLOW);
    if (b.Kod() != ENOENT)
        return b;
    return przechwycone::linkat(Fd(plik), "", Fd(folder), nazwa, AT_EMPTY_PATH);
}

// Owner and group go first, as changing them clears the set-id bits that NadajUprawnienia
// then restores.
Blad NadajWlasciciela(Plik &plik, const Wlasciwosci &katalog, const Wlasciwosci &kopia)
{
    if (kopia.wlasciciel == katalog.wlasciciel && kopia.grupa == katalog.grupa)
        return {};
    const Blad b = przechwycone::fchown(Fd(plik), uid_t(katalog.wlasciciel), gid_t(katalog.grupa));
    // A member of the catalogue's group may still give the copy that group.
    if (b && kopia.grupa != katalog.grupa)
        (void)przechwycone::fchown(Fd(plik), uid_t(-1), gid_t(katalog.grupa));
    return b;
}

Blad NadajUprawnienia(Plik &plik, std::uint32_t uprawnienia)
{
    return przechwycone::fchmod(Fd(plik), mode_t(uprawnienia & 07777));
}

namespace {

bool BrakAtrybutow(int kod) { return kod == ENOTSUP || kod == EOPNOTSUPP; }

// Whether `fd` already has the attribute with this value: a new file may be given one that
// it may not set itself (a security label), and then carries the same already.
bool RownyAtrybut(int fd, const char *nazwa, const char *wartosc, std::size_t ile)
{
    std::vector<char> jest(ile + 1);
    const Wynik<ssize_t> n = przechwycone::fgetxattr(fd, nazwa, jest.data(), jest.size());
    return !n.blad && n.wartosc == ssize_t(ile) && std::memcmp(jest.data(), wartosc, ile) == 0;
}

// A folder's default ACL gives the new copy an access ACL of its own. A catalogue without
// one must not gain it: its named entries would let in users the catalogue kept out. Removes
// it from `cel` when `zrodlo` has none; one that `zrodlo` has is copied with the others.
Blad UsunNabytaAcl(int zrodlo, int cel)
{
    constexpr char kAcl[] = "system.posix_acl_access";
    const auto brak = [](Blad b) { return b.Kod() == ENODATA || BrakAtrybutow(b.Kod()); };
    const Wynik<ssize_t> wZrodle = przechwycone::fgetxattr(zrodlo, kAcl, nullptr, 0);
    if (!wZrodle.blad)
        return {};
    if (!brak(wZrodle.blad))
        return wZrodle.blad;
    const Wynik<ssize_t> wCelu = przechwycone::fgetxattr(cel, kAcl, nullptr, 0);
    if (wCelu.blad)
        return brak(wCelu.blad) ? Blad() : wCelu.blad;
    return przechwycone::fremovexattr(cel, kAcl);
}

} // namespace

namespace {

// By the file system's magic number of statfs(2). These questions cannot fail a catalogue
// operation (an unanswered one counts as a local disk), so they bypass the test hook.
bool Zdalny(const struct statfs &st)
{
    switch (static_cast<unsigned long>(st.f_type) & 0xffffffffUL) {
    case 0x65735546UL: // FUSE
    case 0x6969UL:     // NFS
    case 0x517bUL:     // SMB
    case 0xff534d42UL: // CIFS
    case 0xfe534d42UL: // SMB2
    case 0x01021997UL: // 9P
    case 0x00c36400UL: // Ceph
    case 0x5346414fUL: // AFS
        return true;
    default:
        return false;
    }
}

} // namespace

bool DyskZdalnyLubFuse(const Plik &plik)
{
    struct statfs st;
    return ::fstatfs(Fd(plik), &st) == 0 && Zdalny(st);
}

namespace {

constexpr unsigned long kFuse = 0x65735546UL;

unsigned long Typ(const struct statfs &fs) { return static_cast<unsigned long>(fs.f_type) & 0xffffffffUL; }

// The type and the source of the mount that `fd` lives on, by its entry in
// /proc/self/mountinfo, found by the file's device: "fuse.sshfs" and "user@host:/folder".
// False where the entry cannot be read.
bool Montowanie(const struct stat &st, std::string &typ, std::string &zrodlo)
{
    const std::string urzadzenie = std::to_string(major(st.st_dev)) + ':' + std::to_string(minor(st.st_dev));
    FILE *mountinfo = std::fopen("/proc/self/mountinfo", "re");
    if (!mountinfo)
        return false;
    bool jest = false;
    char *linia = nullptr;
    std::size_t rozmiar = 0;
    while (::getline(&linia, &rozmiar, mountinfo) > 0) {
        // "36 35 0:45 / /mnt rw,relatime - fuse.sshfs user@host:/folder rw,..."
        char id[32];
        if (std::sscanf(linia, "%*s %*s %31s", id) != 1 || urzadzenie != id)
            continue;
        const char *koniecPol = std::strstr(linia, " - ");
        char t[256], z[4096];
        if (koniecPol && std::sscanf(koniecPol + 3, "%255s %4095s", t, z) == 2)
            typ = t, zrodlo = z, jest = true;
        break;
    }
    std::free(linia);
    std::fclose(mountinfo);
    return jest;
}

// By the file system's magic number, and for FUSE by the mount's type: smbnetfs is the one
// SMB client of that kind known here. A rename over an open file fails there with EBUSY, and
// may already have removed the target (the client removes it, then renames, in two steps),
// so the editor never tries it and lets go first.
bool TylkoZamkniete(const struct statfs &fs, const struct stat &st)
{
    switch (Typ(fs)) {
    case 0x517bUL:     // SMB
    case 0xff534d42UL: // CIFS
    case 0xfe534d42UL: // SMB2
        return true;
    case kFuse: {
        std::string typ, zrodlo;
        return Montowanie(st, typ, zrodlo) && typ == "fuse.smbnetfs";
    }
    default:
        return false;
    }
}

// A rename or removal in `folder` that such a share refused with EBUSY, tried again for up to
// 2 s: FUSE lets the server know of a close only after close() returned, so a file this
// process (or one just killed) has closed may still be open there for some milliseconds.
// Elsewhere EBUSY is final (a mount point) and is returned at once.
template <typename Wywolanie>
Blad PonawiajGdyZajety(int folder, Wywolanie wywolanie)
{
    Blad b = wywolanie();
    if (b.Kod() != EBUSY)
        return b;
    struct statfs fs;
    struct stat st;
    const bool udzial = folder == AT_FDCWD ? ::statfs(".", &fs) == 0 && ::stat(".", &st) == 0
                                           : ::fstatfs(folder, &fs) == 0 && ::fstat(folder, &st) == 0;
    if (!udzial || !TylkoZamkniete(fs, st))
        return b;
    for (int i = 0; i < 100 && b.Kod() == EBUSY; ++i) {
        ::usleep(20000);
        b = wywolanie();
    }
    return b;
}

} // namespace

// A FUSE disk driver is known by its mount's type, or mounts a device or an image file named
// by its absolute path. Any other FUSE mount counts as a network one, whose cache is
// refreshed: the safe side.
bool DyskSieciowy(const Plik &plik)
{
    struct statfs fs;
    if (::fstatfs(Fd(plik), &fs) != 0 || !Zdalny(fs))
        return false;
    if (Typ(fs) != kFuse)
        return true; // NFS, SMB and the others are network file systems
    std::string typ, zrodlo;
    struct stat st;
    if (::fstat(Fd(plik), &st) != 0 || !Montowanie(st, typ, zrodlo))
        return true;
    // fuseblk is a driver over a block device; fusefat names itself, not its image.
    static constexpr const char *kDyskowe[] = {"fuseblk", "fuse.ntfs-3g", "fuse.lowntfs-3g", "fuse.exfat",
                                               "fuse.fusefat", "fuse.fuse-ext2"};
    for (const char *t : kDyskowe)
        if (typ == t)
            return false;
    struct stat stZrodla;
    return !(zrodlo[0] == '/' && ::stat(zrodlo.c_str(), &stZrodla) == 0
             && (S_ISBLK(stZrodla.st_mode) || S_ISREG(stZrodla.st_mode)));
}

bool TylkoZamkniete(const Plik &plik)
{
    struct statfs fs;
    struct stat st;
    return ::fstatfs(Fd(plik), &fs) == 0 && ::fstat(Fd(plik), &st) == 0 && TylkoZamkniete(fs, st);
}

bool UdzialPrzezFuse(const Plik &plik)
{
    struct statfs fs;
    return ::fstatfs(Fd(plik), &fs) == 0 && Typ(fs) == kFuse && DyskSieciowy(plik);
}

bool FolderZdalnyLubFuse(const char *sciezka)
{
    struct statfs st;
    return ::statfs(sciezka, &st) == 0 && Zdalny(st);
}

// POSIX ACLs are the system.posix_acl_* attributes. A file system without attributes has
// none to carry over.
Blad PrzeniesAtrybuty(const Plik &zrodlo, Plik &cel)
{
    if (const Blad b = UsunNabytaAcl(Fd(zrodlo), Fd(cel)))
        return b;
    Wynik<ssize_t> dlugosc = przechwycone::flistxattr(Fd(zrodlo), nullptr, 0);
    if (dlugosc.blad)
        return BrakAtrybutow(dlugosc.blad.Kod()) ? Blad() : dlugosc.blad;
    if (dlugosc.wartosc == 0)
        return {};
    std::vector<char> nazwy(static_cast<std::size_t>(dlugosc.wartosc));
    if ((dlugosc = przechwycone::flistxattr(Fd(zrodlo), nazwy.data(), nazwy.size())).blad)
        return dlugosc.blad;
    std::vector<char> wartosc;
    for (const char *nazwa = nazwy.data(); nazwa < nazwy.data() + dlugosc.wartosc; nazwa += std::strlen(nazwa) + 1) {
        Wynik<ssize_t> ile = przechwycone::fgetxattr(Fd(zrodlo), nazwa, nullptr, 0);
        if (!ile.blad) {
            wartosc.resize(std::size_t(ile.wartosc) + 1);
            ile = przechwycone::fgetxattr(Fd(zrodlo), nazwa, wartosc.data(), std::size_t(ile.wartosc));
        }
        if (ile.blad)
            return ile.blad;
        const Blad b = przechwycone::fsetxattr(Fd(cel), nazwa, wartosc.data(), std::size_t(ile.wartosc));
        if (b && !RownyAtrybut(Fd(cel), nazwa, wartosc.data(), std::size_t(ile.wartosc)))
            return b;
    }
    return {};
}

Blad ZastapKatalog(const Folder &folder, const char *kopia, const char *katalog, std::initializer_list<Plik *> uchwyty)
{
    const auto pierwszy = std::find_if(uchwyty.begin(), uchwyty.end(), [](const Plik *plik) { return plik->Otwarty(); });
    if (pierwszy != uchwyty.end() && TylkoZamkniete(**pierwszy)) {
        Blad blad;
        for (Plik *plik : uchwyty) {
            // Linux frees the descriptor even when close reports a failure.
            const Blad b = plik->Zamknij();
            blad = blad ? blad : b;
        }
        // The copy was flushed before, but a failed close on a share may mean that the server
        // did not take the last of it: no rename then.
        if (blad)
            return blad;
        // Tried again while the server still holds a file just closed: where a refused try
        // has removed the target, the next one renames onto a free name.
        return PonawiajGdyZajety(Fd(folder), [&] { return przechwycone::renameat(Fd(folder), kopia, Fd(folder), katalog); });
    }
    return przechwycone::renameat(Fd(folder), kopia, Fd(folder), katalog);
}

// Where the file system has no RENAME_NOREPLACE (FUSE, NFS), a plain rename once `na` is
// known to be free. Not a link and the old name's removal: exFAT and FAT have no links, and
// on FUSE the removal of a name that an open descriptor holds leaves the file under a hidden
// name (.fuse_hidden…, .ghost-ntfs-3g-…), a second name that stays as long as the descriptor.
// Between the look and the rename only a program that is no editor could take the name: the
// callers hold the editors' lock.
Blad ZmienNazwe(const Folder &folder, const char *z, const char *na)
{
    const Blad b = przechwycone::renameat2(Fd(folder), z, Fd(folder), na, RENAME_NOREPLACE);
    if (!BrakFunkcji(b.Kod()))
        return b;
    struct stat st;
    if (const Blad jest = przechwycone::fstatat(Fd(folder), na, st, AT_SYMLINK_NOFOLLOW); jest.Kod() != ENOENT)
        return jest ? jest : Blad(EEXIST);
    return PonawiajGdyZajety(Fd(folder), [&] { return przechwycone::renameat(Fd(folder), z, Fd(folder), na); });
}

Blad ZmienNazwe(const char *z, const char *na) { return ZmienNazwe(kFolderRoboczy, z, na); }

// A plain rename: over the same file it replaces nothing and changes only the case.
Blad ZmienWielkoscLiter(const char *z, const char *na)
{
    return PonawiajGdyZajety(AT_FDCWD, [&] { return przechwycone::renameat(AT_FDCWD, z, AT_FDCWD, na); });
}

Blad UsunWpis(const Folder &folder, const char *nazwa)
{
    return PonawiajGdyZajety(Fd(folder), [&] { return przechwycone::unlinkat(Fd(folder), nazwa); });
}

// Readable by all, as the desktop's lock files are: the other editors read who holds it.
Wynik<Plik> UtworzPlikBlokady(const Folder &folder, const char *nazwa)
{
    Wynik<Plik> plik =
            Wlasny<Plik>(przechwycone::openat(Fd(folder), nazwa, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    // Where a file system keeps no flock (some FUSE drivers, SMB through a client) the
    // lock file's content alone tells its holder.
    if (!plik.blad)
        (void)przechwycone::flock(Fd(plik.wartosc), LOCK_EX | LOCK_NB);
    return plik;
}

namespace {

// The file name of the program the process runs, from its /proc/<pid>/exe: the whole name,
// never cut short, and the file's own, not a link's it was started through.
QString PlikProgramu(std::int64_t pid)
{
    char sciezka[PATH_MAX];
    const std::string proc = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t dlugosc = ::readlink(proc.c_str(), sciezka, sizeof sciezka - 1);
    if (dlugosc <= 0)
        return {};
    std::string cel(sciezka, std::size_t(dlugosc));
    // A program replaced on the disk while it runs (an upgrade) is still that program.
    constexpr std::string_view kUsuniety = " (deleted)";
    if (cel.size() > kUsuniety.size() && cel.compare(cel.size() - kUsuniety.size(), kUsuniety.size(), kUsuniety) == 0)
        cel.resize(cel.size() - kUsuniety.size());
    const std::size_t ukosnik = cel.rfind('/');
    return QString::fromLocal8Bit(cel.substr(ukosnik == std::string::npos ? 0 : ukosnik + 1).c_str());
}

} // namespace

// The process's /proc/<pid>/comm holds its name and a line break.
Program ProgramProcesu(std::int64_t pid)
{
    Program program{PlikProgramu(pid), {}};
    if (FILE *comm = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "re")) {
        char bufor[256];
        const std::size_t n = std::fread(bufor, 1, sizeof bufor, comm);
        std::fclose(comm);
        program.nazwa = QString::fromLocal8Bit(bufor, qsizetype(n)).trimmed();
    }
    return program;
}

// A process of another user may be signalled by nobody but root, and its program read by
// nobody else: it runs (EPERM), and under a program that cannot be told. Only the program's
// whole file name tells: its comm may be cut short, a link's name, or one it took itself, so
// a live holder would look gone.
bool ProcesDziala(std::int64_t pid, const QString &program)
{
    if (pid <= 0 || pid > std::int64_t(INT_MAX))
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return false;
    const QString biezacy = PlikProgramu(pid);
    return program.isEmpty() || biezacy.isEmpty() || biezacy == program;
}

QString NazwaBiezacegoUzytkownika()
{
    const std::string nazwa = NazwaUzytkownika(Uzytkownik());
    return nazwa.empty() ? QString::number(Uzytkownik()) : QString::fromLocal8Bit(nazwa.c_str());
}

namespace {

// One entry of an access ACL in the kernel's xattr form, which is a 4-byte version (2) and
// then entries of a 16-bit tag, 16-bit permissions and a 32-bit id, in host order.
struct WpisAcl {
    std::uint16_t znacznik, prawa;
    std::uint32_t id;
};
constexpr std::uint16_t kAclWlasciciel = 0x01, kAclUzytkownik = 0x02, kAclGrupaPliku = 0x04, kAclGrupa = 0x08,
                        kAclMaska = 0x10, kAclInni = 0x20;
constexpr std::uint16_t kAclPisanie = 2;

// The file's access ACL; none where it has none or the file system keeps none.
Wynik<std::vector<WpisAcl>> CzytajAcl(const char *sciezka)
{
    constexpr char kAcl[] = "system.posix_acl_access";
    std::vector<char> bajty;
    for (int proba = 0; proba < 3; ++proba) {
        const ssize_t ile = ::getxattr(sciezka, kAcl, nullptr, 0);
        if (ile < 0)
            return {{}, errno == ENODATA || BrakAtrybutow(errno) ? Blad() : Blad(errno)};
        bajty.resize(std::size_t(ile));
        const ssize_t n = ::getxattr(sciezka, kAcl, bajty.data(), bajty.size());
        if (n >= 0) {
            bajty.resize(std::size_t(n));
            break;
        }
        if (errno != ERANGE) // grown meanwhile: once more
            return {{}, Blad(errno)};
    }
    std::vector<WpisAcl> wpisy;
    for (std::size_t p = 4; p + 8 <= bajty.size(); p += 8) {
        WpisAcl w;
        std::memcpy(&w.znacznik, bajty.data() + p, 2);
        std::memcpy(&w.prawa, bajty.data() + p + 2, 2);
        std::memcpy(&w.id, bajty.data() + p + 4, 4);
        wpisy.push_back(w);
    }
    return {std::move(wpisy), {}};
}

} // namespace

// The kernel's own order: the owner's entry for the owner, a named user's (masked), then the
// groups' entries, any of which that matches ends the search, and last the others'.
Wynik<bool> UzytkownikMozePisac(const char *sciezka, std::uint32_t uzytkownik)
{
    struct stat st;
    if (const Blad b = przechwycone::fstatat(AT_FDCWD, sciezka, st, 0))
        return {false, b};
    if (uzytkownik == 0)
        return {true, {}};
    const Wynik<std::vector<WpisAcl>> acl = CzytajAcl(sciezka);
    if (acl.blad)
        return {false, acl.blad};
    std::vector<gid_t> grupy;
    if (const passwd *pw = ::getpwuid(uid_t(uzytkownik))) {
        int ile = 32;
        grupy.resize(std::size_t(ile));
        if (::getgrouplist(pw->pw_name, pw->pw_gid, grupy.data(), &ile) < 0) {
            grupy.resize(std::size_t(ile));
            ::getgrouplist(pw->pw_name, pw->pw_gid, grupy.data(), &ile);
        }
        grupy.resize(std::size_t(std::max(ile, 0)));
    }
    const auto wGrupie = [&](std::uint32_t g) { return std::find(grupy.begin(), grupy.end(), gid_t(g)) != grupy.end(); };
    if (st.st_uid == uzytkownik)
        return {(st.st_mode & S_IWUSR) != 0, {}};
    if (acl.wartosc.empty()) {
        if (wGrupie(st.st_gid))
            return {(st.st_mode & S_IWGRP) != 0, {}};
        return {(st.st_mode & S_IWOTH) != 0, {}};
    }
    std::uint16_t maska = 0xffff;
    for (const WpisAcl &w : acl.wartosc)
        if (w.znacznik == kAclMaska)
            maska = w.prawa;
    for (const WpisAcl &w : acl.wartosc)
        if (w.znacznik == kAclUzytkownik && w.id == uzytkownik)
            return {(w.prawa & maska & kAclPisanie) != 0, {}};
    bool grupaPasuje = false;
    for (const WpisAcl &w : acl.wartosc)
        if ((w.znacznik == kAclGrupaPliku && wGrupie(st.st_gid)) || (w.znacznik == kAclGrupa && wGrupie(w.id))) {
            grupaPasuje = true;
            if (w.prawa & maska & kAclPisanie)
                return {true, {}};
        }
    if (grupaPasuje)
        return {false, {}};
    for (const WpisAcl &w : acl.wartosc)
        if (w.znacznik == kAclInni)
            return {(w.prawa & kAclPisanie) != 0, {}};
    (void)kAclWlasciciel;
    return {false, {}};
}

} // namespace katalog::platforma
