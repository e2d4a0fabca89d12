#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds zwd-bench in Release into build-bench/ and runs it: each figure beside its baseline.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/lib/wspolne.sh"
zbuduj_bench
"$ZWD_ZRODLA/build-bench/bench/zwd-bench" "$@"
