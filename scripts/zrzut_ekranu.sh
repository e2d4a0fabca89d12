#!/usr/bin/env bash
# Makes docs/okno.png: the real window under Xvfb, on the sample catalogue's last record.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wspolne.sh"
zainstaluj_brakujace "${PAKIETY_PROGRAMU[@]}" xvfb xdotool imagemagick
zbuduj "$ZWD_ZRODLA/build"

work=$(mktemp -d)
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -t 20 display <&3
export DISPLAY=":$display"
cd "$work"
"$ZWD_ZRODLA/build/tests/przyklad_katalogu"
LC_ALL=pl_PL.UTF-8 "$ZWD_ZRODLA/build/zwd-edytor" &
app=$!
win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Zbiorowid - EDYTOR$' | head -n 1)
sleep 1
import -window "$win" "$ZWD_ZRODLA/docs/okno.png"
echo "docs/okno.png"
