#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program under a file-size limit (prlimit --fsize): NOWY and a delete each report
# the refused write, write nothing and leave no KATALOG.TMP, and once the limit is lifted the
# same command succeeds in the same process. Until the program ignored SIGXFSZ itself, the
# signal killed it halfway.
set -euo pipefail
przyklad=$(realpath "$2")
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/okno_x.sh"
przygotuj_x "$1"
command -v prlimit >/dev/null || { echo "SKIP: prlimit is not installed"; exit 77; }

n=1000
dlugosc=$((n * 73))
# A blank record: spaces in the texts, zeros in the numbers.
pusty() { printf '%24s' ''; head -c 28 /dev/zero; printf '%12s' ''; head -c 6 /dev/zero; printf '%3s' ''; }

# command, keys, limit in bytes (a little past a record boundary, so that a first write is
# cut short and must be undone), expected catalogue once the limit is lifted
sprawdz() {
  local polecenie=$1 klawisze=$2 limit=$3
  rm -rf kat && mkdir kat && cd kat
  "$przyklad" "$n"
  cp katalog.dat ../przed
  uruchom prlimit --fsize="$limit:unlimited" --
  local pytanie=
  for proba in ograniczony wolny; do
    xdotool key --delay 150 "$klawisze"
    if [ "$polecenie" = usun ]; then
      pytanie=$(czekaj_na_pudelko Pytanie)
      odpowiedz "$pytanie"
    fi
    [ "$proba" = wolny ] && break
    local blad
    blad=$(czekaj_na_pudelko 'ZWD - EDYTOR')
    odpowiedz "$blad"
    cmp -s katalog.dat ../przed || fail "$polecenie: the catalogue changed under the limit"
    [ -z "$(kopie)" ] || fail "$polecenie: $(kopie) left behind"
    [ "$(ls)" = katalog.dat ] || fail "$polecenie: the folder holds $(ls)"
    prlimit --pid "$app" --fsize=unlimited:unlimited
    wrac
  done
  case $polecenie in
    nowy) { cat ../przed; pusty; } >../po ;;
    usun) head -c $((dlugosc - 73)) ../przed >../po ;;
  esac
  # The command's flushes may take seconds on a busy disk.
  for _ in $(seq 1 100); do
    cmp -s "$(ls)" ../po 2>/dev/null && break
    sleep 0.1
  done
  cmp -s "$(ls)" ../po || fail "$polecenie: without the limit the catalogue is not as expected ($(ls -l))"
  wrac
  xdotool key alt+k
  czekaj_na_koniec 10
  [ "$status" = 0 ] || fail "$polecenie: exit status $status"
  cd ..
  echo "ok: $polecenie under a limit of $limit bytes"
}

sprawdz nowy alt+n $((dlugosc + 36))
sprawdz usun alt+u $((dlugosc / 2 + 36))
echo "PASS: writes refused by a file-size limit are reported and undone"
