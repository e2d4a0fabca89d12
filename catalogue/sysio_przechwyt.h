#pragma once
// The test hook of the seam, shared by its POSIX and its Win32 implementation.

namespace katalog::system {

// Returns true when the hook asked the call `wywolanie` to fail; errno is then set.
bool Odmowa(const char *wywolanie);

} // namespace katalog::system
