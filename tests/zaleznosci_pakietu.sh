#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The package's dependencies and the scripts' installs agree, both ways:
#  - every package the scripts install to build the program and run the suite is one of
#    debian/control's Build-Depends (g++ and make come with build-essential, which a package
#    build always has), so the package builds from what it asks for;
#  - what package.sh installs is enough for dpkg-buildpackage: dpkg-checkbuilddeps, which
#    adds its own build-essential:native to the Build-Depends, is asked against a dpkg
#    database that holds just those packages. That half needs dpkg-dev (77 without it).
set -euo pipefail
zrodla=$1
source "$zrodla/scripts/wspolne.sh"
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

if ! command -v dpkg-checkbuilddeps >/dev/null; then
  echo "SKIP: dpkg-checkbuilddeps is not installed (package dpkg-dev): the scripts' installs are not checked against it"
  exit 77
fi
# What package.sh installs, as dpkg would record it: each package's name, version,
# architecture and Provides from the machine's dpkg or apt, marked installed.
baza=$(mktemp -d)
trap 'rm -rf "$baza"' EXIT
for p in "${PAKIETY_PROGRAMU[@]}" "${PAKIETY_TESTOW[@]}" "${PAKIETY_PAKIETU[@]}"; do
  { dpkg-query -s "$p" 2>/dev/null || apt-cache show --no-all-versions "$p" 2>/dev/null \
      || printf 'Package: %s\nVersion: 0\nArchitecture: %s\n' "$p" "$(dpkg --print-architecture)"; } \
    | awk '/^$/ { if (n) print ""; n = 0; next }
           /^(Package|Version|Architecture|Multi-Arch|Provides):/ { print; n = 1; if ($1 == "Package:") print "Status: install ok installed" }
           END { if (n) print "" }'
done >"$baza/status"
wynik=$(cd "$zrodla" && dpkg-checkbuilddeps --admindir="$baza" 2>&1) \
  || fail "package.sh installs too little for dpkg-buildpackage: $wynik"
echo "PASS: package.sh installs what dpkg-buildpackage requires"
