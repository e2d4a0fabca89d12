// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Inserting and deleting move every record behind the place, so both rewrite the whole
// catalogue into KATALOG.TMP and put the copy in the catalogue's place with one atomic rename.
// Until that rename the old catalogue is untouched; after it the new one stands. No moment
// exists at which neither is on disk under the catalogue's name.

#include "katalog_file.h"

namespace katalog {

inline constexpr char kNazwaTymczasowa[] = "KATALOG.TMP";

struct WynikPrzepisania {
    // True once the copy has replaced the catalogue: `plik` then refers to the new catalogue
    // and the old handle is closed. False: nothing changed, `plik` is the old, open handle.
    bool zatwierdzony = false;
    // Not ok when nothing changed, or, with `zatwierdzony`, a warning about a step after
    // the replacement (the directory could not be flushed, or the name not made KATALOG.DAT).
    Status status;
};

// Opens an unwritten position behind record k (1 <= k <= ilosc): records 1 ... k stay,
// k + 1 ... ilosc move up by one, and position k + 1 reads as a zero record.
WynikPrzepisania RozsunRekordy(PlikKatalogu &plik, std::int32_t ilosc, std::int32_t k);
// Removes record k (1 <= k <= ilosc); the records behind it move down by one.
WynikPrzepisania UsunRekord(PlikKatalogu &plik, std::int32_t ilosc, std::int32_t k);

} // namespace katalog
