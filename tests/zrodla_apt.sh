#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build's deb-src entries come from the machine's own apt sources: for each case
# below, a folder of sources in place of /etc/apt (through APT_CONFIG), dodaj_zrodla_apt, and
# then apt itself (apt-get update --print-uris, offline) says which source indexes it would
# fetch. apt-get update inside the function is a stub that records the call.
set -euo pipefail
zrodla=$1
fail() { echo "FAIL: $*"; exit 1; }
for narzedzie in apt-config apt-get; do
  command -v "$narzedzie" >/dev/null || { echo "SKIP: $narzedzie is not installed"; exit 77; }
done
roboczy=$(mktemp -d)
trap 'rm -rf "$roboczy"' EXIT
mkdir "$roboczy/bin"
printf '#!/bin/sh\necho "$*" >>"%s/wywolania"\n' "$roboczy" >"$roboczy/bin/apt-get"
chmod +x "$roboczy/bin/apt-get"
prawdziwe_apt_get=$(command -v apt-get)

# Case name, then its files: "path<TAB>content" with \n for line ends; then what apt must fetch
# (host/path/dists/suite/component, one a line, sorted) or "-" for nothing written and no
# update, or "!" for a failure.
przypadki=(
  # Both forms, options and Signed-By kept, comments, a disabled stanza, files apt skips by
  # their names, and an old file of the project's own that must not survive.
  "oba_formaty|sources.list	# a comment\ndeb [arch=amd64 signed-by=/klucze/lustro.gpg] http://lustro.example.net/debian bookworm main contrib # tail\n#deb http://wylaczony.example.net/debian bookworm main\n|sources.list.d/proxy.sources	# a comment\nTypes: deb\n# inside the stanza\nURIs: http://proxy.example.net:3142/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /klucze/proxy.gpg\n\nTypes: deb\nURIs: http://nieczynny.example.net/debian\nSuites: bookworm\nComponents: main\nEnabled: no\n|sources.list.d/inne.list.disabled	deb http://pominiety.example.net/debian bookworm main\n|sources.list.d/kopia~.list	deb http://pominiety.example.net/debian bookworm main\n|sources.list.d/zwd-edytor-zrodla.sources	Types: deb-src\nURIs: http://stary.example.net/debian\nSuites: bookworm\nComponents: main\n|=lustro.example.net/debian/dists/bookworm/contrib\nlustro.example.net/debian/dists/bookworm/main\nproxy.example.net:3142/debian/dists/bookworm-updates/main\nproxy.example.net:3142/debian/dists/bookworm/main"
  # A deb-src entry of the machine's own: nothing is added.
  "wlasne_src|sources.list.d/debian.sources	Types: deb deb-src\nURIs: http://lustro.example.net/debian\nSuites: bookworm\nComponents: main\n|=-"
  # A disabled deb-src stanza is none; the one-line deb is used, and an old deb822 file of
  # the project's own goes.
  "src_wylaczone|sources.list	deb http://lustro.example.net/debian bookworm main\n|sources.list.d/zwd-edytor-zrodla.sources	Types: deb-src\nURIs: http://stary.example.net/debian\nSuites: bookworm\nComponents: main\n|sources.list.d/debian.sources	Types: deb-src\nURIs: http://nieczynny.example.net/debian\nSuites: bookworm\nComponents: main\nEnabled: no\n|=lustro.example.net/debian/dists/bookworm/main"
  # No deb entry at all: a message, a failure, nothing written.
  "bez_deb|sources.list	# deb http://lustro.example.net/debian bookworm main\n|=!"
)

for przypadek in "${przypadki[@]}"; do
  nazwa=${przypadek%%|*}
  oczekiwane=${przypadek##*|=}
  pliki=${przypadek#*|}
  pliki=${pliki%|=*}
  etc="$roboczy/$nazwa/etc"
  mkdir -p "$etc/sources.list.d" "$roboczy/$nazwa/lists/partial" "$roboczy/$nazwa/cache"
  IFS='|' read -r -a wpisy <<<"$pliki"
  for wpis in "${wpisy[@]}"; do
    printf '%b' "${wpis#*	}" >"$etc/${wpis%%	*}"
  done
  cat >"$roboczy/$nazwa/apt.conf" <<KONIEC
Dir::Etc::sourcelist "$etc/sources.list";
Dir::Etc::sourceparts "$etc/sources.list.d";
Dir::State::Lists "$roboczy/$nazwa/lists";
Dir::Cache "$roboczy/$nazwa/cache";
KONIEC
  rm -f "$roboczy/wywolania"
  przed=$(cd "$etc" && find . -type f -exec sha1sum {} + | sort)
  status=0
  komunikat=$(APT_CONFIG="$roboczy/$nazwa/apt.conf" PATH="$roboczy/bin:$PATH" bash -c '
    set -euo pipefail
    source "$1/scripts/lib/wspolne.sh"
    source "$ZWD_ZRODLA/windows/wspolne.sh"
    dodaj_zrodla_apt' sh "$zrodla" 2>&1) || status=$?
  po=$(cd "$etc" && find . -type f -exec sha1sum {} + | sort)
  case $oczekiwane in
    '!')
      [ "$status" -ne 0 ] || fail "$nazwa: no deb entry, yet dodaj_zrodla_apt succeeded"
      grep -q 'wpisu deb' <<<"$komunikat" || fail "$nazwa: no message that a deb entry is missing: $komunikat"
      [ "$przed" = "$po" ] || fail "$nazwa: the sources changed on a failure"
      [ ! -e "$roboczy/wywolania" ] || fail "$nazwa: apt-get ran on a failure" ;;
    -)
      [ "$status" -eq 0 ] || fail "$nazwa: dodaj_zrodla_apt failed ($status): $komunikat"
      [ "$przed" = "$po" ] || fail "$nazwa: the sources changed although the machine has a deb-src entry"
      [ ! -e "$roboczy/wywolania" ] || fail "$nazwa: apt-get ran although nothing was added" ;;
    *)
      [ "$status" -eq 0 ] || fail "$nazwa: dodaj_zrodla_apt failed ($status): $komunikat"
      grep -qsx 'update -qq' <(sed 's/.* update/update/' "$roboczy/wywolania" 2>/dev/null) \
        || fail "$nazwa: no apt-get update after adding the entries"
      # The source indexes apt would fetch now, as host/path/dists/suite/component.
      uris=$(APT_CONFIG="$roboczy/$nazwa/apt.conf" "$prawdziwe_apt_get" update --print-uris 2>&1) \
        || fail "$nazwa: apt does not read the sources: $uris"
      indeksy=$(sed -n "s|^'[a-z]*://\(.*\)/source/Sources[^']*'.*|\1|p" <<<"$uris" | sort)
      [ "$indeksy" = "$(printf '%b' "$oczekiwane")" ] \
        || fail "$nazwa: apt would fetch the sources of"$'\n'"$indeksy"$'\n'"instead of"$'\n'"$(printf '%b' "$oczekiwane")"
      # Options and keys come along with their entries.
      for klucz in $(grep -oh '/klucze/[a-z]*\.gpg' "$etc"/sources.list "$etc"/sources.list.d/*.sources 2>/dev/null | sort -u); do
        grep -qF "$klucz" "$etc"/sources.list.d/zwd-edytor-zrodla.* || fail "$nazwa: the entry signed by $klucz lost its key"
      done ;;
  esac
done
echo "PASS: the deb-src entries follow the machine's deb entries"
