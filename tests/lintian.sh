#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# lintian on the source package built from the tree: no error, no warning. The binary package
# is checked by package.sh, which builds it.
set -euo pipefail
zrodla=$1
if [ -n "${ZWD_BUDOWA_PAKIETU:-}" ]; then
  echo "SKIP: inside the package's own build; package.sh runs lintian on what it builds"
  exit 77
fi
for narzedzie in dpkg-buildpackage dh lintian; do
  if ! command -v "$narzedzie" >/dev/null; then
    echo "SKIP: $narzedzie is not installed (packages dpkg-dev, debhelper, lintian)"
    exit 77
  fi
done
wynik=$(mktemp -d)
trap 'rm -rf "$wynik"' EXIT
"$zrodla/package.sh" --zrodlowy "$wynik"
