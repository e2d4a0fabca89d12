#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# "Otwórz za pomocą" under Wine and Xvfb: the editor given one katalog.dat as its argument
# opens that file, in its folder, whatever folder it was started in.
set -euo pipefail
# Arguments: the build's Wine wrapper and the program's .exe.
wine=$1
exe=$2
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/okno_x.sh"
pomin_bez Xvfb xdotool
fail() { echo "FAIL: $*"; exit 1; }
windowsowa() { printf 'Z:%s' "${1//\//\\}"; }
inny="$work/inny folder"
dane="$work/dane katalogu"
mkdir -p "$inny" "$dane"
head -c 146 /dev/zero >"$dane/KATALOG.DAT"
uruchom_xvfb 1024x768x24 || fail "no X server"

cd "$inny"
env -u QT_QPA_PLATFORM "$wine" "$exe" "$(windowsowa "$dane")\\katalog.dat" &
app=$!
win=$(czekaj_na_okno) || fail "no window"
nowy_bc547_i_koniec "$win"
[ ! -e "$inny/katalog.dat" ] || fail "the editor opened a catalogue in the folder it was started in"
cd "$dane"
# The catalogue had two zero records: Alt+N made record 3.
[ "$(stat -c %s KATALOG.DAT)" = 219 ] || fail "the named catalogue is $(stat -c %s KATALOG.DAT) bytes, not 219"
[ "$(tail -c 73 KATALOG.DAT | head -c 10)" = 'BC547     ' ] || fail "record 3 of the named catalogue is not BC547"
echo "PASS: the editor opened the katalog.dat it was given, in that file's folder"
