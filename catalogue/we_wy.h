// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Descriptor-level helpers of the catalogue layer: its one read-all and write-all loop, its
// lock, its rename that replaces nothing, and its flush of the working folder. Internal to catalogue/: the editor reaches the
// file only through katalog_file.h, rewrite.h and odtworzenie.h.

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

// Locks the whole file for the open file description of `fd` (F_WRLCK or F_RDLCK), without
// waiting, so the lock goes with the descriptor and ends when its last copy closes. Returns
// 0 when taken, and also where the system has no such locks (the file is then simply not
// locked); EAGAIN when another open file holds a conflicting lock; else the errno value.
int ZalozBlokade(int fd, short rodzaj);

// Renames `z` to `na` in the working folder only when `na` does not exist yet, or when `na` is
// `z` itself under another letter case, as on a case-blind file system (FAT, exFAT, SMB,
// NTFS): there the new name finds the same file, and a plain rename changes the name's case
// and nothing else. Where the file system has no RENAME_NOREPLACE (FUSE, NFS), a link to the
// new name and the removal of the old one stand in. Returns 0 or the errno value.
int ZmienNazweBezZastepowania(const char *z, const char *na);

// Flushes the working folder's entries to the disk, so that a rename in it survives a power
// cut. Returns 0 or the errno value.
int UtrwalFolder();

} // namespace katalog
