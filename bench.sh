#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds zwd-bench in Release into build-bench/ and runs it: each figure beside its baseline,
# first in $TMPDIR (else /tmp), then its rewrites of 1M and 4M records on an XFS image with
# reflink and on a btrfs image, mounted from loop devices. The images are skipped, with the
# reason, where they cannot be made or mounted (no root, no loop device, no mkfs).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/lib/wspolne.sh"
zbuduj_bench
bench="$ZWD_ZRODLA/build-bench/bench/zwd-bench"
"$bench" "$@"

obrazy="$ZWD_ZRODLA/build-bench/obrazy"
punkt=""
odmontuj() {
  if [ -n "$punkt" ] && mountpoint -q "$punkt"; then umount "$punkt"; fi
  rm -f "$obrazy"/*.img
}
trap odmontuj EXIT
for rodzaj in xfs btrfs; do
  echo
  echo "=== rewrites on a $rodzaj image ==="
  if [ "$(id -u)" -ne 0 ]; then echo "skipped: mounting an image needs root"; continue; fi
  if ! command -v "mkfs.$rodzaj" >/dev/null; then echo "skipped: mkfs.$rodzaj is missing"; continue; fi
  mkdir -p "$obrazy/$rodzaj"
  punkt="$obrazy/$rodzaj"
  rm -f "$obrazy/$rodzaj.img"
  truncate -s 3G "$obrazy/$rodzaj.img"
  opcje=(-q -f)
  [ "$rodzaj" = xfs ] && opcje+=(-m reflink=1)
  if ! "mkfs.$rodzaj" "${opcje[@]}" "$obrazy/$rodzaj.img" >/dev/null; then echo "skipped: mkfs.$rodzaj failed"; continue; fi
  if ! mount -o loop "$obrazy/$rodzaj.img" "$punkt"; then echo "skipped: the image could not be mounted"; continue; fi
  TMPDIR="$punkt" "$bench" --przepisania "$@"
  odmontuj
  punkt=""
done

# NTFS through ntfs-3g, as a dual-boot disk: an insert or delete of 200,000 records beside
# the durable replacement of the file there (a copy, its fsync and a rename, what cp and
# fsync cost).
echo
echo "=== rewrites of 200,000 records on an NTFS image through ntfs-3g ==="
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: mounting an image needs root"
elif ! command -v ntfs-3g >/dev/null || ! command -v mkntfs >/dev/null; then
  echo "skipped: ntfs-3g is missing"
else
  mkdir -p "$obrazy/ntfs"
  truncate -s 512M "$obrazy/ntfs.img"
  if ! mkntfs -F -f -q "$obrazy/ntfs.img" >/dev/null 2>&1; then
    echo "skipped: mkntfs failed"
  elif ! ntfs-3g "$obrazy/ntfs.img" "$obrazy/ntfs"; then
    echo "skipped: the image could not be mounted"
  else
    punkt="$obrazy/ntfs"
    TMPDIR="$punkt" "$bench" --przepisania --rekordy 200000 "$@"
    odmontuj
    punkt=""
  fi
fi

# A Samba share through smbnetfs, as a folder shared from the Windows PC: there the rewrite
# lets go of its descriptors for the rename and opens the catalogue again after it. A private
# smbd serves the share on 127.0.0.1:445 (smbnetfs's client connects to that port only),
# behind the flock the disk test takes for that port.
echo
echo "=== rewrites of 200,000 records on a Samba share through smbnetfs ==="
smb="$obrazy/smb"
smbd_pid=""
zamek_445=/run/lock/zwd-edytor-smbd-445.lock
[ -d /run/lock ] || zamek_445=/tmp/zwd-edytor-smbd-445.lock
zatrzymaj_smb() {
  if mountpoint -q "$smb/mnt" 2>/dev/null; then fusermount3 -u "$smb/mnt" || fusermount3 -uz "$smb/mnt"; fi
  if [ -n "$smbd_pid" ]; then kill "$smbd_pid" 2>/dev/null || true; wait "$smbd_pid" 2>/dev/null || true; fi
  smbd_pid=""
  rm -rf "$smb"
}
trap 'zatrzymaj_smb; odmontuj' EXIT
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: smbnetfs connects to port 445 only, and only root may serve it"
elif ! command -v smbd >/dev/null || ! command -v smbnetfs >/dev/null; then
  echo "skipped: smbd or smbnetfs is missing"
else
  exec {zamek}>"$zamek_445"
  if ! flock -w 120 "$zamek"; then
    echo "skipped: port 445 stayed taken by a run of the disk test"
  elif ss -Hltn 'sport = :445' | grep -q .; then
    echo "skipped: another program serves 127.0.0.1:445 already"
  else
    mkdir -p "$smb"/{lock,state,cache,pid,private,ncalrpc,log,dom/.smb,udzial,mnt}
    uzytkownik=$(id -un)
    cat >"$smb/smb.conf" <<KONIEC
[global]
workgroup = WORKGROUP
netbios name = ZWDBENCH
interfaces = 127.0.0.1
bind interfaces only = yes
smb ports = 445
disable netbios = yes
server role = standalone server
lock directory = $smb/lock
state directory = $smb/state
cache directory = $smb/cache
pid directory = $smb/pid
private dir = $smb/private
ncalrpc dir = $smb/ncalrpc
log file = $smb/log/log.%m
map to guest = Bad User
guest account = $uzytkownik
load printers = no
printing = bsd
printcap name = /dev/null
disable spoolss = yes
[udzial]
path = $smb/udzial
read only = no
guest ok = yes
guest only = yes
force user = $uzytkownik
KONIEC
    printf '[global]\nworkgroup = WORKGROUP\n' >"$smb/dom/.smb/smb.conf"
    printf 'smb_query_browsers false\n' >"$smb/dom/.smb/smbnetfs.conf"
    chmod 600 "$smb/smb.conf" "$smb/dom/.smb/smb.conf" "$smb/dom/.smb/smbnetfs.conf"
    # Without --no-process-group smbd makes a session of its own (and fails in one made for
    # it): on its way out it signals its whole group, which must not be this script's.
    smbd --foreground -s "$smb/smb.conf" </dev/null >"$smb/log/smbd.out" 2>&1 &
    smbd_pid=$!
    for _ in $(seq 100); do ss -Hltn 'sport = :445' | grep -q . && break; sleep 0.1; done
    if ! HOME="$smb/dom" smbnetfs "$smb/mnt" -o "config=$smb/dom/.smb/smbnetfs.conf,use_libsecret=false"; then
      echo "skipped: smbnetfs could not mount the share"
    else
      udzial="$smb/mnt/127.0.0.1/udzial"
      for _ in $(seq 200); do [ -d "$udzial" ] && break; sleep 0.05; done
      if [ -d "$udzial" ]; then
        TMPDIR="$udzial" "$bench" --przepisania --rekordy 200000 "$@"
      else
        echo "skipped: the share does not show under $smb/mnt"
      fi
    fi
    zatrzymaj_smb
  fi
  exec {zamek}>&-
fi
