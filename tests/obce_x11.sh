#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program while another program changes its catalogue in place, keeping the inode
# and the length: a backup copied over it (cp) and a record written into the one shown (dd,
# a pwrite). ZAPISZ, NOWY, WSTAW and USUŃ each refuse with a box, write nothing and leave no
# KATALOG.TMP; USUŃ refuses before its question. Then the process's own limits: a delete
# under an address-space limit with 2 MiB to spare (prlimit --as) finishes, and a start
# under an open-file limit too low says so.
set -euo pipefail
przyklad=$(realpath "$2")
source "$(dirname "${BASH_SOURCE[0]}")/proces_x.sh"
command -v prlimit >/dev/null || { echo "SKIP: prlimit is not installed"; exit 77; }

n=20

# The other program's change: "kopia" copies a backup of the same records in reverse over
# the catalogue, "rekord" writes record 1 into the shown last record.
zmien() {
  case $1 in
    kopia)
      for i in $(seq "$n" -1 1); do dd if=katalog.dat bs=73 skip=$((i - 1)) count=1 status=none; done >../kopia.dat
      cp ../kopia.dat katalog.dat ;;
    rekord)
      dd if=katalog.dat of=katalog.dat bs=73 count=1 seek=$((n - 1)) conv=notrunc status=none ;;
  esac
}

for zmiana in kopia rekord; do
  for polecenie in Return alt+n alt+w alt+u; do
    rm -rf kat && mkdir kat && cd kat
    "$przyklad" "$n"
    uruchom
    zmien "$zmiana"
    cp katalog.dat ../po_zmianie
    xdotool key --delay 150 "$polecenie"
    blad=$(czekaj_na_pudelko 'ZWD - EDYTOR')
    xdotool search --onlyvisible --name '^Pytanie$' >/dev/null 2>&1 && fail "$zmiana, $polecenie: the delete question was asked"
    odpowiedz "$blad"
    cmp -s katalog.dat ../po_zmianie || fail "$zmiana, $polecenie: the editor wrote into the changed catalogue"
    [ "$(ls)" = katalog.dat ] || fail "$zmiana, $polecenie: the folder holds $(ls)"
    wrac
    xdotool key alt+k
    czekaj_na_koniec 10
    [ "$status" = 0 ] || fail "$zmiana, $polecenie: exit status $status"
    cd ..
    echo "ok: $zmiana, $polecenie refused"
  done
done

# A delete with the address space limited to what the window holds and 2 MiB more (with
# much less, Qt itself cannot build the question box): the copy's 1 MiB buffer was set aside
# when the catalogue opened.
# AddressSanitizer maps its shadow memory and its threads' stacks on demand, so an address-space
# limit measures it rather than the editor: the case is left to the plain build.
zapasy=2048
if readelf -d "$program" 2>/dev/null | grep -q 'libasan'; then
  echo "skip: a delete under an address-space limit (the program is built with AddressSanitizer)"
  zapasy=
fi
for zapas in $zapasy; do
  rm -rf kat && mkdir kat && cd kat
  "$przyklad" 1000
  head -c $((999 * 73)) katalog.dat >../po
  uruchom
  vm=$(awk '/^VmSize:/ { print $2 }' "/proc/$app/status")
  prlimit --pid "$app" --as=$(((vm + zapas) * 1024))
  xdotool key --delay 150 alt+u
  odpowiedz "$(czekaj_na_pudelko Pytanie)"
  for _ in $(seq 1 100); do
    cmp -s "$(ls)" ../po 2>/dev/null && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app" 2>/dev/null || { czekaj_na_koniec 1; fail "$zapas KiB to spare: the editor died (status $status)"; }
  cmp -s "$(ls)" ../po || fail "$zapas KiB to spare: the delete did not land ($(ls -l))"
  kill "$app"
  czekaj_na_koniec 10
  cd ..
  echo "ok: a delete with $zapas KiB of address space to spare"
done

# Too few descriptors: a Polish line naming the limit, status 1, nothing created.
for limit in 4 8 16; do
  rm -rf kat && mkdir kat && cd kat
  status=0
  # Only the standard descriptors open, as from a terminal.
  env -u QT_QPA_PLATFORM prlimit --nofile="$limit" "$program" 2>../err 3>&- || status=$?
  [ "$status" = 1 ] || fail "nofile=$limit: exit status $status"
  grep -q "limit otwartych plików jest za niski ($limit" ../err || fail "nofile=$limit: stderr holds $(cat ../err)"
  [ -z "$(ls)" ] || fail "nofile=$limit: the folder holds $(ls)"
  cd ..
  echo "ok: an open-file limit of $limit is reported"
done
echo "PASS: in-place changes refused by every command; a delete under a tight address-space limit; a low open-file limit reported"
