# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the real-window test and the screenshot: a private Xvfb and the editor's window
# on it. Sourced, not run. Sets `xvfb` and `app` to the pids it starts and kills them, with
# the folder `work`, on exit.

work=$(mktemp -d)
_zakoncz_x() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap _zakoncz_x EXIT

# Ends a test as skipped (CTest's SKIP_RETURN_CODE 77) when one of the named tools is missing.
wymagaj_narzedzi() {
  local narzedzie
  for narzedzie in "$@"; do
    if ! command -v "$narzedzie" >/dev/null; then
      echo "SKIP: $narzedzie is not installed (packages xvfb, xdotool, x11-utils, imagemagick)"
      exit 77
    fi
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

# Waits up to 10 s for the editor started as `app` to end, and fails the test (with `fail`)
# when it does not end or ends with an error.
czekaj_na_koniec() {
  local _
  for _ in $(seq 1 100); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app" 2>/dev/null && fail "the program did not end on Alt+K"
  wait "$app" || fail "exit status $?"
  app=
}
