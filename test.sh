#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds in Release into build/, and runs the whole suite headless;
# then fails, naming them, if the tests left a process or a mount behind.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/lib/wspolne.sh"
source "$ZWD_ZRODLA/scripts/lib/procesy.sh"

zainstaluj_brakujace "${PAKIETY_PROGRAMU[@]}" "${PAKIETY_TESTOW[@]}"
zbuduj "$ZWD_ZRODLA/build"
cd "$ZWD_ZRODLA/build"
QT_QPA_PLATFORM=offscreen przebieg_bez_pozostalosci ctest --output-on-failure -j"$(nproc)" "$@"
