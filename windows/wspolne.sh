# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build's steps, shared by windows/windows.sh and the CI. Sourced after
# scripts/lib/wspolne.sh.

# What the cross-build needs besides the Linux build's packages: the compiler, Wine to run
# the results, NSIS for the installer, dpkg-dev for `apt-get source`, and Xvfb/xdotool for
# the real window under Wine.
PAKIETY_WINDOWS=(g++-mingw-w64-x86-64-posix wine64 nsis dpkg-dev ninja-build perl xvfb xdotool)

ZWD_QT_CACHE=${ZWD_QT_CACHE:-/var/cache/zwd-edytor}
ZWD_BUDOWA_WINDOWS=${ZWD_BUDOWA_WINDOWS:-$ZWD_ZRODLA/build-windows}
# Wine's first start builds its prefix for a minute or more: keep it outside the clone too.
export WINEPREFIX=${WINEPREFIX:-$ZWD_QT_CACHE/wine}
export WINEDEBUG=${WINEDEBUG:--all}
MINGW_GXX=x86_64-w64-mingw32-g++-posix

# The Qt modules the editor uses (Core, Gui, Widgets, Test) and nothing it does not: no ICU,
# since the code page goes through the system's own converter.
QT_OPCJE_MINGW=(
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_SHARED_LIBS=ON
  -DFEATURE_icu=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  -DFEATURE_zstd=OFF -DFEATURE_sql_sqlite=OFF -DFEATURE_openssl=OFF
  # Debian leaves the tablet headers out of its source (their licence): no tablet events.
  -DFEATURE_tabletevent=OFF
)

wersja_qt_hosta() {
  dpkg-query -W -f='${Version}' qt6-base-dev
}

# The cache folder of one Qt build: the Debian source version, the compiler's version and a
# digest of the options, so a change of any of them builds anew beside the old one.
katalog_qt_mingw() {
  local opcje
  # The toolchain file's settings only: a comment or a blank line changes no build.
  opcje=$({ printf '%s\n' "${QT_OPCJE_MINGW[@]}"; grep -v -e '^[[:space:]]*#' -e '^[[:space:]]*$' "$ZWD_ZRODLA/windows/mingw-w64.cmake"; } \
    | sha1sum | cut -c1-8)
  echo "$ZWD_QT_CACHE/qt-$(wersja_qt_hosta | tr '+~:' '___')-mingw64-gcc$($MINGW_GXX -dumpversion)-$opcje"
}

