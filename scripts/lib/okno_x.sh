# SPDX-License-Identifier: GPL-3.0-or-later
# The one library of the real-window tests and the screenshot: a private Xvfb, a window
# manager on it when a test asks, the editor's window, and the user's and the system's
# actions on it. Sourced, not run. Sets `xvfb`, `wm` and `app` to the pids it starts.
#
# However the script ends (a failed check, an error, a signal, killed at a test runner's
# timeout), everything it started ends with it, also a program that ignores SIGTERM (SIGKILL
# follows after a grace) and one that left the script's process tree: every process started
# from here carries the marker ZWD_SKRYPT_TESTU (scripts/lib/procesy.sh). Then the folder
# `work` is removed.

source "$(dirname "${BASH_SOURCE[0]}")/procesy.sh"
oznacz_procesy_skryptu ZWD_SKRYPT_TESTU
work=$(mktemp -d)
_zakoncz_x() {
  local status=$?
  # The editor was started in a process group of its own (`uruchom`): the group goes too.
  [ -n "${app:-}" ] && kill -TERM -- "-$app" 2>/dev/null
  zakoncz_oznaczone "ZWD_SKRYPT_TESTU=$ZWD_SKRYPT_TESTU"
  rm -rf "$work"
  return "$status"
}
trap _zakoncz_x EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# For a test: ends it as skipped (status 77) with a message when one of the given tools is
# missing.
pomin_bez() {
  local narzedzie
  for narzedzie in "$@"; do
    command -v "$narzedzie" >/dev/null || { echo "SKIP: $narzedzie is not installed"; exit 77; }
  done
}

# Starts Xvfb at the given screen size on a display it picks itself, and exports DISPLAY.
uruchom_xvfb() {
  local log="$work/xvfb.log" display
  exec 3<> <(:)
  # -noreset: by default the server resets when its last client leaves, and a client that
  # connects during the reset is refused ("could not connect to display"); between one
  # editor's end and the next one's start, on a loaded machine, that is a real window.
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset >"$log" 2>&1 &
  xvfb=$!
  if ! read -r -t 20 display <&3; then
    echo "Xvfb did not start: $(cat "$log")" >&2
    return 1
  fi
  export DISPLAY=":$display"
}

# For the tests that run the real program $1 and act on it from outside: sets `program`,
# skips (status 77) when Xvfb or xdotool is missing, starts a private X server and works in
# the folder `work`.
przygotuj_x() {
  program=$(realpath "$1")
  pomin_bez Xvfb xdotool
  uruchom_xvfb 1024x768x24 || fail "no X server"
  cd "$work"
}

# Starts openbox on the X server, for what a window manager changes: focus given back after
# a box, frames, activation. Skips (status 77) when it is missing.
uruchom_openbox() {
  pomin_bez openbox
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm=$!
  for _ in $(seq 1 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  fail "openbox did not start: $(cat "$work/openbox.log")"
}

# Waits for the editor's window to appear and prints its id.
czekaj_na_okno() {
  timeout 20 xdotool search --sync --onlyvisible --name '^Zbiorowid - EDYTOR$' | head -n 1
}

# Drives the editor's window $1 as a user would: Alt+N, the type BC547, Enter, Alt+A,
# Alt+K. Waits for the program `app` to end; fails unless it ends with status 0.
nowy_bc547_i_koniec() {
  xdotool windowfocus --sync "$1"
  sleep 0.3
  xdotool key --delay 150 alt+n
  sleep 0.5
  xdotool type --delay 60 'BC547'
  xdotool key --delay 150 Return alt+a alt+k
  for _ in $(seq 1 100); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app" 2>/dev/null && { echo "FAIL: the program did not end on Alt+K"; return 1; }
  wait "$app" || { echo "FAIL: exit status $?"; return 1; }
  app=
}

# Fails unless katalog.dat holds a zero record 1 and the type BC547 in record 2.
sprawdz_bc547() {
  local size
  size=$(stat -c %s katalog.dat)
  [ "$size" = 146 ] || { echo "FAIL: katalog.dat is $size bytes, not 146"; return 1; }
  [ "$(head -c 73 katalog.dat | tr -d '\0' | wc -c)" = 0 ] || { echo "FAIL: record 1 is not a zero record"; return 1; }
  [ "$(tail -c 73 katalog.dat | head -c 10)" = 'BC547     ' ] || { echo "FAIL: record 2's type is not BC547"; return 1; }
}

# Starts the editor in the current folder, with any command and options put before it
# (`uruchom prlimit --fsize=100 --`), and waits for its window: sets `app` and `win`.
# Started with job control on, so that SIGINT is not ignored in it as it would be in a
# background job of a script.
uruchom() {
  set -m
  env -u QT_QPA_PLATFORM "$@" "$program" &
  app=$!
  set +m
  win=$(czekaj_na_okno) || fail "no window"
  [ -n "$win" ] || fail "no window"
  wrac
}

# Gives the focus back to the main window: without a window manager nobody else does.
wrac() {
  xdotool windowfocus --sync "$win"
  sleep 0.2
}

# Waits for a visible window titled exactly $1 and prints its id; fails when the program
# ends instead, naming how.
czekaj_na_pudelko() {
  local id
  for _ in $(seq 1 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    if ! kill -0 "$app" 2>/dev/null; then
      wait "$app" && fail "the program ended before showing \"$1\"" \
        || fail "the program ended with status $? before showing \"$1\""
    fi
    sleep 0.1
  done
  fail "no window \"$1\""
}

# Presses Return in the box $1 and waits until it is gone.
odpowiedz() {
  xdotool windowfocus --sync "$1" key Return
  for _ in $(seq 1 50); do
    xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.1
  done
  fail "the box did not close"
}

# Waits up to $1 seconds for the program to end and sets `status` to its exit status
# (128 + N when signal N ended it).
czekaj_na_koniec() {
  for _ in $(seq 1 $(($1 * 10))); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app" 2>/dev/null && fail "the program did not end within $1 s"
  status=0
  wait "$app" || status=$?
  app=
}

# Entries of the current folder named katalog.tmp in any letter case.
kopie() { find . -maxdepth 1 -iname katalog.tmp -printf '%f\n'; }
