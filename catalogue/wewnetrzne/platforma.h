// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the catalogue code asks of the operating system, in the catalogue's own terms: open
// and lock the catalogue, find where it lives, create its copy beside it, carry the owner and
// the attributes over, put the copy in the catalogue's place, flush a folder, read and write
// at an offset. One implementation per system, picked by CMake: platforma_posix.cpp and
// platforma_win32.cpp. What is checked, in which order, and what is refused stays with the
// callers (katalog_file.cpp, rewrite.cpp, pozostala_kopia.cpp); here is only how a system
// does it.
//
// Internal to catalogue/. Every call takes the owner of the file or folder it acts on (a Plik
// or a Folder, plik_platformy.h): what the system handed out is seen only inside the two
// implementations, so a handle can be followed from its open to its close through its owner
// alone. Calls that change the file take it as Plik&, questions about it as const Plik&.
// Every call that can fail a catalogue operation goes through the test hook of przechwyt.h,
// so a test can fail any one of them or stop the process there; lookups that cannot (the
// user's number and name) do not.

#include "plik_platformy.h"
#include "status.h"

#include <QString>

#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace katalog::platforma {

// The outcome of a call that gives nothing back (status.h): nothing, or the failure with the
// system's own code and its kind.
using katalog::Blad;
using katalog::RodzajBledu;

// What the system's own codes mean (status.h's Blad carries them): errno values on POSIX,
// Win32 errors on Windows. The catalogue's messages have one table of Polish reasons, by
// errno value (status.cpp); a Win32 error gives the reason of the errno value it shares its
// text with, or, where it shares none, the system's own words for it.
//
// The kind of failure the system's code `kod` means; Brak for 0.
RodzajBledu RodzajKodu(int kod);
// The system's code for the failure with which a POSIX call fails with errno `kod`: `kod`
// itself on POSIX; on Windows the Win32 error a call meets there for it, of the same kind and
// the same reason, or where no Win32 error means it, a code of the program's own standing
// for it (one with APPLICATION_ERROR_MASK set, which no system error has). 0 for 0.
int KodZErrno(int kod);
// The errno value whose reason a message gives for the system's code `kod`: `kod` itself on
// POSIX; on Windows the one a Win32 error shares its text with, 0 for one that shares none.
int ErrnoKomunikatu(int kod);
// The system's own words for its code `kod` (strerror, FormatMessageW), for a reason that has
// no text of the catalogue's own; without a final full stop, as a message's reason is given.
QString OpisKodu(int kod);

// The outcome of a call that gives a value: the value when `blad` is no failure.
template <typename T>
struct [[nodiscard]] Wynik {
    T wartosc{};
    Blad blad;
};

enum class Rodzaj : unsigned char { Zwykly, Folder, Dowiazanie, Lacze /* a named pipe */, Inny };

// What the catalogue code reads of a file.
struct Wlasciwosci {
    // Which file: two names with the same pair are one file.
    std::uint64_t urzadzenie = 0, wezel = 0;
    Rodzaj rodzaj = Rodzaj::Inny;
    std::int64_t dlugosc = 0;
    std::uint64_t nazwy = 0; // its names (hard links)
    std::uint32_t wlasciciel = 0, grupa = 0;
    std::uint32_t uprawnienia = 0; // permission, set-id and sticky bits (07777)
    // Whether users other than the owner may write it by its mode: all of them, or its group,
    // whose bits are an ACL's mask where it has one (so a named user or group of the ACL may
    // write only when this is set).
    bool inniPisza = false;
    // The change time (ctime) in nanoseconds, which every change of the file's data or
    // attributes moves; on Windows, which keeps none, the last write time in whole seconds.
    std::int64_t zmiana = 0;

    bool TenSamPlik(const Wlasciwosci &inny) const { return urzadzenie == inny.urzadzenie && wezel == inny.wezel; }
};

// --- Names and folders ---

