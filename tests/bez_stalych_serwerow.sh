#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The tree names no fixed package server: everything it installs or fetches goes through the
# machine's own apt sources, whatever mirror or proxy they use. Flagged are
#  - a Debian archive host in any file;
#  - an apt entry with its address ("deb http…", "URIs: http…") in any file, but for the
#    reserved example domains (the tests' own sources);
#  - any address in a script or CMake file, but for the licences' and the placeholder
#    addresses of the reserved example domains (the homepage that a release fills in).
# The check runs first on a small tree with known faults and known good addresses, then on
# the tree itself.
set -euo pipefail
zrodla=$1
fail() { echo "FAIL: $*"; exit 1; }

# Debian's archive hosts, and an address after "deb"/"deb-src" [options] or "URIs:".
hosty='(^|[^[:alnum:].-])((deb|ftp|security|httpredir|snapshot|incoming|cdn-fastly\.deb)\.debian\.(org|net)|ftp[0-9]*\.[a-z]{2}\.debian\.org)'
wpis_apt='((^|[^[:alnum:]_-])deb(-src)?[[:space:]]+(\[[^]]*\][[:space:]]+)?|URIs:[[:space:]]*)[a-z+]+://'
adres='(https?|ftps?)://[^[:space:]"'"'"'<>)\\]*'
dozwolone='^(https?|ftps?)://([a-z0-9-]+\.)*(example\.(org|net|com)|spdx\.org|gnu\.org)([:/]|$)'

# The files of a tree, without version control, build folders and the package build's own.
pliki() {
  find "$1" \( -name .git -o -name 'build' -o -name 'build-*' -o -name 'obj-*' -o -name pakiet \
      -o -path "$1/debian/zwd-edytor" -o -path "$1/debian/.debhelper" -o -path "$1/debian/tmp" \) -prune \
    -o -type f -print
}

# Is the file read by a shell, CMake or make: by its name, or by a "#!" first line.
skrypt() {
  case ${1##*/} in
    *.sh | *.bash | *.cmake | *.cmake.in | CMakeLists.txt | rules) return 0 ;;
  esac
  head -n 1 "$1" | grep -qa '^#!'
}

# Prints "file:line: text" for every finding in the tree $1.
sprawdz() {
  local plik
  while IFS= read -r plik; do
    grep -IHnE "$hosty" "$plik" || true
    grep -IHnoE "$wpis_apt[^[:space:]\"'<>)\\]*" "$plik" | grep -vE "^[^:]*:[0-9]+:$wpis_apt${dozwolone#^*://}" || true
    if skrypt "$plik"; then
      grep -IHnoE "$adres" "$plik" | grep -vE "^[^:]*:[0-9]+:${dozwolone#^}" || true
    fi
  done < <(pliki "$1")
}

# The known tree. The addresses are put together from parts, so that this file shows none.
u='://'
d='debian.org'
proba=$(mktemp -d)
trap 'rm -rf "$proba"' EXIT
mkdir -p "$proba"/{scripts,cmake,.ci,docs,debian,desktop,build/x,build-windows}
# Faults, one a file:
printf '%s\n' "printf 'Types: deb-src\\nURIs: http${u}deb.$d/debian\\n'" >"$proba/scripts/stare_zrodla.sh"
printf '%s\n' "echo 'deb [signed-by=/k.gpg] http${u}lustro.firma.lan/debian bookworm main' >/etc/apt/x.list" >"$proba/scripts/lustro.sh"
printf '%s\n' "file(DOWNLOAD https${u}pliki.firma.lan/qt6-base/x.dsc x.dsc)" >"$proba/cmake/pobierz.cmake"
printf '%s\n' '#!/usr/bin/env bash' "curl -fsSLO https${u}pliki.firma.lan/qt-6.4.2.tar.xz" >"$proba/.ci/run"
printf '%s\n' "wget -q http${u}pliki.firma.lan/qt.tar.xz" >"$proba/scripts/pobierz.sh"
printf '%s\n' "Aktualizacje bezpieczeństwa: security.$d" >"$proba/docs/notatki.md"
printf '%s\n' "Lustro: ftp.pl.$d" >"$proba/docs/lustra.txt"
printf '%s\n' "Types: deb" "URIs: http${u}10.0.0.2:3142/debian" >"$proba/docs/przyklad.sources"
# Good addresses, and a build folder, which is not the tree's:
printf '%s\n' '#!/bin/sh' '# SPDX-License-Identifier: GPL-3.0-or-later' "# https${u}spdx.org/licenses/GPL-3.0-or-later.html" \
  "# https${u}www.gnu.org/licenses/" "strona=https${u}zwd-edytor.example.org/" "deb_pakiet=zwd-edytor.deb" >"$proba/scripts/dobry.sh"
printf '%s\n' "Format: https${u}www.$d/doc/packaging-manuals/copyright-format/1.0/" >"$proba/debian/copyright"
printf '%s\n' "<mime-info xmlns=\"http${u}www.freedesktop.org/standards/shared-mime-info\"/>" >"$proba/desktop/typ.xml"
printf '%s\n' "URIs: http${u}deb.$d/debian" >"$proba/build/x/kopia.sh"
printf '%s\n' "URIs: http${u}deb.$d/debian" >"$proba/build-windows/kopia.sh"

oczekiwane=$(printf '%s\n' .ci/run cmake/pobierz.cmake docs/lustra.txt docs/notatki.md docs/przyklad.sources scripts/lustro.sh scripts/pobierz.sh \
  scripts/stare_zrodla.sh)
znalezione=$(sprawdz "$proba" | cut -d: -f1 | sed "s|^$proba/||" | sort -u)
[ "$znalezione" = "$oczekiwane" ] \
  || fail "the check flags"$'\n'"$znalezione"$'\n'"in the known tree, where it should flag"$'\n'"$oczekiwane"

znalezione=$(sprawdz "$zrodla" | sed "s|^$zrodla/||")
[ -z "$znalezione" ] || fail "the tree names fixed package servers:"$'\n'"$znalezione"
echo "PASS: no fixed package server in the tree"
