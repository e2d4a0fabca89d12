#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the suite with -fsanitize=address,undefined into build-asan/ and runs it: any
# sanitizer report fails the test that caused it, and so does anything a test left behind.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/wspolne.sh"
source "$ZWD_ZRODLA/scripts/lib/procesy.sh"
zainstaluj_brakujace "${PAKIETY_PROGRAMU[@]}" "${PAKIETY_TESTOW[@]}"
zbuduj "$ZWD_ZRODLA/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZWD_SANITIZE=ON
cd "$ZWD_ZRODLA/build-asan"
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export LSAN_OPTIONS=suppressions="$ZWD_ZRODLA/scripts/lsan.supp"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
QT_QPA_PLATFORM=offscreen przebieg_bez_pozostalosci ctest --output-on-failure -j"$(nproc)"
