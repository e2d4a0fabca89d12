#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The AppStream metainfo as a software centre reads it: appstreamcli, offline, with every
# finding but the pedantic ones failing the test.
set -euo pipefail
plik=$1
if ! command -v appstreamcli >/dev/null; then
  echo "SKIP: appstreamcli is not installed (package appstream)"
  exit 77
fi
appstreamcli validate --no-net --strict --explain "$plik"
