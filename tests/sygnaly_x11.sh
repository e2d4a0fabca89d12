#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program ended by SIGTERM, SIGINT and SIGHUP: while idle, while the delete question
# is open, and in the middle of an insert or delete of 3,000,000 records (219 MB), seen
# through the copy's open descriptor. Each time the program ends by that signal (the first
# one, when two come), leaves no KATALOG.TMP, and the catalogue is unchanged, or after an
# insert or delete in progress the new one: that rewrite is finished first. Started under
# nohup, which leaves SIGHUP ignored, the program keeps ignoring it: closing the terminal does
# not end it and lose the typing.
set -euo pipefail
przyklad=$(realpath "$2")
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/okno_x.sh"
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

# signals (one, or several sent in a row), what the program is doing when they come.
# The program is stopped (SIGSTOP) while they are sent, so that they reach it at that moment
# however fast or slow the machine: in the middle of a rewrite, the copy's size is taken while
# it stands still, and a program that dies at once leaves the old catalogue.
sprawdz() {
  local sygnaly=$1 stan=$2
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
      [ "$proby" -lt 5000 ] || fail "$sygnaly/$stan: no rewrite seen"
      kill -0 "$app" 2>/dev/null || fail "$sygnaly/$stan: the program ended before the rewrite was seen"
    done
  fi
  kill -STOP "$app"
  if [ -n "$kopia" ]; then
    # Less than the whole catalogue on the copy's blocks: the signals come in the middle of it.
    zapisane=$(($(stat -L -c '%b * %B' "$kopia" 2>/dev/null || echo "$dlugosc")))
    if [ "$zapisane" -ge $((dlugosc - 73)) ]; then
      kill -CONT "$app"
      fail "$sygnaly/$stan: the copy was complete before the signal could come"
    fi
  fi
  local sygnal
  for sygnal in $sygnaly; do kill -s "$sygnal" "$app" 2>/dev/null || true; done
  # Signals that the program catches wait for it to go on; a fatal one has ended it already.
  kill -CONT "$app" 2>/dev/null || true
  czekaj_na_koniec 30
  # The first signal's status, whatever came after it.
  local numer
  numer=$(kill -l "${sygnaly%% *}")
  [ "$status" = $((128 + numer)) ] || fail "$sygnaly/$stan: exit status $status, not $((128 + numer))"
  [ -z "$(kopie)" ] || fail "$sygnaly/$stan: $(kopie) left behind"
  # Nothing of the editor's stays, its lock file neither.
  [ "$(ls -A | wc -l)" = 1 ] || fail "$sygnaly/$stan: the folder holds $(ls -A)"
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
          || fail "$sygnaly/$stan: the catalogue is neither the old nor the new one" ;;
      usuwanie)
        [ "$(stat -c %s "$plik")" = $((dlugosc - 73)) ] && cmp -s -n $((dlugosc - 73)) "$plik" ../zapas/przed \
          || fail "$sygnaly/$stan: the catalogue is neither the old nor the new one" ;;
      *) fail "$sygnaly/$stan: the catalogue changed" ;;
    esac
  fi
  # The rewrite that the signal interrupted is finished before the program ends.
  case $stan in
    wstawianie|usuwanie) [ "$wynik" = nowy ] || fail "$sygnaly/$stan: the program ended before its rewrite finished" ;;
  esac
  echo "ok: $sygnaly while $stan${zapisane:+ (copy at $zapisane of $dlugosc bytes)}: ended by the signal, catalogue $wynik"
}

sprawdz TERM bezczynnosc
sprawdz INT pytanie
for sygnal in TERM INT HUP; do
  sprawdz "$sygnal" usuwanie
  sprawdz "$sygnal" wstawianie
done
# Two in a row: the first one decides the exit status. (Pending together, SIGINT is also
# delivered first, having the lower number.)
sprawdz "INT TERM" bezczynnosc
sprawdz "INT TERM" usuwanie
# nohup zwd-edytor &, then the terminal closes: SIGHUP comes to a program that was started
# with it ignored. The program lives on, and the typing in its fields is still there to save.
set -m
nohup env -u QT_QPA_PLATFORM "$program" >/dev/null 2>&1 &
app=$!
set +m
win=$(czekaj_na_okno) || fail "nohup: no window"
[ -n "$win" ] || fail "nohup: no window"
wrac
xdotool key --delay 150 alt+e ctrl+a
xdotool type --delay 60 'PO SIGHUP'
kill -HUP "$app"
sleep 1
if ! kill -0 "$app" 2>/dev/null; then
  czekaj_na_koniec 1
  fail "nohup: SIGHUP, which nohup had the program ignore, ended it with exit status $status"
fi
wrac
xdotool key Return
sleep 0.5
[ "$(tail -c 73 "$(ls)" | head -c 10)" = 'PO SIGHUP ' ] || fail "nohup: after SIGHUP the typing could not be saved"
kill -TERM "$app"
czekaj_na_koniec 30
echo "ok: under nohup, SIGHUP left the program running with its typing, which was then saved"
echo "PASS: termination signals end the program cleanly, also in the middle of a rewrite"
