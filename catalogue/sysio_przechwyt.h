// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The test hook of the seam, shared by its POSIX and its Win32 implementation.

namespace katalog::system {

// Returns true when the hook asked the call `nazwa` to fail; errno is then set. `fd`,
// `sciezka` and `cel` are what the call was given, as Wywolanie describes them.
bool Odmowa(const char *nazwa, int fd = -1, const char *sciezka = nullptr, const char *cel = nullptr);

} // namespace katalog::system
