// SPDX-License-Identifier: GPL-3.0-or-later
// The seam's calls on Windows, with the promises the POSIX side keeps: positioned reads and
// writes at 64-bit offsets, FlushFileBuffers for fsync and fdatasync, a replacing rename that
// never deletes the target first. Descriptors are C runtime descriptors wrapping Win32
// handles, so the layer's `int fd` means the same on both systems.
//
// Names are in the ANSI code page here, as Qt's fromLocal8Bit reads them for the messages,
// and UTF-16 towards the system; only the working folder's path, which is shown and never
// opened, comes in UTF-8 (getcwd). Every file is opened with all three
// share modes: the catalogue program may read (and write) the catalogue while the editor has
// it open, and the rewrite may rename over our own open catalogue.

#include "sysio.h"
#include "sysio_przechwyt.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

// winerror.h of MinGW lacks it.
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

namespace katalog::system {
namespace {

// The errno value closest to a Win32 error, for the messages of status.cpp.
int BladZSystemu(DWORD blad)
{
    switch (blad) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_ACCESS:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return ETXTBSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_DISK_QUOTA_EXCEEDED:
        return EDQUOT;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
        return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return ENOSYS;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_BUSY:
    case ERROR_DRIVE_LOCKED:
        return EBUSY;
    default:
        return EIO;
    }
}

// Sets errno from GetLastError() and returns `wynik`, for the failure paths.
template <typename T>
T Niepowodzenie(T wynik)
{
    errno = BladZSystemu(GetLastError());
    return wynik;
}

// A name in the ANSI code page as the system's UTF-16; false (errno EINVAL) when it is not
// valid there.
bool Szeroka(const char *nazwa, std::wstring &wynik)
{
    const int dlugosc = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, nazwa, -1, nullptr, 0);
    if (dlugosc <= 0) {
        errno = EINVAL;
        return false;
    }
    wynik.resize(std::size_t(dlugosc));
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, nazwa, -1, wynik.data(), dlugosc);
    wynik.resize(std::size_t(dlugosc - 1));
    return true;
}

std::string Waska(const wchar_t *nazwa)
{
    const int dlugosc = WideCharToMultiByte(CP_ACP, 0, nazwa, -1, nullptr, 0, nullptr, nullptr);
    if (dlugosc <= 0)
        return {};
    std::string wynik(std::size_t(dlugosc), '\0');
    WideCharToMultiByte(CP_ACP, 0, nazwa, -1, wynik.data(), dlugosc, nullptr, nullptr);
    wynik.resize(std::size_t(dlugosc - 1));
    return wynik;
}

HANDLE Uchwyt(int fd)
{
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE)
        errno = EBADF;
    return h;
}

bool JestFolderem(HANDLE h)
{
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Opens `nazwa` relative to the working folder with every share mode; INVALID_HANDLE_VALUE
// and errno on failure.
HANDLE Otworz(const char *nazwa, DWORD dostep, DWORD tworzenie, DWORD flagi)
{
    std::wstring szeroka;
    if (!Szeroka(nazwa, szeroka))
        return INVALID_HANDLE_VALUE;
    const HANDLE h = CreateFileW(szeroka.c_str(), dostep, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, tworzenie, flagi, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD blad = GetLastError();
        errno = BladZSystemu(blad);
        // Opening a folder as a file: say so, as Linux does.
        const DWORD atrybuty = GetFileAttributesW(szeroka.c_str());
        if (blad == ERROR_ACCESS_DENIED && atrybuty != INVALID_FILE_ATTRIBUTES
            && (atrybuty & FILE_ATTRIBUTE_DIRECTORY))
            errno = EISDIR;
    }
    return h;
}

void WypelnijStat(const BY_HANDLE_FILE_INFORMATION &info, DWORD rodzaj, struct stat *st)
{
    *st = {};
    const bool folder = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    const bool tylkoDoOdczytu = info.dwFileAttributes & FILE_ATTRIBUTE_READONLY;
    if (folder)
        st->st_mode = S_IFDIR | 0777;
    else if (rodzaj == FILE_TYPE_DISK)
        st->st_mode = S_IFREG | (tylkoDoOdczytu ? 0444 : 0666);
    else
        st->st_mode = S_IFCHR | 0666;
    st->st_size = std::int64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    st->st_nlink = short(info.nNumberOfLinks);
    // The C library's st_ino holds 16 bits: fold the 64-bit file index into it. It tells
    // whether two names are one file, as far as 16 bits can.
    const std::uint64_t indeks = std::uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    st->st_ino = _ino_t(indeks ^ indeks >> 16 ^ indeks >> 32 ^ indeks >> 48);
    // Every name this seam opens lies in the working folder, on one volume, so the device
    // tells nothing; and Wine reports a volume serial of 0 for a handle whose file was
    // renamed since it was opened, which would make the new catalogue look like another file.
    st->st_dev = 0;
    const std::uint64_t czas = std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32 | info.ftLastWriteTime.dwLowDateTime;
    st->st_mtime = time_t(czas / 10000000 - 11644473600ULL);
}

int StatUchwytu(HANDLE h, struct stat *st)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info))
        return Niepowodzenie(-1);
    WypelnijStat(info, GetFileType(h), st);
    return 0;
}

