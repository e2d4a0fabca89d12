#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real window under Xvfb, driven by real X key events: Alt+N, a type, Enter, Alt+A,
# Alt+K. The catalogue must then hold a zero record 1 and the typed type in record 2.
# The arguments are the command that starts the editor (on Windows: Wine and the .exe).
set -euo pipefail
program=("$@")
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/okno_x.sh"
pomin_bez Xvfb xdotool
uruchom_xvfb 1024x768x24 || fail "no X server"

cd "$work"
env -u QT_QPA_PLATFORM "${program[@]}" &
app=$!
win=$(czekaj_na_okno) || fail "no window"
nowy_bc547_i_koniec "$win"
sprawdz_bc547
echo "PASS: real window saved BC547 as record 2"
