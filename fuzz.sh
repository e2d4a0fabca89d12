#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes the record and number conversions with libFuzzer for a given time (seconds, 60 by
# default). New inputs land in a scratch copy of the corpus; a crash leaves its input in
# build-fuzz/ and makes this exit non-zero.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/wspolne.sh"
czas=${1:-60}
zainstaluj_brakujace "${PAKIETY_PROGRAMU[@]}" clang libclang-rt-14-dev
katalog="$ZWD_ZRODLA/build-fuzz"
if [ ! -f "$katalog/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$ZWD_ZRODLA" -B "$katalog" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZWD_FUZZ=ON >/dev/null
fi
cmake --build "$katalog" --target zwd-fuzz -j"$(nproc)" >/dev/null
korpus=$(mktemp -d)
trap 'rm -rf "$korpus"' EXIT
cp "$ZWD_ZRODLA"/fuzz/korpus/* "$korpus"/
cd "$katalog"
UBSAN_OPTIONS=halt_on_error=1 ./fuzz/zwd-fuzz -max_total_time="$czas" -max_len=512 "$korpus"
