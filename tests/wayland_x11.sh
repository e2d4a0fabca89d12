#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program in a Wayland session, on weston's headless compositor. Where the session
# has X beside it, the window goes to X, whose window manager draws a frame that honours the
# fixed size (Qt's own Wayland frame cuts the title and draws a maximize button); without X
# it opens on Wayland; a platform the user names is kept. 77 where weston or Qt's Wayland
# plugin is missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/okno_x.sh"
pomin_bez weston
wtyczka=$(find /usr/lib/*/qt6/plugins/platforms -name 'libqwayland-*.so' 2>/dev/null | head -n 1)
[ -n "$wtyczka" ] || { echo "SKIP: Qt's Wayland plugin is not installed (package qt6-wayland)"; exit 77; }
przygotuj_x "$1"

export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston --backend=headless-backend.so --socket=zwd --idle-time=0 --no-config >"$work/weston.log" 2>&1 &
weston=$!
trap 'kill "$weston" 2>/dev/null || true; _zakoncz_x' EXIT
for _ in $(seq 1 100); do
  [ -S "$XDG_RUNTIME_DIR/zwd" ] && break
  kill -0 "$weston" 2>/dev/null || fail "weston did not start: $(cat "$work/weston.log")"
  sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/zwd" ] || fail "weston made no socket: $(cat "$work/weston.log")"

# Starts the editor in a fresh folder with the given environment; sets `app`.
start() {
  rm -rf kat && mkdir kat && cd kat
  env -u QT_QPA_PLATFORM "$@" WAYLAND_DISPLAY=zwd XDG_SESSION_TYPE=wayland "$program" >../wyjscie 2>&1 &
  app=$!
  cd ..
}
# Whether the editor's window shows on the X server within $1 seconds.
na_x() { timeout "$1" xdotool search --sync --onlyvisible --name '^Zbiorowid - EDYTOR$' >/dev/null 2>&1; }
# Ends the editor started last, which must still be running.
zakoncz() {
  kill -0 "$app" 2>/dev/null || { wait "$app" || true; fail "$1: the editor ended: $(cat wyjscie)"; }
  kill "$app"
  wait "$app" || true
  app=
}

start
na_x 20 || fail "Wayland with X beside it: no window on X; the editor said: $(cat wyjscie)"
zakoncz "Wayland with X"
echo "ok: a Wayland session with X: the window is on X"

start -u DISPLAY
sleep 3
zakoncz "Wayland alone"
[ -f kat/katalog.dat ] || fail "Wayland alone: no catalogue opened"
echo "ok: Wayland alone: the editor runs on Wayland"

start -- QT_QPA_PLATFORM=wayland
sleep 3
na_x 1 && fail "QT_QPA_PLATFORM=wayland: the window went to X"
zakoncz "QT_QPA_PLATFORM=wayland"
echo "ok: QT_QPA_PLATFORM=wayland is kept"
echo "PASS: in a Wayland session the window goes to X where there is X, and to Wayland otherwise"
