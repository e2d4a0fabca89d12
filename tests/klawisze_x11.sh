#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real window under Xvfb with a window manager (openbox), driven by real X key events
# and clicks: an access key pressed 30 times 33 ms apart walks 30 records, a held one one
# record per auto-repeat the window received; a click into the 0 of a new record's Tj and
# 150 typed store 150; ZAPISZ keeps the default button's look after every command and box.
set -euo pipefail
przyklad=$(realpath "$2")
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/okno_x.sh"
przygotuj_x "$1"
pomin_bez openbox import
uruchom_openbox

"$przyklad" 200
uruchom env LC_ALL=pl_PL.UTF-8

# Sets `n` to the record shown now, found by saving it with a type of its own: EDYTUJ, the
# type, Enter; the main keyboard's and the keypad's Enter in turn, as both save.
ktory=0
biezacy() {
  ktory=$((ktory + 1))
  xdotool key alt+e ctrl+a
  xdotool type "ZN$ktory"
  local enter=Return
  [ $((ktory % 2)) = 0 ] && enter=KP_Enter
  xdotool key "$enter"
  sleep 0.3
  n=$(python3 - "$ktory" <<'P'
import sys
d = open('katalog.dat', 'rb').read()
znak = b'ZN' + sys.argv[1].encode()
print(next((i + 1 for i in range(len(d) // 73) if d[i * 73:i * 73 + 10].rstrip(b' ') == znak), 0))
P
)
  [ "$n" != 0 ] || fail "$enter in the type field did not save it"
}

# From record 1 (found by Znajdź), Alt+A 30 times 33 ms apart.
xdotool key alt+z
pytanie=$(czekaj_na_pudelko Szukaj)
xdotool type --window "$pytanie" T1
xdotool key Return
sleep 0.5
wrac
klawisze=()
for _ in $(seq 30); do klawisze+=(alt+a); done
xdotool key --delay 33 "${klawisze[@]}"
sleep 0.5
biezacy
[ "$n" = 31 ] || fail "30 presses of Alt+A 33 ms apart walked from record 1 to record $n"
echo "ok: 30 quick presses, 30 records"

# Held: each KeyPress of the a key that reached the window (the first and the server's
# auto-repeats, counted by a second client on the window) is one record.
xev -id "$win" -event keyboard >"$work/xev.log" 2>&1 &
xev=$!
sleep 0.3
xdotool keydown alt+a
sleep 1.5
xdotool keyup a keyup alt
sleep 0.5
kill "$xev"
nacisniecia=$(grep -A2 '^KeyPress' "$work/xev.log" | grep -c 'keysym 0x61, a)' || true)
[ "$nacisniecia" -gt 5 ] || fail "only $nacisniecia presses while Alt+A was held: no auto-repeat"
biezacy
[ "$n" = $((31 + nacisniecia)) ] || fail "Alt+A held for $nacisniecia presses walked from record 31 to $n"
echo "ok: Alt+A held, $nacisniecia presses, $nacisniecia records"

# Screenshots as raw RGB, and one pixel of them as "r g b". ZAPISZ (plcSave, 144,40 105x17)
# is the default button: its top edge at x 196 is drawn unlike EDYTUJ's (144,8).
zrzut() { import -window "$win" -depth 8 "rgb:$work/$1.rgb"; }
piksel() { od -An -tu1 -j $((($3 * 257 + $2) * 3)) -N3 "$work/$1.rgb" | xargs; }
domyslny() {
  local y
  zrzut "$1"
  for y in 0 1 2; do
    [ "$(piksel "$1" 196 $((40 + y)))" != "$(piksel "$1" 196 $((8 + y)))" ] && return 0
  done
  fail "after $1, ZAPISZ is drawn like EDYTUJ: no default button's look"
}

# NOWY, a click into the middle of Tj (txtTemp, 8,176 41x19) showing 0, and 150 typed.
xdotool key alt+n
sleep 0.3
domyslny NOWY
xdotool mousemove --window "$win" 28 185 click 1
sleep 0.2
xdotool type --delay 50 150
xdotool key Return
sleep 0.3
domyslny ZAPISZ
tj=$(python3 -c "import struct; d = open('katalog.dat', 'rb').read(); print(struct.unpack('<f', d[-73 + 40:-73 + 44])[0])")
[ "$tj" = 150.0 ] || fail "a click into Tj's 0 and 150 typed stored $tj"
echo "ok: a click into the 0 and 150 typed store 150"

# ZAPISZ keeps its look after each command and box.
xdotool key alt+p; sleep 0.3; domyslny Poprzedni
xdotool key alt+a; sleep 0.3; domyslny Następny
xdotool key alt+w; sleep 0.5; domyslny WSTAW
xdotool key alt+u
xdotool windowfocus --sync "$(czekaj_na_pudelko Pytanie)" key Return
sleep 0.5; domyslny USUŃ
xdotool key alt+u
odpowiedz "$(czekaj_na_pudelko Pytanie)" # Return answers Tak, the default
sleep 0.5; domyslny "USUŃ again"
xdotool mousemove --window "$win" 200 147 click 1 # Znajdź by the mouse
pytanie=$(czekaj_na_pudelko Szukaj)
xdotool windowfocus --sync "$pytanie" key Escape
sleep 0.5; domyslny "Znajdź, cancelled"
xdotool mousemove --window "$win" 244 200 click 1 # Info
odpowiedz "$(czekaj_na_pudelko 'ZWD - EDYTOR')"
sleep 0.5; domyslny Info
xdotool key alt+e; sleep 0.3; domyslny EDYTUJ
xdotool mousemove --window "$win" 196 48 click 1 # ZAPISZ by the mouse: it takes the focus
sleep 0.3
xdotool mousemove --window "$win" 60 17 click 1 # and gives it to txtTyp
sleep 0.3; domyslny "ZAPISZ clicked, then a field"
echo "ok: ZAPISZ looks the default button after every command and box"
xdotool key alt+k
czekaj_na_koniec 10
[ "$status" = 0 ] || fail "exit status $status"
echo "PASS: access keys at once, every press counted; click and type; the default button's look"
