#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts that cannot go on, under Wine and Xvfb with the real zwd-edytor.exe, as a Windows user
# meets them: each ends with a Polish box (read with okna_win32) and status 1, and makes no
# catalogue anywhere.
#   - platforms\qwindows.dll missing: the box names it and says that reinstalling mends it,
#     and comes before Qt's own English box, which never shows;
#   - qwindows.dll there but broken: after Qt's box, ours, which speaks of the plugin and not
#     of DISPLAY or WAYLAND_DISPLAY;
#   - started in a folder whose path passes 260 characters (Wine starts it in C:\windows), or
#     in the program's own folder: the box says where it was started and how to start it in
#     the catalogue's folder, and no katalog.dat is made there. A katalog.dat already in the
#     program's folder opens as anywhere else.
set -euo pipefail
# Arguments: the build's Wine wrapper, the program's folder, okna_win32.exe, the Wine prefix.
wine=$1
paczka=$2
okna=$3
prefix=${WINEPREFIX:-$4}
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/okno_x.sh"
pomin_bez Xvfb xdotool
kWindows="$prefix/drive_c/windows"
# A katalog.dat that a faulty start made in the prefix's Windows folder goes with the test.
[ ! -e "$kWindows/katalog.dat" ] || fail "a katalog.dat is already in $kWindows: remove what an earlier run left"
trap 'rm -f "$kWindows/katalog.dat"; _zakoncz_x' EXIT
uruchom_xvfb 1024x768x24 || fail "no X server"

# A copy of the program's folder to break; prints its path.
kopia_programu() {
  local cel="$work/program-$1"
  cp -r "$paczka" "$cel"
  echo "$cel"
}

# Starts the editor $1 in the current folder, with its stderr into $work/stderr.
start() {
  env -u QT_QPA_PLATFORM "$wine" "$1" 2>"$work/stderr" &
  app=$!
}

# Waits for the box titled $1 and prints its texts, then clicks its OK.
pudelko() {
  local teksty
  teksty=$("$wine" "$okna" okno "$1" 30 | tr -d '\r') || fail "no box \"$1\"; the program's stderr: $(cat "$work/stderr")"
  "$wine" "$okna" nacisnij "$1" OK || fail "no OK in the box \"$1\""
  printf '%s\n' "$teksty"
}

# The box $1 says each of the texts after it.
mowi() {
  local teksty=$1 tekst
  shift
  for tekst in "$@"; do
    grep -qF -- "$tekst" <<<"$teksty" || fail "the box does not say \"$tekst\": $teksty"
  done
}

# The folder $1 holds no katalog.dat.
bez_katalogu() {
  [ -z "$(find "$1" -maxdepth 1 -iname katalog.dat)" ] || fail "a katalog.dat was made in $1"
}

# The editor's box says each of the texts given; once it is answered, the program ends within
# 20 s with status 1, having made no katalog.dat in the current folder. Leaves the box's texts
# in `teksty`.
odmowa() {
  teksty=$(pudelko 'ZWD - EDYTOR')
  mowi "$teksty" "$@"
  czekaj_na_koniec 20
  [ "$status" = 1 ] || fail "exit status $status, not 1"
  bez_katalogu "$PWD"
}

windowsowa() { printf 'Z:%s' "${1//\//\\}"; }

mkdir "$work/dane"
cd "$work/dane"

bez=$(kopia_programu bez-wtyczki)
rm "$bez/platforms/qwindows.dll"
start "$bez/zwd-edytor.exe"
odmowa 'platforms\qwindows.dll' "$(windowsowa "$bez")" 'Zainstaluj program ponownie'

zepsuta=$(kopia_programu zepsuta-wtyczka)
head -c 4096 /dev/zero >"$zepsuta/platforms/qwindows.dll"
start "$zepsuta/zwd-edytor.exe"
pudelko zwd-edytor >/dev/null
odmowa 'qwindows.dll' 'Zainstaluj program ponownie'
if { printf '%s\n' "$teksty"; cat "$work/stderr"; } | grep -q DISPLAY; then
  fail "the failed start speaks of DISPLAY: $teksty $(cat "$work/stderr")"
fi

# 12 folders of 24 characters: past 260 characters in any temporary folder.
dlugi="$work/$(printf 'folder-o-dlugiej-nazwie-%02d/' $(seq 1 12))"
mkdir -p "$dlugi"
cd "$dlugi"
start "$paczka/zwd-edytor.exe"
odmowa 'Edytor uruchomiono w folderze C:\windows.' 'folder systemu Windows' 'Uruchom edytor w folderze, w którym leży katalog.dat' 'menu Start'
bez_katalogu "$kWindows"

program=$(kopia_programu folder-programu)
cd "$program"
start "$program/zwd-edytor.exe"
odmowa "Edytor uruchomiono w folderze $(windowsowa "$program")." 'zainstalowano sam program'

# The user's own catalogue in the program's folder opens.
head -c 73 /dev/zero >katalog.dat
start "$program/zwd-edytor.exe"
win=$(czekaj_na_okno) || fail "no window for the catalogue in the program's folder"
[ -n "$win" ] || fail "no window for the catalogue in the program's folder"
nowy_bc547_i_koniec "$win"
sprawdz_bc547
echo "PASS: a missing and a broken window plugin, and starts in the Windows folder and the program's folder, each refused with a Polish box and no catalogue made"
