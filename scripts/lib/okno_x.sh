# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the real-window tests and the screenshot: a private Xvfb and the editor's window
# on it. Sourced, not run. Sets `xvfb` and `app` to the pids it starts and kills them, with
# the folder `work`, on exit.

work=$(mktemp -d)
_zakoncz_x() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap _zakoncz_x EXIT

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
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp >"$log" 2>&1 &
  xvfb=$!
  if ! read -r -t 20 display <&3; then
    echo "Xvfb did not start: $(cat "$log")" >&2
    return 1
  fi
  export DISPLAY=":$display"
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
