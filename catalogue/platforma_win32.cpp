// SPDX-License-Identifier: GPL-3.0-or-later
// The platform layer on Windows, through Win32 with the promises the POSIX side keeps:
// positioned reads and writes at 64-bit offsets, FlushFileBuffers for every flush, a
// replacing rename that never deletes the target first. A Plik holds the Win32 HANDLE
// itself, with how it was opened and locked, and a Folder its handle (none for the working
// folder); the hook sees a handle by its value (Numer). A failure carries the Win32 error
// itself, with the kind it means (kZnaczenia);
// the test hook's answers, errno values, come as the Win32 errors a call meets for them
// (KodZErrno), so that everything after the hook is as a real failure of this system.
//
// Names are in the ANSI code page here, as Qt's fromLocal8Bit reads them for the messages,
// and UTF-16 towards the system. Every file is opened with all three share modes: the
// catalogue program may read (and write) the catalogue while the editor has it open, and the
// rewrite may rename over our own open catalogue. Names are looked up in the working folder
// only: an opened folder is refused (ERROR_INVALID_HANDLE), and so is following a symbolic
// link to its target's folder, so a rewrite leaves a linked catalogue as it is.

#include "platforma.h"
#include "przechwyt.h"
#include "status.h" // EDQUOT

#include <QDir>

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// winerror.h of MinGW lacks them.
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif
#ifndef ERROR_DIRECTORY_NOT_SUPPORTED
#define ERROR_DIRECTORY_NOT_SUPPORTED 336L
#endif
#ifndef ERROR_STOPPED_ON_SYMLINK
#define ERROR_STOPPED_ON_SYMLINK 681L
#endif

namespace katalog::platforma {
namespace {

using system::Odmowa;

// Codes of the program's own, for the errno values that no Win32 error means: Win32 keeps
// the codes with this bit for programs, and has none of its own among them.
constexpr DWORD kKodWlasny = APPLICATION_ERROR_MASK;

// What a Win32 error means: its kind, and the errno value whose reason a message gives for
// it (status.cpp's one table of texts), 0 for none. The first error of an errno value here is
// the one that the failures named by that value become (KodZErrno), so each of them is of the
// kind that errno value has on POSIX. Any other error is of no kind the catalogue tells apart,
// with the system's own words.
struct Znaczenie {
    DWORD blad;
    RodzajBledu rodzaj;
    int posix;
};
constexpr Znaczenie kZnaczenia[] = {
    {ERROR_FILE_NOT_FOUND, RodzajBledu::Nieistnieje, ENOENT},
    {ERROR_PATH_NOT_FOUND, RodzajBledu::Nieistnieje, ENOENT},
    {ERROR_INVALID_DRIVE, RodzajBledu::Nieistnieje, ENOENT},
    {ERROR_BAD_NETPATH, RodzajBledu::Nieistnieje, ENOENT},
    {ERROR_ACCESS_DENIED, RodzajBledu::BrakPraw, EACCES},
    {ERROR_INVALID_ACCESS, RodzajBledu::BrakPraw, EACCES},
    {ERROR_PRIVILEGE_NOT_HELD, RodzajBledu::BrakPraw, EPERM},
    {ERROR_WRITE_PROTECT, RodzajBledu::BrakPraw, EROFS},
    {ERROR_FILE_EXISTS, RodzajBledu::Istnieje, EEXIST},
    {ERROR_ALREADY_EXISTS, RodzajBledu::Istnieje, EEXIST},
    {ERROR_DISK_FULL, RodzajBledu::BrakMiejsca, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, RodzajBledu::BrakMiejsca, ENOSPC},
    {ERROR_DISK_QUOTA_EXCEEDED, RodzajBledu::BrakMiejsca, EDQUOT},
    {ERROR_FILE_TOO_LARGE, RodzajBledu::BrakMiejsca, EFBIG},
    // Another program holds the file open without sharing it, or has locked or mapped it:
    // the reason is the catalogue's own sentence for a file in use.
    {ERROR_SHARING_VIOLATION, RodzajBledu::WUzyciu, ETXTBSY},
    {ERROR_LOCK_VIOLATION, RodzajBledu::WUzyciu, ETXTBSY},
    {ERROR_USER_MAPPED_FILE, RodzajBledu::WUzyciu, ETXTBSY},
    {ERROR_IO_DEVICE, RodzajBledu::Inny, EIO},
    {ERROR_TOO_MANY_OPEN_FILES, RodzajBledu::Inny, EMFILE},
    {ERROR_FILENAME_EXCED_RANGE, RodzajBledu::Inny, ENAMETOOLONG},
    {ERROR_BUFFER_OVERFLOW, RodzajBledu::Inny, ENAMETOOLONG},
    {ERROR_NOT_ENOUGH_MEMORY, RodzajBledu::Inny, ENOMEM},
    {ERROR_OUTOFMEMORY, RodzajBledu::Inny, ENOMEM},
    {ERROR_INVALID_HANDLE, RodzajBledu::Inny, EBADF},
    {ERROR_NOT_SAME_DEVICE, RodzajBledu::Inny, EXDEV},
    {ERROR_DIRECTORY, RodzajBledu::Inny, ENOTDIR},
    {ERROR_DIRECTORY_NOT_SUPPORTED, RodzajBledu::Inny, EISDIR},
    {ERROR_DIR_NOT_EMPTY, RodzajBledu::Inny, ENOTEMPTY},
    {ERROR_INVALID_PARAMETER, RodzajBledu::Inny, EINVAL},
    {ERROR_INVALID_NAME, RodzajBledu::Inny, EINVAL},
    // A name that the ANSI code page cannot hold.
    {ERROR_NO_UNICODE_TRANSLATION, RodzajBledu::Inny, EINVAL},
    {ERROR_NOT_SUPPORTED, RodzajBledu::NieObslugiwane, ENOSYS},
    {ERROR_INVALID_FUNCTION, RodzajBledu::NieObslugiwane, ENOSYS},
    {ERROR_BUSY, RodzajBledu::Inny, EBUSY},
    {ERROR_DRIVE_LOCKED, RodzajBledu::Inny, EBUSY},
    // A symbolic link where a file was asked for without following one.
    {ERROR_STOPPED_ON_SYMLINK, RodzajBledu::Dowiazanie, ELOOP},
    // Of the errno values that no Win32 error means, those of a kind (the rest are Inny).
    // ENOTSUP and EOPNOTSUPP read as a file system's missing feature; ERROR_NOT_SUPPORTED
    // reads as ENOSYS, the system's.
    {kKodWlasny | ENOTSUP, RodzajBledu::NieObslugiwane, ENOTSUP},
    {kKodWlasny | EOPNOTSUPP, RodzajBledu::NieObslugiwane, EOPNOTSUPP},
    {kKodWlasny | ENXIO, RodzajBledu::NieZwyklyPlik, ENXIO},
};

const Znaczenie *ZnaczenieKodu(int kod)
{
    for (const Znaczenie &z : kZnaczenia)
        if (z.blad == DWORD(kod))
            return &z;
    return nullptr;
}

bool KodWlasny(int kod) { return kod != 0 && (DWORD(kod) & kKodWlasny) != 0 && (DWORD(kod) & ~kKodWlasny) <= 0xFFFF; }

// The Win32 error of the call that has just failed, read here, at once, and nowhere else.
// A call that failed without setting one reads as an I/O error.
Blad Niepowodzenie()
{
    const DWORD blad = GetLastError();
    return blad ? Blad(int(blad)) : Blad::ZErrno(EIO);
}

template <typename T>
Wynik<T> Niepowodzenie(T wartosc = T{}) { return {wartosc, Niepowodzenie()}; }

} // namespace

RodzajBledu RodzajKodu(int kod)
{
    if (kod == 0)
        return RodzajBledu::Brak;
    const Znaczenie *z = ZnaczenieKodu(kod);
    return z ? z->rodzaj : RodzajBledu::Inny;
}

int KodZErrno(int kod)
{
    if (kod == 0)
        return 0;
    for (const Znaczenie &z : kZnaczenia)
        if (z.posix == kod)
            return int(z.blad);
    return int(kKodWlasny | DWORD(kod));
}

int ErrnoKomunikatu(int kod)
{
    if (const Znaczenie *z = ZnaczenieKodu(kod))
        return z->posix;
    return KodWlasny(kod) ? int(DWORD(kod) & ~kKodWlasny) : 0;
}

// In the language of the user's Windows, as the system words its reasons.
QString OpisKodu(int kod)
{
    wchar_t *tekst = nullptr;
    const DWORD dlugosc = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                                 | FORMAT_MESSAGE_IGNORE_INSERTS,
                                         nullptr, DWORD(kod), 0, reinterpret_cast<wchar_t *>(&tekst), 0, nullptr);
    QString opis = dlugosc ? QString::fromWCharArray(tekst, int(dlugosc)).trimmed() : QString();
    LocalFree(tekst);
    if (opis.endsWith(u'.'))
        opis.chop(1);
    return opis.isEmpty() ? QStringLiteral("błąd systemu Windows %1").arg(DWORD(kod)) : opis;
}

