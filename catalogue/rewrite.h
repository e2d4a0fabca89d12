// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Inserting and deleting move every record behind the place, so both rewrite the whole
// catalogue into a copy and put the copy in the catalogue's place with one atomic rename.
// Until that rename the old catalogue is untouched; after it the new one stands. No moment
// exists at which neither is on disk under the catalogue's name.
//
// The copy is built unnamed where the file system can, and named KATALOG.TMP only just
// before the rename, so that a program stopped during the copy leaves nothing behind. It
// takes the catalogue's owner, group, permissions, extended attributes and ACLs. It is locked
// from its creation to its rename, so that another editor's rewrite in the same folder (two
// links may lead there) neither removes it nor builds its own under the same name; a
// KATALOG.TMP that another editor holds is never removed, nor one in a folder without a
// katalog.dat, where it may be that folder's only catalogue. A symlinked catalogue is rewritten beside the link's final target. Refused, with
// nothing changed: a catalogue that fails the check before every write, one with other hard
// links (they would keep the old version), and one with more records than a record number
// can address (those beyond would be lost).

#include "katalog_file.h"

namespace katalog {

inline constexpr char kNazwaTymczasowa[] = "KATALOG.TMP";

struct WynikPrzepisania {
    // True once the copy has replaced the catalogue: `plik` then refers to the new catalogue
    // and the old handle is closed. False: the catalogue did not change, and `plik` is the
    // old handle (only browsed where it could not be kept through a refused replacement),
    // except with `wKopii`.
    bool zatwierdzony = false;
    // A share on which the replacement must let go of the files refused the rename after its
    // client had removed the old catalogue: the new version waits, whole, as KATALOG.TMP for
    // the restore at the next start, and `plik` holds no file.
    bool wKopii = false;
    // With `zatwierdzony`, the number of records the new catalogue holds: the caller's count,
    // or the file's own where another program had appended or cut records, one up or down.
    std::int32_t ilosc = 0;
    // Not ok when nothing changed, or, with `zatwierdzony`, a warning about a step after
    // the replacement (the directory could not be flushed, the name not made KATALOG.DAT,
    // or the system refused the catalogue's owner).
    Status status;
};

// Opens an unwritten position behind record k (1 <= k <= ilosc): records 1 ... k stay,
// k + 1 ... ilosc move up by one, and position k + 1 reads as a zero record.
// `pokazany`, when given, is the record the window shows, which the check before every
// write compares with the disk.
WynikPrzepisania RozsunRekordy(PlikKatalogu &plik, std::int32_t ilosc, std::int32_t k,
                               const RekordPokazany *pokazany = nullptr);
// Removes record k (1 <= k <= ilosc); the records behind it move down by one.
WynikPrzepisania UsunRekord(PlikKatalogu &plik, std::int32_t ilosc, std::int32_t k,
                            const RekordPokazany *pokazany = nullptr);

} // namespace katalog
