#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real window through the accessibility tree (AT-SPI on a private D-Bus session): a
# frame named by its title whose description follows every move, and, on a catalogue that
# cannot be written, EDYTUJ, ZAPISZ, NOWY, WSTAW and USUŃ disabled and the rest enabled; the
# start-up box that names the holder of another computer's lock file.
set -euo pipefail
if [ -z "${ZWD_SESJA_DBUS:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "SKIP: dbus-run-session is not installed"; exit 77; }
  [ -x /usr/libexec/at-spi-bus-launcher ] || { echo "SKIP: at-spi2-core is not installed"; exit 77; }
  /usr/bin/python3 -c "import gi; gi.require_version('Atspi', '2.0')" 2>/dev/null \
    || { echo "SKIP: python3-gi with gir1.2-atspi-2.0 is not installed"; exit 77; }
  # The accessibility bus's socket lives in the runtime folder, or in one fixed folder of the
  # home when none is set: a private one keeps two runs at once (two suites on one machine)
  # from taking each other's bus.
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  # The buses and the services they start take the display from this environment, but the
  # test's display is the Xvfb it starts itself: one inherited from the caller, above all one
  # set but empty (a shell started as `DISPLAY= ...`), would send the registry to the wrong
  # server or to none, and the window would never reach the accessibility tree.
  unset DISPLAY WAYLAND_DISPLAY
  # The bus's own chatter on stderr is left out.
  wynik=0
  ZWD_SESJA_DBUS=1 dbus-run-session -- "$0" "$@" 2> >(grep -v 'Failed to set fd limit\|org.a11y\|SpiRegistry' >&2) \
    || wynik=$?
  rm -rf "$XDG_RUNTIME_DIR"
  exit "$wynik"
fi
przyklad=$(realpath "$2")
dostepnosc=$(dirname "$(realpath "${BASH_SOURCE[0]}")")/dostepnosc.py
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/okno_x.sh"
przygotuj_x "$1"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
wszystkie_zmieniajace=(EDYTUJ ZAPISZ NOWY WSTAW USUŃ)

mkdir zapisywalny
cd zapisywalny
"$przyklad" 5
uruchom
/usr/bin/python3 "$dostepnosc" "Rekord 5 z 5"
xdotool key alt+p
/usr/bin/python3 "$dostepnosc" "Rekord 4 z 5"
xdotool key alt+n
/usr/bin/python3 "$dostepnosc" "Rekord 6 z 6"
xdotool key alt+k
czekaj_na_koniec 10

# Read-only: as root, on a read-only bind mount of its own folder; otherwise a mode-444 file.
mkdir "$work/tylko_odczyt"
cd "$work/tylko_odczyt"
"$przyklad" 5
if [ "$(id -u)" = 0 ]; then
  unshare -m true 2>/dev/null || { echo "SKIP: no mount namespace for a read-only folder"; exit 77; }
  start=(unshare -m sh -c 'mount --bind "$1" "$1" && mount -o remount,ro,bind "$1" && cd "$1" && shift && exec "$@"' sh "$PWD")
else
  chmod 444 katalog.dat
  start=()
fi
set -m
env -u QT_QPA_PLATFORM "${start[@]}" "$program" &
app=$!
set +m
# The start-up box says why the catalogue is only browsed; Return closes it.
pudelko=$(czekaj_na_pudelko 'ZWD - EDYTOR')
odpowiedz "$pudelko"
win=$(czekaj_na_okno) || fail "no window"
wrac
/usr/bin/python3 "$dostepnosc" "Rekord 5 z 5" "${wszystkie_zmieniajace[@]}"
xdotool key alt+p
/usr/bin/python3 "$dostepnosc" "Rekord 4 z 5" "${wszystkie_zmieniajace[@]}"
xdotool key alt+k
czekaj_na_koniec 10
[ "$status" = 0 ] || fail "exit status $status"

# Another computer's editor holds the lock file: the start-up box names that editor's user as
# its lines give it (not the file's owner), its computer, its process and the time from its
# lines; the window then browses, and the lock file stays as it was.
mkdir "$work/cudza_blokada"
cd "$work/cudza_blokada"
"$przyklad" 5
printf '4321\nzwd-edytor\nPC-W-BIURZE\n0123456789abcdef0123456789abcdef\n\nuzytkownik=anna\nod=2027-01-02T08:05:30.000Z\n' \
  >'.~lock.katalog.dat#'
przed=$(ls -A; md5sum katalog.dat '.~lock.katalog.dat#')
set -m
env -u QT_QPA_PLATFORM TZ=UTC "$program" &
app=$!
set +m
pudelko=$(czekaj_na_pudelko 'ZWD - EDYTOR')
tekst=$(/usr/bin/python3 "$(dirname "$dostepnosc")/tekst_okna.py" 'ZWD - EDYTOR')
for czesc in 'zmienia właśnie inny edytor: użytkownik anna na komputerze PC-W-BIURZE (proces nr 4321, zwd-edytor, od 2.01.2027 08:05)' \
             'tylko do odczytu'; do
  grep -qF "$czesc" <<<"$tekst" || fail "\"$czesc\" is not in the box: $tekst"
done
odpowiedz "$pudelko"
win=$(czekaj_na_okno) || fail "no window"
wrac
/usr/bin/python3 "$dostepnosc" "Rekord 5 z 5" "${wszystkie_zmieniajace[@]}"
xdotool key alt+k
czekaj_na_koniec 10
[ "$status" = 0 ] || fail "exit status $status"
[ "$(ls -A; md5sum katalog.dat '.~lock.katalog.dat#')" = "$przed" ] \
  || fail "the browsing editor changed the folder, the catalogue or the other's lock file"
echo "PASS: the window and its commands as a screen reader reads them"
