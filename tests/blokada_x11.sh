#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two real editors on one catalogue under Xvfb. The second shows its refusal, ends with
# status 1 once it is answered, and creates and writes nothing; the first goes on working,
# and its later NOWY and save land in the catalogue.
set -euo pipefail
program=$1
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/okno_x.sh"
pomin_bez Xvfb xdotool
uruchom_xvfb 1024x768x24 || fail "no X server"

cd "$work"
mkdir katalog && cd katalog
env -u QT_QPA_PLATFORM "$program" &
app=$!
win=$(czekaj_na_okno) || fail "no window"
przed=$(ls -A; md5sum katalog.dat)

env -u QT_QPA_PLATFORM "$program" 2>"$work/drugi.err" &
drugi=$!
okno=$(timeout 20 xdotool search --sync --onlyvisible --pid "$drugi" | head -n 1) || fail "the second editor showed nothing"
[ "$(xdotool getwindowname "$okno")" != 'Zbiorowid - EDYTOR' ] || fail "the second editor opened its window"
xdotool windowfocus --sync "$okno"
sleep 0.3
xdotool key Return
status=0
timeout 20 tail --pid="$drugi" -f /dev/null || fail "the second editor did not end"
wait "$drugi" || status=$?
[ "$status" = 1 ] || fail "the second editor ended with status $status, not 1"
[ "$(ls -A; md5sum katalog.dat)" = "$przed" ] || fail "the second editor changed the folder or the catalogue"

nowy_bc547_i_koniec "$win"
sprawdz_bc547
echo "PASS: the second editor refused with status 1; the first one's save landed"
