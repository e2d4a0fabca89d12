#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the editor in Release into build/ (the editor, with the menu's
# first-start question so that `cmake --install build` has all it installs; test.sh builds the
# suite), and starts it in the folder you called this from: that is where katalog.dat lives.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/lib/wspolne.sh"

if [ $# -gt 0 ]; then
  echo "run.sh nie przyjmuje argumentów (podano: $*). Edytor nie ma wiersza poleceń: otwiera katalog.dat w bieżącym folderze." >&2
  exit 2
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Brak ekranu graficznego (nie ustawiono DISPLAY ani WAYLAND_DISPLAY): edytora nie można uruchomić." >&2
  exit 1
fi

zainstaluj_brakujace "${PAKIETY_PROGRAMU[@]}"
zbuduj --cel zwd-edytor --cel wybor-folderu "$ZWD_ZRODLA/build"
exec "$ZWD_ZRODLA/build/zwd-edytor"
