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
