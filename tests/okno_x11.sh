#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real window under Xvfb, driven by real X key events: Alt+N, a type, Enter, Alt+A,
# Alt+K. The catalogue must then hold a zero record 1 and the typed type in record 2.
# The arguments are the command that starts the editor (on Windows: Wine and the .exe).
set -euo pipefail
program=("$@")
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/okno_x.sh"
fail() { echo "FAIL: $*"; exit 1; }
uruchom_xvfb 1024x768x24 || fail "no X server"

cd "$work"
env -u QT_QPA_PLATFORM "${program[@]}" &
app=$!
win=$(czekaj_na_okno) || fail "no window"
xdotool windowfocus --sync "$win"
sleep 0.3
xdotool key --delay 150 alt+n
sleep 0.5
xdotool type --delay 60 'BC547'
xdotool key --delay 150 Return alt+a alt+k
for _ in $(seq 1 100); do
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app" 2>/dev/null && fail "the program did not end on Alt+K"
wait "$app" || fail "exit status $?"
app=
size=$(stat -c %s katalog.dat)
[ "$size" = 146 ] || fail "katalog.dat is $size bytes, not 146"
[ "$(head -c 73 katalog.dat | tr -d '\0' | wc -c)" = 0 ] || fail "record 1 is not a zero record"
[ "$(tail -c 73 katalog.dat | head -c 10)" = 'BC547     ' ] || fail "record 2's type is not BC547"
echo "PASS: real window saved BC547 as record 2"
