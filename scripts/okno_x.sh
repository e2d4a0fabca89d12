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
