#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds zwd-bench in Release into build-bench/ and runs it: each figure beside its baseline.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/wspolne.sh"
zainstaluj_brakujace "${PAKIETY_PROGRAMU[@]}" libbenchmark-dev
zbuduj "$ZWD_ZRODLA/build-bench" -DZWD_BENCH=ON
"$ZWD_ZRODLA/build-bench/bench/zwd-bench" "$@"
