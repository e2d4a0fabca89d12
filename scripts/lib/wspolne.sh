# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by run.sh, test.sh, bench.sh, fuzz.sh and the CI: installs missing Debian packages and builds.
# Sourced, not run.

# Packages the editor needs to build and run.
PAKIETY_PROGRAMU=(cmake g++ make qt6-base-dev libxcb1-dev fonts-dejavu-core)
# What the suite runs beyond the program: the X server and its driver for the real-window tests,
# xprop and ImageMagick's import for the screenshot test, openbox for the window manager,
# D-Bus, AT-SPI and its Python binding for reading the window as a screen reader does,
# the desktop's own tools for the installed entry, its file type and the metainfo, and FUSE
# with fusepy for the case-blind file system of the tests' own, and the tools that make XFS and
# btrfs images, where the rewrite shares the records it does not move; weston's headless
# compositor and Qt's Wayland plugin for the editor's start in a Wayland session; setfattr and
# setfacl for the harmless touches of the catalogue that another program makes.
PAKIETY_TESTOW=(xvfb xdotool x11-utils imagemagick openbox dbus-daemon at-spi2-core gir1.2-atspi-2.0 python3-gi desktop-file-utils libglib2.0-bin shared-mime-info appstream python3-fusepy fuse3 xfsprogs btrfs-progs ntfs-3g exfat-fuse exfatprogs fusefat dosfstools sshfs openssh-server openssh-client samba smbnetfs weston qt6-wayland attr acl passwd)
# What package.sh needs to build the Debian package and check it: dpkg-buildpackage itself
# requires build-essential besides the Build-Depends.
PAKIETY_PAKIETU=(build-essential dpkg-dev debhelper lintian)
# The benchmark's library with the tools for its XFS and btrfs images, and the compiler and
# runtime of the libFuzzer build.
PAKIETY_BENCH=(libbenchmark-dev xfsprogs btrfs-progs ntfs-3g samba smbnetfs)
PAKIETY_FUZZ=(clang libclang-rt-14-dev)

# Installs those of the given packages that are not installed yet; asks apt nothing when
# all are there, so a second run starts in seconds.
zainstaluj_brakujace() {
  local brak=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || brak+=("$p")
  done
  [ ${#brak[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Brakuje pakietów (${brak[*]}), a do ich instalacji potrzebny jest root lub sudo." >&2; return 1; }
    sudo=(sudo)
  fi
  echo "Instaluję pakiety: ${brak[*]}" >&2
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  # apt's own lines show the download and the set-up of each package: a first run takes minutes.
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${brak[@]}"
}

# Configures and builds the tree in `$1` (a build folder) with any further cmake options;
# `--cel TARGET` (once or more) before it builds those targets alone, not everything (run.sh
# builds what it starts and installs, not the suite). The
# first run configures (Release unless the options say otherwise); a later one configures
# again only when given options, which then change the folder's cache, so that no option is
# ignored because the folder exists already. Says what it does on stderr: the configuring,
# then one line a compiled file or linked target with the build's progress; the compiler's
# messages pass through as they are.
zbuduj() {
  local cel=()
  while [ "${1:-}" = --cel ]; do
    cel+=(--target "$2")
    shift 2
  done
  local katalog=$1; shift
  if [ ! -f "$katalog/CMakeCache.txt" ]; then
    echo "Konfiguruję budowę w $katalog" >&2
    cmake -S "$ZWD_ZRODLA" -B "$katalog" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  elif [ $# -gt 0 ]; then
    echo "Konfiguruję ponownie budowę w $katalog" >&2
    cmake -S "$ZWD_ZRODLA" -B "$katalog" "$@" >/dev/null
  fi
  cmake --build "$katalog" -j"$(nproc)" "${cel[@]}" | pokaz_postep_budowy >&2
  local status=("${PIPESTATUS[@]}")
  [ "${status[0]}" -eq 0 ] || return "${status[0]}"
}

# Of a build's output, the lines a user waits through: one a compiled file or linked target,
# with the build's progress, in Polish. Line by line, so each shows as it comes. Further sed
# options (`-e SCRIPT`) print more.
pokaz_postep_budowy() {
  sed -u -n "$@" -e 's|^\[ *\([0-9]*%\)\] Building [A-Z]* object \(.*/\)\{0,1\}CMakeFiles/[^/]*\.dir/\(.*\)\.o$|[\1] kompiluję \2\3|p' \
    -e 's|^\[ *\([0-9]*%\)\] Linking [A-Z]* [a-z ]* \(.*\)$|[\1] łączę \2|p'
}

# Builds zwd-bench in Release into build-bench/.
zbuduj_bench() {
  zainstaluj_brakujace "${PAKIETY_PROGRAMU[@]}" "${PAKIETY_BENCH[@]}"
  zbuduj "$ZWD_ZRODLA/build-bench" -DZWD_BENCH=ON
}

# Builds zwd-fuzz with clang and libFuzzer into build-fuzz/.
zbuduj_fuzz() {
  zainstaluj_brakujace "${PAKIETY_PROGRAMU[@]}" "${PAKIETY_FUZZ[@]}"
  local katalog="$ZWD_ZRODLA/build-fuzz"
  if [ ! -f "$katalog/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$ZWD_ZRODLA" -B "$katalog" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZWD_FUZZ=ON >/dev/null
  fi
  cmake --build "$katalog" --target zwd-fuzz -j"$(nproc)" >/dev/null
}

ZWD_ZRODLA="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