# `apt-get source` needs deb-src entries, and Debian's images ship only the binary ones. They
# are made from the machine's own active deb entries, with the same URIs, suites, components
# and options (Signed-By among them), so the sources come through the mirror or proxy apt
# already uses. They go into files of this project's own (zwd-edytor-zrodla.list for one-line
# entries, .sources for deb822 ones), made anew on every call; a machine that has a deb-src
# entry of its own is left as it is. apt-config names the files, so APT_CONFIG moves all of it.
dodaj_zrodla_apt() {
  local lista czesci
  eval "$(apt-config shell lista Dir::Etc::sourcelist/f czesci Dir::Etc::sourceparts/d)"
  czesci=${czesci%/}
  local wlasne="$czesci/zwd-edytor-zrodla"
  # The files apt reads: the list, and in the folder only *.list and *.sources whose names
  # are letters, digits, "_", "-" and "." (others, like *.disabled, it skips).
  local pliki=() plik nazwa
  [ -f "$lista" ] && pliki+=("$lista")
  for plik in "$czesci"/*.list "$czesci"/*.sources; do
    nazwa=${plik##*/}
    [ -f "$plik" ] && [[ $nazwa =~ ^[A-Za-z0-9_.-]+$ ]] || continue
    [ "$plik" = "$wlasne.list" ] || [ "$plik" = "$wlasne.sources" ] || pliki+=("$plik")
  done
  local robocze
  robocze=$(mktemp -d)
  local status=4
  if [ ${#pliki[@]} -gt 0 ]; then
    status=0
    awk -v jednowierszowe="$robocze/list" -v deb822="$robocze/sources" '
      function zamknij() {
        if (deb && wlaczona && zwrotka != "") { printf "%s%s", (zwrotki++ ? "\n" : ""), zwrotka > deb822; zrodla++ }
        if (src && wlaczona) jest_src = 1
        zwrotka = ""; deb = src = 0; wlaczona = 1
      }
      FNR == 1 { zamknij(); format822 = FILENAME ~ /\.sources$/ }
      # One-line entries: "deb [options] URI suite components"; "#" starts a comment.
      !format822 {
        if ($1 == "deb-src") jest_src = 1
        if ($1 == "deb") { sub(/^[ \t]*deb/, "deb-src"); print > jednowierszowe; zrodla++ }
        next
      }
      # deb822: stanzas split by blank lines, comment lines anywhere, continuation lines indented.
      /^#/ { next }
      /^[ \t]*$/ { zamknij(); next }
      /^[^ \t]/ {
        pole = tolower($0); sub(/:.*/, "", pole)
        wartosc = $0; sub(/^[^:]*:[ \t]*/, "", wartosc)
        if (pole == "types") {
          n = split(wartosc, typy, /[ \t]+/)
          for (i = 1; i <= n; i++) { if (typy[i] == "deb") deb = 1; if (typy[i] == "deb-src") src = 1 }
          zwrotka = zwrotka "Types: deb-src\n"
          next
        }
        if (pole == "enabled" && tolower(wartosc) ~ /^no[ \t]*$/) wlaczona = 0
      }
      { zwrotka = zwrotka $0 "\n" }
      END { zamknij(); exit jest_src ? 3 : (zrodla ? 0 : 4) }
    ' "${pliki[@]}" || status=$?
  fi
  if [ "$status" -eq 3 ]; then
    rm -rf "$robocze"
    return 0
  fi
  if [ "$status" -ne 0 ]; then
    rm -rf "$robocze"
    echo "Nie znalazłem w źródłach apt ($lista, $czesci/) żadnego wpisu deb, z którego można zrobić wpis deb-src dla apt-get source: dodaj wpis deb-src dla Debiana i uruchom ponownie." >&2
    return 1
  fi
  local sudo=()
  [ -w "$czesci" ] || sudo=(sudo)
  local rodzaj
  for rodzaj in list sources; do
    if [ -s "$robocze/$rodzaj" ]; then
      "${sudo[@]}" tee "$wlasne.$rodzaj" <"$robocze/$rodzaj" >/dev/null
    else
      "${sudo[@]}" rm -f "$wlasne.$rodzaj"
    fi
  done
  rm -rf "$robocze"
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
}

# Builds Debian's own qtbase source for MinGW once; the finished tree carries the file
# .gotowe, written last, so a build broken off half-way is started over, not used.
zbuduj_qt_mingw() {
  QT_MINGW=$(katalog_qt_mingw)
  [ -f "$QT_MINGW/.gotowe" ] && return 0
  mkdir -p "$ZWD_QT_CACHE"
  # One build at a time per machine; a second caller waits and then finds it done.
  exec 9>"$ZWD_QT_CACHE/.blokada"
  flock 9
  if [ -f "$QT_MINGW/.gotowe" ]; then exec 9>&-; return 0; fi

  echo "Buduję Qt $(wersja_qt_hosta) dla MinGW w $QT_MINGW (jednorazowo, kilka minut)" >&2
  dodaj_zrodla_apt
  local robocze="$QT_MINGW.robocze"
  rm -rf "$QT_MINGW" "$robocze"
  mkdir -p "$robocze/zrodla" "$QT_MINGW"
  # The toolchain file goes with the build: qt-cmake refers to it later, from any clone.
  cp "$ZWD_ZRODLA/windows/mingw-w64.cmake" "$QT_MINGW/mingw-w64.cmake"
  (cd "$robocze/zrodla" && apt-get source -qq "qt6-base=$(wersja_qt_hosta)" >/dev/null)
  local zrodla
  zrodla=$(find "$robocze/zrodla" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base*' | head -n1)
  cmake -G Ninja -S "$zrodla" -B "$robocze/budowa" \
    -DCMAKE_TOOLCHAIN_FILE="$QT_MINGW/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$QT_MINGW" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    "${QT_OPCJE_MINGW[@]}" >"$robocze/konfiguracja.log" 2>&1 \
    || { tail -n 40 "$robocze/konfiguracja.log" >&2; return 1; }
  cmake --build "$robocze/budowa" -j"${ZWD_QT_WATKI:-10}" >"$robocze/budowa.log" 2>&1 \
    || { tail -n 40 "$robocze/budowa.log" >&2; return 1; }
  cmake --install "$robocze/budowa" >/dev/null
  touch "$QT_MINGW/.gotowe"
  rm -rf "$robocze"
  exec 9>&-
}

# Configures (once) and builds the editor, its tests and the installer for Windows into
# ZWD_BUDOWA_WINDOWS, with the cached Qt's own qt-cmake (which brings the toolchain).
zbuduj_program_windows() {
  if [ ! -f "$ZWD_BUDOWA_WINDOWS/CMakeCache.txt" ]; then
    "$QT_MINGW/bin/qt-cmake" -G Ninja -S "$ZWD_ZRODLA" -B "$ZWD_BUDOWA_WINDOWS" \
      -DCMAKE_BUILD_TYPE=Release -DZWD_WINEPREFIX="$WINEPREFIX" >/dev/null
  fi
  cmake --build "$ZWD_BUDOWA_WINDOWS" -j"${ZWD_WATKI:-8}" >"$ZWD_BUDOWA_WINDOWS/budowa.log" 2>&1 \
    || { grep -E -A5 'error|FAILED' "$ZWD_BUDOWA_WINDOWS/budowa.log" | head -n 60 >&2; return 1; }
  echo "Gotowe: $ZWD_BUDOWA_WINDOWS/zwd-edytor-instalator.exe" >&2
}

# A Wine prefix of our own, made once: its first start takes a minute or more.
przygotuj_wine() {
  [ -f "$WINEPREFIX/system.reg" ] && return 0
  mkdir -p "$WINEPREFIX"
  WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" DISPLAY= /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver64 -w || true
  [ -f "$WINEPREFIX/system.reg" ] || { echo "Nie udało się przygotować Wine w $WINEPREFIX" >&2; return 1; }
}

# The Windows build's tests under wine64: the catalogue suites and the window's suites
# headless, the real window under Xvfb, and a silent install and uninstall.
testuj_pod_wine() {
  przygotuj_wine
  (cd "$ZWD_BUDOWA_WINDOWS" && ctest --output-on-failure -j"${ZWD_WATKI:-8}" "$@")
}
