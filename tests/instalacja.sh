#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed tree: the program, a menu entry that passes desktop-file-validate and starts
# the launcher by its absolute path, the launcher pointing at the program and at its folder
# question, the catalogue's MIME type, and the icon at every size the hicolor theme gets, with
# the scalable one.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "FAIL: $*"; exit 1; }
[ -x "$prefix/bin/zwd-edytor" ] || fail "bin/zwd-edytor missing"
entry="$prefix/share/applications/zwd-edytor.desktop"
[ -f "$entry" ] || fail "menu entry missing"
# Without the validator the rest is still checked, and the test then skips (77).
walidator=1
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
else
  walidator=
fi
uruchom="$prefix/libexec/zwd-edytor/uruchom"
grep -qxF "Exec=$uruchom %f" "$entry" || fail "Exec line: $(grep '^Exec=' "$entry")"
[ -x "$uruchom" ] || fail "launcher missing"
grep -qxF "edytor='$prefix/bin/zwd-edytor'" "$uruchom" || fail "the launcher does not start $prefix/bin/zwd-edytor"
wybor="$prefix/libexec/zwd-edytor/wybor-folderu"
[ -x "$wybor" ] || fail "the first start's folder question missing"
grep -qxF "wybor='$wybor'" "$uruchom" || fail "the launcher does not ask through $wybor"
[ -f "$prefix/share/mime/packages/zwd-edytor.xml" ] || fail "MIME type missing"
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in 16x16 32x32 48x48 64x64 128x128; do
  [ -f "$prefix/share/icons/hicolor/$size/apps/$icon.png" ] || fail "icon $size missing"
done
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "scalable icon missing"
if [ -z "$walidator" ]; then
  echo "SKIP: desktop-file-validate is not installed (package desktop-file-utils); the rest of the tree is complete"
  exit 77
fi
echo "PASS: installed tree complete"
