#!/usr/bin/env bash
# The real window under Xvfb, seen from outside: the icon the window manager gets, the lock
# drawn on the fields, the caret of a locked field, the default button, and the keypad's
# decimal key under a Polish locale, with screenshots read pixel by pixel.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/okno_x.sh"
przygotuj_x "$1"
pomin_bez xprop import
uruchom env LC_ALL=pl_PL.UTF-8
sleep 0.3
szerokosc=$(xdotool getwindowgeometry "$win" | sed -n 's/^ *Geometry: \([0-9]*\)x.*/\1/p')
[ "$szerokosc" = 257 ] || fail "the window is $szerokosc pixels wide, not 257"

# The icon is in the program and reaches the window manager.
ikona=
for _ in $(seq 1 50); do
  xprop -id "$win" _NET_WM_ICON | grep -q 'Icon (32 x 32)' && ikona=1 && break
  sleep 0.1
done
[ -n "$ikona" ] || fail "no 32 x 32 icon in _NET_WM_ICON: $(xprop -id "$win" _NET_WM_ICON | head -c 200)"
echo "ok: 32 x 32 icon"

# WCAG's contrast ratio of two colours given as "r g b".
kontrast() {
  awk -v a="$1" -v b="$2" 'function kanal(c) { c /= 255; return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ^ 2.4 }
    function lum(s, k) { split(s, k, " "); return 0.2126 * kanal(k[1]) + 0.7152 * kanal(k[2]) + 0.0722 * kanal(k[3]) }
    BEGIN { x = lum(a); y = lum(b); if (x < y) { t = x; x = y; y = t }; printf "%.2f\n", (x + 0.05) / (y + 0.05) }'
}
sprawdz_kontrast() {
  local k
  k=$(kontrast "$2" "$3")
  awk -v k="$k" 'BEGIN { exit !(k >= 3) }' || fail "$1: locked $2 and unlocked $3 differ by $k:1, under 3:1"
  echo "ok: $1: locked $2, unlocked $3, $k:1"
}

# Screenshots as raw RGB, and one pixel of them as "r g b".
zrzut() { import -window "$win" -depth 8 "rgb:$work/$1.rgb"; }
piksel() { od -An -tu1 -j $((($3 * szerokosc + $2) * 3)) -N3 "$work/$1.rgb" | xargs; }
# Whether any pixel of the rectangle x y w h is dark (text, caret, outline).
ciemny() {
  local x y
  local r g b
  for ((y = $3; y < $3 + $5; y++)); do
    for ((x = $2; x < $2 + $4; x++)); do
      read -r r g b <<<"$(piksel "$1" "$x" "$y")"
      [ $((r + g + b)) -lt 300 ] && return 0
    done
  done
  return 1
}

# Geometry in pixels (twips / 15): txtTyp 40,8 97x19; txtPol 72,32 65x19;
# plcEdit 144,8 105x17; plcSave 144,40 105x17. The empty catalogue shows empty texts, so
# txtTyp holds nothing dark but its caret, near its centre.
zrzut zablokowane
xdotool key Tab
sleep 0.3
zrzut bez_fokusu
ciemny zablokowane 60 12 57 11 || fail "no caret in the locked, focused txtTyp"
! ciemny bez_fokusu 60 12 57 11 || fail "a caret in txtTyp without the focus"
echo "ok: a locked field shows its caret"

# The lock's look: a locked field's background and an unlocked one's stand apart by at
# least 3:1 (WCAG's contrast ratio of two colours).
tlo_zablokowanego=$(piksel zablokowane 76 41)
xdotool key alt+e
sleep 0.3
zrzut odblokowane
tlo_odblokowanego=$(piksel odblokowane 76 41)
sprawdz_kontrast "light palette" "$tlo_zablokowanego" "$tlo_odblokowanego"

# The default button's outline differs from another button's, with the focus in a field.
rozne=
for y in 0 1 2; do
  [ "$(piksel odblokowane 196 $((40 + y)))" != "$(piksel odblokowane 196 $((8 + y)))" ] && rozne=1
done
[ -n "$rozne" ] || fail "ZAPISZ is drawn like EDYTUJ"
echo "ok: the default button is drawn apart"

# The keypad's decimal key types the Polish decimal comma: txtIc gets 0,5, saved as 0.5.
xdotool key --delay 100 Tab Tab Tab ctrl+a 0 KP_Decimal 5 Return
sleep 0.5
if xdotool search --onlyvisible --name '^ZWD - EDYTOR$' >/dev/null; then
  fail "the save refused what the keypad typed (an error box is open)"
fi
xdotool key alt+k
czekaj_na_koniec 10
[ "$status" = 0 ] || fail "exit status $status"
ic=$(od -An -tx1 -j 24 -N 4 katalog.dat | xargs)
[ "$ic" = "00 00 00 3f" ] || fail "Ic stored as bytes '$ic', not 0.5"

# A dark and two high-contrast palettes, as the desktop gives them: KDE's colour schemes,
# which Qt's own desktop support reads from kdeglobals.
schemat() { # name, window, field, text
  mkdir -p "$work/$1/.config"
  cat >"$work/$1/.config/kdeglobals" <<K
[Colors:Window]
BackgroundNormal=$2
ForegroundNormal=$4
[Colors:View]
BackgroundNormal=$3
ForegroundNormal=$4
[Colors:Button]
BackgroundNormal=$2
ForegroundNormal=$4
K
}
schemat ciemny 49,54,59 27,30,32 252,252,252
schemat kontrast_czarny 0,0,0 0,0,0 255,255,255
schemat kontrast_bialy 255,255,255 255,255,255 0,0,0
for s in ciemny kontrast_czarny kontrast_bialy; do
  mkdir -p "$work/kat_$s"
  cd "$work/kat_$s"
  uruchom env HOME="$work/$s" XDG_CONFIG_HOME="$work/$s/.config" XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5
  sleep 0.3
  zrzut "${s}_zablokowane"
  xdotool key alt+e
  sleep 0.3
  zrzut "${s}_odblokowane"
  okno_tlo=$(piksel "${s}_zablokowane" 140 110)
  [ "$okno_tlo" = "$(echo "${s}" | sed 's/^ciemny$/49 54 59/; s/^kontrast_czarny$/0 0 0/; s/^kontrast_bialy$/255 255 255/')" ] \
    || fail "$s: the window is $okno_tlo: the desktop's palette did not reach it"
  sprawdz_kontrast "$s" "$(piksel "${s}_zablokowane" 76 41)" "$(piksel "${s}_odblokowane" 76 41)"
  xdotool key alt+k
  czekaj_na_koniec 10
done
echo "PASS: icon, lock, caret, default button and the keypad's decimal key in the real window"
