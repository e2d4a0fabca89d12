#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package, running the Release suite inside the build, and checks the result
# with lintian, which must report no error and no warning. dpkg-buildpackage writes into the
# parent of the tree it builds, so it builds a clean copy in a scratch folder; the .deb, the
# .changes and lintian's report land in pakiet/ (or the folder given).
#   ./package.sh [FOLDER]               the source and the binary package
#   DEB_BUILD_OPTIONS=nocheck ./package.sh   the same without running the suite
#   ./package.sh --zrodlowy [FOLDER]    the source package alone, in seconds (the suite's check)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/lib/wspolne.sh"

zrodlowy=
if [ "${1:-}" = --zrodlowy ]; then
  zrodlowy=1
  shift
fi
wynik=${1:-$ZWD_ZRODLA/pakiet}
if [ -n "$zrodlowy" ]; then
  zainstaluj_brakujace "${PAKIETY_PAKIETU[@]}"
  # No build: the build dependencies need not be there.
  opcje=(-S -d)
else
  zainstaluj_brakujace "${PAKIETY_PROGRAMU[@]}" "${PAKIETY_TESTOW[@]}" "${PAKIETY_PAKIETU[@]}"
  opcje=()
fi

wersja=$(dpkg-parsechangelog -l "$ZWD_ZRODLA/debian/changelog" -S Version)
roboczy=$(mktemp -d)
trap 'rm -rf "$roboczy"' EXIT
drzewo="$roboczy/zwd-edytor-$wersja"
mkdir "$drzewo"
# The files of the tree, not its build folders: from git when the tree is a clone (tracked
# files and new ones it does not ignore), otherwise everything but build*/ and pakiet/.
if git -C "$ZWD_ZRODLA" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$ZWD_ZRODLA" ls-files -z --cached --others --exclude-standard \
    | (cd "$ZWD_ZRODLA" && xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh) \
    | tar -C "$ZWD_ZRODLA" --null -T - -cf - | tar -C "$drzewo" -xf -
else
  tar -C "$ZWD_ZRODLA" --exclude='./build*' --exclude=./pakiet --exclude='./obj-*' -cf - . \
    | tar -C "$drzewo" -xf -
fi

echo "Buduję pakiet zwd-edytor $wersja w $roboczy" >&2
mkdir -p "$wynik"
# The caller's DEB_BUILD_OPTIONS stay (nocheck leaves the suite out: the CI, which has just
# run it on the same tree, builds the package that way); all cores unless it says otherwise.
opcje_budowy=${DEB_BUILD_OPTIONS:-}
[[ " $opcje_budowy " == *" parallel="* ]] || opcje_budowy="${opcje_budowy:+$opcje_budowy }parallel=$(nproc)"
# The whole output goes to budowa.log; the terminal shows what is being done: each debhelper
# step, each compiled file and linked target, and the suite's line for each test.
stan=0
(cd "$drzewo" && DEB_BUILD_OPTIONS="$opcje_budowy" dpkg-buildpackage -us -uc "${opcje[@]}" 2>&1) \
  | tee "$roboczy/budowa.log" \
  | pokaz_postep_budowy -e 's|^ *\(dh_[a-z_]*\) .*|\1|p' -e '/^ *[0-9]*\/[0-9]* *Test *#[0-9]*:/p' \
      -e '/^[0-9]*% tests passed/p' >&2 \
  || stan=$?
[ "$stan" -eq 0 ] || {
  cp "$roboczy/budowa.log" "$wynik/"
  tail -n 60 "$roboczy/budowa.log" >&2
  echo "dpkg-buildpackage się nie powiódł: zob. $wynik/budowa.log" >&2
  exit 1
}

if [ -n "$zrodlowy" ]; then
  zmiany="$roboczy/zwd-edytor_${wersja}_source.changes"
else
  zmiany="$roboczy/zwd-edytor_${wersja}_$(dpkg-architecture -qDEB_HOST_ARCH).changes"
fi
echo "Sprawdzam pakiet lintianem" >&2
status=0
lintian --fail-on error,warning --display-info --info "$zmiany" >"$roboczy/lintian.txt" 2>&1 || status=$?
cp "$zmiany" "$roboczy/lintian.txt" "$roboczy/budowa.log" "$wynik/"
[ -n "$zrodlowy" ] || cp "$roboczy"/*.deb "$wynik/"
cat "$roboczy/lintian.txt"
if [ "$status" -ne 0 ]; then
  echo "lintian zgłasza błędy lub ostrzeżenia (kod $status): zob. $wynik/lintian.txt" >&2
  exit 1
fi
echo "Pakiet gotowy w $wynik, lintian bez błędów i ostrzeżeń." >&2
