#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program's start and end in a broken setting: standard descriptors closed (with
# XDG_RUNTIME_DIR unset, so that Qt warns at once), no display at all, and its window
# destroyed from outside while it runs.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/okno_x.sh"
przygotuj_x "$1"

# Closed descriptors: the window must appear and Alt+K end the program normally.
for zamkniete in "2" "0 1 2"; do
  rm -rf kat && mkdir kat && cd kat
  (
    for fd in $zamkniete; do eval "exec $fd>&-"; done
    exec env -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR "$program"
  ) &
  app=$!
  win=$(czekaj_na_okno) || true
  [ -n "$win" ] || fail "descriptors $zamkniete closed: no window"
  wrac
  xdotool key alt+k
  czekaj_na_koniec 10
  [ "$status" = 0 ] || fail "descriptors $zamkniete closed: exit status $status"
  [ "$(ls)" = katalog.dat ] || fail "descriptors $zamkniete closed: the folder holds $(ls)"
  cd ..
  echo "ok: descriptors $zamkniete closed"
done

# No display: one Polish line on stderr, status 1, nothing created. Under a display name
# that no server answers, the same.
for ekran in "" ":65001"; do
  rm -rf kat && mkdir kat && cd kat
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ${ekran:+DISPLAY=$ekran} "$program" >wyjscie 2>bledy \
    || status=$?
  [ "$status" = 1 ] || fail "display '$ekran': exit status $status, not 1"
  [ ! -s wyjscie ] || fail "display '$ekran': output $(cat wyjscie)"
  [ "$(wc -l <bledy)" = 1 ] && grep -q 'nie jest dostępny żaden ekran graficzny' bledy \
    || fail "display '$ekran': stderr is: $(cat bledy)"
  [ "$(ls)" = "$(printf 'bledy\nwyjscie')" ] || fail "display '$ekran': the folder holds $(ls)"
  cd ..
  echo "ok: display '$ekran': $(cat kat/bledy)"
done

# The window destroyed from outside (XDestroyWindow, as a task killer may do), and the X
# connection cut (XKillClient, as xkill does): the program ends, the catalogue as it was.
for sposob in windowclose windowkill; do
  rm -rf kat && mkdir kat && cd kat
  printf 'BC107     NPN   TO18    %49s' '' >katalog.dat
  cp katalog.dat ../przed
  uruchom
  xdotool "$sposob" "$win"
  czekaj_na_koniec 10
  [ "$status" = 1 ] || fail "$sposob: exit status $status, not 1"
  cmp -s katalog.dat ../przed || fail "$sposob: the catalogue changed"
  cd ..
  echo "ok: $sposob"
done
echo "PASS: a broken start is reported in Polish, and a lost window ends the program"
