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

tlo_okna=$(piksel zablokowane 140 110)
tlo_zablokowanego=$(piksel zablokowane 76 41)
[ "$tlo_zablokowanego" = "$tlo_okna" ] || fail "a locked field's background $tlo_zablokowanego is not the window's $tlo_okna"
xdotool key alt+e
sleep 0.3
zrzut odblokowane
tlo_odblokowanego=$(piksel odblokowane 76 41)
[ "$tlo_odblokowanego" != "$tlo_zablokowanego" ] || fail "locked and unlocked fields look the same ($tlo_odblokowanego)"
echo "ok: locked $tlo_zablokowanego, unlocked $tlo_odblokowanego"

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
echo "PASS: icon, lock, caret, default button and the keypad's decimal key in the real window"
