#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# project(VERSION) is the one version: the Debian changelog's newest entry must name it and
# its day, and the installed metainfo and manual page must state it.
set -euo pipefail
wersja=$1 dzien=$2 zrodla=$3 build=$4
fail() { echo "FAIL: $*"; exit 1; }
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

naglowek=$(head -n 1 "$zrodla/debian/changelog")
[[ $naglowek =~ ^zwd-edytor\ \(([^\)]*)\) ]] || fail "debian/changelog starts with '$naglowek'"
[ "${BASH_REMATCH[1]}" = "$wersja" ] || fail "debian/changelog names ${BASH_REMATCH[1]}, CMake $wersja"
podpis=$(grep -m 1 '^ -- ' "$zrodla/debian/changelog")
[ "$(date -u -d "${podpis##*>  }" +%F)" = "$dzien" ] || fail "debian/changelog's entry is not of $dzien: $podpis"

metainfo="$prefix/share/metainfo/org.example.zwd_edytor.metainfo.xml"
grep -qF "<release version=\"$wersja\" date=\"$dzien\"/>" "$metainfo" || fail "metainfo release: $(grep '<release ' "$metainfo")"
grep -qF "\"ZWD EDYTOR $wersja\"" "$prefix/share/man/man1/zwd-edytor.1" || fail "manual page: $(grep '^\.TH' "$prefix/share/man/man1/zwd-edytor.1")"
echo "PASS: version $wersja of $dzien everywhere"