namespace {

constexpr DWORD kWszystkieUdzialy = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A name in the ANSI code page as the system's UTF-16; ERROR_NO_UNICODE_TRANSLATION when it
// is not valid there.
Blad Szeroka(const char *nazwa, std::wstring &wynik)
{
    const int dlugosc = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, nazwa, -1, nullptr, 0);
    if (dlugosc <= 0)
        return Niepowodzenie();
    wynik.resize(std::size_t(dlugosc));
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, nazwa, -1, wynik.data(), dlugosc);
    wynik.resize(std::size_t(dlugosc - 1));
    return {};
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

// Opens `nazwa` relative to the working folder with every share mode.
Wynik<HANDLE> OtworzUchwyt(const char *nazwa, DWORD dostep, DWORD tworzenie, DWORD flagi)
{
    std::wstring szeroka;
    if (const Blad b = Szeroka(nazwa, szeroka))
        return {INVALID_HANDLE_VALUE, b};
    const HANDLE h = CreateFileW(szeroka.c_str(), dostep, kWszystkieUdzialy, nullptr, tworzenie, flagi, nullptr);
    if (h != INVALID_HANDLE_VALUE)
        return {h, {}};
    const Wynik<HANDLE> wynik = Niepowodzenie(INVALID_HANDLE_VALUE);
    // Opening a folder as a file: say so, as Linux does.
    const DWORD atrybuty = GetFileAttributesW(szeroka.c_str());
    if (wynik.blad.Kod() == ERROR_ACCESS_DENIED && atrybuty != INVALID_FILE_ATTRIBUTES && (atrybuty & FILE_ATTRIBUTE_DIRECTORY))
        return {INVALID_HANDLE_VALUE, Blad(ERROR_DIRECTORY_NOT_SUPPORTED)};
    return wynik;
}

// The handle `h`, just opened, once `sprawdz` has found no fault in what it opened; closed
// when it has, or when its file cannot be looked at.
template <typename Sprawdz>
Blad Sprawdzony(HANDLE h, Sprawdz sprawdz)
{
    BY_HANDLE_FILE_INFORMATION info;
    const Blad blad = GetFileInformationByHandle(h, &info) ? sprawdz(info) : Niepowodzenie();
    if (blad)
        CloseHandle(h);
    return blad;
}

Wynik<Wlasciwosci> WlasciwosciUchwytu(HANDLE h)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info))
        return Niepowodzenie<Wlasciwosci>();
    Wlasciwosci w;
    const bool folder = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    const bool tylkoDoOdczytu = info.dwFileAttributes & FILE_ATTRIBUTE_READONLY;
    const DWORD typ = GetFileType(h);
    w.rodzaj = folder ? Rodzaj::Folder
            : typ == FILE_TYPE_DISK ? Rodzaj::Zwykly
            : typ == FILE_TYPE_PIPE ? Rodzaj::Lacze
                                    : Rodzaj::Inny;
    w.uprawnienia = folder ? 0777 : tylkoDoOdczytu ? 0444 : 0666;
    w.inniPisza = folder || !tylkoDoOdczytu;
    w.dlugosc = std::int64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    w.nazwy = info.nNumberOfLinks;
    w.wezel = std::uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    // Every name opened here lies in the working folder, on one volume, so the volume tells
    // nothing; and Wine reports a volume serial of 0 for a handle whose file was renamed since
    // it was opened, which would make the new catalogue look like another file.
    w.urzadzenie = 0;
    // Files have no owner and group by number here: 0 for both.
    const std::uint64_t czas = std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32 | info.ftLastWriteTime.dwLowDateTime;
    w.zmiana = (std::int64_t(czas / 10000000) - 11644473600LL) * 1000000000;
    return {w, {}};
}

} // namespace

