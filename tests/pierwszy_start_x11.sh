#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The first start from the installed menu entry, under Xvfb: the data folder holds no
# catalogue, so the launcher asks where the catalogue is. A folder chosen in the folder dialog
# (which starts in the home folder) is where the editor runs and is remembered, so a later
# start asks nothing; a remembered folder that is gone is asked for again, and keeping the
# data folder makes the catalogue there; a question closed starts nothing and remembers
# nothing. "Otwórz za pomocą" on a katalog.dat, a data folder that holds a catalogue and the
# editor started from a terminal ask nothing.
set -euo pipefail
build=$1
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/okno_x.sh"
pomin_bez Xvfb xdotool gio update-mime-database update-desktop-database
uruchom_xvfb 1024x768x24 || fail "no X server"
cd "$work"

prefix="$work/pre fix"
cmake --install "$build" --prefix "$prefix" >/dev/null
entry="$prefix/share/applications/zwd-edytor.desktop"
program="$prefix/bin/zwd-edytor"
export HOME="$work/dom" XDG_CONFIG_DIRS="$work/konfiguracja-systemu"
export XDG_DATA_DIRS="$prefix/share:/usr/share" PATH=/usr/bin:/bin
unset XDG_DATA_HOME XDG_CONFIG_HOME QT_QPA_PLATFORM
mkdir -p "$HOME"
update-mime-database "$prefix/share/mime"
update-desktop-database "$prefix/share/applications"
dane="$HOME/.local/share/zwd-edytor"
pamiec="$HOME/.config/zwd-edytor/folder-katalogu"

# The window titled exactly $1 that appears within $2 seconds, or nothing.
okno_w() {
  local id
  for _ in $(seq 1 $(($2 * 10))); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
pytanie() { okno_w 'Folder katalogu' 20 || fail "$1: no question"; }

# Ends the editor whose window is open with Alt+K, after checking the folder it runs in.
sprawdz_edytor() {
  local oczekiwany=$1 opis=$2 okno pid cwd
  okno=$(okno_w 'Zbiorowid - EDYTOR' 20) || fail "$opis: no editor window"
  pid=$(xdotool getwindowpid "$okno")
  cwd=$(readlink "/proc/$pid/cwd")
  [ "$cwd" = "$oczekiwany" ] || fail "$opis: the editor runs in '$cwd', not '$oczekiwany'"
  xdotool windowfocus --sync "$okno"
  sleep 0.2
  xdotool key alt+k
  for _ in $(seq 1 100); do
    [ -e "/proc/$pid" ] || break
    sleep 0.1
  done
  [ ! -e "/proc/$pid" ] || fail "$opis: the editor did not end on Alt+K"
  echo "ok: $opis"
}
# Fails when the question shows up now (within a second) or a window of the editor is missing.
bez_pytania() {
  ! okno_w 'Folder katalogu' 1 >/dev/null || fail "$1: asked where the catalogue is"
}
zapamietany() { [ -f "$pamiec" ] && [ "$(cat "$pamiec")" = "$1" ] || fail "$2: remembered '$(cat "$pamiec" 2>/dev/null)', not '$1'"; }

# A folder chosen: the dialog starts in the home folder, so a name relative to it is found.
wybrany="$HOME/Moje katalogi/ZWD 'stare'"
mkdir -p "$wybrany"
head -c 146 /dev/zero >"$wybrany/KATALOG.DAT"
timeout -k 5 20 gio launch "$entry"
okno=$(pytanie "first start")
xdotool windowfocus --sync "$okno"
sleep 0.2
xdotool key alt+w
dialog=$(okno_w 'Wybierz folder katalogu' 20) || fail "no folder dialog"
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool type --delay 20 "Moje katalogi/ZWD 'stare'"
xdotool key Return
sprawdz_edytor "$wybrany" "first start, a folder chosen"
zapamietany "$wybrany" "first start"
[ ! -e "$dane" ] || fail "the data folder was made although another folder was chosen"
[ "$(stat -c %s "$wybrany/KATALOG.DAT")" = 146 ] || fail "the chosen folder's catalogue changed"

timeout -k 5 20 gio launch "$entry"
bez_pytania "second start"
sprawdz_edytor "$wybrany" "second start, the remembered folder"

# "Otwórz za pomocą" and the terminal: no question, the file's folder and the current one.
inny="$work/inny folder"
mkdir -p "$inny" "$work/terminal"
head -c 73 /dev/zero >"$inny/katalog.dat"
timeout -k 5 20 gio open "$inny/katalog.dat"
bez_pytania "gio open"
sprawdz_edytor "$inny" "gio open on a katalog.dat"
rm -f "$pamiec"
(cd "$work/terminal" && exec "$program") &
app=$!
bez_pytania "from a terminal"
sprawdz_edytor "$work/terminal" "from a terminal, nothing remembered"
[ -f "$work/terminal/katalog.dat" ] || fail "from a terminal: no catalogue made in the current folder"
wait "$app" || fail "from a terminal: exit status $?"
app=

# The remembered folder gone: asked again; the data folder kept, and made with a catalogue.
printf '%s\n' "$wybrany" >"$pamiec"
rm -rf "$wybrany"
timeout -k 5 20 gio launch "$entry"
okno=$(pytanie "remembered folder gone")
xdotool windowfocus --sync "$okno"
sleep 0.2
xdotool key alt+z
sprawdz_edytor "$dane" "remembered folder gone, the data folder kept"
zapamietany "$dane" "the data folder kept"
[ -f "$dane/katalog.dat" ] || fail "no catalogue made in the data folder"
[ ! -e "$wybrany" ] || fail "the remembered folder was made again"

# Nothing remembered, a catalogue in the data folder: no question.
rm -f "$pamiec"
timeout -k 5 20 gio launch "$entry"
bez_pytania "a catalogue in the data folder"
sprawdz_edytor "$dane" "a catalogue in the data folder"
[ ! -e "$pamiec" ] || fail "an answer was remembered without a question"

# The question closed (Esc): nothing starts, nothing is remembered, nothing is made.
export HOME="$work/dom2"
mkdir -p "$HOME"
timeout -k 5 20 gio launch "$entry"
okno=$(pytanie "closed question")
xdotool windowfocus --sync "$okno"
sleep 0.2
xdotool key Escape
for _ in $(seq 1 50); do
  xdotool search --onlyvisible --name '^Folder katalogu$' >/dev/null 2>&1 || break
  sleep 0.1
done
! okno_w 'Zbiorowid - EDYTOR' 2 >/dev/null || fail "closed question: the editor started"
[ ! -e "$HOME/.config/zwd-edytor" ] && [ ! -e "$HOME/.local/share/zwd-edytor" ] \
  || fail "closed question: something was remembered or made"
echo "ok: closed question"
echo "PASS: the first start from the menu asks where the catalogue is and remembers it"
