#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed menu entry, launched the way a desktop launches it: gio launch from the menu,
# gio open on a catalogue in a file manager. What matters is the folder the editor runs in
# (/proc/PID/cwd), since that is the catalogue it opens. The prefix's bin folder is off PATH,
# and the prefix and the catalogue folders carry spaces, quotes, a dollar, a leading dash and a
# line break.
set -euo pipefail
build=$1
zrodla=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
for narzedzie in gio update-mime-database update-desktop-database; do
  if ! command -v "$narzedzie" >/dev/null; then
    echo "SKIP: $narzedzie is not installed (packages libglib2.0-bin, shared-mime-info, desktop-file-utils)"
    exit 77
  fi
done

tmp=$(mktemp -d)
cd "$tmp"
# However the test ends, also killed at its timeout, every editor it started ends with it:
# those it saw by their pid, and any other that carries this test's marker (one started after
# the test stopped waiting for it), with SIGKILL after a grace for one that ignores SIGTERM.
source "$zrodla/scripts/lib/procesy.sh"
oznacz_procesy_skryptu ZWD_SKRYPT_TESTU
pidy=()
w_korzeniu=
zakoncz() {
  local status=$?
  zakoncz_procesy "${pidy[@]}"
  zakoncz_oznaczone "ZWD_SKRYPT_TESTU=$ZWD_SKRYPT_TESTU"
  [ -z "$w_korzeniu" ] || rm -f /katalog.dat
  rm -rf "$tmp"
  return "$status"
}
trap zakoncz EXIT
# Every start is bounded: the launch commands, the launcher in the background and the refused
# starts, each with SIGKILL after its grace.
bis() { timeout -k 5 "$@"; }
fail() { echo "FAIL: $*"; exit 1; }

prefix="$tmp/pre fix'\"\$HOME -x"
cmake --install "$build" --prefix "$prefix" >/dev/null
entry="$prefix/share/applications/zwd-edytor.desktop"
uruchom="$prefix/libexec/zwd-edytor/uruchom"
program="$prefix/bin/zwd-edytor"
grep -q '^Keywords=.*Zbiorowid;' "$entry" || fail "Keywords lack Zbiorowid"
grep -q '^MimeType=application/x-zwd-katalog;$' "$entry" || fail "MimeType line"

# A desktop session of our own: nothing from the machine's user configuration.
export HOME="$tmp/dom" XDG_CONFIG_HOME="$tmp/konfiguracja" XDG_CONFIG_DIRS="$tmp/konfiguracja"
export XDG_DATA_DIRS="$prefix/share:/usr/share" PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen
unset XDG_DATA_HOME
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
update-mime-database "$prefix/share/mime"
update-desktop-database "$prefix/share/applications"

