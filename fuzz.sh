#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes the record and number conversions with libFuzzer for a given time (seconds, 60 by
# default). New inputs land in a scratch copy of the corpus; a crash leaves its input in
# build-fuzz/ and makes this exit non-zero.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/lib/wspolne.sh"
czas=${1:-60}
zbuduj_fuzz
korpus=$(mktemp -d)
trap 'rm -rf "$korpus"' EXIT
cp "$ZWD_ZRODLA"/fuzz/korpus/* "$korpus"/
cd "$ZWD_ZRODLA/build-fuzz"
UBSAN_OPTIONS=halt_on_error=1 ./fuzz/zwd-fuzz -max_total_time="$czas" -max_len=512 "$korpus"
