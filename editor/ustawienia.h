// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's own settings: what the information box says about it.

#include "wersja.h"

namespace ustawienia {
inline constexpr char kTytulAplikacji[] = "ZWD - EDYTOR";
inline constexpr char kAutorzy[] = "© 2026 zespół ZWD EDYTOR";
inline constexpr char kAdresWWW[] = "https://zwd-edytor.example.org/";
inline constexpr char kAdresEmail[] = "zwd-edytor@example.org";
} // namespace ustawienia
