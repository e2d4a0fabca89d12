// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lock that other computers see as well. The editors' lock byte (platforma.h) binds
// within one kernel only: two computers that mount one share (SMB, SSH, NFS without its lock
// service) or one disk each see no lock of the other's. So the editor that writes the
// catalogue also keeps a lock file beside it, as desktop programs do for documents in shared
// folders: created only where none exists, naming its holder (user, computer, process), and
// removed when the editor ends, by a signal too. A lock file whose holder is gone (the same
// computer, a process that no longer runs) is stale and taken over; one from another
// computer is never judged by its age, as an editor may stay open for days.
//
// The name is one the catalogue program leaves alone: no .dat, no KATALOG.TMP, and a dot
// first, which hides it in the folder's listing.

#include "status.h"

#include <QDateTime>
#include <QString>

#include <memory>

class QLockFile;

namespace katalog {

inline constexpr char kNazwaBlokady[] = ".~lock.katalog.dat#";

// Who holds the lock file, as far as it tells.
struct PosiadaczBlokady {
    QString uzytkownik; // the lock file's owner, where the file system keeps owners
    QString komputer;
    QString program;
    qint64 pid = 0;
    QDateTime od; // when it was taken
};

class BlokadaKatalogu {
public:
    BlokadaKatalogu();
    ~BlokadaKatalogu(); // lets the lock go
    BlokadaKatalogu(const BlokadaKatalogu &) = delete;
    BlokadaKatalogu &operator=(const BlokadaKatalogu &) = delete;

    // Takes the lock file in the working folder. Succeeds with `zajeta` false once it is ours;
    // with `zajeta` true when a live holder has it, described in `kto`. Fails when the file
    // cannot be made (a folder the user may not write): the caller decides what that means.
    Status Zajmij(bool &zajeta, PosiadaczBlokady &kto);
    // Removes the lock file, when it is ours.
    void Zwolnij();
    bool Trzymana() const;

private:
    std::unique_ptr<QLockFile> m_plik;
};

// "użytkownik jan na komputerze PC-KUCHNIA (proces nr 1234, od 3.01.2027 09:15)", with the
// parts the lock file gave.
QString OpisPosiadacza(const PosiadaczBlokady &kto);

} // namespace katalog
