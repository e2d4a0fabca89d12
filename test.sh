#!/usr/bin/env bash
# Installs what is missing, builds in Release into build/, and runs the whole suite headless.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/wspolne.sh"

zainstaluj_brakujace "${PAKIETY_PROGRAMU[@]}" xvfb xdotool x11-utils imagemagick desktop-file-utils libglib2.0-bin shared-mime-info
zbuduj "$ZWD_ZRODLA/build"
cd "$ZWD_ZRODLA/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@"
