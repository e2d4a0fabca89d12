// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Windows-1250 code page of the records' texts, as one fixed table on every system: the
// file is shared with the catalogue program, so each byte must read as the same character
// wherever the editor runs. The tables of tranzystor.cpp are built from it.

namespace katalog {

// The code page's character for each byte.
const char16_t (&ZnakiStronyKodowej())[256];

} // namespace katalog
