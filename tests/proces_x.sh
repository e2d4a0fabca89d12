# SPDX-License-Identifier: GPL-3.0-or-later
# For the real-program tests written before scripts/okno_x.sh held everything: the same as
# sourcing that library and calling `przygotuj_x "$1"`. Sourced, not run.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/okno_x.sh"
przygotuj_x "$1"
