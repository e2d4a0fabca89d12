// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the Windows-1250 code page comes from: Qt's converter (ICU) on Linux, the system's
// own on Windows. Both give the same 256 characters; the tables of tranzystor.cpp are built
// from them.

namespace katalog {

// The code page's character for each byte. False when the converter is missing or does
// not map all 256 bytes to characters and back to themselves.
bool ZnakiStronyKodowej(char16_t (&znaki)[256]);

} // namespace katalog