// One read or write at a 64-bit offset, the file's own position untouched; at most 1 GiB
// at a time, as Linux's pread and pwrite move at most about 2 GiB.
ssize_t WMiejscu(int fd, void *bufor, size_t ile, off_t pozycja, bool pisz)
{
    const HANDLE h = Uchwyt(fd);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    OVERLAPPED miejsce = {};
    miejsce.Offset = DWORD(std::uint64_t(pozycja));
    miejsce.OffsetHigh = DWORD(std::uint64_t(pozycja) >> 32);
    const DWORD porcja = DWORD(std::min<size_t>(ile, 1u << 30));
    DWORD przeniesione = 0;
    const BOOL udane = pisz ? WriteFile(h, bufor, porcja, &przeniesione, &miejsce)
                            : ReadFile(h, bufor, porcja, &przeniesione, &miejsce);
    if (!udane)
        return !pisz && GetLastError() == ERROR_HANDLE_EOF ? 0 : Niepowodzenie<ssize_t>(-1);
    return ssize_t(przeniesione);
}

// The descriptors opened here and how, so that a replacing rename can let go of our own
// handles of the file it replaces and take them again (see renameat2).
struct Otwarty {
    int fd;
    DWORD dostep;
    DWORD atrybuty;
    short blokada = F_UNLCK; // the lock fcntl took, taken again with the file
};

std::mutex &BlokadaOtwartych()
{
    static std::mutex m;
    return m;
}

std::vector<Otwarty> &Otwarte()
{
    static std::vector<Otwarty> otwarte;
    return otwarte;
}

void Zapamietaj(int fd, DWORD dostep, DWORD atrybuty)
{
    const std::lock_guard<std::mutex> blokada(BlokadaOtwartych());
    Otwarte().push_back({fd, dostep, atrybuty, F_UNLCK});
}

void Zapomnij(int fd)
{
    const std::lock_guard<std::mutex> blokada(BlokadaOtwartych());
    std::erase_if(Otwarte(), [fd](const Otwarty &o) { return o.fd == fd; });
}

bool TenSamPlik(const BY_HANDLE_FILE_INFORMATION &a, const BY_HANDLE_FILE_INFORMATION &b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh
            && a.nFileIndexLow == b.nFileIndexLow;
}

void ZapamietajBlokade(int fd, short rodzaj)
{
    const std::lock_guard<std::mutex> blokada(BlokadaOtwartych());
    for (Otwarty &o : Otwarte())
        if (o.fd == fd)
            o.blokada = rodzaj;
}

// The whole-file lock of fcntl as a LockFileEx lock of one byte far past any catalogue's
// end. Windows locks keep other programs from reading and writing the bytes they cover; the
// catalogue program must still read the records, so the lock covers none of them. Like an
// open file description lock it belongs to the handle, so two opens of one process conflict.
constexpr std::uint64_t kBajtBlokady = std::uint64_t(1) << 62;

