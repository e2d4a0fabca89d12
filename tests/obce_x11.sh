#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program beside another program that shares its catalogue. Harmless touches of the
# file (a mode or owner set again, a tag, an ACL, a read that keeps the access time, a second
# name made and removed) refuse nothing: the next save, insert and delete land, and no box
# appears. A record appended is reached by Następny and saved into; a file renamed over the
# catalogue is taken over, silently while the shown record stands, with a notice when the
# shown record is gone; a shown record changed outside is shown as it is now, with a notice;
# changed while the user types, ZAPISZ asks, and Tak writes the typing, Nie shows the
# record. Then the process's own limits: a delete under an address-space limit with 2 MiB to
# spare (prlimit --as) finishes, and a start under an open-file limit too low says so.
set -euo pipefail
przyklad=$(realpath "$2")
source "$(dirname "${BASH_SOURCE[0]}")/proces_x.sh"
command -v prlimit >/dev/null || { echo "SKIP: prlimit is not installed"; exit 77; }
pomin_bez setfattr setfacl

n=20
box='ZWD - EDYTOR'

# The catalogue's name: a rewrite leaves it KATALOG.DAT.
kat() { find . -maxdepth 1 -iname katalog.dat -printf '%f\n' | head -n 1; }
# The type of record $1 of the catalogue, without its padding, and the count of records.
typ() { dd if="$(kat)" bs=73 skip=$(($1 - 1)) count=1 status=none | head -c 10 | tr -d ' \0'; }
rekordy() { echo $(($(stat -L -c %s "$(kat)") / 73)); }
# Waits up to 5 s for the shell condition $2; fails with $1 when it never holds.
czekaj_az() {
  for _ in $(seq 1 50); do
    eval "$2" && return 0
    kill -0 "$app" 2>/dev/null || fail "$1: the program ended"
    sleep 0.1
  done
  xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | sed "s/^/window: /" >&2 || true
  fail "$1"
}
# Fails when a box of the editor is open after the watch's pause is well over.
bez_pudelka() {
  sleep 0.6
  if xdotool search --onlyvisible --name "^$box\$" >/dev/null 2>&1; then fail "$1: a box appeared"; fi
  return 0
}
# Types $2 as the shown record's type and saves; waits for record $1 to hold it.
zapisz() {
  xdotool key --delay 150 alt+e ctrl+a
  xdotool type --delay 40 "$2"
  xdotool key Return
  czekaj_az "the save of $2 did not land in record $1" "[ \"\$(typ $1)\" = $2 ]"
}
# An insert behind the record before the shown one (behind the last record an insert only
# opens a position past the end), then its delete: the count goes up and back.
wstaw_i_usun() {
  local ile
  ile=$(rekordy)
  xdotool key --delay 150 alt+p alt+w
  czekaj_az "$1: the insert did not land" '[ "$(rekordy)" = $((ile + 1)) ]'
  bez_pudelka "$1, insert"
  xdotool key alt+u
  odpowiedz "$(czekaj_na_pudelko Pytanie)"
  czekaj_az "$1: the delete did not land" '[ "$(rekordy)" = "$ile" ]'
  wrac
  bez_pudelka "$1, delete"
}
# Starts the editor on $n fresh records in a fresh folder kat.
nowa_sesja() {
  cd "$work"
  rm -rf kat && mkdir kat && cd kat
  "$przyklad" "$n"
  uruchom
}
koniec_sesji() {
  xdotool key alt+k
  czekaj_na_koniec 10
  [ "$status" = 0 ] || fail "$1: exit status $status"
  cd "$work"
}

# Harmless touches: the records stay byte for byte what they were.
dotknij() {
  case $1 in
    chmod) chmod "$(stat -c %a katalog.dat)" katalog.dat ;;
    chown) chown "$(stat -c %u:%g katalog.dat)" katalog.dat ;;
    tag) setfattr -n user.xdg.tags -v ulubione katalog.dat ;;
    acl) setfacl -m u:nobody:r katalog.dat ;;
    touch-a) touch -a katalog.dat ;;
    tar) tar --atime-preserve=replace -cf ../kopia.tar katalog.dat ;;
    ln-rm) ln katalog.dat ../druga_nazwa && sleep 0.3 && rm ../druga_nazwa ;;
  esac
}
for dotyk in chmod chown tag acl touch-a tar ln-rm; do
  nowa_sesja
  przed=$(stat -c %Z.%z katalog.dat)
  dotknij "$dotyk"
  [ "$dotyk" = touch-a ] || [ "$dotyk" = tar ] || [ "$(stat -c %Z.%z katalog.dat)" != "$przed" ] \
    || fail "$dotyk: the change time did not move, so the case proves nothing"
  bez_pudelka "$dotyk"
  zapisz "$n" DOTYK
  bez_pudelka "$dotyk, save"
  wstaw_i_usun "$dotyk"
  koniec_sesji "$dotyk"
  echo "ok: $dotyk refuses nothing"
