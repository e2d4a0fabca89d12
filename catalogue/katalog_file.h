// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The catalogue file: fixed 73-byte records, record n at byte (n - 1) * 73, its length alone
// telling how many records it holds. Nothing of the catalogue is kept in memory.

#include "status.h"
#include "tranzystor.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

namespace katalog {

// The name the editor opens at start-up, and the one a rewrite leaves behind. Both denote
// the same file: names are matched without regard to case.
inline constexpr char kNazwaKatalogu[] = "katalog.dat";
inline constexpr char kNazwaPoPrzepisaniu[] = "KATALOG.DAT";

// An open catalogue. The handle owns its descriptor and closes it when destroyed, quietly;
// ZamknijKatalog is the close that reports a failure. Move-only, so that exactly one owner
// closes it: a rewrite moves the new catalogue's handle into the caller's.
class PlikKatalogu {
public:
    PlikKatalogu() = default;
    // Takes over an open descriptor.
    explicit PlikKatalogu(int fd) : m_fd(fd) {}
    ~PlikKatalogu();
    PlikKatalogu(PlikKatalogu &&inny) noexcept : m_fd(std::exchange(inny.m_fd, -1)) {}
    PlikKatalogu &operator=(PlikKatalogu &&inny) noexcept;
    PlikKatalogu(const PlikKatalogu &) = delete;
    PlikKatalogu &operator=(const PlikKatalogu &) = delete;

    bool Otwarty() const { return m_fd >= 0; }
    int Deskryptor() const { return m_fd; }

private:
    friend Status ZamknijKatalog(PlikKatalogu &plik);
    int m_fd = -1;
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

// Entries of the working directory whose name equals `nazwa` ignoring ASCII case.
Status ZnajdzWpisy(const char *nazwa, std::vector<QByteArray> &wpisy);

// Opens the one entry whose name equals `nazwa` ignoring case, for reading and writing, or
// creates `nazwa` empty when there is none. Refuses when several entries differ only in case,
// and when the entry is not a regular file. Never truncates.
Status OtworzKatalog(const char *nazwa, PlikKatalogu &plik);
Status PoliczRekordy(const PlikKatalogu &plik, std::int32_t &ilosc);
// A record lying wholly or partly past the end reads as zero bytes there.
Status CzytajRekord(const PlikKatalogu &plik, std::int32_t n, Tranzystor &rekord);
Status CzytajSurowy(const PlikKatalogu &plik, std::int32_t n, RekordBajty &bajty);
// Writes the 73 bytes and flushes them to the disk before returning. On failure the record
// and the file's length are put back as they were, as far as the system lets us.
Status ZapiszRekord(const PlikKatalogu &plik, std::int32_t n, const Tranzystor &rekord);
Status ZapiszSurowy(const PlikKatalogu &plik, std::int32_t n, const RekordBajty &bajty);
Status ZamknijKatalog(PlikKatalogu &plik);

// The lowest-numbered record among 1 ... ilosc whose type, with spaces removed at both ends
// and upper-cased, equals `szukany` (already upper-cased); 0 when none does. Reads the file
// in large sequential blocks.
Status ZnajdzTyp(const PlikKatalogu &plik, std::int32_t ilosc, const QString &szukany,
                 std::int32_t &znaleziony);

} // namespace katalog
