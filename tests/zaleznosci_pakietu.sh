#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The package builds from what debian/control asks for: every package the scripts install to
# build the program and run the suite is one of its Build-Depends (g++ and make come with
# build-essential, which a package build always has).
set -euo pipefail
zrodla=$1
source "$zrodla/scripts/lib/wspolne.sh"
fail() { echo "FAIL: $*"; exit 1; }
# The Build-Depends field with its continuation lines, one package name a line.
zalezne=$(awk '/^Build-Depends:/ { w = 1; sub(/^Build-Depends:/, ""); print; next }
                w && /^[ \t]/ { print; next }
                { w = 0 }' "$zrodla/debian/control" \
  | tr ',' '\n' | sed 's/[(<\[].*//; s/^[[:space:]]*//; s/[[:space:]]*$//' | grep -v '^$')
for p in "${PAKIETY_PROGRAMU[@]}" "${PAKIETY_TESTOW[@]}"; do
  case $p in g++ | make) continue ;; esac
  grep -qxF "$p" <<<"$zalezne" || fail "debian/control's Build-Depends lack $p"
done
echo "PASS: Build-Depends cover the program's and the suite's packages"
