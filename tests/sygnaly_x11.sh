#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program ended by SIGTERM, SIGINT and SIGHUP: while idle, while the delete question
# is open, and in the middle of an insert or delete of 3,000,000 records (219 MB), seen
# through the copy's open descriptor. Each time the program ends by that signal, leaves no
# KATALOG.TMP, and the catalogue is the old or the new one, never anything else.
set -euo pipefail
przyklad=$(realpath "$2")
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/okno_x.sh"
przygotuj_x "$1"

n=3000000
mkdir kat zapas
cd kat
"$przyklad" "$n"

# The program's descriptor of the copy of a rewrite, when it has one open: KATALOG.TMP, or an
# unnamed file of this folder.
kopia_otwarta() {
  find "/proc/$app/fd" -mindepth 1 \( -ilname "$work/kat/katalog.tmp" -o -lname "$work/kat/#*" \) \
    -print -quit 2>/dev/null
}

# signal, what the program is doing when it comes
sprawdz() {
  local sygnal=$1 stan=$2
  local plik dlugosc
  plik=$(ls)
  dlugosc=$(stat -c %s "$plik")
  # The old catalogue, kept as a copy: a second hard link would make the rewrite refuse.
  cp "$plik" ../zapas/przed
  uruchom
  case $stan in
    wstawianie) xdotool key --delay 150 alt+p; sleep 0.2; xdotool key alt+w ;;
    usuwanie|pytanie) xdotool key --delay 150 alt+u
      local pytanie
      pytanie=$(czekaj_na_pudelko Pytanie)
      [ "$stan" = usuwanie ] && xdotool windowfocus --sync "$pytanie" key Return ;;
  esac
  local kopia= zapisane=
  if [ "$stan" = wstawianie ] || [ "$stan" = usuwanie ]; then
    local proby=0
    until kopia=$(kopia_otwarta) && [ -n "$kopia" ]; do
      proby=$((proby + 1))
      [ "$proby" -lt 5000 ] || fail "$sygnal/$stan: no rewrite seen"
      kill -0 "$app" 2>/dev/null || fail "$sygnal/$stan: the program ended before the rewrite was seen"
    done
  fi
  kill -s "$sygnal" "$app"
  if [ -n "$kopia" ]; then
    # How much of the copy was on its blocks once the signal had been sent: less than the whole
    # catalogue, or the signal did not land in the middle of the copy.
    zapisane=$(($(stat -L -c '%b * %B' "$kopia" 2>/dev/null || echo "$dlugosc")))
    [ "$zapisane" -lt $((dlugosc - 73)) ] || fail "$sygnal/$stan: the copy was complete when the signal came"
  fi
  czekaj_na_koniec 30
  local numer
  numer=$(kill -l "$sygnal")
  [ "$status" = $((128 + numer)) ] || fail "$sygnal/$stan: exit status $status, not $((128 + numer))"
  [ -z "$(kopie)" ] || fail "$sygnal/$stan: $(kopie) left behind"
  [ "$(ls | wc -l)" = 1 ] || fail "$sygnal/$stan: the folder holds $(ls)"
  plik=$(ls)
  local wynik=stary
  if ! cmp -s "$plik" ../zapas/przed; then
    wynik=nowy
    case $stan in
      wstawianie)
        # Record n - 1 was current: a zero record opens behind it, record n moves up.
        [ "$(stat -c %s "$plik")" = $((dlugosc + 73)) ] \
          && cmp -s -n $((dlugosc - 73)) "$plik" ../zapas/przed \
          && [ "$(tail -c 146 "$plik" | head -c 73 | tr -d '\0' | wc -c)" = 0 ] \
          && cmp -s <(tail -c 73 "$plik") <(tail -c 73 ../zapas/przed) \
          || fail "$sygnal/$stan: the catalogue is neither the old nor the new one" ;;
      usuwanie)
        [ "$(stat -c %s "$plik")" = $((dlugosc - 73)) ] && cmp -s -n $((dlugosc - 73)) "$plik" ../zapas/przed \
          || fail "$sygnal/$stan: the catalogue is neither the old nor the new one" ;;
      *) fail "$sygnal/$stan: the catalogue changed" ;;
    esac
  fi
  echo "ok: $sygnal while $stan${zapisane:+ (copy at $zapisane of $dlugosc bytes)}: ended by the signal, catalogue $wynik"
}

sprawdz TERM bezczynnosc
sprawdz INT pytanie
for sygnal in TERM INT HUP; do
  sprawdz "$sygnal" usuwanie
  sprawdz "$sygnal" wstawianie
done
echo "PASS: termination signals end the program cleanly, also in the middle of a rewrite"