// The working folder's full path as the user knows it, with the system's own separators:
// for messages only.
Wynik<QString> SciezkaFolderuRoboczego();
// Names of all entries of the folder `sciezka` except "." and "..".
Wynik<std::vector<std::string>> CzytajFolder(const char *sciezka);
Wynik<Wlasciwosci> WlasciwosciPliku(const Plik &plik);
// For the check before a write on a network or FUSE file system: fetches the file's
// attributes from the server again, into the client's cache that WlasciwosciPliku then
// reads, and drops the client's cached pages of the file, so that the reads after it (the
// shown record, a rewrite's copy) fetch the data from the server too.
void OdswiezZSerwera(const Plik &plik);
// The entry `nazwa` of `folder`; a symbolic link itself with `zaDowiazaniem` false, else
// what it leads to.
Wynik<Wlasciwosci> WlasciwosciWpisu(const Folder &folder, const char *nazwa, bool zaDowiazaniem);
// The user the editor runs as, as owners are numbered in Wlasciwosci, and a user's name.
std::uint32_t Uzytkownik();
std::string NazwaUzytkownika(std::uint32_t uzytkownik);
// The full path of the file the working folder's symbolic link `wpis` finally leads to.
Wynik<std::string> CelDowiazania(const char *wpis);
// What the symbolic link `sciezka` holds, one step, not followed further;
// RodzajBledu::NieObslugiwane where the system or the file system cannot read a link's text.
Wynik<std::string> TrescDowiazania(const char *sciezka);
// Whether the user `uzytkownik` may write the file `sciezka` (a link followed) by its mode,
// its POSIX ACL and that user's groups; false where the system cannot tell (Windows).
Wynik<bool> UzytkownikMozePisac(const char *sciezka, std::uint32_t uzytkownik);
// Opens the folder `sciezka` to name entries in it.
Wynik<Folder> OtworzFolder(const char *sciezka);

// --- The catalogue ---

// Opening for writing is refused as RodzajBledu::WUzyciu where another program holds the file
// open without letting others write (Windows).
enum class Tryb : unsigned char {
    Zapis,             // an existing file, for reading and writing
    Odczyt,            // an existing file, for reading only
    UtworzLubOtworz,   // for reading and writing; created empty when missing, never truncated;
                       // a symbolic link in the name's place is refused as
                       // RodzajBledu::Dowiazanie (POSIX: ELOOP)
    // Existing files that are refused as RodzajBledu::Dowiazanie when the name is a symbolic
    // link (POSIX: ELOOP; Windows: ERROR_STOPPED_ON_SYMLINK) and as NieZwyklyPlik when it is
    // a socket (ENXIO):
    OdczytBezDowiazan, // for reading only
    ZapisBezDowiazan,  // for reading and writing
};
// Opens the entry `nazwa` of `folder`. Never waits for a writer, as a FIFO in the file's place
// would make open() do.
Wynik<Plik> Otworz(const Folder &folder, const char *nazwa, Tryb tryb);

// The editors' lock: one editor writes a catalogue, read-only editors may browse it together.
enum class Blokada : unsigned char { Wylaczna, Wspolna };
// The one byte that editors lock, far past any catalogue's end (a catalogue of 2^62 bytes
// would hold 6e16 records): the catalogue program and other readers may lock the records
// themselves, and a lock over the records would conflict with theirs. On Windows a lock keeps
// every other program from reading the bytes it covers, so there too it covers none of them.
inline constexpr std::int64_t kPozycjaBlokady = std::int64_t(1) << 62;
// Zablokuj fails with RodzajBledu::Zablokowany when another open of the file holds a
// conflicting lock.
// Locks kPozycjaBlokady for this open of the file, without waiting; the lock ends with the
// open's last descriptor, and two opens in one process conflict as two editors do. Binds
// editors only: the catalogue program's reads are never held up. 0 also where the system has
// no such locks (the file is then simply not locked).
Blad Zablokuj(Plik &plik, Blokada rodzaj);
// Who holds a lock that conflicts with `rodzaj` at kPozycjaBlokady, as far as the system
// says; nothing set when nobody does (or the system cannot tell).
struct Blokujacy {
    bool edytor = false; // the lock is exactly an editor's: that one byte
    long pid = 0;        // the holding process for a POSIX record lock; 0 for an editor's
};
Blokujacy KtoBlokuje(const Plik &plik, Blokada rodzaj);
// Whether another program holds a whole-file lock of the BSD kind (flock(LOCK_EX)) on the
// file `plik`, which the editors' own record lock does not meet; false where nobody does, the
// system has no such locks (Windows), or cannot tell. Leaves no lock behind.
bool ZablokowanyCalyPlik(const Plik &plik);
// Whether any other open of the file `plik` holds a lock anywhere in it (an editor's, a
// rewrite's on its copy, or any program's); false too when the system cannot tell. Windows
// can tell only of the editors' byte at kPozycjaBlokady.
bool ZablokowanyPrzezInnych(const Plik &plik);

