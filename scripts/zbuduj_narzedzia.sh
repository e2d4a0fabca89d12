#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds zwd-bench (build-bench/) and zwd-fuzz (build-fuzz/) without running them.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/wspolne.sh"
zbuduj_bench
zbuduj_fuzz
echo "zwd-bench i zwd-fuzz zbudowane"