// The platform's side of a Plik: its handle and how it was opened and locked; of a Folder,
// its handle, none for the working folder.
struct DostepDoPliku {
    static HANDLE &Uchwyt(Plik &plik) { return plik.m_uchwyt; }
    static HANDLE Uchwyt(const Plik &plik) { return plik.m_uchwyt; }
    static HANDLE &Uchwyt(Folder &folder) { return folder.m_uchwyt; }
    static HANDLE Uchwyt(const Folder &folder) { return folder.m_uchwyt; }
    static Folder NowyFolder(HANDLE uchwyt) { return Folder(uchwyt); }
    static Plik::Stan &Stan(Plik &plik) { return plik.m_stan; }
    static Plik Nowy(HANDLE uchwyt, DWORD dostep, DWORD atrybuty)
    {
        Plik plik(uchwyt);
        plik.m_stan.dostep = dostep;
        plik.m_stan.atrybuty = atrybuty;
        return plik;
    }
};

namespace {

HANDLE Uchwyt(const Plik &plik) { return DostepDoPliku::Uchwyt(plik); }

// What the hook's Wywolanie::fd is for a call on `plik` or in `folder` here, where no
// descriptors exist: the handle's own value (a Win32 handle keeps its meaning in 32 bits), -1
// for a closed file, system::kFolderRoboczy for the working folder. Two calls on one open
// file give the same number; a handle never has that of the working folder.
int Numer(const Plik &plik) { return plik.Otwarty() ? int(HandleToLong(Uchwyt(plik))) : -1; }
int Numer(const Folder &folder)
{
    return folder.Roboczy() ? system::kFolderRoboczy : int(HandleToLong(DostepDoPliku::Uchwyt(folder)));
}

// Asks the hook about the call `nazwa` on `plik`, then gives its handle.
Wynik<HANDLE> UchwytDla(const char *nazwa, const Plik &plik)
{
    if (const Blad b = Odmowa(nazwa, Numer(plik)))
        return {INVALID_HANDLE_VALUE, Blad(b)};
    return plik.Otwarty() ? Wynik<HANDLE>{Uchwyt(plik), {}} : Wynik<HANDLE>{INVALID_HANDLE_VALUE, Blad(ERROR_INVALID_HANDLE)};
}

// Names are looked up in the working folder only.
Blad TylkoFolderRoboczy(const Folder &folder) { return folder.Roboczy() ? Blad() : Blad(ERROR_INVALID_HANDLE); }

bool TenSamPlik(const BY_HANDLE_FILE_INFORMATION &a, const BY_HANDLE_FILE_INFORMATION &b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh
            && a.nFileIndexLow == b.nFileIndexLow;
}

// The lock as a LockFileEx lock of kPozycjaBlokady. Like an open file description lock it
// belongs to the handle, so two opens of one process conflict.
OVERLAPPED BajtEdytorow()
{
    OVERLAPPED miejsce = {};
    miejsce.Offset = DWORD(std::uint64_t(kPozycjaBlokady));
    miejsce.OffsetHigh = DWORD(std::uint64_t(kPozycjaBlokady) >> 32);
    return miejsce;
}

bool ZablokujUchwyt(HANDLE h, Blokada rodzaj)
{
    OVERLAPPED miejsce = BajtEdytorow();
    const DWORD flagi = LOCKFILE_FAIL_IMMEDIATELY | (rodzaj == Blokada::Wylaczna ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return LockFileEx(h, flagi, 0, 1, 0, &miejsce);
}

// Windows cannot ask who holds a lock: whether this handle could take it, given back at once.
bool MozeZablokowac(HANDLE h, Blokada rodzaj)
{
    if (!ZablokujUchwyt(h, rodzaj))
        return false;
    OVERLAPPED miejsce = BajtEdytorow();
    UnlockFileEx(h, 0, 1, 0, &miejsce);
    return true;
}

// The volume and file index of the file named `nazwa`.
bool Tozsamosc(const std::wstring &nazwa, BY_HANDLE_FILE_INFORMATION &info)
{
    const HANDLE h = CreateFileW(nazwa.c_str(), FILE_READ_ATTRIBUTES, kWszystkieUdzialy, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool jest = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    return jest;
}

// Those of `uchwyty` that are open files of the file named `nazwa`.
std::vector<Plik *> NaszeUchwyty(const std::wstring &nazwa, std::initializer_list<Plik *> uchwyty)
{
    std::vector<Plik *> nasze;
    BY_HANDLE_FILE_INFORMATION cel, inny;
    if (!Tozsamosc(nazwa, cel))
        return nasze;
    for (Plik *plik : uchwyty) {
        if (plik->Otwarty() && GetFileInformationByHandle(Uchwyt(*plik), &inny) && TenSamPlik(cel, inny))
            nasze.push_back(plik);
    }
    return nasze;
}

// Gives `plik` the handle `uchwyt` in place of its own, which is closed without the hook: a
// step of the replacement, not a close of the owner's. False, with `plik` as it was, when
// there is no handle to give.
bool PodstawUchwyt(Plik &plik, HANDLE uchwyt)
{
    if (uchwyt == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(std::exchange(DostepDoPliku::Uchwyt(plik), uchwyt));
    return true;
}

// A handle that fails every read and write: what a file holds while it has let go of the
// catalogue, and keeps if it cannot take it again, so that nothing reads as zeros.
HANDLE PustyUchwyt()
{
    return CreateFileW(L"NUL", 0, kWszystkieUdzialy, nullptr, OPEN_EXISTING, 0, nullptr);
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
    const HANDLE h = CreateFileW(z.c_str(), DELETE | SYNCHRONIZE, kWszystkieUdzialy, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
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
Blad PowodOdmowyZastapienia(const std::wstring &na)
{
    const HANDLE h = CreateFileW(na.c_str(), DELETE, kWszystkieUdzialy, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return Niepowodzenie();
    BY_HANDLE_FILE_INFORMATION info;
    const bool tylkoDoOdczytu = GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    CloseHandle(h);
    return Blad(tylkoDoOdczytu ? ERROR_ACCESS_DENIED : ERROR_SHARING_VIOLATION);
}

// How long a file that let go of the catalogue waits for another program that opened the
// file meanwhile without sharing it: a reader holds it for the moment of one read.
constexpr int kProbyPonownegoOtwarcia = 600;
constexpr DWORD kPrzerwaPonownegoOtwarcia = 5; // ms, so 3 s in all

// Takes the file `nazwa` again into `plik`, with its access and its lock. False when it could
// not: `plik` then keeps the handle that fails all I/O.
bool WezPonownie(Plik &plik, const std::wstring &nazwa)
{
    const auto &o = DostepDoPliku::Stan(plik);
    for (int proba = 0;; ++proba) {
        const HANDLE h = CreateFileW(nazwa.c_str(), o.dostep, kWszystkieUdzialy, nullptr, OPEN_EXISTING, o.atrybuty, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            // Another editor may have taken the file in the moment it was let go.
            if (o.zablokowany && !ZablokujUchwyt(h, Blokada(o.blokada))) {
                CloseHandle(h);
                return false;
            }
            return PodstawUchwyt(plik, h);
        }
        const DWORD blad = GetLastError();
        if ((blad != ERROR_SHARING_VIOLATION && blad != ERROR_LOCK_VIOLATION) || proba + 1 >= kProbyPonownegoOtwarcia)
            return false;
        Sleep(kPrzerwaPonownegoOtwarcia);
    }
}

// MoveFileExW will not replace a file that any handle holds open, even one opened with
// FILE_SHARE_DELETE, and the rewrite holds the old catalogue open until the new one stands.
// So the caller's open files of `katalog` among `uchwyty` let go of it for the moment of the
// replacement: each keeps its place, behind a handle that fails all I/O, and the rename is
// tried once more; if it fails again they take the old file again by its name, with their
// locks, waiting a while for a program that opened it meanwhile without sharing it. The
// target is never without its name; a handle of another program still makes the rename
// fail, as one in use. An open file that cannot take the file again makes it fail as a lost
// handle.
Blad ZastapPuszczajacNaszeUchwyty(const char *z, const char *na, const std::wstring &kopia, const std::wstring &katalog,
                                  DWORD tryb, std::initializer_list<Plik *> uchwyty)
{
    const std::vector<Plik *> nasze = NaszeUchwyty(katalog, uchwyty);
    if (nasze.empty())
        return PowodOdmowyZastapienia(katalog);
    // Only a file that did let go takes the file again: one whose swap failed still holds
    // the file and its lock, and the second attempt would fail on it anyway.
    std::vector<Plik *> zwolnione;
    for (Plik *plik : nasze)
        if (PodstawUchwyt(*plik, PustyUchwyt()))
            zwolnione.push_back(plik);
    Blad powod;
    if (zwolnione.size() != nasze.size())
        powod = PowodOdmowyZastapienia(katalog);
    // The second attempt, in the moment in which another program may take the file: the hook
    // sees it as a second renameat, so that a test can act there or refuse it.
    else if (const Blad b = Odmowa("renameat", system::kFolderRoboczy, z, na))
        powod = Blad(b);
    else if (MoveFileExW(kopia.c_str(), katalog.c_str(), tryb))
        return {};
    else if (GetLastError() == ERROR_ACCESS_DENIED)
        powod = PowodOdmowyZastapienia(katalog);
    else
        powod = Niepowodzenie();
    bool wszystkie = true;
    for (Plik *plik : zwolnione)
        wszystkie = WezPonownie(*plik, katalog) && wszystkie;
    return wszystkie ? powod : Blad::UtraconyUchwyt();
}

// FlushFileBuffers needs a handle with write access; a file opened for reading only (as
// fsync allows on Linux) is flushed through a second handle of it with write access.
Blad UtrwalUchwyt(const Plik &plik)
{
    if (!plik.Otwarty())
        return Blad(ERROR_INVALID_HANDLE);
    const HANDLE h = Uchwyt(plik);
    if (FlushFileBuffers(h))
        return {};
    if (GetLastError() != ERROR_ACCESS_DENIED)
        return Niepowodzenie();
    const HANDLE doZapisu = ReOpenFile(h, GENERIC_WRITE, kWszystkieUdzialy, 0);
    if (doZapisu == INVALID_HANDLE_VALUE)
        return Niepowodzenie();
    const Blad blad = FlushFileBuffers(doZapisu) ? Blad() : Niepowodzenie();
    CloseHandle(doZapisu);
    return blad;
}

// One read or write at a 64-bit offset, the file's own position untouched; at most 1 GiB
// at a time, as Linux's pread and pwrite move at most about 2 GiB.
Wynik<std::int64_t> WMiejscu(const Plik &plik, void *bufor, std::int64_t ile, std::int64_t pozycja, bool pisz)
{
    const Wynik<HANDLE> u = UchwytDla(pisz ? "pwrite" : "pread", plik);
    if (u.blad)
        return {0, u.blad};
    const HANDLE h = u.wartosc;
    OVERLAPPED miejsce = {};
    miejsce.Offset = DWORD(std::uint64_t(pozycja));
    miejsce.OffsetHigh = DWORD(std::uint64_t(pozycja) >> 32);
    const DWORD porcja = DWORD(std::min<std::int64_t>(ile, 1 << 30));
    DWORD przeniesione = 0;
    const BOOL udane = pisz ? WriteFile(h, bufor, porcja, &przeniesione, &miejsce)
                            : ReadFile(h, bufor, porcja, &przeniesione, &miejsce);
    if (!udane)
        return !pisz && GetLastError() == ERROR_HANDLE_EOF ? Wynik<std::int64_t>{} : Niepowodzenie<std::int64_t>();
    return {std::int64_t(przeniesione), {}};
}

} // namespace

// From the system's UTF-16 itself, whatever its length: the ANSI code page cannot hold every
// name the user can give a folder.
Wynik<QString> SciezkaFolderuRoboczego()
{
    if (const Blad b = Odmowa("getcwd"))
        return {{}, Blad(b)};
    const DWORD potrzeba = GetCurrentDirectoryW(0, nullptr);
    if (potrzeba == 0)
        return Niepowodzenie<QString>();
    std::wstring szeroka(potrzeba, L'\0');
    const DWORD dlugosc = GetCurrentDirectoryW(potrzeba, szeroka.data());
    if (dlugosc == 0 || dlugosc >= potrzeba)
        return Niepowodzenie<QString>();
    szeroka.resize(dlugosc);
    return {QDir::toNativeSeparators(QString::fromStdWString(szeroka)), {}};
}

Wynik<std::vector<std::string>> CzytajFolder(const char *sciezka)
{
    if (const Blad b = Odmowa("opendir", system::kFolderRoboczy, sciezka))
        return {{}, Blad(b)};
    std::wstring wzorzec;
    if (const Blad b = Szeroka(sciezka, wzorzec))
        return {{}, b};
    wzorzec += L"\\*";
    WIN32_FIND_DATAW wpis;
    const HANDLE szukanie = FindFirstFileExW(wzorzec.c_str(), FindExInfoBasic, &wpis, FindExSearchNameMatch, nullptr, 0);
    if (szukanie == INVALID_HANDLE_VALUE)
        return Niepowodzenie<std::vector<std::string>>();
    Wynik<std::vector<std::string>> wynik;
    do {
        const std::wstring nazwa = wpis.cFileName;
        if (nazwa != L"." && nazwa != L"..")
            wynik.wartosc.push_back(Waska(wpis.cFileName));
    } while (FindNextFileW(szukanie, &wpis));
    if (GetLastError() != ERROR_NO_MORE_FILES)
        wynik.blad = Niepowodzenie();
    FindClose(szukanie);
    return wynik;
}

Wynik<Wlasciwosci> WlasciwosciPliku(const Plik &plik)
{
    const Wynik<HANDLE> u = UchwytDla("fstat", plik);
    if (u.blad)
        return {{}, u.blad};
    return WlasciwosciUchwytu(u.wartosc);
}

Wynik<Wlasciwosci> WlasciwosciWpisu(const Folder &folder, const char *nazwa, bool zaDowiazaniem)
{
    if (const Blad b = Odmowa("fstatat", Numer(folder), nazwa))
        return {{}, Blad(b)};
    if (const Blad b = TylkoFolderRoboczy(folder))
        return {{}, b};
    const DWORD tryb = FILE_FLAG_BACKUP_SEMANTICS | (zaDowiazaniem ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const Wynik<HANDLE> h = OtworzUchwyt(nazwa, FILE_READ_ATTRIBUTES, OPEN_EXISTING, tryb);
    if (h.blad)
        return {{}, h.blad};
    Wynik<Wlasciwosci> wynik = WlasciwosciUchwytu(h.wartosc);
    // A symbolic link (not a junction or another reparse point) shows as one.
    FILE_ATTRIBUTE_TAG_INFO znacznik;
    if (!wynik.blad && !zaDowiazaniem
        && GetFileInformationByHandleEx(h.wartosc, FileAttributeTagInfo, &znacznik, sizeof znacznik)
        && (znacznik.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && znacznik.ReparseTag == IO_REPARSE_TAG_SYMLINK)
        wynik.wartosc.rodzaj = Rodzaj::Dowiazanie, wynik.wartosc.uprawnienia = 0777, wynik.wartosc.inniPisza = true;
    CloseHandle(h.wartosc);
    return wynik;
}

// Files have no owner by number here: everybody is 0, and nobody has a name.
std::uint32_t Uzytkownik() { return 0; }
std::string NazwaUzytkownika(std::uint32_t) { return {}; }

// Windows has no owners in this sense, and its links are not planted this way.
Wynik<bool> UzytkownikMozePisac(const char *, std::uint32_t) { return {false, Blad(ERROR_NOT_SUPPORTED)}; }

// Following a link to its target's folder needs calls in that folder, which this side does
// not make: the rewrite refuses a linked catalogue with this answer.
Wynik<std::string> CelDowiazania(const char *wpis)
{
    if (const Blad b = Odmowa("realpath", -1, wpis))
        return {{}, Blad(b)};
    return {{}, Blad(ERROR_NOT_SUPPORTED)};
}

// The catalogue is never followed through a link on Windows (WlasciwosciWpisu reports none).
Wynik<std::string> TrescDowiazania(const char *sciezka)
{
    if (const Blad b = Odmowa("readlink", -1, sciezka))
        return {{}, Blad(b)};
    return {{}, Blad(ERROR_NOT_SUPPORTED)};
}

Wynik<Folder> OtworzFolder(const char *sciezka)
{
    if (const Blad b = Odmowa("openat", system::kFolderRoboczy, sciezka))
        return {{}, Blad(b)};
    const Wynik<HANDLE> h = OtworzUchwyt(sciezka, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (h.blad)
        return {{}, h.blad};
    const Blad blad = Sprawdzony(h.wartosc, [](const BY_HANDLE_FILE_INFORMATION &info) {
        return info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? Blad() : Blad(ERROR_DIRECTORY);
    });
    return blad ? Wynik<Folder>{{}, blad} : Wynik<Folder>{DostepDoPliku::NowyFolder(h.wartosc), {}};
}

Wynik<Plik> Otworz(const Folder &folder, const char *nazwa, Tryb tryb)
{
    if (const Blad b = Odmowa("openat", Numer(folder), nazwa))
        return {{}, Blad(b)};
    if (const Blad b = TylkoFolderRoboczy(folder))
        return {{}, b};
    // Nothing on Windows waits in opening for a writer, as a FIFO does on POSIX.
    const bool doZapisu = tryb == Tryb::Zapis || tryb == Tryb::UtworzLubOtworz || tryb == Tryb::ZapisBezDowiazan;
    const bool bezDowiazan = tryb == Tryb::OdczytBezDowiazan || tryb == Tryb::ZapisBezDowiazan;
    const DWORD dostep = doZapisu ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    const DWORD tworzenie = tryb == Tryb::UtworzLubOtworz ? OPEN_ALWAYS : OPEN_EXISTING;
    const DWORD atrybuty = bezDowiazan ? FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT : FILE_ATTRIBUTE_NORMAL;
    const Wynik<HANDLE> h = OtworzUchwyt(nazwa, dostep, tworzenie, atrybuty);
    if (h.blad)
        return {{}, h.blad};
    if (const Blad b = Sprawdzony(h.wartosc, [bezDowiazan](const BY_HANDLE_FILE_INFORMATION &info) {
            // A link in the name's place: refused, as O_NOFOLLOW does on Linux.
            const bool dowiazanie = info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
            return bezDowiazan && dowiazanie ? Blad(ERROR_STOPPED_ON_SYMLINK) : Blad();
        }))
        return {{}, b};
    return {DostepDoPliku::Nowy(h.wartosc, dostep, atrybuty), {}};
}

namespace {

// Closes the handle `h` of an owner, which the hook knows as `numer`.
Blad ZamknijUchwyt(HANDLE h, int numer)
{
    if (const Blad b = Odmowa("close", numer)) {
        // A failed close still releases the handle, as on Linux.
        CloseHandle(h);
        return Blad(b);
    }
    return CloseHandle(h) ? Blad() : Niepowodzenie();
}

// The owner's handle, taken from it: the owner is closed, or the working folder, afterwards.
template <typename Posiadacz>
Blad Zamknij(Posiadacz &posiadacz)
{
    const int numer = Numer(posiadacz);
    const HANDLE h = std::exchange(DostepDoPliku::Uchwyt(posiadacz), nullptr);
    return h ? ZamknijUchwyt(h, numer) : Blad();
}

} // namespace

Plik::~Plik() { (void)platforma::Zamknij(*this); }

Plik &Plik::operator=(Plik &&inny) noexcept
{
    if (this != &inny) {
        (void)platforma::Zamknij(*this);
        m_uchwyt = std::exchange(inny.m_uchwyt, nullptr);
        m_stan = std::exchange(inny.m_stan, {});
    }
    return *this;
}

Blad Plik::Zamknij() { return platforma::Zamknij(*this); }

Folder::~Folder() { (void)platforma::Zamknij(*this); }

Folder &Folder::operator=(Folder &&inny) noexcept
{
    if (this != &inny) {
        (void)platforma::Zamknij(*this);
        m_uchwyt = std::exchange(inny.m_uchwyt, nullptr);
    }
    return *this;
}

Blad Folder::Zamknij() { return platforma::Zamknij(*this); }

Blad Zablokuj(Plik &plik, Blokada rodzaj)
{
    const Wynik<HANDLE> u = UchwytDla("fcntl", plik);
    if (u.blad)
        return u.blad;
    const HANDLE h = u.wartosc;
    if (!ZablokujUchwyt(h, rodzaj)) {
        const Blad blad = Niepowodzenie();
        return blad.Kod() == ERROR_LOCK_VIOLATION || blad.Kod() == ERROR_IO_PENDING ? Blad(blad.Kod(), RodzajBledu::Zablokowany)
                                                                                     : blad;
    }
    auto &stan = DostepDoPliku::Stan(plik);
    stan.zablokowany = true, stan.blokada = static_cast<unsigned char>(rodzaj);
    return {};
}

// Windows has no whole-file locks of that kind: a program's LockFileEx ranges meet the
// editors' own byte only where they cover it.
bool ZablokowanyCalyPlik(const Plik &) { return false; }

Blokujacy KtoBlokuje(const Plik &plik, Blokada rodzaj)
{
    const Wynik<HANDLE> u = UchwytDla("fcntl", plik);
    if (u.blad || MozeZablokowac(u.wartosc, rodzaj))
        return {};
    // Whoever it is holds the editors' byte, the only one a lock here may cover.
    return {true, 0};
}

bool ZablokowanyPrzezInnych(const Plik &plik)
{
    const Wynik<HANDLE> u = UchwytDla("fcntl", plik);
    return !u.blad && !MozeZablokowac(u.wartosc, Blokada::Wylaczna);
}

Wynik<std::int64_t> Czytaj(const Plik &plik, unsigned char *bufor, std::int64_t ile, std::int64_t pozycja)
{
    Wynik<std::int64_t> wynik;
    while (wynik.wartosc < ile) {
        const Wynik<std::int64_t> n = WMiejscu(plik, bufor + wynik.wartosc, ile - wynik.wartosc, pozycja + wynik.wartosc, false);
        if (n.blad)
            return {wynik.wartosc, n.blad};
        if (n.wartosc == 0)
            break;
        wynik.wartosc += n.wartosc;
    }
    return wynik;
}

Blad Pisz(Plik &plik, const unsigned char *bufor, std::int64_t ile, std::int64_t pozycja)
{
    while (ile > 0) {
        const Wynik<std::int64_t> n = WMiejscu(plik, const_cast<unsigned char *>(bufor), ile, pozycja, true);
        if (n.blad)
            return n.blad;
        if (n.wartosc == 0)
            return Blad(ERROR_DISK_FULL);
        bufor += n.wartosc, ile -= n.wartosc, pozycja += n.wartosc;
    }
    return {};
}

// The system's own refusals of the call are never for want of a privilege; the hook's EPERM
// (ERROR_PRIVILEGE_NOT_HELD here) stands for a driver without the call, as ftruncate's on POSIX.
Blad UstawDlugosc(Plik &plik, std::int64_t dlugosc)
{
    const Wynik<HANDLE> u = UchwytDla("ftruncate", plik);
    if (u.blad)
        return u.blad.Kod() == KodZErrno(EPERM) ? Blad(u.blad.Kod(), RodzajBledu::NieObslugiwane) : u.blad;
    const HANDLE h = u.wartosc;
    FILE_END_OF_FILE_INFO koniec;
    koniec.EndOfFile.QuadPart = dlugosc;
    return SetFileInformationByHandle(h, FileEndOfFileInfo, &koniec, sizeof koniec) ? Blad() : Niepowodzenie();
}

Blad Utrwal(Plik &plik)
{
    if (const Blad b = Odmowa("fsync", Numer(plik)))
        return Blad(b);
    return UtrwalUchwyt(plik);
}

// Windows has no data-only flush; FlushFileBuffers writes the data and the metadata. A file
// that cannot be flushed (ERROR_INVALID_PARAMETER, ERROR_WRITE_PROTECT, which the hook's
// EINVAL and EROFS come as, fdatasync's answers for one on POSIX) has no such feature.
Blad UtrwalDane(Plik &plik)
{
    Blad b = Odmowa("fdatasync", Numer(plik));
    if (!b)
        b = UtrwalUchwyt(plik);
    return b.Kod() == ERROR_INVALID_PARAMETER || b.Kod() == ERROR_WRITE_PROTECT ? Blad(b.Kod(), RodzajBledu::NieObslugiwane) : b;
}

// A folder cannot be flushed on Windows, and needs not be: NTFS journals its entries, and
// the renames here are written through before they return. The hook still sees the step, as
// the fsync of the folder it stands for on Linux, so that a test can fail it there too.
Blad UtrwalFolder(const Folder &folder)
{
    if (const Blad b = Odmowa("fsync", Numer(folder)))
        return Blad(b);
    return {};
}

// No hole reporting on Windows: the copy reads everything.
Wynik<Zakres> Dane(const Plik &, std::int64_t od, std::int64_t koniec) { return {{od, std::max(od, koniec)}, {}}; }

// No early write-back on Windows: the copy waits in the final flush.
Blad ZacznijZapis(Plik &, std::int64_t, std::int64_t) { return {}; }

// No shared extents here: the copy goes through the buffer. The hook still sees the step, as
// the ioctl it stands for on Linux, so that a test can fail it there too; what Linux answers
// where it cannot share (EOPNOTSUPP, ENOTTY, EXDEV, EINVAL, ENOSYS) is no failure here either.
Wynik<bool> Wspoldziel(const Plik &, std::int64_t, Plik &cel)
{
    if (const Blad b = Odmowa("ioctl", Numer(cel))) {
        const int kod = b.Kod();
        const bool niemozliwe = kod == KodZErrno(EOPNOTSUPP) || kod == KodZErrno(ENOTTY) || kod == ERROR_NOT_SAME_DEVICE
                || kod == ERROR_INVALID_PARAMETER || kod == ERROR_NOT_SUPPORTED;
        return {false, niemozliwe ? Blad() : b};
    }
    return {false, {}};
}

// No unnamed files on Windows: the copy gets its name at once.
Wynik<Kopia> UtworzKopie(const Folder &folder, const char *nazwa)
{
    if (const Blad b = Odmowa("openat", Numer(folder), nazwa))
        return {{}, Blad(b)};
    if (const Blad b = TylkoFolderRoboczy(folder))
        return {{}, b};
    constexpr DWORD kDostep = GENERIC_READ | GENERIC_WRITE;
    constexpr DWORD kAtrybuty = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    const Wynik<HANDLE> h = OtworzUchwyt(nazwa, kDostep, CREATE_NEW, kAtrybuty);
    if (h.blad)
        return {{}, h.blad};
    return {{DostepDoPliku::Nowy(h.wartosc, kDostep, kAtrybuty), true}, {}};
}

// Every copy here is named when it is created.
Blad NazwijKopie(Plik &, const Folder &, const char *) { return Blad(ERROR_INVALID_PARAMETER); }

// Files have no owner by number here: there is nothing to carry over.
Blad NadajWlasciciela(Plik &, const Wlasciwosci &, const Wlasciwosci &) { return {}; }

namespace {

// Gives the file `h`, whose basic information is `podstawowe`, the attributes `atrybuty`
// (FILE_ATTRIBUTE_NORMAL for none), leaving its times as they are.
Blad UstawAtrybuty(HANDLE h, FILE_BASIC_INFO podstawowe, DWORD atrybuty)
{
    podstawowe.FileAttributes = atrybuty ? atrybuty : FILE_ATTRIBUTE_NORMAL;
    // Zero times leave the file's times as they are.
    podstawowe.CreationTime.QuadPart = podstawowe.LastAccessTime.QuadPart = 0;
    podstawowe.LastWriteTime.QuadPart = podstawowe.ChangeTime.QuadPart = 0;
    return SetFileInformationByHandle(h, FileBasicInfo, &podstawowe, sizeof podstawowe) ? Blad() : Niepowodzenie();
}

} // namespace

// Only the write bit means anything on Windows: without it the file is read-only.
Blad NadajUprawnienia(Plik &plik, std::uint32_t uprawnienia)
{
    const Wynik<HANDLE> u = UchwytDla("fchmod", plik);
    if (u.blad)
        return u.blad;
    FILE_BASIC_INFO podstawowe;
    if (!GetFileInformationByHandleEx(u.wartosc, FileBasicInfo, &podstawowe, sizeof podstawowe))
        return Niepowodzenie();
    DWORD atrybuty = podstawowe.FileAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_NORMAL);
    if (!(uprawnienia & 0200))
        atrybuty |= FILE_ATTRIBUTE_READONLY;
    return UstawAtrybuty(u.wartosc, podstawowe, atrybuty);
}

// Windows keeps no extended attributes in the Linux sense, and a new file takes the folder's
// inherited permissions; what the user set on the catalogue are its attributes (attrib's H, S,
// I, O), which a new file lacks. The copy takes them, keeping the read-only bit that
// NadajUprawnienia gave it. It stays marked for backup (A), as any write to the catalogue
// itself would have marked it.
Blad PrzeniesAtrybuty(const Plik &zrodlo, Plik &cel)
{
    constexpr DWORD kPrzenoszone =
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE;
    const Wynik<HANDLE> z = UchwytDla("fgetxattr", zrodlo);
    if (z.blad)
        return z.blad;
    FILE_BASIC_INFO katalog;
    if (!GetFileInformationByHandleEx(z.wartosc, FileBasicInfo, &katalog, sizeof katalog))
        return Niepowodzenie();
    const Wynik<HANDLE> c = UchwytDla("fsetxattr", cel);
    if (c.blad)
        return c.blad;
    FILE_BASIC_INFO kopia;
    if (!GetFileInformationByHandleEx(c.wartosc, FileBasicInfo, &kopia, sizeof kopia))
        return Niepowodzenie();
    const DWORD atrybuty = (kopia.FileAttributes & ~(kPrzenoszone | FILE_ATTRIBUTE_NORMAL))
            | (katalog.FileAttributes & kPrzenoszone) | FILE_ATTRIBUTE_ARCHIVE;
    return atrybuty == kopia.FileAttributes ? Blad() : UstawAtrybuty(c.wartosc, kopia, atrybuty);
}

// The copy on Windows carries nothing that a share could refuse, and a share's client there
// reads through to the server: nothing depends on the answer yet.
bool DyskZdalnyLubFuse(const Plik &) { return false; }
void OdswiezZSerwera(const Plik &) {}
bool FolderZdalnyLubFuse(const char *) { return false; }
bool DyskSieciowy(const Plik &) { return false; }
bool UdzialPrzezFuse(const Plik &) { return false; }

// A share's refusal to replace an open file is met inside ZastapKatalog, which lets go of
// our own handles by itself.
bool TylkoZamkniete(const Plik &) { return false; }

// The commit. Where the system has it (Windows 10 1809 and later, on NTFS), a rename with
// POSIX semantics replaces the target in one step although handles of it stand open, as long
// as each lets others delete it; every handle of ours does, and keeps reading the old file,
// as on Linux. Elsewhere MoveFileExW replaces the target in one step (the old catalogue is
// never deleted first) and, written through, is on the disk when it returns; where it is
// refused for our own open handles, see ZastapPuszczajacNaszeUchwyty.
Blad ZastapKatalog(const Folder &folder, const char *kopia, const char *katalog, std::initializer_list<Plik *> uchwyty)
{
    if (const Blad b = Odmowa("renameat", Numer(folder), kopia, katalog))
        return Blad(b);
    if (const Blad b = TylkoFolderRoboczy(folder))
        return b;
    std::wstring zSzeroka, naSzeroka;
    if (const Blad b = Szeroka(kopia, zSzeroka))
        return b;
    if (const Blad b = Szeroka(katalog, naSzeroka))
        return b;
    DWORD bladPosix = 0;
    if (ZastapPosix(zSzeroka, naSzeroka, bladPosix))
        return {};
    // Another program holds the target without letting it be deleted: letting go of our own
    // handles would not help.
    if (bladPosix == ERROR_SHARING_VIOLATION || bladPosix == ERROR_LOCK_VIOLATION)
        return Blad(int(bladPosix));
    constexpr DWORD kTryb = MOVEFILE_WRITE_THROUGH | MOVEFILE_REPLACE_EXISTING;
    if (MoveFileExW(zSzeroka.c_str(), naSzeroka.c_str(), kTryb))
        return {};
    if (GetLastError() != ERROR_ACCESS_DENIED)
        return Niepowodzenie();
    return ZastapPuszczajacNaszeUchwyty(kopia, katalog, zSzeroka, naSzeroka, kTryb, uchwyty);
}

namespace {

// `wywolanie` is the POSIX call it does the work of: renameat2 with RENAME_NOREPLACE without
// MOVEFILE_REPLACE_EXISTING, renameat with it.
Blad PrzeniesNazwe(const char *wywolanie, const char *z, const char *na, DWORD tryb, std::wstring &zSzeroka,
                   std::wstring &naSzeroka)
{
    if (const Blad b = Odmowa(wywolanie, system::kFolderRoboczy, z, na))
        return Blad(b);
    if (const Blad b = Szeroka(z, zSzeroka))
        return b;
    if (const Blad b = Szeroka(na, naSzeroka))
        return b;
    return MoveFileExW(zSzeroka.c_str(), naSzeroka.c_str(), tryb) ? Blad() : Niepowodzenie();
}

} // namespace

// Without MOVEFILE_REPLACE_EXISTING MoveFileExW refuses an existing target.
Blad ZmienNazwe(const char *z, const char *na)
{
    std::wstring zSzeroka, naSzeroka;
    return PrzeniesNazwe("renameat2", z, na, MOVEFILE_WRITE_THROUGH, zSzeroka, naSzeroka);
}

Blad ZmienNazwe(const Folder &folder, const char *z, const char *na)
{
    if (const Blad b = TylkoFolderRoboczy(folder))
        return b;
    return ZmienNazwe(z, na);
}

// A rename of the file itself, which replaces nothing. Windows takes it with
// REPLACE_EXISTING; Wine refuses that as a replacement of an open file, and takes it without.
Blad ZmienWielkoscLiter(const char *z, const char *na)
{
    std::wstring zSzeroka, naSzeroka;
    const Blad b = PrzeniesNazwe("renameat", z, na, MOVEFILE_WRITE_THROUGH | MOVEFILE_REPLACE_EXISTING, zSzeroka, naSzeroka);
    // Refused by the system, not by the hook or for the names: then the names are set.
    if (b.Kod() != ERROR_ACCESS_DENIED || zSzeroka.empty() || naSzeroka.empty())
        return b;
    return MoveFileExW(zSzeroka.c_str(), naSzeroka.c_str(), MOVEFILE_WRITE_THROUGH) ? Blad() : Niepowodzenie();
}

Blad UsunWpis(const Folder &folder, const char *nazwa)
{
    if (const Blad b = Odmowa("unlinkat", Numer(folder), nazwa))
        return Blad(b);
    if (const Blad b = TylkoFolderRoboczy(folder))
        return b;
    std::wstring szeroka;
    if (const Blad b = Szeroka(nazwa, szeroka))
        return b;
    return DeleteFileW(szeroka.c_str()) ? Blad() : Niepowodzenie();
}

// Others may read it, to learn who holds it; none may write, rename or remove it while the
// handle is open. Readers open it with every share mode, as OtworzUchwyt does, which this
// handle's FILE_SHARE_READ admits.
Wynik<Plik> UtworzPlikBlokady(const Folder &folder, const char *nazwa)
{
    if (const Blad b = Odmowa("openat", Numer(folder), nazwa))
        return {{}, Blad(b)};
    if (const Blad b = TylkoFolderRoboczy(folder))
        return {{}, b};
    std::wstring szeroka;
    if (const Blad b = Szeroka(nazwa, szeroka))
        return {{}, b};
    constexpr DWORD kDostep = GENERIC_READ | GENERIC_WRITE;
    constexpr DWORD kAtrybuty = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    const HANDLE h = CreateFileW(szeroka.c_str(), kDostep, FILE_SHARE_READ, nullptr, CREATE_NEW, kAtrybuty, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {{}, Niepowodzenie()};
    return {DostepDoPliku::Nowy(h, kDostep, kAtrybuty), {}};
}

namespace {

// The program's file name without ".exe", as Qt's lock files on Windows name it.
QString NazwaProgramuUchwytu(HANDLE proces)
{
    wchar_t sciezka[MAX_PATH * 2];
    DWORD dlugosc = DWORD(std::size(sciezka));
    if (!QueryFullProcessImageNameW(proces, 0, sciezka, &dlugosc))
        return {};
    QString nazwa = QString::fromWCharArray(sciezka, int(dlugosc));
    nazwa.remove(0, nazwa.lastIndexOf(u'\\') + 1);
    if (nazwa.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        nazwa.chop(4);
    return nazwa;
}

} // namespace

// A process goes by its program's name here.
Program ProgramProcesu(std::int64_t pid)
{
    const HANDLE proces = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!proces)
        return {};
    const QString nazwa = NazwaProgramuUchwytu(proces);
    CloseHandle(proces);
    return {nazwa, nazwa};
}

// A process that may not be asked (another user's, ERROR_ACCESS_DENIED) runs; only a
// number no process has is refused with ERROR_INVALID_PARAMETER.
bool ProcesDziala(std::int64_t pid, const QString &program)
{
    if (pid <= 0 || pid > std::int64_t(MAXDWORD))
        return false;
    const HANDLE proces = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!proces)
        return GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD kod = 0;
    bool dziala = !GetExitCodeProcess(proces, &kod) || kod == STILL_ACTIVE;
    if (dziala && !program.isEmpty()) {
        QString wpisany = program;
        if (wpisany.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
            wpisany.chop(4);
        const QString biezacy = NazwaProgramuUchwytu(proces);
        dziala = biezacy.isEmpty() || biezacy.compare(wpisany, Qt::CaseInsensitive) == 0;
    }
    CloseHandle(proces);
    return dziala;
}

QString NazwaBiezacegoUzytkownika()
{
    wchar_t nazwa[257];
    DWORD dlugosc = DWORD(std::size(nazwa));
    if (!GetUserNameW(nazwa, &dlugosc) || dlugosc == 0)
        return {};
    return QString::fromWCharArray(nazwa, int(dlugosc - 1));
}

} // namespace katalog::platforma
