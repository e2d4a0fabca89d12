#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real window under Xvfb as the window manager sees it: its 16- and 32-pixel icons in
# at most 16 colours with no partial transparency, the client area centred without a window
# manager and the framed window centred under openbox, the hints that say there is no
# maximize button, and the default frame on Enter's button only, in screenshots after Tab
# onto each button.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/okno_x.sh"
przygotuj_x "$1"
pomin_bez xprop xwininfo import python3

# "x y w h" of the window's client area on the screen.
geometria() {
  xwininfo -id "$win" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }'
}
# Fails unless the rectangle "x y w h" has its centre within 2 pixels of the 1024x768 screen's.
sprawdz_srodek() {
  read -r x y w h <<<"$2"
  awk -v x="$x" -v y="$y" -v w="$w" -v h="$h" 'BEGIN { dx = x + w / 2 - 512; dy = y + h / 2 - 384
    exit !(dx <= 2 && dx >= -2 && dy <= 2 && dy >= -2) }' \
    || fail "$1 at $x,$y ${w}x$h: its centre is not within 2 px of the screen's (512,384)"
  echo "ok: $1 centred: $x,$y ${w}x$h"
}

# Without a window manager nothing frames the window: its client area is centred.
uruchom env LC_ALL=pl_PL.UTF-8
sleep 0.5
sprawdz_srodek "the client area without a window manager" "$(geometria)"

# The icons as the window manager reads them: 16 colours at most, every pixel opaque or
# transparent, in the 16- and the 32-pixel image.
xprop -id "$win" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | python3 -c '
import sys
tekst = sys.stdin.read()
dane = [int(v) for v in tekst.split("=", 1)[1].replace(",", " ").split()]
i, rozmiary = 0, []
while i + 2 <= len(dane):
    w, h = dane[i], dane[i + 1]
    piksele = dane[i + 2:i + 2 + w * h]
    i += 2 + w * h
    rozmiary.append(w)
    if w > 32:
        continue
    alfa = {p >> 24 for p in piksele}
    kolory = {p & 0xFFFFFF for p in piksele if p >> 24 == 255}
    if not alfa <= {0, 255}:
        sys.exit(f"FAIL: the {w}x{h} icon has partly transparent pixels (alpha {sorted(alfa)})")
    if len(kolory) > 16:
        sys.exit(f"FAIL: the {w}x{h} icon has {len(kolory)} colours, more than 16")
    print(f"ok: the {w}x{h} icon: {len(kolory)} colours, alpha {sorted(alfa)}")
if 16 not in rozmiary or 32 not in rozmiary:
    sys.exit(f"FAIL: no 16- and 32-pixel icons in _NET_WM_ICON, only {rozmiary}")
'
wrac
xdotool key alt+k
czekaj_na_koniec 20

# Under openbox, which frames the window with a title bar: the frame is centred.
uruchom_openbox
uruchom env LC_ALL=pl_PL.UTF-8
for _ in $(seq 1 50); do
  xprop -id "$win" _NET_FRAME_EXTENTS | grep -q '=' && break
  sleep 0.1
done
sleep 0.5
read -r l r t b < <(xprop -id "$win" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
read -r x y w h <<<"$(geometria)"
[ "$t" -gt 0 ] || fail "openbox told no title bar: _NET_FRAME_EXTENTS $l $r $t $b"
sprawdz_srodek "the frame under openbox" "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"

# No maximize button wherever the window manager lets the program say so: a fixed size
# (minimum = maximum), Motif hints without the maximize decoration (0x40) and function
# (0x10), and so no maximize action. Openbox itself still draws the button, disabled,
# unless its theme's hideDisabled is on: that is the window manager's choice.
xprop -id "$win" WM_NORMAL_HINTS | grep -q 'minimum size: 257 by 306' \
  && xprop -id "$win" WM_NORMAL_HINTS | grep -q 'maximum size: 257 by 306' \
  || fail "no fixed size in WM_NORMAL_HINTS: $(xprop -id "$win" WM_NORMAL_HINTS)"
read -r flagi funkcje dekoracje _ < <(xprop -id "$win" _MOTIF_WM_HINTS | sed 's/.*= //; s/,//g')
(( (flagi & 3) == 3 && !(funkcje & 0x10) && !(dekoracje & 0x40) )) \
  || fail "the Motif hints allow maximizing: $(xprop -id "$win" _MOTIF_WM_HINTS)"
xprop -id "$win" _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE \
  && fail "openbox allows maximizing: $(xprop -id "$win" _NET_WM_ALLOWED_ACTIONS)"
echo "ok: fixed size, no maximize in the Motif hints nor in the allowed actions"
import -window root "$work/tytul.png"

# Enter's button alone wears the default frame: ZAPISZ while a field has the focus, the
# focused button while a button has it. Screenshots of ZAPISZ (x 144..248, y 40..56) and
# EDYTUJ (y 8..24) after Tab onto each.
szerokosc=257
zrzut() { import -window "$win" -depth 8 "rgb:$work/$1.rgb"; }
wycinek() { # the rows y0..y1 of button x 144..248 in screenshot $1, as a checksum
  python3 - "$work/$1.rgb" "$2" "$3" <<'PY'
import sys, zlib
dane = open(sys.argv[1], 'rb').read()
w, y0, y1 = 257, int(sys.argv[2]), int(sys.argv[3])
print(zlib.crc32(b''.join(dane[(y * w + 144) * 3:(y * w + 249) * 3] for y in range(y0, y1 + 1))))
PY
}
xdotool key Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab
sleep 0.3
zrzut pole
xdotool key Tab # onto EDYTUJ
sleep 0.3
zrzut edytuj
xdotool key Tab # onto ZAPISZ
sleep 0.3
zrzut zapisz
xdotool key Tab # onto NOWY
sleep 0.3
zrzut nowy
[ "$(wycinek pole 40 56)" != "$(wycinek edytuj 40 56)" ] \
  || fail "ZAPISZ looks the same while EDYTUJ has the focus as while a field has it: still drawn as the default"

[ "$(wycinek edytuj 40 56)" = "$(wycinek nowy 40 56)" ] \
  || fail "ZAPISZ looks different while EDYTUJ and while NOWY has the focus"
[ "$(wycinek pole 8 24)" != "$(wycinek edytuj 8 24)" ] || fail "EDYTUJ looks the same with the focus as without"
[ "$(wycinek nowy 8 24)" = "$(wycinek pole 8 24)" ] \
  || fail "EDYTUJ still looks focused or default after Tab moved on to NOWY"
echo "ok: only the button Enter presses is drawn as the default"
wrac
xdotool key alt+k
czekaj_na_koniec 20
echo "PASS: icons of 16 colours, the window centred with and without a frame, no maximize hint, Enter's button drawn"
