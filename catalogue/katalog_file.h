// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The catalogue file: fixed 73-byte records, record n at byte (n - 1) * 73, its length alone
// telling how many records it holds. Nothing of the catalogue is kept in memory.

#include "plik_platformy.h"
#include "status.h"
#include "tranzystor.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

namespace katalog {

// The name the editor opens at start-up, and the one a rewrite leaves behind. Both denote
// the same file: names are matched without regard to case.
inline constexpr char kNazwaKatalogu[] = "katalog.dat";
inline constexpr char kNazwaPoPrzepisaniu[] = "KATALOG.DAT";

// An open catalogue. The handle owns its open file (a platforma::Plik) and closes it when
// destroyed, quietly; ZamknijKatalog is the close that reports a failure. Move-only, so that
// exactly one owner closes it: a rewrite moves the new catalogue's handle into the caller's.
//
// Besides the descriptor it knows what the check before every write starts from: the name
// of the catalogue's entry in the working folder, and the length and the change time (ctime)
// that this editor's own operations left the file, or that the last check found harmless.
//
// After a rewrite whose copy was built unnamed, the reads and writes go through a second
// descriptor, opened by the catalogue's name, so that programs watching the folder see them
// under that name; the copy's own descriptor stays open beside it, as it holds the lock.
class PlikKatalogu {
public:
    PlikKatalogu() = default;
    // Takes over the open file that the working folder's entry `nazwa` names, `dlugosc`
    // bytes long.
    PlikKatalogu(platforma::Plik plik, QByteArray nazwa, std::int64_t dlugosc)
        : m_plik(std::move(plik)), m_nazwa(std::move(nazwa)), m_dlugosc(dlugosc) {}
    PlikKatalogu(PlikKatalogu &&inny) noexcept = default;
    PlikKatalogu &operator=(PlikKatalogu &&inny) noexcept = default;

    bool Otwarty() const { return m_plik.Otwarty(); }
    // The open file that reads and writes go through, for the platform layer's calls.
    platforma::Plik &PlikWeWy() { return m_plik; }
    const platforma::Plik &PlikWeWy() const { return m_plik; }
    const QByteArray &Nazwa() const { return m_nazwa; }
    // kDlugoscNieznana after a failed write that could not be taken back and whose result
    // could not be read: the next check then takes the file's length as ours.
    static constexpr std::int64_t kDlugoscNieznana = -1;
    std::int64_t Dlugosc() const { return m_dlugosc; }
    // The change time in nanoseconds that this editor's own last operation left the file;
    // kCzasNieznany when it could not be read after that operation.
    static constexpr std::int64_t kCzasNieznany = INT64_MIN;
    std::int64_t CzasZmiany() const { return m_czasZmiany; }
    // Opened for reading only, because opening for writing was refused with this failure
    // (no rights or a read-only file system; a file another program holds open without
    // letting others write; a handle lost in a refused replacement); no failure for a
    // catalogue open for writing.
    Blad PowodTylkoDoOdczytu() const { return m_tylkoDoOdczytu; }
    bool TylkoDoOdczytu() const { return bool(m_tylkoDoOdczytu); }
    // Whether it lives where another computer may change it (platforma::DyskSieciowy), asked
    // once per descriptor.
    bool Sieciowy() const;

