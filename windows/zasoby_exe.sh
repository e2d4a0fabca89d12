#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed program as Explorer sees it, read with objdump: zwd-edytor.exe carries an
# icon in 8-bit RGBA frames, its version and a manifest that declares long paths and DPI
# awareness, all tagged Polish, and no file of the program's folder carries debugging symbols.
set -euo pipefail
# Arguments: objdump for the Windows binaries, the program's folder, the project's version,
# and objcopy for the Windows binaries.
objdump=$1
paczka=$2
wersja=$3
objcopy=$4
rsrc=$(mktemp)
trap 'rm -f "$rsrc"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
exe="$paczka/zwd-edytor.exe"
[ -f "$exe" ] || fail "no $exe"

# The resource types of the top directory: 3 icon, 0xe icon group, 0x10 version, 0x18 manifest.
typy=$("$objdump" -p "$exe" | sed -n '/Resource Directory section/,/^$/p' | grep -E '^0[0-9a-f]{2}   Entry: ID:' | sed 's/.*ID: 0x0*\([0-9a-f]*\),.*/\1/' | sort | tr '\n' ' ')
for typ in 3 e 10 18; do
  [[ " $typy" == *" $typ "* ]] || fail "no resource of type 0x$typ in the .exe (types: $typy)"
done
# Every resource is Polish (0x0415), as its version block says; none is US English (0x0409).
jezyki=$("$objdump" -p "$exe" | sed -n '/Resource Directory section/,/^$/p' | grep -E '^[0-9a-f]{3} {7}Entry: ID:' | sed 's/.*ID: 0x0*\([0-9a-f]*\),.*/\1/' | sort -u | tr '\n' ' ')
[ "$jezyki" = "415 " ] || fail "the resources' languages are $jezyki, not only 415 (Polish)"
# The icon's frames are PNGs, which Windows shows only in 8-bit RGBA: width x height, then
# bit depth 8 and colour type 6 of each frame's header.
# (Only in the resources: the window's own icons, which Qt reads, lie elsewhere in the .exe.)
"$objcopy" -O binary --only-section=.rsrc "$exe" "$rsrc"
ramki=$(perl -0777 -ne 'while (/\x89PNG\r\n\x1a\n.{4}IHDR(.{4})(.{4})(.)(.)/sg) { printf "%dx%d:%d:%d ", unpack("N", $1), unpack("N", $2), ord $3, ord $4 }' "$rsrc")
[ "$ramki" = "16x16:8:6 32x32:8:6 48x48:8:6 64x64:8:6 128x128:8:6 " ] \
  || fail "the icon's frames (width x height:bit depth:colour type) are $ramki, not 8-bit RGBA (8:6) at 16 to 128 pixels"
# The manifest is stored as its text; the version strings are UTF-16.
"$objdump" -s -j .rsrc "$exe" >/dev/null || fail "no .rsrc section"
tekst=$(strings -n 6 "$exe")
grep -q '<longPathAware[^>]*>true</longPathAware>' <<<"$tekst" || fail "the manifest does not declare long paths"
grep -q '<dpiAwareness[^>]*>PerMonitorV2</dpiAwareness>' <<<"$tekst" || fail "the manifest does not declare DPI awareness"
grep -q 'requestedExecutionLevel level="asInvoker"' <<<"$tekst" || fail "the manifest asks for other rights than the user's"
szerokie=$(strings -el "$exe")
grep -qx 'ProductName' <<<"$szerokie" && grep -qx 'ZWD EDYTOR' <<<"$szerokie" || fail "no product name in the version information"
grep -qx "$wersja" <<<"$szerokie" || fail "the version information does not state version $wersja"

# Stripped: no symbol table and no debugging sections in any binary of the folder.
while IFS= read -r -d '' plik; do
  if "$objdump" -h "$plik" | grep -q ' \.debug_'; then
    fail "$(basename "$plik") carries debugging sections"
  fi
  "$objdump" -t "$plik" | grep -q 'SYMBOL TABLE:' && "$objdump" -t "$plik" | sed -n '/SYMBOL TABLE:/,$p' | grep -q '^\[' \
    && fail "$(basename "$plik") carries a symbol table"
done < <(find "$paczka" -type f \( -name '*.exe' -o -name '*.dll' \) -print0)
echo "PASS: icon in 8-bit RGBA frames, version $wersja and manifest in the .exe, all Polish; every binary stripped"