done

# The catalogue program appends a record: Następny reaches it, and saves, inserts and
# deletes land beside it.
nowa_sesja
dd if=katalog.dat bs=73 count=1 status=none >>katalog.dat
bez_pudelka "append"
xdotool key alt+a
zapisz $((n + 1)) DOPISANY
[ "$(typ "$n")" = "T$n" ] || fail "append: record $n holds $(typ "$n")"
bez_pudelka "append, save"
wstaw_i_usun "append"
koniec_sesji "append"
echo "ok: an appended record is reached and saved into"

# The catalogue program rewrites the file and renames its copy over katalog.dat, as older
# tools do: with one record more the shown record stands and the editor carries on silently
# in the new file; with record 5 left out the shown record 20 is past the end, and the editor
# says so and shows the last one.
for zastap in dopisz usun; do
  nowa_sesja
  case $zastap in
    dopisz) { cat katalog.dat; dd if=katalog.dat bs=73 count=1 status=none; } >nowy ;;
    usun) { head -c $((4 * 73)) katalog.dat; tail -c +$((5 * 73 + 1)) katalog.dat; } >nowy ;;
  esac
  mv nowy katalog.dat
  wezel=$(stat -c %i katalog.dat)
  if [ "$zastap" = dopisz ]; then
    bez_pudelka "replaced, $zastap"
    zapisz "$n" PRZEJETY
  else
    odpowiedz "$(czekaj_na_pudelko "$box")"
    wrac
    zapisz $((n - 1)) PRZEJETY
  fi
  [ "$(stat -c %i katalog.dat)" = "$wezel" ] || fail "replaced, $zastap: the save went to another file"
  # The editors' lock, on the one byte past the records, holds the new file.
  python3 -c 'import fcntl, sys; fcntl.lockf(open(sys.argv[1], "rb+"), fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 1 << 62)' \
    katalog.dat 2>/dev/null && fail "replaced, $zastap: the new file is not locked against other editors"
  bez_pudelka "replaced, $zastap, save"
  wstaw_i_usun "replaced, $zastap"
  koniec_sesji "replaced, $zastap"
  echo "ok: a file renamed over the catalogue ($zastap) is taken over"
done

# The shown record changed by another program: without typing the fields show it as it is
# now (the type saved with one letter more proves it); while typing, ZAPISZ asks: Tak writes
# the typing over it, Nie shows it as it is now.
for odpowiedz_na in bez_wpisywania tak nie; do
  nowa_sesja
  if [ "$odpowiedz_na" != bez_wpisywania ]; then
    xdotool key --delay 150 alt+e ctrl+a
    xdotool type --delay 40 MOJE
  fi
  dd if=katalog.dat of=katalog.dat bs=73 count=1 seek=$((n - 1)) conv=notrunc status=none
  odpowiedz "$(czekaj_na_pudelko "$box")"
  case $odpowiedz_na in
    bez_wpisywania)
      wrac
      xdotool key --delay 150 alt+e End
      xdotool type --delay 40 X
      xdotool key Return
      czekaj_az "changed, $odpowiedz_na: the fields did not show record 1's values" '[ "$(typ "$n")" = T1X ]' ;;
    tak)
      wrac
      xdotool key Return
      xdotool windowfocus --sync "$(czekaj_na_pudelko Pytanie)" key alt+t
      czekaj_az "changed, Tak: the typing was not written" '[ "$(typ "$n")" = MOJE ]' ;;
    nie)
      wrac
      xdotool key Return
      odpowiedz "$(czekaj_na_pudelko Pytanie)" # Nie is the default
      sleep 0.5
      [ "$(typ "$n")" = T1 ] || fail "changed, Nie: record $n holds $(typ "$n")"
      wrac
      xdotool key --delay 150 alt+e End
      xdotool type --delay 40 X
      xdotool key Return
      czekaj_az "changed, Nie: the fields did not show record 1's values" '[ "$(typ "$n")" = T1X ]' ;;
  esac
  wrac
  bez_pudelka "changed, $odpowiedz_na, save"
  wstaw_i_usun "changed, $odpowiedz_na"
  koniec_sesji "changed, $odpowiedz_na"
  echo "ok: a shown record changed outside ($odpowiedz_na)"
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
echo "PASS: harmless touches, an append, a replacement and a changed shown record followed; a delete under a tight address-space limit; a low open-file limit reported"
