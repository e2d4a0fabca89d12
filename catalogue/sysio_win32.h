// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The POSIX names the catalogue layer speaks that MinGW's C library lacks. The Win32 side of
// the seam (sysio_win32.cpp) gives each the meaning the layer expects, or fails it with the
// errno value that a Linux kernel without the feature would give, so the callers' fallbacks
// work unchanged.

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

// Only the working folder is ever named as a directory descriptor.
#define AT_FDCWD (-100)
#define AT_SYMLINK_NOFOLLOW 0x100
#define AT_REMOVEDIR 0x200

// Win32 handles are inherited only when asked for, so close-on-exec is the default.
#define O_CLOEXEC 0
#define O_DIRECTORY 0x00100000
#define O_NOFOLLOW 0x00200000

#define RENAME_NOREPLACE 1u

// No hole reporting and no early write-back on Windows: lseek and sync_file_range refuse
// these with EINVAL and ENOSYS, and the copy then reads everything and waits in the fsync.
#define SEEK_DATA 3
#define SEEK_HOLE 4
#define SYNC_FILE_RANGE_WRITE 2u

// The quota error has no errno value in MinGW; ERROR_DISK_QUOTA_EXCEEDED maps to this one.
#ifndef EDQUOT
#define EDQUOT 1133
#endif