// Reads up to `ile` bytes at `pozycja`, stopping early only at the end of the file; the count
// read.
Wynik<std::int64_t> Czytaj(const Plik &plik, unsigned char *bufor, std::int64_t ile, std::int64_t pozycja);
// Writes all `ile` bytes at `pozycja` or fails; a write that makes no progress counts as a
// full disk.
Blad Pisz(Plik &plik, const unsigned char *bufor, std::int64_t ile, std::int64_t pozycja);
// Sets the file's length; RodzajBledu::NieObslugiwane where the file system cannot set it for
// the file (no such call, or a driver that refuses it on every file).
Blad UstawDlugosc(Plik &plik, std::int64_t dlugosc);
// Puts the file's data and metadata on the disk; UtrwalDane the data and what reading it
// needs (the length), and fails with RodzajBledu::NieObslugiwane for a file that cannot be
// flushed at all (a file system or a special file without synchronisation).
Blad Utrwal(Plik &plik);
Blad UtrwalDane(Plik &plik);
// Puts the folder's entries on the disk, so that a change of a name in it survives a power cut.
Blad UtrwalFolder(const Folder &folder);

// --- The copy of a rewrite ---

// Bytes [od, koniec) of a file hold data; the rest up to the next range is a hole.
struct Zakres {
    std::int64_t od = 0, koniec = 0;
};
// The first range of data at or after `od`, clipped to `koniec`; an empty range at `koniec`
// when only a hole is left. Where the system does not report holes, all of [od, koniec).
Wynik<Zakres> Dane(const Plik &plik, std::int64_t od, std::int64_t koniec);
// Starts writing bytes [od, od + ile) to the disk without waiting, so that the final Utrwal
// has less left to wait for. Nothing where the system cannot.
Blad ZacznijZapis(Plik &plik, std::int64_t od, std::int64_t ile);

// Makes `cel` share bytes [0, ile) of `zrodlo` at the same offsets, with no data copied, where
// the file system can share extents (XFS with reflink, btrfs); `ile` is a multiple of its
// block size. False where it cannot (ext4, tmpfs, FUSE, other file systems, Windows): the
// caller then copies those bytes itself.
Wynik<bool> Wspoldziel(const Plik &zrodlo, std::int64_t ile, Plik &cel);

