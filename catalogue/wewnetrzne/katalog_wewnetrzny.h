// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the catalogue's own files (katalog_file, rewrite, pozostala_kopia, szukanie) share
// beyond katalog_file.h, which the window includes: the steps that speak the platform
// layer's terms.

#include "katalog_file.h"
#include "platforma.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace katalog {

// The check before every write (SprawdzKatalog), giving in `st` the open file's properties
// it looked at.
Status SprawdzKatalog(PlikKatalogu &plik, platforma::Wlasciwosci &st, const RekordPokazany *pokazany);
// The count of records a write after the check may rely on. The caller's count `ilosc` (which
// may include a position an insert opened past the end) holds while the file keeps the length
// `zostawiona` that our own operations left, and never fewer than the file holds; after
// another program changed the length, the file's own count.
inline std::int32_t IloscPoSprawdzeniu(std::int64_t zostawiona, std::int32_t ilosc, std::int64_t dlugosc)
{
    return zostawiona == dlugosc ? std::max(ilosc, LiczbaRekordow(dlugosc)) : LiczbaRekordow(dlugosc);
}
// The refusal of a folder that lists several entries `wpisy` of the name `nazwa`, differing
// only in letter case, naming them all.
Status KilkaWpisow(const char *nazwa, const std::vector<QByteArray> &wpisy);
// Renames `z` to `na` in the working folder only when `na` does not exist yet, or when `na`
// is `z` itself under another letter case, as on a case-blind file system (FAT, exFAT, SMB,
// NTFS), where the rename changes the name's case and nothing else. A case-blind file system that gives the two letter cases of one name
// different inode numbers (CIFS with noserverino, FUSE without use_ino) is recognised by the
// folder: when it lists no entry of the new name but `z` itself, the new name can only be `z`.
platforma::Blad ZmienNazweBezZastepowania(const char *z, const char *na);
// Reads `ile` bytes at `pozycja` into `bufor`; what lies past the end of the file reads as
// zeros.
Status CzytajBlok(const PlikKatalogu &plik, unsigned char *bufor, std::int64_t ile, std::int64_t pozycja);
// After this editor's own change of the file, records the change time it left, for the next
// check; unknown, and the failure returned, when it cannot be read.
platforma::Blad ZapamietajCzasZmiany(PlikKatalogu &plik);

} // namespace katalog
