#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the texts of the accessible window titled TITLE (a message box), one a line, as a
# screen reader reads them; fails when no such window comes within 5 s.
#   tekst_okna.py TITLE
import sys
import time

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi  # noqa: E402


def potomkowie(o):
    yield o
    for i in range(o.get_child_count()):
        c = o.get_child_at_index(i)
        if c is not None:
            yield from potomkowie(c)


def teksty(tytul):
    pulpit = Atspi.get_desktop(0)
    for i in range(pulpit.get_child_count()):
        aplikacja = pulpit.get_child_at_index(i)
        for j in range(aplikacja.get_child_count() if aplikacja else 0):
            o = aplikacja.get_child_at_index(j)
            if o is not None and o.get_name() == tytul:
                return [c.get_name() for c in potomkowie(o) if c.get_role_name() == 'label' and c.get_name()]
    return []


for _ in range(50):
    t = teksty(sys.argv[1])
    if t:
        print('\n'.join(t))
        sys.exit(0)
    time.sleep(0.1)
sys.exit('FAIL: no accessible window named ' + sys.argv[1] + ' with a text')
