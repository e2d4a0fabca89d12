#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The attributes a user gives the catalogue with attrib survive the real editor's WSTAW under
# Wine and Xvfb: a hidden, system katalog.dat is hidden and system after the insert.
set -euo pipefail
# Arguments: the build's Wine wrapper and the program's .exe.
wine=$1
exe=$2
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/okno_x.sh"
pomin_bez Xvfb xdotool
cd "$work"
head -c 146 /dev/zero >katalog.dat
# The letters attrib shows for katalog.dat. Wine's attrib takes one change a call.
atrybuty() { "$wine" attrib katalog.dat | tr -d '\r' | sed 's/ *[A-Z]:\\.*//' | tr -d ' ' | grep -o . | sort | tr -d '\n'; }
"$wine" attrib +h katalog.dat
"$wine" attrib +s katalog.dat
przed=$(atrybuty)
[[ $przed == *H*S* ]] || { echo "SKIP: this file system keeps no attributes for Wine (attrib shows \"$przed\")"; exit 77; }
uruchom_xvfb 1024x768x24 || fail "no X server"

# Record 1 current, WSTAW opens record 2 behind it, KONIEC ends.
env -u QT_QPA_PLATFORM "$wine" "$exe" &
app=$!
win=$(czekaj_na_okno) || fail "no window"
[ -n "$win" ] || fail "no window"
xdotool windowfocus --sync "$win"
sleep 0.3
xdotool key --delay 150 alt+p
sleep 0.3
xdotool key --delay 150 alt+w
sleep 0.5
xdotool key --delay 150 alt+k
czekaj_na_koniec 20
[ "$status" = 0 ] || fail "exit status $status"
rozmiar=$(find . -maxdepth 1 -iname katalog.dat -printf '%s')
[ "$rozmiar" = 219 ] || fail "WSTAW did not rewrite the catalogue: $rozmiar bytes, not 219"
po=$(atrybuty)
[ "$po" = "$przed" ] || fail "attrib showed \"$przed\" before WSTAW and \"$po\" after it"
echo "PASS: attrib shows $po before and after WSTAW"
