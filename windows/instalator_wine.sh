#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A silent install and uninstall under Wine: the program's folder, a Start-menu shortcut
# whose working folder is the chosen catalogue folder, and after the uninstall nothing of
# ours left but the catalogue, which the uninstaller never touches. The quiet uninstall that
# Windows registers, run as Windows runs it, ends with status 2 and removes nothing while the
# editor runs (under Xvfb), and with 0 once it has removed the program.
set -euo pipefail
# Arguments: the build's Wine wrapper, the installer, the Wine prefix the wrapper uses, and
# okna_win32.exe.
wine=$1
instalator=$2
okna=$4
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/okno_x.sh"
pomin_bez Xvfb xdotool
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$instalator" ] || fail "no installer at $instalator"
# Before the first Wine program: Wine's desktop, which every later program's windows use,
# takes the display it starts with.
uruchom_xvfb 1024x768x24 || fail "no X server"
program="$work/program"
dane="$work/dane katalogu" # a space, as in most Windows folder names
mkdir -p "$dane"
head -c 146 /dev/urandom >"$dane/katalog.dat"
cp "$dane/katalog.dat" "$work/katalog.przed"
windowsowa() { printf 'Z:%s' "${1//\//\\}"; }

prefix=${WINEPREFIX:-$3}
menu=$(find "$prefix/drive_c/users" -path '*/Start Menu/Programs' -type d 2>/dev/null | head -n 1)
[ -n "$menu" ] || fail "no Start menu in the Wine prefix $prefix"
rm -rf "$menu/ZWD EDYTOR"

# The installer's pages as a user goes through them: the space the program needs is shown
# on the program folder's page, not on the catalogue folder's. The installer is ended from
# outside on the last page, where nothing is installed yet.
strona() {
  "$wine" "$okna" okno 'Instalator ZWD EDYTOR*' 30 | tr -d '\r' || fail "no installer window"
}
dalej() {
  "$wine" "$okna" nacisnij 'Instalator ZWD EDYTOR*' '&Dalej >' || fail "no Dalej button on the page: $(strona | tr '\n' '|')"
  sleep 1
}
"$wine" "$instalator" &
app=$!
strona >/dev/null
dalej
teksty=$(strona)
grep -q '^Folder docelowy$' <<<"$teksty" && grep -q '^Wymagane miejsce: ' <<<"$teksty" \
  || fail "the program folder's page does not show the space needed: $(tr '\n' '|' <<<"$teksty")"
dalej
teksty=$(strona)
grep -q '^Folder katalogu$' <<<"$teksty" || fail "the second folder page is not the catalogue's: $(tr '\n' '|' <<<"$teksty")"
! grep -q 'Wymagane miejsce' <<<"$teksty" || fail "the catalogue folder's page shows the program's space: $(tr '\n' '|' <<<"$teksty")"
kill "$app"
wait "$app" || true
app=

# A catalogue folder too long for a shortcut's working folder is refused before anything is
# installed, with an exit status that says so.
dlugi="$work/$(printf 'folder-o-dlugiej-nazwie-%02d/' $(seq 1 12))katalog"
status=0
"$wine" "$instalator" /S "/KATALOG=$(windowsowa "$dlugi")" "/D=$(windowsowa "$program")" || status=$?
[ "$status" -ne 0 ] || fail "the installer accepted a catalogue folder of ${#dlugi}+ characters"
[ ! -e "$program" ] || fail "a refused install left the program's folder"
[ ! -e "$work/folder-o-dlugiej-nazwie-01" ] || fail "a refused install made the catalogue folder"
[ ! -e "$menu/ZWD EDYTOR" ] || fail "a refused install made the Start-menu folder"

"$wine" "$instalator" /S "/KATALOG=$(windowsowa "$dane")" "/D=$(windowsowa "$program")" || fail "installer exit status $?"
for plik in zwd-edytor.exe Qt6Core.dll Qt6Widgets.dll platforms/qwindows.dll odinstaluj.exe; do
  [ -f "$program/$plik" ] || fail "$plik not installed"
