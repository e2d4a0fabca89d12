#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Key-to-file latencies of the real window under Xvfb and openbox, for a catalogue of
# 10,000 and one of 1,000,000 records: Enter in a field (which presses ZAPISZ directly, the
# baseline), then Alt+S, Alt+A and Alt+N, each until the editor writes or reads the file; on
# the smaller catalogue also the delete question answered by Enter (the baseline), Alt+T and T,
# each until the rewrite reads the catalogue.
#   bench/klawisze_x11.sh [PROGRAM [PRZYKLAD_KATALOGU]] [PRESSES]
set -euo pipefail
zrodla=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=${1:-$zrodla/build/zwd-edytor}
przyklad=$(realpath "${2:-$zrodla/build/tests/przyklad_katalogu}")
ile=${3:-40}
source "$zrodla/scripts/lib/okno_x.sh"
przygotuj_x "$program"
uruchom_openbox
for rekordy in 10000 1000000; do
  mkdir -p "$work/k$rekordy"
  cd "$work/k$rekordy"
  "$przyklad" "$rekordy"
  uruchom env LC_ALL=pl_PL.UTF-8
  xdotool key alt+z
  xdotool type --window "$(czekaj_na_pudelko Szukaj)" T1
  xdotool key Return
  sleep 0.5
  wrac
  echo "$rekordy records:"
  python3 "$zrodla/bench/klawisze_x11.py" "$ile" "$([ "$rekordy" = 10000 ] && echo pytanie || echo -)"
  xdotool key alt+k
  czekaj_na_koniec 20
done
