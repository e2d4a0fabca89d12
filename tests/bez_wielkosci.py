#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A case-blind pass-through of one directory, presenting names the way FAT, exFAT, SMB and
NTFS mounts do: a name finds an entry in any letter case, an entry keeps the case it was
created with, and renaming an entry to another case of its own name changes only the case.
Inode numbers are the backing files' own, so every case of a name shows the same file; with
--wezly-wg-nazwy, a name asked for in another letter case than the entry's own shows another
inode number, as CIFS mounted with noserverino and FUSE file systems without use_ino do.

usage: bez_wielkosci.py BACKING_DIRECTORY MOUNT_POINT [--wezly-wg-nazwy]   (runs until unmounted)
Exits with status 3 when fusepy is not installed.

The mount does not outlive its caller: when the caller's end of this program's standard input
closes, however the caller ended (killed with its whole process tree included, this program
too), a watcher of its own that left the tree unmounts it, lazily if it is busy."""

import errno
import os
import re
import shutil
import subprocess
import sys

try:
    from fusepy import FUSE, FuseOSError, Operations
except ImportError:
    try:
        from fuse import FUSE, FuseOSError, Operations
    except ImportError:
        print("fusepy is not installed (Debian: python3-fusepy)", file=sys.stderr)
        sys.exit(3)


class BezWielkosci(Operations):
    def __init__(self, zrodlo, wezly_wg_nazwy=False):
        self.zrodlo = os.path.realpath(zrodlo)
        self.wezly_wg_nazwy = wezly_wg_nazwy

    def _sciezka(self, sciezka):
        """The backing path: each component matched ignoring case, the last one kept as
        given when nothing matches it."""
        wynik = self.zrodlo
        for czesc in (c for c in sciezka.split("/") if c):
            dopasowana = czesc
            if os.path.isdir(wynik):
                for nazwa in os.listdir(wynik):
                    if nazwa.lower() == czesc.lower():
                        dopasowana = nazwa
                        break
            wynik = os.path.join(wynik, dopasowana)
        return wynik

    def __call__(self, op, *args):
        try:
            return super().__call__(op, *args)
        except OSError as e:
            raise FuseOSError(e.errno or errno.EIO)

    def getattr(self, path, fh=None):
        zaplecze = self._sciezka(path)
        st = os.fstat(fh) if fh is not None else os.lstat(zaplecze)
        wynik = {k: getattr(st, k) for k in ("st_mode", "st_ino", "st_nlink", "st_uid", "st_gid", "st_size",
                                             "st_atime", "st_mtime", "st_ctime", "st_blocks")}
        if self.wezly_wg_nazwy and os.path.basename(path) != os.path.basename(zaplecze):
            wynik["st_ino"] ^= 1 << 40
        return wynik

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._sciezka(path))

    def statfs(self, path):
        st = os.statvfs(self._sciezka(path))
        return {k: getattr(st, k) for k in ("f_bsize", "f_frsize", "f_blocks", "f_bfree", "f_bavail",
                                            "f_files", "f_ffree", "f_favail", "f_flag", "f_namemax")}

    def open(self, path, flags):
        return os.open(self._sciezka(path), flags)

    def create(self, path, mode, fi=None):
        return os.open(self._sciezka(path), os.O_RDWR | os.O_CREAT | os.O_EXCL, mode)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        if fh is not None:
            os.ftruncate(fh, length)
        else:
            os.truncate(self._sciezka(path), length)

    def fsync(self, path, datasync, fh):
        (os.fdatasync if datasync else os.fsync)(fh)

    def fsyncdir(self, path, datasync, fh):
        return 0

    def flush(self, path, fh):
        return 0

    def release(self, path, fh):
        os.close(fh)

    def chmod(self, path, mode):
        os.chmod(self._sciezka(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self._sciezka(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self._sciezka(path), times)

    def unlink(self, path):
        os.unlink(self._sciezka(path))

    def mkdir(self, path, mode):
        os.mkdir(self._sciezka(path), mode)

    def rmdir(self, path):
        os.rmdir(self._sciezka(path))

    def link(self, target, source):
        nowa = self._sciezka(target)
        if os.path.lexists(nowa):
            raise FuseOSError(errno.EEXIST)
        os.link(self._sciezka(source), nowa)

    def rename(self, old, new):
        stara, nowa = self._sciezka(old), self._sciezka(new)
        if os.path.lexists(nowa) and os.path.samefile(stara, nowa):
            # The same entry under another case: only the case changes.
            os.rename(stara, os.path.join(os.path.dirname(nowa), os.path.basename(new)))
        else:
            os.rename(stara, nowa)


def zamontowane(mnt, zrodlo):
    """Whether the mount table holds `mnt` with the file-system name `zrodlo`: this program's
    own mount, not another one made there since."""
    with open("/proc/self/mountinfo", encoding="utf-8", errors="surrogateescape") as tabela:
        for wiersz in tabela:
            pola = wiersz.split()
            reszta = pola[pola.index("-") + 1:]
            punkt = re.sub(r"\\([0-7]{3})", lambda m: chr(int(m.group(1), 8)), pola[4])
            if punkt == mnt and len(reszta) > 1 and reszta[1] == zrodlo:
                return True
    return False


def odmontuj(mnt, zrodlo):
    """Unmounts `mnt` if it is still this program's mount; lazily, so a busy mount goes too."""
    if not zamontowane(mnt, zrodlo):
        return
    for polecenie in (["fusermount3", "-uz", mnt], ["fusermount", "-uz", mnt], ["umount", "-l", mnt]):
        if shutil.which(polecenie[0]) and subprocess.call(polecenie, stderr=subprocess.DEVNULL) == 0:
            return


def pilnuj(mnt, zrodlo):
    """Starts the watcher: twice forked and in a session of its own, so that it is no longer a
    descendant of the caller, which a test runner kills as a tree on its timeout. It waits for
    the end of standard input, the pipe whose other end the caller holds, then unmounts."""
    if os.fork() != 0:
        os.wait()
        return
    os.setsid()
    if os.fork() != 0:
        os._exit(0)
    pusty = os.open(os.devnull, os.O_RDWR)
    os.dup2(pusty, 1)
    os.dup2(pusty, 2)
    try:
        while os.read(0, 4096):
            pass
        odmontuj(mnt, zrodlo)
    finally:
        os._exit(0)


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4) or sys.argv[3:] not in ([], ["--wezly-wg-nazwy"]):
        sys.exit(__doc__)
    mnt = os.path.realpath(sys.argv[2])
    zrodlo = "bez_wielkosci-%d" % os.getpid()
    pilnuj(mnt, zrodlo)
    FUSE(BezWielkosci(sys.argv[1], len(sys.argv) == 4), mnt, foreground=True, nothreads=True, use_ino=True,
         entry_timeout=0, attr_timeout=0, negative_timeout=0, fsname=zrodlo)
