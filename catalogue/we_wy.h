// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Descriptor-level helpers of the catalogue layer: its one read-all and write-all loop, its
// lock, its rename that replaces nothing, and its flush of the working folder. Internal to catalogue/: the editor reaches the
// file only through katalog_file.h, rewrite.h and odtworzenie.h.

#include "sysio.h"

#include <cstdint>

namespace katalog {

// Reads up to `ile` bytes at `pozycja`, retrying after EINTR and after short reads, and
// stops early only at the end of the file. Returns 0 with the count read in `przeczytane`,
// or the errno value of the failed call.
int CzytajWszystko(int fd, unsigned char *bufor, std::int64_t ile, std::int64_t pozycja,
                   std::int64_t &przeczytane);

// Writes all `ile` bytes at `pozycja` or fails, retrying after EINTR and short writes.
// Returns 0 or the errno value; a write that makes no progress counts as a full disk.
int PiszWszystko(int fd, const unsigned char *bufor, std::int64_t ile, std::int64_t pozycja);

// Whether two names are equal ignoring ASCII letter case, as the catalogue's names are matched.
bool RowneBezWielkosci(const char *a, const char *b);

// The one byte that editors lock, far past any catalogue's end (a catalogue of 2^62 bytes
// would hold 6e16 records): the catalogue program and other readers may lock the records
// themselves, with POSIX record locks or open file description locks, and a lock over the
// records would otherwise conflict with the editor's. Windows locks the same byte.
inline constexpr std::int64_t kPozycjaBlokady = std::int64_t(1) << 62;

// Locks kPozycjaBlokady for the open file description of `fd` (F_WRLCK or F_RDLCK), without
// waiting, so the lock goes with the descriptor and ends when its last copy closes. Returns
// 0 when taken, and also where the system has no such locks (the file is then simply not
// locked); EAGAIN when another open file holds a conflicting lock; else the errno value.
int ZalozBlokade(int fd, short rodzaj);

// Who holds a lock that conflicts with `rodzaj` at kPozycjaBlokady, as far as the system
// says: `jest` false when nobody does (or the system cannot tell).
struct Blokujacy {
    bool jest = false;
    bool edytor = false; // the lock is exactly an editor's: that one byte
    long pid = 0;        // the holding process for a POSIX record lock; 0 for an OFD lock
};
Blokujacy KtoBlokuje(int fd, short rodzaj = F_WRLCK);
// Whether any other open file holds a lock anywhere in the file `fd` (an editor's or a
// rewrite's lock on its copy, or any program's).
bool ZablokowanyPrzezInnych(int fd);

// Renames `z` to `na` in the working folder only when `na` does not exist yet, or when `na` is
// `z` itself under another letter case, as on a case-blind file system (FAT, exFAT, SMB,
// NTFS): there the new name finds the same file, and a plain rename changes the name's case
// and nothing else. Where the file system has no RENAME_NOREPLACE (FUSE, NFS), a link to the
// new name and the removal of the old one stand in. A case-blind file system that gives the
// two letter cases of one name different inode numbers (CIFS with noserverino, FUSE without
// use_ino) is recognised by the folder: when it lists no entry of the new name but `z`
// itself, the new name can only be `z`. Returns 0 or the errno value.
int ZmienNazweBezZastepowania(const char *z, const char *na);

// Flushes the working folder's entries to the disk, so that a rename in it survives a power
// cut. Returns 0 or the errno value.
int UtrwalFolder();

} // namespace katalog
