#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Key-to-file latencies of the real window: a key is sent to the X server (XTest), and the
# time runs until the editor touches katalog.dat (inotify: the write of ZAPISZ and NOWY,
# the read of Następny). Run by bench/klawisze_x11.sh with the editor's window focused on
# record 1 of a catalogue in the current folder. Prints one line per key: the median, the
# 10th and 90th percentiles and the worst of N presses, in milliseconds. With a second
# argument "pytanie", also the delete question's keys beside its Enter: Alt+U opens the box,
# and the time runs from the answering key to the rewrite's first read of the catalogue.
import ctypes
import ctypes.util
import os
import select
import statistics
import struct
import subprocess
import sys
import time

N = int(sys.argv[1]) if len(sys.argv) > 1 else 40
x11 = ctypes.CDLL(ctypes.util.find_library('X11') or 'libX11.so.6')
xtst = ctypes.CDLL(ctypes.util.find_library('Xtst') or 'libXtst.so.6')
libc = ctypes.CDLL(None, use_errno=True)
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XFlush.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

d = x11.XOpenDisplay(None)
if not d:
    sys.exit('no X display')


def kod(nazwa):
    return x11.XKeysymToKeycode(d, x11.XStringToKeysym(nazwa.encode()))


IN_ACCESS, IN_MODIFY, IN_NONBLOCK = 0x1, 0x2, 0o4000
ino = libc.inotify_init1(IN_NONBLOCK)


def obserwuj():
    """Watches the catalogue's file, which a rewrite replaces by another (named in any case)."""
    nazwa = next((n for n in os.listdir('.') if n.lower() == 'katalog.dat'), 'katalog.dat')
    if ino < 0 or libc.inotify_add_watch(ino, nazwa.encode(), IN_ACCESS | IN_MODIFY) < 0:
        sys.exit('inotify: ' + os.strerror(ctypes.get_errno()))


obserwuj()


def oproznij():
    while select.select([ino], [], [], 0.05)[0]:
        os.read(ino, 4096)


def czekaj(maska, termin=2.0):
    """Seconds until an event of `maska` on the catalogue, or None."""
    koniec = time.monotonic() + termin
    while (zostalo := koniec - time.monotonic()) > 0:
        if not select.select([ino], [], [], zostalo)[0]:
            break
        teraz = time.monotonic()
        dane = os.read(ino, 4096)
        for i in range(0, len(dane), 16):
            if struct.unpack_from('iIII', dane, i)[1] & maska:
                return teraz
    return None


def nacisnij(klawisz, alt):
    """Sends the key (with Alt held) and returns when it was sent."""
    a, k = kod('Alt_L'), kod(klawisz)
    if alt:
        xtst.XTestFakeKeyEvent(d, a, 1, 0)
        x11.XFlush(d)
    t = time.monotonic()
    xtst.XTestFakeKeyEvent(d, k, 1, 0)
    x11.XFlush(d)
    xtst.XTestFakeKeyEvent(d, k, 0, 0)
    if alt:
        xtst.XTestFakeKeyEvent(d, a, 0, 0)
    x11.XFlush(d)
    return t


def mierz(opis, klawisz, alt, maska):
    czasy = []
    for _ in range(N):
        oproznij()
        t0 = nacisnij(klawisz, alt)
        t1 = czekaj(maska)
        if t1 is None:
            sys.exit(f'{opis}: the catalogue was not touched within 2 s')
        czasy.append((t1 - t0) * 1000)
        time.sleep(0.12)  # longer than an animated click, so no press falls into another's
    q = statistics.quantiles(czasy, n=10)
    print(f'{opis:32} median {statistics.median(czasy):7.2f} ms   p10 {q[0]:7.2f}   p90 {q[-1]:7.2f}   '
          f'worst {max(czasy):7.2f}   ({N} presses)', flush=True)


def mierz_pytanie(opis, klawisz, alt, ile):
    """The delete question answered Tak by `klawisz`: from the key to the rewrite's first read."""
    czasy = []
    for _ in range(ile):
        obserwuj()
        nacisnij('u', True)
        if subprocess.run(['xdotool', 'search', '--sync', '--onlyvisible', '--name', '^Pytanie$'],
                          capture_output=True, timeout=10).returncode != 0:
            sys.exit(f'{opis}: no delete question')
        time.sleep(0.15)  # the box takes the focus
        oproznij()
        t0 = nacisnij(klawisz, alt)
        t1 = czekaj(IN_ACCESS | IN_MODIFY)
        if t1 is None:
            sys.exit(f'{opis}: the catalogue was not touched within 2 s')
        czasy.append((t1 - t0) * 1000)
        # The rewrite ends with the box gone and the next record shown.
        while subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', '^Pytanie$'],
                             capture_output=True).returncode == 0:
            time.sleep(0.02)
        time.sleep(0.3)
    q = statistics.quantiles(czasy, n=10)
    print(f'{opis:32} median {statistics.median(czasy):7.2f} ms   p10 {q[0]:7.2f}   p90 {q[-1]:7.2f}   '
          f'worst {max(czasy):7.2f}   ({ile} presses)', flush=True)


mierz('Enter in a field -> write', 'Return', False, IN_MODIFY)
mierz('Alt+S (ZAPISZ) -> write', 's', True, IN_MODIFY)
mierz('Alt+A (Nastepny) -> read', 'a', True, IN_ACCESS)
mierz('Alt+N (NOWY) -> write', 'n', True, IN_MODIFY)
if len(sys.argv) > 2 and sys.argv[2] == 'pytanie':
    ile = max(10, N // 2)
    mierz_pytanie('USUN: Enter on Tak -> rewrite', 'Return', False, ile)
    mierz_pytanie('USUN: Alt+T (Tak) -> rewrite', 't', True, ile)
    mierz_pytanie('USUN: T (Tak) -> rewrite', 't', False, ile)
