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
// first, which hides it in the folder's listing. It lies beside the catalogue itself: for a
// `katalog.dat` that is a symbolic link, beside the file the link finally leads to, where a
// rewrite builds its copy, so that two links to one catalogue meet one lock file.
//
// Its lines are those of the desktop's lock files (Qt's QLockFile): the holder's process
// number, program, computer, the computer's and the boot's unique ids; then lines of its own,
// "uzytkownik=NAME" and "od=TIME" (UTC, ISO 8601), which older readers skip. The holder writes
// its user itself, since on FAT, exFAT, NTFS through ntfs-3g and on a share with one forced
// account every file belongs to the mount's or the share's account, and writes the time, since
// FAT keeps file times in 2 s steps. A lock file of an older editor, without those lines, names
// its user by its owner and its time by the file's.

#include "plik_platformy.h"
#include "status.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace katalog {

class PlikKatalogu;

inline constexpr char kNazwaBlokady[] = ".~lock.katalog.dat#";

// Who holds the lock file, as far as it tells.
struct PosiadaczBlokady {
    QString uzytkownik; // as the holder wrote it; for an older editor's file, the file's owner
    QString komputer;
    QString program;
    qint64 pid = 0;
    QDateTime od; // when it was taken
};

// What a lock file says of its holder. `poprawna` false for a file that names no process
// (empty: its holder is still writing it, or ended before it wrote).
struct TrescBlokady {
    bool poprawna = false;
    qint64 pid = 0;
    QString program, komputer, uzytkownik;
    QByteArray idKomputera, idUruchomienia;
    QDateTime od;

    static TrescBlokady Czytaj(const QByteArray &tresc);
    // This editor's own, taken now.
    static TrescBlokady Wlasna();
    QByteArray Zapis() const;
    // Whether its holder was a process of this computer that is gone: the computer named by
    // its unique id (by its host name in a file without one), then a boot other than this
    // one, or a process number that no longer runs that program. Never by the file's age: an
    // editor of another computer may hold the catalogue for days.
    bool Porzucona() const;
};

// What taking the lock file came to: ours (succeeded, no holder), held by a live holder
// (succeeded, `posiadacz` says who), or not taken (failed: `status` says why).
struct Zajecie {
    Status status;
    std::optional<PosiadaczBlokady> posiadacz;
};

class BlokadaKatalogu {
public:
    BlokadaKatalogu();
    ~BlokadaKatalogu(); // lets the lock go
    BlokadaKatalogu(const BlokadaKatalogu &) = delete;
    BlokadaKatalogu &operator=(const BlokadaKatalogu &) = delete;

    // Takes the lock file beside the open catalogue `plik`. Succeeds with no holder once it is
    // ours, and with its holder when a live one has it. Fails when the file cannot be made (a
    // folder the user may not write), or the catalogue's link no longer leads to the open
    // catalogue: the caller decides what that means.
    Zajecie Zajmij(const PlikKatalogu &plik);
    // Removes the lock file, when it is ours.
    void Zwolnij();
    bool Trzymana() const { return m_plik.Otwarty(); }

private:
    platforma::Folder m_folder; // where the lock file lies: the working folder, or the link target's
    platforma::Plik m_plik;     // the lock file, open while it is ours
    QByteArray m_tresc; // what we wrote, to know it is still ours when it goes
};

// "użytkownik jan na komputerze PC-KUCHNIA (proces nr 1234, od 3.01.2027 09:15)", with the
// parts the lock file gave.
QString OpisPosiadacza(const PosiadaczBlokady &kto);

} // namespace katalog
