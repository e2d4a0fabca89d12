# SPDX-License-Identifier: GPL-3.0-or-later
# The accessibility tree (AT-SPI) as the window tests walk it: a top-level window by its title,
# and everything below an object.
import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi  # noqa: E402,F401 (the scripts take Atspi from here)


def okno(tytul):
    """The top-level window of any application titled exactly `tytul`, or None."""
    pulpit = Atspi.get_desktop(0)
    for i in range(pulpit.get_child_count()):
        aplikacja = pulpit.get_child_at_index(i)
        for j in range(aplikacja.get_child_count() if aplikacja else 0):
            o = aplikacja.get_child_at_index(j)
            if o is not None and o.get_name() == tytul:
                return o
    return None


def potomkowie(o):
    """`o` and all its descendants, depth first."""
    yield o
    for i in range(o.get_child_count()):
        c = o.get_child_at_index(i)
        if c is not None:
            yield from potomkowie(c)
