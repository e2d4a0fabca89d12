#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the editor for Windows with MinGW-w64 and packs it into an NSIS installer.
#
#   windows/windows.sh        Qt for MinGW once (cached), then into build-windows/:
#                             zwd-edytor.exe, the test executables, the program's folder
#                             (windows/paczka) and zwd-edytor-instalator.exe
#   windows/windows.sh testy  the same, then the Windows tests under wine64 and Xvfb
#   windows/windows.sh qt     only the cached Qt build
#
# The Qt build lives outside the clone, under ZWD_QT_CACHE (default /var/cache/zwd-edytor),
# in a folder named after the Qt version, the compiler and the build's options, so every
# clone on the machine shares it; Wine's prefix (WINEPREFIX) lives there too.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/wspolne.sh"
source "$ZWD_ZRODLA/windows/wspolne.sh"

tryb=${1:-budowa}
case "$tryb" in
  budowa|testy|qt) ;;
  *) echo "Nieznany tryb: $tryb (budowa, testy albo qt)" >&2; exit 2 ;;
esac

zainstaluj_brakujace "${PAKIETY_PROGRAMU[@]}" "${PAKIETY_WINDOWS[@]}"
zbuduj_qt_mingw
if [ "$tryb" = qt ]; then
  exit 0
fi
zbuduj_program_windows
if [ "$tryb" = testy ]; then
  testuj_pod_wine
fi
