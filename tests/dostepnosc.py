#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads the editor's window through the accessibility tree (AT-SPI), as a screen reader
# does: the window must be a frame named by its title, described as DESCRIPTION, and
# exactly the buttons named after it disabled (not enabled, not sensitive).
#   dostepnosc.py DESCRIPTION [DISABLED BUTTON...]
import sys
import time

from drzewo_dostepnosci import Atspi, okno, potomkowie

TYTUL = 'Zbiorowid - EDYTOR'
opis, wylaczone = sys.argv[1], set(sys.argv[2:])

# The tree follows the window with a delay of its own: wait for the description.
for _ in range(50):
    w = okno(TYTUL)
    if w is not None and w.get_description() == opis:
        break
    time.sleep(0.1)
if w is None:
    sys.exit('FAIL: no accessible window named ' + TYTUL)
bledy = []
if w.get_role_name() != 'frame':
    bledy.append(f'the window\'s role is {w.get_role_name()}, not frame')
if w.get_description() != opis:
    bledy.append(f'the window\'s description is "{w.get_description()}", not "{opis}"')
przyciski = {}
for o in potomkowie(w):
    if o.get_role_name() == 'push button':
        stan = o.get_state_set()
        przyciski[o.get_name()] = (stan.contains(Atspi.StateType.ENABLED), stan.contains(Atspi.StateType.SENSITIVE))
if len(przyciski) != 10:
    bledy.append(f'{len(przyciski)} buttons, not 10: {sorted(przyciski)}')
for nazwa, (wlaczony, czuly) in sorted(przyciski.items()):
    if (nazwa in wylaczone) == wlaczony or wlaczony != czuly:
        bledy.append(f'{nazwa} is {"enabled" if wlaczony else "disabled"}')
if bledy:
    sys.exit('FAIL: ' + '; '.join(bledy))
print(f'ok: a frame named "{TYTUL}", described "{opis}", disabled: {", ".join(sorted(wylaczone)) or "none"}')