    void UstawNazwe(QByteArray nazwa) { m_nazwa = std::move(nazwa); }
    void UstawDlugosc(std::int64_t dlugosc) { m_dlugosc = dlugosc; }
    void UstawTylkoDoOdczytu(Blad powod) { m_tylkoDoOdczytu = powod; }
    void UstawCzasZmiany(std::int64_t czas) { m_czasZmiany = czas; }
    // Reads and writes go through `plik` from now on; the present file, which holds the
    // lock, stays open beside it until the handle closes.
    void UstawPlikWeWy(platforma::Plik plik);
    // For the replacement of the catalogue (platforma::ZastapKatalog): its open files, closed
    // ones included. Where the replacement must let them go it closes them, and the handle
    // then holds no file.
    std::array<platforma::Plik *, 2> Pliki() { return {&m_plik, &m_plikBlokady}; }

private:
    friend Status ZamknijKatalog(PlikKatalogu &plik);
    platforma::Plik m_plik;
    platforma::Plik m_plikBlokady; // the copy's open file with the lock, once m_plik is another one
    QByteArray m_nazwa;
    std::int64_t m_dlugosc = 0;
    std::int64_t m_czasZmiany = kCzasNieznany;
    Blad m_tylkoDoOdczytu;
    mutable signed char m_sieciowy = -1; // unknown until asked
};

// The record the window shows, as the editor read it from the file: the check before a write
// compares it with the disk, so that a change made in place by another program (a backup
// copied over the catalogue, a record written by another program) is not overwritten.
struct RekordPokazany {
    std::int32_t numer = 0;
    RekordBajty bajty{};
};

// Byte offset of record n (n >= 1), in 64 bits: in 32 bits it would overflow past record
// 29,417,585, a file of only 2.1 GB.
constexpr std::int64_t PozycjaRekordu(std::int32_t n)
{
    return (std::int64_t(n) - 1) * format::kDlugoscRekordu;
}

// File length / 73 rounded to nearest (73 is odd, so there is no tie), at least 1, and no
// more than a 32-bit record number can address.
std::int32_t LiczbaRekordow(std::int64_t dlugoscPliku);
// The same rounding without the bounds: 0 for a file of 36 bytes or fewer, and more than a
// record number can address for a file that large.
constexpr std::int64_t RekordyWPliku(std::int64_t dlugoscPliku)
{
    return (dlugoscPliku + format::kDlugoscRekordu / 2) / format::kDlugoscRekordu;
}

// Whether two names are equal ignoring ASCII letter case, as the catalogue's names are matched.
bool RowneBezWielkosci(const char *a, const char *b);
// Entries of the folder `folder` whose name equals `nazwa` ignoring ASCII case.
Status ZnajdzWpisy(const char *nazwa, std::vector<QByteArray> &wpisy, const char *folder = ".");

// Opens the one entry whose name equals `nazwa` ignoring case, for reading and writing, or
// creates `nazwa` empty when there is none. Refuses when several entries differ only in case,
// and when the entry is not a regular file. Never truncates. A file that cannot be opened
// for writing (no right to, a read-only mount) is opened for reading only.
//
// One editor per catalogue: the open file takes an exclusive lock of its open file
// description (a shared one when read-only) on one byte past the records, and a catalogue
// that another editor holds is refused. The lock binds editors only; readers are not
// blocked, nor are their own locks of the records.
//
// A katalog.dat that is a symbolic link is followed only where nobody else could have
// planted it, by the rule the kernel's protected_symlinks applies to sticky folders: the
// link is the user's own or the folder owner's, or others may not write the folder.
Status OtworzKatalog(const char *nazwa, PlikKatalogu &plik);
// Makes a catalogue opened for writing one that is only browsed, for the reason `powod`:
// every write is refused from now on, and its lock becomes the shared one of a
// read-only editor, which other read-only editors may share.
void TylkoDoPrzegladania(PlikKatalogu &plik, Blad powod);
// The check before every write. Refused, as a Status::ObcaZmiana, only what a write would
// put at risk: the working folder's entry no longer denotes the open file (another program
// replaced, renamed or removed the catalogue), or the record `pokazany`, when given, no
// longer holds on disk the bytes the editor read, or lies past the end of a file that
// another program shortened. A length or a change time other than the ones this editor's
// own operations left is no refusal by itself: once the look finds nothing at risk, the
// handle takes them as its own. Refuses a read-only catalogue as well. One look at the open
// file, one at its entry and, with `pokazany`, one read of 73 bytes.
Status SprawdzKatalog(PlikKatalogu &plik, const RekordPokazany *pokazany = nullptr);
Status PoliczRekordy(const PlikKatalogu &plik, std::int32_t &ilosc);
// The open file's length now.
Status DlugoscKatalogu(const PlikKatalogu &plik, std::int64_t &dlugosc);
// After another program put a new file in the catalogue's place (its own rewrite, a copy
// renamed over it): opens what the name denotes now as the start-up does, with the editors'
// lock and the rule for links, into `plik`, whose old file then closes; `przejety` tells that
// it did. Nothing while the name still denotes the open file, nor when no entry of the name
// is left (none is created: the check before a write reports it). A file that cannot be
// taken (another editor holds it, it is no regular file) leaves `plik` as it was, and the
// status says why.
struct [[nodiscard]] Przejecie {
    Status status;
    bool przejety = false;
};
Przejecie OtworzPonownie(PlikKatalogu &plik);
// A record lying wholly or partly past the end reads as zero bytes there. On a network file
// system it reads what the server holds now.
Status CzytajSurowy(const PlikKatalogu &plik, std::int32_t n, RekordBajty &bajty);
// Writes the 73 bytes and flushes them to the disk before returning, after SprawdzKatalog. On
// failure the record and the file's length are put back as they were, as far as the system
// lets us.
Status ZapiszRekord(PlikKatalogu &plik, std::int32_t n, const Tranzystor &rekord,
                   const RekordPokazany *pokazany = nullptr);
Status ZapiszSurowy(PlikKatalogu &plik, std::int32_t n, const RekordBajty &bajty,
                    const RekordPokazany *pokazany = nullptr);
// Writes `bajty` as a new record behind the last one, after SprawdzKatalog: record ilosc + 1
// while the file keeps the length this editor's own operations left (`ilosc` may count a
// position that an insert opened past the end), else behind the last record the file holds
// now, so that a record another program appended is never written over. `numer` receives
// the new record's number.
Status DopiszRekord(PlikKatalogu &plik, std::int32_t ilosc, const RekordBajty &bajty, const RekordPokazany *pokazany,
                    std::int32_t &numer);
Status ZamknijKatalog(PlikKatalogu &plik);

} // namespace katalog
