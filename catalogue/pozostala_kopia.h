// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A catalogue left only as KATALOG.TMP. An editor that deletes the catalogue before it
// renames its copy (older tools for this file do) leaves just the copy when it stops between
// the two steps. Start-up looks for such a copy before it would create an empty catalogue, so
// that the first rewrite does not delete the only catalogue there is.

#include "status.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace katalog {

struct PozostalaKopia {
    QByteArray nazwa;       // the entry's name, in the letter case found
    std::int32_t ilosc = 0; // the records it holds: as the catalogue counts them, 0 when empty
    // Its length is no whole number of records: the last one was cut off in the writing.
    bool niepelnyRekord = false;
};

// Finds the copy: only when no entry named katalog.dat exists in any letter case and one
// named KATALOG.TMP does, and that one is a regular file (not a link). Empty otherwise; a
// lone KATALOG.TMP of another kind (a link, a folder, a FIFO) is then described in
// `pominieta`, when given, as a Polish sentence saying what it is and that it is left alone.
// Refuses when several entries name KATALOG.TMP in different letter cases.
Status ZnajdzPozostalaKopie(std::optional<PozostalaKopia> &kopia, QString *pominieta = nullptr);

// Puts the copy in the catalogue's place: flushes it to the disk, renames it katalog.dat
// (never over an existing file) and flushes the folder, so that the restore survives a
// power cut. `przywrocona` tells whether the rename happened: when not, nothing has changed;
// when it did, a failed status is a warning about the folder's flush.
struct [[nodiscard]] Przywrocenie {
    Status status;
    bool przywrocona = false;
};
Przywrocenie PrzywrocKopie(const PozostalaKopia &kopia);

} // namespace katalog
