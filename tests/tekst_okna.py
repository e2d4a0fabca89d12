#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the texts of the accessible window titled TITLE (a message box), one a line, as a
# screen reader reads them; fails when no such window comes within 5 s.
#   tekst_okna.py TITLE
import sys
import time

from drzewo_dostepnosci import okno, potomkowie


def teksty(tytul):
    o = okno(tytul)
    if o is None:
        return []
    return [c.get_name() for c in potomkowie(o) if c.get_role_name() == 'label' and c.get_name()]


for _ in range(50):
    t = teksty(sys.argv[1])
    if t:
        print('\n'.join(t))
        sys.exit(0)
    time.sleep(0.1)
sys.exit('FAIL: no accessible window named ' + sys.argv[1] + ' with a text')
