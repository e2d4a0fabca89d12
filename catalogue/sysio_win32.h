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
#define AT_SYMLINK_FOLLOW 0x400
#define AT_EMPTY_PATH 0x1000

// Win32 handles are inherited only when asked for, so close-on-exec is the default.
#define O_CLOEXEC 0
// Nothing on Windows waits in open() for a writer, as a FIFO does on POSIX.
#define O_NONBLOCK 0
#define O_DIRECTORY 0x00100000
#define O_NOFOLLOW 0x00200000
// No unnamed files on Windows: openat refuses it with EISDIR, as a kernel without them
// does, and the copy gets its name at once.
#define O_TMPFILE 0x00400000

// A symbolic link, as fstatat reports one when asked not to follow it.
#ifndef S_IFLNK
#define S_IFLNK 0xA000
#endif
#ifndef S_ISLNK
#define S_ISLNK(m) (((m) & S_IFMT) == S_IFLNK)
#endif

// Files have no owner and group by number on Windows; fstat gives 0 for both.
typedef int uid_t;
typedef int gid_t;

// The lock requests of fcntl, which LockFileEx serves (see sysio_win32.cpp).
struct flock {
    short l_type;
    short l_whence;
    off_t l_start;
    off_t l_len;
    pid_t l_pid;
};
#define F_RDLCK 0
#define F_WRLCK 1
#define F_UNLCK 2
#define F_GETLK 5
#define F_SETLK 6
#define F_OFD_GETLK 36
#define F_OFD_SETLK 37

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
