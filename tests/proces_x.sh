# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the tests that run the real program under Xvfb and act on it from outside as a
# user or the system would. Sourced, not run: sets `program` from $1, skips (status 77) when
# Xvfb or xdotool is missing, starts a private X server and works in the folder `work`.

program=$(realpath "$1")
fail() { echo "FAIL: $*" >&2; exit 1; }
for narzedzie in Xvfb xdotool; do
  command -v "$narzedzie" >/dev/null || { echo "SKIP: $narzedzie is not installed"; exit 77; }
done
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/okno_x.sh"
uruchom_xvfb 1024x768x24 || fail "no X server"
cd "$work"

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