done
skrot="$menu/ZWD EDYTOR/ZWD EDYTOR.lnk"
[ -f "$skrot" ] || fail "no Start-menu shortcut"
# The shortcut's strings are UTF-16; each may follow a byte of its length, read as a character.
konczy_sie() {
  local linia
  while IFS= read -r linia; do [[ $linia == *"$1" ]] && return 0; done < <(strings -el "$skrot")
  return 1
}
konczy_sie "$(windowsowa "$dane")" || fail "the shortcut's working folder is not the catalogue folder: $(strings -el "$skrot" | tr '\n' '|')"
strings -el "$skrot" | grep -qF 'zwd-edytor.exe' || fail "the shortcut does not start zwd-edytor.exe"
cmp -s "$dane/katalog.dat" "$work/katalog.przed" || fail "the install changed the catalogue"
# "Otwórz za pomocą" for .dat files: the file type starts the installed editor with the file.
polecenie=$("$wine" reg query 'HKCU\Software\Classes\zwd-edytor.katalog\shell\open\command' /ve 2>/dev/null | tr -d '\r')
[[ $polecenie == *"$(windowsowa "$program")\zwd-edytor.exe\" \"%1\""* ]] || fail "no file type that opens a file with the editor: $polecenie"
"$wine" reg query 'HKCU\Software\Classes\.dat\OpenWithProgids' /v zwd-edytor.katalog >/dev/null 2>&1 \
  || fail "the file type is not offered for .dat files"

# The registered quiet uninstall, while the editor runs: status 2, and everything stays.
klucz='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\zwd-edytor'
cicho=$("$wine" reg query "$klucz" /v QuietUninstallString 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
[ -n "$cicho" ] || fail "no QuietUninstallString"
(cd "$dane" && exec env -u QT_QPA_PLATFORM "$wine" "$program/zwd-edytor.exe") &
app=$!
win=$(czekaj_na_okno) || fail "no window of the installed editor"
[ -n "$win" ] || fail "no window of the installed editor"
status=0
"$wine" "$okna" uruchom "$cicho" || status=$?
[ "$status" = 2 ] || fail "the quiet uninstall ($cicho) beside the running editor ended with status $status, not 2"
sleep 1
for plik in zwd-edytor.exe Qt6Core.dll platforms/qwindows.dll odinstaluj.exe; do
  [ -f "$program/$plik" ] || fail "the refused uninstall removed $plik"
done
[ -f "$skrot" ] || fail "the refused uninstall removed the shortcut"
"$wine" reg query "$klucz" >/dev/null 2>&1 || fail "the refused uninstall removed the program's entry"
xdotool windowfocus --sync "$win" key --delay 150 alt+k
czekaj_na_koniec 20

# Once the editor has ended: status 0, and the program's folder goes (its last file once the
# uninstaller has ended).
status=0
"$wine" "$okna" uruchom "$cicho" || status=$?
[ "$status" = 0 ] || fail "the quiet uninstall ($cicho) ended with status $status"
for _ in $(seq 1 300); do
  [ -e "$program" ] || [ -e "$menu/ZWD EDYTOR" ] || break
  sleep 0.2
done
[ ! -e "$program" ] || fail "the program's folder is left: $(cd "$program" && find . | tr '\n' ' ')"
[ ! -e "$menu/ZWD EDYTOR" ] || fail "the Start-menu folder is left"
if "$wine" reg query 'HKCU\Software\Classes\zwd-edytor.katalog' >/dev/null 2>&1; then
  fail "the uninstall left the file type"
fi
cmp -s "$dane/katalog.dat" "$work/katalog.przed" || fail "the uninstall changed the catalogue"

# A reinstall without /KATALOG= takes the catalogue folder chosen before the uninstall.
"$wine" "$instalator" /S "/D=$(windowsowa "$program")" || fail "reinstaller exit status $?"
[ -f "$skrot" ] || fail "no Start-menu shortcut after the reinstall"
konczy_sie "$(windowsowa "$dane")" || fail "the reinstall forgot the catalogue folder: $(strings -el "$skrot" | tr '\n' '|')"
# The uninstaller as the Start menu's shortcut starts it: it copies itself away and returns
# at once; wait for its work.
"$wine" "$(windowsowa "$program")\\odinstaluj.exe" /S || fail "second uninstaller exit status $?"
for _ in $(seq 1 300); do
  [ -e "$program" ] || [ -e "$menu/ZWD EDYTOR" ] || break
  sleep 0.2
done
[ ! -e "$program" ] || fail "the second uninstall left the program's folder"
echo "PASS: a too long catalogue folder refused; silent install with the shortcut in the catalogue folder, a clean uninstall, and a reinstall in the same catalogue folder"
