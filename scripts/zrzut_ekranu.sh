#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes docs/okno.png: the real window under Xvfb, on the sample catalogue's last record.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/wspolne.sh"
zainstaluj_brakujace "${PAKIETY_PROGRAMU[@]}" xvfb xdotool imagemagick
zbuduj "$ZWD_ZRODLA/build"

source "$ZWD_ZRODLA/scripts/lib/okno_x.sh"
uruchom_xvfb 640x480x24
cd "$work"
"$ZWD_ZRODLA/build/tests/przyklad_katalogu"
LC_ALL=pl_PL.UTF-8 "$ZWD_ZRODLA/build/zwd-edytor" &
app=$!
win=$(czekaj_na_okno)
sleep 1
import -window "$win" "$ZWD_ZRODLA/docs/okno.png"
echo "docs/okno.png"
