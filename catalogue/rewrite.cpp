// SPDX-License-Identifier: GPL-3.0-or-later
#include "rewrite.h"

#include "bufor.h"
#include "sysio.h"
#include "we_wy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace katalog {
namespace {

constexpr std::int64_t kDlugoscRekordu = format::kDlugoscRekordu;
constexpr std::size_t kBlok = kRozmiarBufora;

QString NazwaTymczasowa() { return QString::fromLatin1(kNazwaTymczasowa); }

Status BladKopii(int blad)
{
    return Status::Blad(QStringLiteral("Nie można skopiować katalogu do pliku %1").arg(NazwaTymczasowa()), blad);
}

// Copies bytes [od, koniec) of `zrodlo` to `cel` at `celOd` through a 1 MiB buffer. (On
// ext4, copy_file_range measured slower here: the fsync after it took half as long again.)
int KopiujBuforem(int zrodlo, std::int64_t od, std::int64_t koniec, int cel, std::int64_t celOd,
                  BuforWyrownany &bufor)
{
    if (!bufor)
        bufor = PrzydzielBufor(kBlok);
    while (od < koniec) {
        // Writes end on block boundaries of the copy, so that whole pages are written.
        const std::int64_t ile = std::min<std::int64_t>(koniec - od, kBlok - celOd % std::int64_t(kBlok));
        std::int64_t n = 0;
        if (const int blad = CzytajWszystko(zrodlo, bufor.get(), ile, od, n))
            return blad;
        if (n == 0)
            return 0; // the file ended early; the final length fills the rest with zeros
        if (const int blad = PiszWszystko(cel, bufor.get(), n, celOd))
            return blad;
        // Start writing each full block to the disk now, so the disk works while we copy
        // the next one and the final fsync has less left to wait for.
        if ((celOd + n) % std::int64_t(kBlok) == 0
            && system::sync_file_range(cel, off_t(celOd + n - std::int64_t(kBlok)), off_t(kBlok), SYNC_FILE_RANGE_WRITE) != 0
            && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != ESPIPE)
            return errno;
        od += n, celOd += n;
    }
    return 0;
}

// Copies bytes [od, koniec) of the catalogue, clipped to its length. Holes of a sparse catalogue
// stay holes: the copy is new and empty, so skipping them leaves the same zeros.
int Kopiuj(int zrodlo, std::int64_t dlugosc, std::int64_t od, std::int64_t koniec, int cel,
           std::int64_t celOd, BuforWyrownany &bufor)
{
    koniec = std::min(koniec, dlugosc);
    while (od < koniec) {
        std::int64_t dane = system::lseek(zrodlo, off_t(od), SEEK_DATA);
        if (dane < 0 && errno == ENXIO)
            return 0;
        std::int64_t dziura = dane < 0 ? -1 : system::lseek(zrodlo, off_t(dane), SEEK_HOLE);
        if (dane < 0 || dziura < 0) {
            if (errno != EINVAL && errno != EOPNOTSUPP)
                return errno;
            dane = od, dziura = koniec; // no hole reporting here: copy everything
        }
        dane = std::max(dane, od);
        dziura = std::min(dziura, koniec);
        if (dane >= koniec)
            return 0;
        if (const int blad = KopiujBuforem(zrodlo, dane, dziura, cel, celOd + (dane - od), bufor))
            return blad;
        celOd += dziura - od;
        od = dziura;
    }
    return 0;
}

// Renames `z` to `na` only when `na` does not exist yet.
int ZmienNazweBezZastepowania(const char *z, const char *na)
{
    if (system::renameat2(AT_FDCWD, z, AT_FDCWD, na, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    if (system::linkat(AT_FDCWD, z, AT_FDCWD, na, 0) != 0)
        return errno;
    return system::unlinkat(AT_FDCWD, z, 0) == 0 ? 0 : errno;
}

// The catalogue's directory entry, in any letter case, still denotes the open file. Gives
// the entry's name and the file's status.
Status SprawdzKatalog(const PlikKatalogu &plik, QByteArray &nazwa, struct stat &stKatalogu)
{
    std::vector<QByteArray> wpisy;
    if (Status s = ZnajdzWpisy(kNazwaKatalogu, wpisy); !s.Udany())
        return s;
    if (wpisy.size() != 1)
        return Status::Blad(wpisy.empty()
                ? QStringLiteral("Pliku katalog.dat nie ma już w bieżącym folderze; katalog nie został zmieniony")
                : QStringLiteral("W bieżącym folderze jest kilka plików katalog.dat różniących się "
                                 "tylko wielkością liter; katalog nie został zmieniony"));
    nazwa = wpisy.front();
    struct stat stWpisu;
    if (system::fstat(plik.Deskryptor(), &stKatalogu) != 0
        || system::fstatat(AT_FDCWD, nazwa.constData(), &stWpisu, 0) != 0)
        return Status::Blad(QStringLiteral("Nie można odczytać właściwości pliku katalog.dat"), errno);
    if (stKatalogu.st_dev != stWpisu.st_dev || stKatalogu.st_ino != stWpisu.st_ino)
        return Status::Blad(QStringLiteral("Plik katalog.dat został w międzyczasie zastąpiony innym "
                                           "plikiem; uruchom edytor ponownie"));
    return Status::Powodzenie();
}

// Removes a leftover copy of an interrupted run, in any letter case. A symlink is removed
// as a link; its target is never touched.
Status UsunPozostalosci()
{
    std::vector<QByteArray> wpisy;
    if (Status s = ZnajdzWpisy(kNazwaTymczasowa, wpisy); !s.Udany())
        return s;
    for (const QByteArray &stary : wpisy)
        if (system::unlinkat(AT_FDCWD, stary.constData(), 0) != 0)
            return Status::Blad(QStringLiteral("Nie można usunąć pozostałego pliku %1")
                                        .arg(QString::fromLocal8Bit(stary)), errno);
    return Status::Powodzenie();
}

// Creates the copy as a new, empty file of our own. Never O_TRUNC: a planted link would
// make that destroy another file; O_EXCL and O_NOFOLLOW refuse any existing entry.
Status UtworzKopie(PlikKatalogu &kopia)
{
    const int cel = system::openat(AT_FDCWD, kNazwaTymczasowa, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (cel < 0)
        return Status::Blad(QStringLiteral("Nie można utworzyć pliku %1").arg(NazwaTymczasowa()), errno);
    kopia = PlikKatalogu(cel);
    struct stat nowy;
    if (system::fstat(cel, &nowy) != 0)
        return BladKopii(errno);
    if (!S_ISREG(nowy.st_mode) || nowy.st_nlink != 1)
        return Status::Blad(QStringLiteral("Plik %1 nie jest nowym, zwykłym plikiem").arg(NazwaTymczasowa()));
    return Status::Powodzenie();
}

// Copies records 1 ... n of the catalogue (n = ilosc, whatever the file's own length) into
// the empty copy, leaving out record k or opening a position behind it. Record r lies at
// bytes [(r - 1) * 73, r * 73):
//
//               records      source bytes       target bytes             copy's final length
//   delete k    1 ... k-1    [0, (k-1)*73)      [0, (k-1)*73)
//               k+1 ... n    [k*73, n*73)       [(k-1)*73, (n-1)*73)     (n-1)*73
//   insert k    1 ... k      [0, k*73)          [0, k*73)
//               k+1 ... n    [k*73, n*73)       [(k+1)*73, (n+1)*73)     (n+1)*73 when k < n,
//                                                                        n*73 when k = n
//
// An insert behind the last record moves nothing up, so nothing lies behind record n and the
// new position n + 1 stays past the end. Source bytes past the catalogue's end read as
// zeros, which the final length supplies; so does position k + 1 of an insert.
int KopiujRekordy(const PlikKatalogu &plik, std::int64_t dlugosc, std::int64_t n, std::int64_t k, bool rozsun,
                  const PlikKatalogu &kopia)
{
    const std::int64_t przed = rozsun ? k : k - 1;
    const std::int64_t doPrzesuniecia = rozsun ? k + 1 : k - 1; // target record of source k + 1, less one
    const std::int64_t dlugoscKopii = rozsun ? (k < n ? n + 1 : n) : n - 1;
    BuforWyrownany bufor;
    int blad = Kopiuj(plik.Deskryptor(), dlugosc, 0, przed * kDlugoscRekordu, kopia.Deskryptor(), 0, bufor);
    if (blad == 0)
        blad = Kopiuj(plik.Deskryptor(), dlugosc, k * kDlugoscRekordu, n * kDlugoscRekordu, kopia.Deskryptor(),
                      doPrzesuniecia * kDlugoscRekordu, bufor);
    if (blad == 0 && system::ftruncate(kopia.Deskryptor(), off_t(dlugoscKopii * kDlugoscRekordu)) != 0)
        blad = errno;
    return blad;
}

// Gives the copy the catalogue's permission bits and puts it on the disk.
Status UtrwalKopie(const PlikKatalogu &kopia, const struct stat &stKatalogu)
{
    if (system::fchmod(kopia.Deskryptor(), stKatalogu.st_mode & 07777) != 0)
        return Status::Blad(QStringLiteral("Nie można nadać plikowi %1 uprawnień katalogu").arg(NazwaTymczasowa()), errno);
    if (system::fsync(kopia.Deskryptor()) != 0)
        return Status::Blad(QStringLiteral("Nie można utrwalić pliku %1 na dysku").arg(NazwaTymczasowa()), errno);
    return Status::Powodzenie();
}

// The steps after the replacement, which can only warn: the folder's flush, and the name
// KATALOG.DAT for a catalogue found under another letter case.
Status DokonczPoZatwierdzeniu(const QByteArray &nazwa)
{
    if (const int b = UtrwalFolder())
        return Status::Blad(QStringLiteral("Katalog został zmieniony, ale nie udało się utrwalić "
                                           "tej zmiany w folderze; po awarii zasilania może wrócić "
                                           "jego poprzednia wersja"), b);
    if (nazwa != kNazwaPoPrzepisaniu) {
        if (const int b = ZmienNazweBezZastepowania(nazwa.constData(), kNazwaPoPrzepisaniu))
            return Status::Blad(QStringLiteral("Katalog został zmieniony, ale jego nazwy nie udało się "
                                               "zmienić na %1").arg(QString::fromLatin1(kNazwaPoPrzepisaniu)), b);
        if (const int b = UtrwalFolder())
            return Status::Blad(QStringLiteral("Katalog został zmieniony, ale nie udało się utrwalić "
                                               "zmiany jego nazwy w folderze"), b);
    }
    return Status::Powodzenie();
}

// The whole rewrite. Until the rename the old catalogue is untouched, and on failure the
// copy is removed; after it `plik` is the new catalogue.
WynikPrzepisania Przepisz(PlikKatalogu &plik, std::int32_t ilosc, std::int32_t k, bool rozsun)
{
    WynikPrzepisania wynik;
    QByteArray nazwa;
    struct stat stKatalogu;
    if (wynik.status = SprawdzKatalog(plik, nazwa, stKatalogu); !wynik.status.Udany())
        return wynik;
    if (wynik.status = UsunPozostalosci(); !wynik.status.Udany())
        return wynik;

    PlikKatalogu kopia;
    const auto porzuc = [&](Status s) {
        ZamknijKatalog(kopia);
        system::unlinkat(AT_FDCWD, kNazwaTymczasowa, 0);
        wynik.status = s;
        return wynik;
    };
    if (Status s = UtworzKopie(kopia); !s.Udany())
        return kopia.Otwarty() ? porzuc(s) : (wynik.status = s, wynik);
    if (const int blad = KopiujRekordy(plik, stKatalogu.st_size, ilosc, k, rozsun, kopia))
        return porzuc(BladKopii(blad));
    if (Status s = UtrwalKopie(kopia, stKatalogu); !s.Udany())
        return porzuc(s);

    // The commit: one atomic step from the old catalogue to the new one.
    if (system::renameat2(AT_FDCWD, kNazwaTymczasowa, AT_FDCWD, nazwa.constData(), 0) != 0)
        return porzuc(Status::Blad(QStringLiteral("Nie można zastąpić katalogu jego nową wersją"), errno));

    // The copy's descriptor is the new catalogue now, already open: nothing after the rename
    // can leave the editor without its file. The old handle closes here.
    plik = std::move(kopia);
    wynik.zatwierdzony = true;
    wynik.status = DokonczPoZatwierdzeniu(nazwa);
    return wynik;
}

} // namespace

WynikPrzepisania RozsunRekordy(PlikKatalogu &plik, std::int32_t ilosc, std::int32_t k)
{
    return Przepisz(plik, ilosc, k, true);
}

WynikPrzepisania UsunRekord(PlikKatalogu &plik, std::int32_t ilosc, std::int32_t k)
{
    return Przepisz(plik, ilosc, k, false);
}

} // namespace katalog