struct Kopia {
    Plik plik;
    bool nazwana = false; // whether it was created under its name, else unnamed
};
// Creates a new, empty, private file in `folder` for the copy: unnamed where the system can,
// so that a program stopped during the copy leaves nothing behind; else named `nazwa`, refused
// when any entry of that name exists (never truncated, never through a link).
Wynik<Kopia> UtworzKopie(const Folder &folder, const char *nazwa);
// Gives an unnamed copy its name `nazwa` in `folder`.
Blad NazwijKopie(Plik &plik, const Folder &folder, const char *nazwa);
// Gives the copy `plik` the catalogue's owner and group, where they differ from the copy's
// own; where the system refuses the owner, at least the group. The first refusal.
Blad NadajWlasciciela(Plik &plik, const Wlasciwosci &katalog, const Wlasciwosci &kopia);
Blad NadajUprawnienia(Plik &plik, std::uint32_t uprawnienia);
// Whether the file `plik` lives on a network file system (NFS, SMB, CIFS) or a FUSE one (an
// NTFS or exFAT driver, sshfs, a share): its client may serve what it has cached rather than
// what the disk or server holds, and it may answer a call it cannot do with an error that on
// a local disk would be a real failure. False where the system cannot tell.
bool DyskZdalnyLubFuse(const Plik &plik);
// The same of the folder `sciezka`.
bool FolderZdalnyLubFuse(const char *sciezka);
// Whether `plik` lives where another computer may change it behind this one's cache: a network
// file system, or a FUSE driver of one (sshfs, a share through smbnetfs). Not a FUSE driver
// of a disk (ntfs-3g, exFAT, FAT over a device or an image file): every program of this
// computer reads that disk through the one page cache, which stays true to it.
bool DyskSieciowy(const Plik &plik);
// Whether `plik` lives on a share reached through a FUSE client (sshfs, smbnetfs): such a
// client keeps no ACLs or other extended attributes a copy could lose, and smbnetfs answers
// flistxattr with EIO and then every call on the share with EIO for some 3 s.
bool UdzialPrzezFuse(const Plik &plik);
// Makes the copy's extended attributes, ACLs among them, those of the catalogue: copies each,
// and removes an ACL that the copy gained from its folder and the catalogue has not.
Blad PrzeniesAtrybuty(const Plik &zrodlo, Plik &cel);
// Whether the file system of `plik` neither renames over nor removes a file that is open
// (EBUSY): SMB, whether through the kernel's client (cifs, smb3) or smbnetfs. Then a file is
// let go before it is replaced or removed. False where the system cannot tell.
bool TylkoZamkniete(const Plik &plik);
// The commit: renames `kopia` over `katalog`, both entries of `folder`; the old catalogue is
// never removed first. `uchwyty` are the caller's own open files of the old catalogue and of
// the copy (closed ones among them too). Where the file system replaces open files, the
// rename is one atomic step and they stay open. Where it does not (TylkoZamkniete), the
// replacement closes them all first, so each is closed afterwards, whether the rename then
// went through or not: the caller takes the catalogue again by its name, with its lock, and looks at what the name
// holds. A failure to close stops before the rename. RodzajBledu::WUzyciu when another program
// holds the catalogue open without letting it be replaced (Windows); UtraconyUchwyt when, after a
// refusal, those of `uchwyty` that let go of the catalogue could not take it again: they fail
// every call since (Windows, where the caller's open files of the catalogue let go of it for
// the rename's second try and, that refused too, take it again as they had it).
Blad ZastapKatalog(const Folder &folder, const char *kopia, const char *katalog, std::initializer_list<Plik *> uchwyty);
// Renames `z` to `na` in the working folder, never over an existing `na`: RodzajBledu::Istnieje
// then. Where the file system has no such rename, `na` is looked up first and the rename is a
// plain one, which the editors' lock keeps other editors out of.
Blad ZmienNazwe(const char *z, const char *na);
// Renames `z` to `na` in the working folder where `na` finds `z` itself under another letter
// case, as on a case-blind file system: the name's case changes and nothing else.
Blad ZmienWielkoscLiter(const char *z, const char *na);
// The same in `folder`.
Blad ZmienNazwe(const Folder &folder, const char *z, const char *na);
// Removes the entry `nazwa` of `folder`; a symbolic link is removed, not what it leads to.
Blad UsunWpis(const Folder &folder, const char *nazwa);

// --- The lock file that other computers see ---

// Creates the lock file `nazwa` in `folder`, for writing, only where no entry of that name
// exists (RodzajBledu::Istnieje; a symbolic link in its place is never followed), and holds it
// while it is open: on POSIX with a whole-file flock where the file system keeps one (the lock
// of the desktop's lock files, which an older editor takes before it removes a stale one), on
// Windows with a handle that lets others read the file but neither write, rename nor remove it.
Wynik<Plik> UtworzPlikBlokady(const Folder &folder, const char *nazwa);
// What the system tells of the program that the process `pid` of this computer runs; each
// name empty where it does not tell.
struct Program {
    // The program's own file name ("zwd-edytor"), as a lock file names its holder's program
    // and ProcesDziala compares it. On POSIX read from the process's executable, which only
    // the process's user (and root) may look at.
    QString plik;
    // The name the process goes by, for a message that names it: on Linux its comm, which any
    // user may read, the first 15 bytes of the name it was started by (a script's, a link's)
    // or took itself (a Windows program under Wine takes that program's); on Windows the
    // program's file name.
    QString nazwa;
};
Program ProgramProcesu(std::int64_t pid);
// Whether the process `pid` of this computer still runs, and runs `program` (a name as
// Program::plik gives it; empty: any): false when no process has that number, or when its
// number went to another program since; true where the system cannot tell.
bool ProcesDziala(std::int64_t pid, const QString &program);
// The login name of the user the editor runs as; on POSIX the number where the user database
// has no name for it.
QString NazwaBiezacegoUzytkownika();

} // namespace katalog::platforma