# Waits for the editor started with the given marker in its environment and prints its pid.
czekaj_na_edytor() {
  local znacznik=$1 d
  for _ in $(seq 1 100); do
    for d in /proc/[0-9]*; do
      [ "$d/exe" -ef "$program" ] || continue
      if tr '\0' '\n' <"$d/environ" 2>/dev/null | grep -qxF "ZWD_ZNACZNIK=$znacznik"; then
        echo "${d#/proc/}"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# Runs the command with a fresh marker and checks that it starts the editor in `$1`; the
# editor is then ended.
sprawdz_folder() {
  local oczekiwany=$1 opis=$2 pid cwd
  shift 2
  local znacznik="$RANDOM$RANDOM"
  ZWD_ZNACZNIK=$znacznik "$@" >"$tmp/wyjscie" 2>&1 || fail "$opis: $* failed: $(cat "$tmp/wyjscie")"
  pid=$(czekaj_na_edytor "$znacznik") || fail "$opis: no editor started"
  pidy+=("$pid")
  cwd=$(readlink "/proc/$pid/cwd")
  [ "$cwd" = "$oczekiwany" ] || fail "$opis: the editor runs in '$cwd', not '$oczekiwany'"
  # Ended only once it has its catalogue open: killed earlier, it has not yet made one.
  for _ in $(seq 1 100); do
    find "/proc/$pid/fd" -lname '*/[kK][aA][tT][aA][lL][oO][gG].[dD][aA][tT]' 2>/dev/null | grep -q . && break
    sleep 0.1
  done
  # An editor that does not end on SIGTERM fails the test at once, rather than holding its
  # catalogue's lock against every later start in the same folder.
  kill "$pid"
  for _ in $(seq 1 50); do
    zyje "$pid" || break
    sleep 0.1
  done
  ! zyje "$pid" || fail "$opis: the editor did not end on SIGTERM within 5 s"
  echo "ok: $opis"
}

# Waits until the editor with pid `$1` has ended.
czekaj_na_koniec_edytora() {
  for _ in $(seq 1 100); do
    [ -e "/proc/$1" ] || return 0
    sleep 0.1
  done
  fail "the editor $1 did not end"
}

# From the menu: the user's data folder, created at the first start.
# The editor is ended as soon as it runs in the folder, maybe before it made the catalogue, so
# the start that makes it is waited for.
czekaj_na_plik() {
  for _ in $(seq 1 100); do
    [ -f "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
ZWD_ZNACZNIK=pierwszy bis 20 gio launch "$entry"
czekaj_na_plik "$HOME/.local/share/zwd-edytor/katalog.dat" || fail "no catalogue in the data folder"
pidy+=("$(czekaj_na_edytor pierwszy)")
sprawdz_folder "$HOME/.local/share/zwd-edytor" "menu, no XDG_DATA_HOME" bis 20 gio launch "$entry"
export XDG_DATA_HOME="$tmp/dane \$(touch zle)"
sprawdz_folder "$XDG_DATA_HOME/zwd-edytor" "menu, XDG_DATA_HOME set" bis 20 gio launch "$entry"
XDG_DATA_HOME=wzgledny sprawdz_folder "$HOME/.local/share/zwd-edytor" "menu, relative XDG_DATA_HOME ignored" \
  bis 20 gio launch "$entry"

# From a file manager: the catalogue's own folder, whatever its name. gio's answer is read in
# C.UTF-8: in another language it is translated, and in plain C its quotes become "?".
[ "$(LC_ALL=C.UTF-8 gio mime application/x-zwd-katalog | head -n 1)" = \
  'Default application for “application/x-zwd-katalog”: zwd-edytor.desktop' ] || fail "not the type's default"
for nazwa in "zwykły" "-n" $'-a b\nc\'"' '$(touch zle); `touch zle`'; do
  folder="$tmp/$nazwa"
  for plik in katalog.dat KATALOG.DAT; do
    mkdir -p "$folder"
    rm -f "$folder"/*
    head -c 73 /dev/zero >"$folder/$plik"
    typ=$(gio info -a standard::content-type "$folder/$plik" | sed -n 's/^ *standard::content-type: //p')
    [ "$typ" = application/x-zwd-katalog ] || fail "$plik in '$nazwa' has the type $typ"
    sprawdz_folder "$folder" "gio open $plik in '$nazwa'" bis 20 gio open "$folder/$plik"
    sprawdz_folder "$folder" "gio launch with $plik in '$nazwa'" bis 20 gio launch "$entry" "$folder/$plik"
  done
done
w_tle() { bis 60 "$@" & }
sprawdz_folder "$tmp/-n" "the launcher given a relative name" w_tle "$uruchom" -n/KATALOG.DAT
[ ! -e "$tmp/zle" ] && [ ! -e "$tmp/-n/zle" ] || fail "a folder's name was run as a command"
# Relative names as a shell user gives them: a folder that CDPATH would find elsewhere too, and
# one named "-", which cd takes for the previous folder.
mkdir -p "$tmp/cdpath/-n" "$tmp/-"
head -c 73 /dev/zero >"$tmp/-/katalog.dat"
CDPATH="$tmp/cdpath" sprawdz_folder "$tmp/-n" "the launcher given a relative name, CDPATH set" \
  w_tle "$uruchom" -n/KATALOG.DAT
OLDPWD="$tmp/cdpath" sprawdz_folder "$tmp/-" "the launcher given -/katalog.dat" w_tle "$uruchom" -/katalog.dat
# A catalogue directly in /, where the folder part of its name is empty. Only where / may be
# written and holds no catalogue of its own.
if [ -w / ] && [ ! -e /katalog.dat ] && [ ! -L /katalog.dat ]; then
  head -c 73 /dev/zero >/katalog.dat
  w_korzeniu=1
  sprawdz_folder / "the launcher given /katalog.dat" w_tle "$uruchom" /katalog.dat
  czekaj_na_koniec_edytora "${pidy[-1]}"
  rm -f /katalog.dat
  w_korzeniu=
else
  echo "skipped: a catalogue in / (it is not writable here, or has a katalog.dat of its own)"
fi

# Refused: no editor starts and no empty catalogue appears. An editor started by mistake is
# ended after a while, so that the test fails instead of hanging.
mkdir -p "$tmp/inne" "$tmp/teczka/katalog.dat"
: >"$tmp/inne/notatki.txt"
odmowa() {
  local opis=$1
  shift
  if bis 20 "$uruchom" "$@" >"$tmp/wyjscie" 2>&1; then fail "$opis: the launcher did not refuse"; fi
  grep -q '^zwd-edytor: ' "$tmp/wyjscie" || fail "$opis: no message: $(cat "$tmp/wyjscie")"
  echo "ok: $opis refused: $(head -n 1 "$tmp/wyjscie")"
}
odmowa "another file" "$tmp/inne/notatki.txt"
odmowa "a missing catalogue" "$tmp/inne/katalog.dat"
odmowa "a name that only ends in katalog.dat" "$tmp/inne/stary_katalog.dat"
odmowa "two catalogues" "$tmp/-n/katalog.dat" "$tmp/-n/katalog.dat"
odmowa "a folder named katalog.dat" "$tmp/teczka/katalog.dat"
: >"$tmp/plik"
XDG_DATA_HOME="$tmp/plik" odmowa "a data folder that cannot be made"
mv "$program" "$program.przeniesiony"
odmowa "a program moved away"
mv "$program.przeniesiony" "$program"
[ -z "$(find "$tmp/inne" -iname katalog.dat)" ] || fail "a refused start made a catalogue"

# A catalogue folder chosen at install time, absolute or inside the home folder.
for wybrany in "$tmp/wspólny 'katalog'" "~/Katalogi ZWD"; do
  inny="$tmp/inny"
  # Removed first: cmake's file(INSTALL) keeps a file with the same time stamp as its source.
  rm -rf "$inny" "$uruchom"
  cmake -DCMAKE_INSTALL_PREFIX="$prefix" -DZWD_ZRODLA="$zrodla/desktop" -DZWD_ROBOCZY="$inny" \
    -DZWD_FOLDER_KATALOGU="$wybrany" -DZWD_BINDIR=bin -DZWD_LIBEXECDIR=libexec -DZWD_DATADIR=share \
    -P "$zrodla/desktop/instaluj.cmake" >/dev/null
  oczekiwany=${wybrany/#\~\//$HOME/}
  sprawdz_folder "$oczekiwany" "folder chosen at install: $wybrany" bis 20 gio launch "$entry"
done
echo "PASS: the menu and a file manager start the editor in the catalogue's folder"