bool Zablokuj(HANDLE h, short rodzaj)
{
    OVERLAPPED miejsce = {};
    miejsce.Offset = DWORD(kBajtBlokady);
    miejsce.OffsetHigh = DWORD(kBajtBlokady >> 32);
    if (rodzaj == F_UNLCK)
        return UnlockFileEx(h, 0, 1, 0, &miejsce) || GetLastError() == ERROR_NOT_LOCKED;
    const DWORD flagi = LOCKFILE_FAIL_IMMEDIATELY | (rodzaj == F_WRLCK ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return LockFileEx(h, flagi, 0, 1, 0, &miejsce);
}

// The volume and file index of the file named `nazwa`.
bool Tozsamosc(const std::wstring &nazwa, BY_HANDLE_FILE_INFORMATION &info)
{
    const HANDLE h = CreateFileW(nazwa.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool jest = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    return jest;
}

// Our descriptors of the file named `nazwa`.
std::vector<Otwarty> NaszeDeskryptory(const std::wstring &nazwa)
{
    std::vector<Otwarty> nasze;
    BY_HANDLE_FILE_INFORMATION cel, inny;
    if (!Tozsamosc(nazwa, cel))
        return nasze;
    const std::lock_guard<std::mutex> blokada(BlokadaOtwartych());
    for (const Otwarty &o : Otwarte()) {
        const HANDLE u = reinterpret_cast<HANDLE>(_get_osfhandle(o.fd));
        if (u != INVALID_HANDLE_VALUE && GetFileInformationByHandle(u, &inny) && TenSamPlik(cel, inny))
            nasze.push_back(o);
    }
    return nasze;
}

// Puts `uchwyt` behind descriptor `fd` in place of its handle, which is closed; false, with
// `uchwyt` closed and `fd` as it was, when the C library refuses.
bool PodstawUchwyt(int fd, HANDLE uchwyt)
{
    const int tymczasowy = _open_osfhandle(reinterpret_cast<intptr_t>(uchwyt), O_BINARY);
    if (tymczasowy < 0) {
        CloseHandle(uchwyt);
        return false;
    }
    const bool podstawiony = _dup2(tymczasowy, fd) == 0;
    _close(tymczasowy);
    return podstawiony;
}

// A handle that fails every read and write: what a descriptor holds while its file is
// let go, and keeps if the file cannot be taken again, so that nothing reads as zeros.
HANDLE PustyUchwyt()
{
    return CreateFileW(L"NUL", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
}

// FlushFileBuffers needs a handle with write access; a file opened for reading only (as
// fsync allows on Linux) is flushed through a second handle of it with write access.
bool Utrwal(HANDLE h)
{
    if (FlushFileBuffers(h))
        return true;
    if (GetLastError() != ERROR_ACCESS_DENIED)
        return false;
    const HANDLE doZapisu = ReOpenFile(h, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    if (doZapisu == INVALID_HANDLE_VALUE)
        return false;
    const bool utrwalony = FlushFileBuffers(doZapisu);
    const DWORD blad = GetLastError();
    CloseHandle(doZapisu);
    SetLastError(blad);
    return utrwalony;
}

// The rename with POSIX semantics that replaces `na` by `z`, both names in the working
// folder. False with `blad` set when it failed; `blad` 0 when this system or file system has
// no such rename, or the names are not plain names of the working folder (the call takes a
// path only in the system's own form).
bool ZastapPosix(const std::wstring &z, const std::wstring &na, DWORD &blad)
{
    blad = 0;
    if (na.find_first_of(L"\\/:") != std::wstring::npos)
        return false;
    const HANDLE h = CreateFileW(z.c_str(), DELETE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        blad = GetLastError();
        return false;
    }
    // FILE_RENAME_INFO with the flags word of Windows 10, the name following it.
    struct Informacja {
        DWORD flagi;
        HANDLE folder;
        DWORD dlugoscNazwy;
        WCHAR nazwa[1];
    };
    std::vector<unsigned char> bufor(offsetof(Informacja, nazwa) + (na.size() + 1) * sizeof(WCHAR));
    auto *info = reinterpret_cast<Informacja *>(bufor.data());
    info->flagi = 0x1 | 0x2; // FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS
    info->folder = nullptr;
    info->dlugoscNazwy = DWORD(na.size() * sizeof(WCHAR));
    std::memcpy(info->nazwa, na.c_str(), (na.size() + 1) * sizeof(WCHAR));
    constexpr auto kFileRenameInfoEx = FILE_INFO_BY_HANDLE_CLASS(22);
    const bool udane = SetFileInformationByHandle(h, kFileRenameInfoEx, info, DWORD(bufor.size()));
    const DWORD wynik = udane ? 0 : GetLastError();
    CloseHandle(h);
    switch (wynik) {
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
        blad = 0; // no such rename here: MoveFileExW takes over
        break;
    default:
        blad = wynik;
    }
    return udane;
}

// Why a replacement of `na` was refused with ERROR_ACCESS_DENIED: Windows says so both for a
// file that another program holds open and for one we may not delete. A file we may open for
// deleting, and that is not read-only, was refused only for the handles that stand open.
int PowodOdmowyZastapienia(const std::wstring &na)
{
    const HANDLE h = CreateFileW(na.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_ACCESS_DENIED ? EACCES : BladZSystemu(GetLastError());
    BY_HANDLE_FILE_INFORMATION info;
    const bool tylkoDoOdczytu = GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    CloseHandle(h);
    return tylkoDoOdczytu ? EACCES : ETXTBSY;
}

// How long a descriptor that let go of its file waits for another program that opened the
// file meanwhile without sharing it: a reader holds it for the moment of one read.
constexpr int kProbyPonownegoOtwarcia = 600;
constexpr DWORD kPrzerwaPonownegoOtwarcia = 5; // ms, so 3 s in all

// Takes the file `nazwa` again behind descriptor `o.fd`, with its access and its lock.
// False when it could not: the descriptor then keeps the handle that fails all I/O.
bool WezPonownie(const Otwarty &o, const std::wstring &nazwa)
{
    for (int proba = 0;; ++proba) {
        const HANDLE h = CreateFileW(nazwa.c_str(), o.dostep, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, o.atrybuty, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            // Another editor may have taken the file in the moment it was let go.
            if (o.blokada != F_UNLCK && !Zablokuj(h, o.blokada)) {
                CloseHandle(h);
                return false;
            }
            return PodstawUchwyt(o.fd, h);
        }
        const DWORD blad = GetLastError();
        if ((blad != ERROR_SHARING_VIOLATION && blad != ERROR_LOCK_VIOLATION) || proba + 1 >= kProbyPonownegoOtwarcia)
            return false;
        Sleep(kPrzerwaPonownegoOtwarcia);
    }
}

bool TylkoFolderRoboczy(int dirfd)
{
    if (dirfd == AT_FDCWD)
        return true;
    errno = EBADF;
    return false;
}

} // namespace

int openat(int dirfd, const char *sciezka, int flagi, mode_t tryb)
{
    if (Odmowa("openat", dirfd, sciezka) || !TylkoFolderRoboczy(dirfd))
        return -1;
    if (flagi & O_TMPFILE) {
        errno = EISDIR; // as a kernel without unnamed files answers
        return -1;
    }
    DWORD dostep = 0;
    switch (flagi & O_ACCMODE) {
    case O_RDONLY: dostep = GENERIC_READ; break;
    case O_WRONLY: dostep = GENERIC_WRITE; break;
    default: dostep = GENERIC_READ | GENERIC_WRITE; break;
    }
    DWORD tworzenie = OPEN_EXISTING;
    if ((flagi & O_CREAT) && (flagi & O_EXCL))
        tworzenie = CREATE_NEW;
    else if (flagi & O_CREAT)
        tworzenie = (flagi & O_TRUNC) ? CREATE_ALWAYS : OPEN_ALWAYS;
    else if (flagi & O_TRUNC)
        tworzenie = TRUNCATE_EXISTING;
    DWORD atrybuty = (flagi & O_CREAT) && !(tryb & 0200) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
    if (flagi & O_DIRECTORY)
        atrybuty |= FILE_FLAG_BACKUP_SEMANTICS, dostep = FILE_READ_ATTRIBUTES;
    if (flagi & O_NOFOLLOW)
        atrybuty |= FILE_FLAG_OPEN_REPARSE_POINT;

    const HANDLE h = Otworz(sciezka, dostep, tworzenie, atrybuty);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    BY_HANDLE_FILE_INFORMATION info;
    int blad = 0;
    if (!GetFileInformationByHandle(h, &info))
        blad = BladZSystemu(GetLastError());
    else if ((flagi & O_DIRECTORY) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        blad = ENOTDIR;
    else if ((flagi & O_NOFOLLOW) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        blad = ELOOP; // a link in the name's place: refused, as O_NOFOLLOW does on Linux
    const int fd = blad ? -1 : _open_osfhandle(reinterpret_cast<intptr_t>(h), (flagi & O_ACCMODE) | O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        errno = blad ? blad : EMFILE;
        return -1;
    }
    Zapamietaj(fd, dostep, atrybuty);
    return fd;
}

int close(int fd)
{
    Zapomnij(fd);
    if (Odmowa("close", fd)) {
        // A failed close still releases the descriptor, as on Linux.
        const int blad = errno;
        ::_close(fd);
        errno = blad;
        return -1;
    }
    return ::_close(fd);
}

ssize_t pread(int fd, void *bufor, size_t ile, off_t pozycja)
{
    return Odmowa("pread", fd) ? -1 : WMiejscu(fd, bufor, ile, pozycja, false);
}

ssize_t pwrite(int fd, const void *bufor, size_t ile, off_t pozycja)
{
    return Odmowa("pwrite", fd) ? -1 : WMiejscu(fd, const_cast<void *>(bufor), ile, pozycja, true);
}

int ftruncate(int fd, off_t dlugosc)
{
    if (Odmowa("ftruncate", fd))
        return -1;
    const HANDLE h = Uchwyt(fd);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    FILE_END_OF_FILE_INFO koniec;
    koniec.EndOfFile.QuadPart = dlugosc;
    return SetFileInformationByHandle(h, FileEndOfFileInfo, &koniec, sizeof koniec) ? 0 : Niepowodzenie(-1);
}

// Only the write bit means anything on Windows: without it the file is read-only.
int fchmod(int fd, mode_t tryb)
{
    if (Odmowa("fchmod", fd))
        return -1;
    const HANDLE h = Uchwyt(fd);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    FILE_BASIC_INFO podstawowe;
    if (!GetFileInformationByHandleEx(h, FileBasicInfo, &podstawowe, sizeof podstawowe))
        return Niepowodzenie(-1);
    DWORD atrybuty = podstawowe.FileAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_NORMAL);
    if (!(tryb & 0200))
        atrybuty |= FILE_ATTRIBUTE_READONLY;
    podstawowe.FileAttributes = atrybuty ? atrybuty : FILE_ATTRIBUTE_NORMAL;
    // Zero times leave the file's times as they are.
    podstawowe.CreationTime.QuadPart = podstawowe.LastAccessTime.QuadPart = 0;
    podstawowe.LastWriteTime.QuadPart = podstawowe.ChangeTime.QuadPart = 0;
    return SetFileInformationByHandle(h, FileBasicInfo, &podstawowe, sizeof podstawowe) ? 0 : Niepowodzenie(-1);
}

// A folder's handle cannot be flushed on Windows, and needs not be: NTFS journals its
// entries, and the renames below are written through before they return.
int fsync(int fd)
{
    if (Odmowa("fsync", fd))
        return -1;
    const HANDLE h = Uchwyt(fd);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    if (JestFolderem(h))
        return 0;
    return Utrwal(h) ? 0 : Niepowodzenie(-1);
}

// Windows has no data-only flush; FlushFileBuffers writes the data and the metadata.
int fdatasync(int fd)
{
    if (Odmowa("fdatasync", fd))
        return -1;
    const HANDLE h = Uchwyt(fd);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    return Utrwal(h) ? 0 : Niepowodzenie(-1);
}

int fstat(int fd, struct stat *st)
{
    if (Odmowa("fstat", fd))
        return -1;
    const HANDLE h = Uchwyt(fd);
    return h == INVALID_HANDLE_VALUE ? -1 : StatUchwytu(h, st);
}

int fstatat(int dirfd, const char *sciezka, struct stat *st, int flagi)
{
    if (Odmowa("fstatat", dirfd, sciezka) || !TylkoFolderRoboczy(dirfd))
        return -1;
    const DWORD tryb = FILE_FLAG_BACKUP_SEMANTICS | ((flagi & AT_SYMLINK_NOFOLLOW) ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const HANDLE h = Otworz(sciezka, FILE_READ_ATTRIBUTES, OPEN_EXISTING, tryb);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    int wynik = StatUchwytu(h, st);
    int blad = errno;
    // A symbolic link (not a junction or another reparse point) shows as one.
    FILE_ATTRIBUTE_TAG_INFO znacznik;
    if (wynik == 0 && (flagi & AT_SYMLINK_NOFOLLOW)
        && GetFileInformationByHandleEx(h, FileAttributeTagInfo, &znacznik, sizeof znacznik)
        && (znacznik.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && znacznik.ReparseTag == IO_REPARSE_TAG_SYMLINK)
        st->st_mode = S_IFLNK | 0777;
    CloseHandle(h);
    errno = blad;
    return wynik;
}

int unlinkat(int dirfd, const char *sciezka, int flagi)
{
    if (Odmowa("unlinkat", dirfd, sciezka) || !TylkoFolderRoboczy(dirfd))
        return -1;
    std::wstring szeroka;
    if (!Szeroka(sciezka, szeroka))
        return -1;
    const BOOL usuniety = (flagi & AT_REMOVEDIR) ? RemoveDirectoryW(szeroka.c_str()) : DeleteFileW(szeroka.c_str());
    return usuniety ? 0 : Niepowodzenie(-1);
}

// The commit of a rewrite. Where the system has it (Windows 10 1809 and later, on NTFS), a
// rename with POSIX semantics replaces the target in one step although handles of it stand
// open, as long as each lets others delete it; every handle of ours does, and keeps reading
// the old file, as on Linux. Elsewhere MoveFileExW replaces the target in one step (the old
// catalogue is never deleted first). Without REPLACE_EXISTING it refuses an existing target,
// which is RENAME_NOREPLACE; a name that differs from the file's own only in letter case is
// the same file and is renamed.
//
// MoveFileExW will not replace a file that any handle holds open, even one opened with
// FILE_SHARE_DELETE, and the rewrite holds the old catalogue open until the new one stands.
// So when the replacement is refused, our own descriptors of the target let go of it (each
// keeps its number, behind a handle that fails all I/O) and the rename is tried once more;
// if it fails again they take the old file again by its name, with their locks, waiting a
// while for a program that opened it meanwhile without sharing it. The target is never
// without its name; a handle of another program still makes the rename fail, with ETXTBSY.
// A descriptor that cannot take the file again makes the call fail with ENOTRECOVERABLE: the
// caller then holds a catalogue it can neither read nor write, nor lock.
int renameat2(int zdir, const char *z, int nadir, const char *na, unsigned flagi)
{
    if (Odmowa("renameat2", zdir, z, na) || !TylkoFolderRoboczy(zdir) || !TylkoFolderRoboczy(nadir))
        return -1;
    if (flagi & ~RENAME_NOREPLACE) {
        errno = EINVAL;
        return -1;
    }
    std::wstring zSzeroka, naSzeroka;
    if (!Szeroka(z, zSzeroka) || !Szeroka(na, naSzeroka))
        return -1;
    const bool zastap = !(flagi & RENAME_NOREPLACE);
    if (zastap) {
        DWORD bladPosix = 0;
        if (ZastapPosix(zSzeroka, naSzeroka, bladPosix))
            return 0;
        // Another program holds the target without letting it be deleted: letting go of our
        // own handles would not help.
        if (bladPosix == ERROR_SHARING_VIOLATION || bladPosix == ERROR_LOCK_VIOLATION) {
            errno = ETXTBSY;
            return -1;
        }
    }
    const DWORD tryb = MOVEFILE_WRITE_THROUGH | (zastap ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExW(zSzeroka.c_str(), naSzeroka.c_str(), tryb))
        return 0;
    DWORD blad = GetLastError();
    if (!zastap || blad != ERROR_ACCESS_DENIED) {
        errno = BladZSystemu(blad);
        return -1;
    }
    // The same file under another letter case: a rename of the file itself, which replaces
    // nothing, and no descriptor of it may be let go.
    BY_HANDLE_FILE_INFORMATION zInfo, naInfo;
    if (Tozsamosc(zSzeroka, zInfo) && Tozsamosc(naSzeroka, naInfo) && TenSamPlik(zInfo, naInfo))
        return MoveFileExW(zSzeroka.c_str(), naSzeroka.c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : Niepowodzenie(-1);
    const std::vector<Otwarty> nasze = NaszeDeskryptory(naSzeroka);
    if (nasze.empty()) {
        errno = PowodOdmowyZastapienia(naSzeroka);
        return -1;
    }
    for (const Otwarty &o : nasze)
        PodstawUchwyt(o.fd, PustyUchwyt());
    // The moment in which another program may take the file: a hook of its own, so that a
    // test can act there or refuse the second attempt.
    int powod = 0;
    if (Odmowa("renameat2 po zwolnieniu", AT_FDCWD, z, na))
        powod = errno;
    else if (MoveFileExW(zSzeroka.c_str(), naSzeroka.c_str(), tryb))
        return 0;
    else if (blad = GetLastError(); blad == ERROR_ACCESS_DENIED)
        powod = PowodOdmowyZastapienia(naSzeroka);
    else
        powod = BladZSystemu(blad);
    bool wszystkie = true;
    for (const Otwarty &o : nasze)
        wszystkie = WezPonownie(o, naSzeroka) && wszystkie;
    errno = wszystkie ? powod : ENOTRECOVERABLE;
    return -1;
}

int linkat(int zdir, const char *z, int nadir, const char *na, int flagi)
{
    if (Odmowa("linkat", zdir, z, na) || !TylkoFolderRoboczy(zdir) || !TylkoFolderRoboczy(nadir))
        return -1;
    (void)flagi;
    std::wstring zSzeroka, naSzeroka;
    if (!Szeroka(z, zSzeroka) || !Szeroka(na, naSzeroka))
        return -1;
    return CreateHardLinkW(naSzeroka.c_str(), zSzeroka.c_str(), nullptr) ? 0 : Niepowodzenie(-1);
}

off_t lseek(int fd, off_t pozycja, int skad)
{
    if (Odmowa("lseek", fd))
        return -1;
    if (skad != SEEK_SET && skad != SEEK_CUR && skad != SEEK_END) {
        errno = EINVAL; // SEEK_DATA, SEEK_HOLE
        return -1;
    }
    const HANDLE h = Uchwyt(fd);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    LARGE_INTEGER o, wynik;
    o.QuadPart = pozycja;
    const DWORD sposob = skad == SEEK_SET ? FILE_BEGIN : skad == SEEK_CUR ? FILE_CURRENT : FILE_END;
    return SetFilePointerEx(h, o, &wynik, sposob) ? off_t(wynik.QuadPart) : Niepowodzenie<off_t>(-1);
}

int sync_file_range(int fd, off_t, off_t, unsigned)
{
    if (Odmowa("sync_file_range", fd))
        return -1;
    errno = ENOSYS;
    return -1;
}

// No shared extents through this interface: the copy goes through the buffer.
int ioctl_ficlonerange(int, off_t, off_t, int cel, off_t)
{
    if (Odmowa("ioctl_ficlonerange", cel))
        return -1;
    errno = EOPNOTSUPP;
    return -1;
}

int fcntl(int fd, int polecenie, struct flock *blokada)
{
    if (Odmowa("fcntl", fd))
        return -1;
    // The whole file, or the editors' own byte; both are the one byte Zablokuj locks.
    const bool calyPlik = blokada->l_start == 0 && blokada->l_len == 0;
    const bool bajtEdytorow = blokada->l_start == off_t(kBajtBlokady) && blokada->l_len == 1;
    if (blokada->l_whence != SEEK_SET || !(calyPlik || bajtEdytorow)
        || (blokada->l_type != F_RDLCK && blokada->l_type != F_WRLCK && blokada->l_type != F_UNLCK)) {
        errno = EINVAL; // only whole-file locks
        return -1;
    }
    const HANDLE h = Uchwyt(fd);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    switch (polecenie) {
    case F_SETLK:
    case F_OFD_SETLK:
        if (!Zablokuj(h, blokada->l_type)) {
            const DWORD blad = GetLastError();
            errno = blad == ERROR_LOCK_VIOLATION || blad == ERROR_IO_PENDING ? EAGAIN : BladZSystemu(blad);
            return -1;
        }
        ZapamietajBlokade(fd, blokada->l_type);
        return 0;
    case F_GETLK:
    case F_OFD_GETLK:
        // Windows cannot ask who holds a lock: try to take it and give it back.
        if (blokada->l_type != F_UNLCK && Zablokuj(h, blokada->l_type)) {
            Zablokuj(h, F_UNLCK);
            blokada->l_type = F_UNLCK;
        } else if (blokada->l_type != F_UNLCK) {
            blokada->l_type = F_WRLCK;
            blokada->l_pid = -1;
        }
        return 0;
    default:
        errno = EINVAL;
        return -1;
    }
}

// Files have no owner by number here: there is nothing to change.
int fchown(int fd, uid_t, gid_t)
{
    return Odmowa("fchown", fd) ? -1 : 0;
}

// Extended attributes in the Linux sense do not exist on Windows.
ssize_t flistxattr(int fd, char *, size_t)
{
    if (Odmowa("flistxattr", fd))
        return -1;
    errno = ENOTSUP;
    return -1;
}

ssize_t fgetxattr(int fd, const char *nazwa, void *, size_t)
{
    if (Odmowa("fgetxattr", fd, nazwa))
        return -1;
    errno = ENOTSUP;
    return -1;
}

int fsetxattr(int fd, const char *nazwa, const void *, size_t, int)
{
    if (Odmowa("fsetxattr", fd, nazwa))
        return -1;
    errno = ENOTSUP;
    return -1;
}

int fremovexattr(int fd, const char *nazwa)
{
    if (Odmowa("fremovexattr", fd, nazwa))
        return -1;
    errno = ENOTSUP;
    return -1;
}

// The working folder in UTF-8, not the ANSI code page, whatever its length: it is read only
// for messages, and the ANSI code page cannot hold every name the user can give a folder.
char *getcwd(char *bufor, size_t rozmiar)
{
    if (Odmowa("getcwd"))
        return nullptr;
    const DWORD potrzeba = GetCurrentDirectoryW(0, nullptr);
    if (potrzeba == 0)
        return Niepowodzenie<char *>(nullptr);
    std::wstring szeroka(potrzeba, L'\0');
    const DWORD dlugosc = GetCurrentDirectoryW(potrzeba, szeroka.data());
    if (dlugosc == 0 || dlugosc >= potrzeba)
        return Niepowodzenie<char *>(nullptr);
    szeroka.resize(dlugosc);
    const int ile = WideCharToMultiByte(CP_UTF8, 0, szeroka.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (ile <= 0 || size_t(ile) > rozmiar) {
        errno = ERANGE;
        return nullptr;
    }
    WideCharToMultiByte(CP_UTF8, 0, szeroka.c_str(), -1, bufor, ile, nullptr, nullptr);
    return bufor;
}

// The rewrite follows a symbolically linked catalogue to its target folder with realpath
// and openat in that folder; this seam opens only in the working folder, so it refuses, and
// the rewrite leaves a linked catalogue as it is.
char *realpath(const char *sciezka, char *)
{
    if (Odmowa("realpath", -1, sciezka))
        return nullptr;
    errno = ENOSYS;
    return nullptr;
}

int CzytajFolder(const char *sciezka, std::vector<std::string> &nazwy)
{
    if (Odmowa("CzytajFolder", AT_FDCWD, sciezka))
        return -1;
    std::wstring wzorzec;
    if (!Szeroka(sciezka, wzorzec))
        return -1;
    wzorzec += L"\\*";
    WIN32_FIND_DATAW wpis;
    const HANDLE szukanie = FindFirstFileExW(wzorzec.c_str(), FindExInfoBasic, &wpis, FindExSearchNameMatch, nullptr, 0);
    if (szukanie == INVALID_HANDLE_VALUE)
        return Niepowodzenie(-1);
    nazwy.clear();
    do {
        const std::wstring nazwa = wpis.cFileName;
        if (nazwa != L"." && nazwa != L"..")
            nazwy.push_back(Waska(wpis.cFileName));
    } while (FindNextFileW(szukanie, &wpis));
    const DWORD blad = GetLastError();
    FindClose(szukanie);
    if (blad != ERROR_NO_MORE_FILES) {
        errno = BladZSystemu(blad);
        return -1;
    }
    return 0;
}

} // namespace katalog::system
