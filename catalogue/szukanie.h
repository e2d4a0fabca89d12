// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The search for a record by its type.

#include "katalog_file.h"
#include "status.h"

#include <QString>

#include <cstdint>

namespace katalog {

// The lowest-numbered record among 1 ... ilosc whose type, with spaces removed at both ends
// and upper-cased, equals `szukany` (already upper-cased); 0 when none does. Reads the file
// in large sequential blocks, and only where it holds data: a hole of a sparse catalogue holds
// records of zero bytes, which are read only when their type, ten U+0000, is the one sought.
Status ZnajdzTyp(const PlikKatalogu &plik, std::int32_t ilosc, const QString &szukany,
                 std::int32_t &znaleziony);

// The same test from the record after `po` to `ilosc`: the lowest-numbered match there, 0 when
// none. And the highest-numbered match before record `przed`, 0 when none. Both read blocks
// and skip holes as ZnajdzTyp does.
Status ZnajdzNastepnyTyp(const PlikKatalogu &plik, std::int32_t po, std::int32_t ilosc, const QString &szukany,
                         std::int32_t &znaleziony);
Status ZnajdzPoprzedniTyp(const PlikKatalogu &plik, std::int32_t przed, const QString &szukany,
                          std::int32_t &znaleziony);

} // namespace katalog
