#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads the editor's window through the accessibility tree (AT-SPI), as a screen reader
# does: the window must be a frame named by its title, described as DESCRIPTION, and
# exactly the buttons named after it disabled (not enabled, not sensitive).
#   dostepnosc.py DESCRIPTION [DISABLED BUTTON...]
import sys
import time

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi  # noqa: E402

TYTUL = 'Zbiorowid - EDYTOR'
opis, wylaczone = sys.argv[1], set(sys.argv[2:])


def okno():
    pulpit = Atspi.get_desktop(0)
    for i in range(pulpit.get_child_count()):
        aplikacja = pulpit.get_child_at_index(i)
        for j in range(aplikacja.get_child_count() if aplikacja else 0):
            o = aplikacja.get_child_at_index(j)
            if o is not None and o.get_name() == TYTUL:
                return o
    return None


def potomkowie(o):
    yield o
    for i in range(o.get_child_count()):
        c = o.get_child_at_index(i)
        if c is not None:
            yield from potomkowie(c)


# The tree follows the window with a delay of its own: wait for the description.
for _ in range(50):
    w = okno()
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
