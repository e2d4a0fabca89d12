#include "rewrite.h"

#include "bufor.h"
#include "sysio.h"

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

// Copies bytes [od, do) of `zrodlo` to `cel` at `celOd` through a 1 MiB buffer. (On ext4,
// copy_file_range measured slower here: the fsync after it took half as long again.)
int KopiujBuforem(int zrodlo, std::int64_t od, std::int64_t koniec, int cel, std::int64_t celOd,
                  BuforWyrownany &bufor)
{
    if (!bufor)
        bufor = PrzydzielBufor(kBlok);
    while (od < koniec) {
        // Writes end on block boundaries of the copy, so that whole pages are written.
        const std::int64_t ile = std::min<std::int64_t>(koniec - od, kBlok - celOd % std::int64_t(kBlok));
        const ssize_t n = system::pread(zrodlo, bufor.get(), size_t(ile), off_t(od));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0; // the file ended early; the final length fills the rest with zeros
        for (ssize_t zapisane = 0; zapisane < n;) {
            const ssize_t z = system::pwrite(cel, bufor.get() + zapisane, size_t(n - zapisane), off_t(celOd + zapisane));
            if (z < 0 && errno == EINTR)
                continue;
            if (z <= 0)
                return z < 0 ? errno : ENOSPC;
            zapisane += z;
        }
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

// Copies bytes [od, do) of the catalogue, clipped to its length. Holes of a sparse catalogue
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

int UtrwalFolder()
{
    const int dir = system::openat(AT_FDCWD, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return errno;
    int blad = system::fsync(dir) == 0 ? 0 : errno;
    if (system::close(dir) != 0 && blad == 0)
        blad = errno;
    return blad;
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

// The copy's steps up to and including the replacement. On failure the copy is removed and
// the old catalogue is as it was.
WynikPrzepisania Przepisz(PlikKatalogu &plik, std::int32_t ilosc, std::int32_t k, bool rozsun)
{
    WynikPrzepisania wynik;
    const std::int64_t n = ilosc;

    std::vector<QByteArray> wpisy;
    if (wynik.status = ZnajdzWpisy(kNazwaKatalogu, wpisy); !wynik.status.Udany())
        return wynik;
    if (wpisy.size() != 1) {
        wynik.status = Status::Blad(wpisy.empty()
                ? QStringLiteral("Pliku katalog.dat nie ma już w bieżącym folderze; katalog nie został zmieniony")
                : QStringLiteral("W bieżącym folderze jest kilka plików katalog.dat różniących się "
                                 "tylko wielkością liter; katalog nie został zmieniony"));
        return wynik;
    }
    const QByteArray nazwa = wpisy.front();
    struct stat stKatalogu, stWpisu;
    if (system::fstat(plik.fd, &stKatalogu) != 0 || system::fstatat(AT_FDCWD, nazwa.constData(), &stWpisu, 0) != 0) {
        wynik.status = Status::Blad(QStringLiteral("Nie można odczytać właściwości pliku katalog.dat"), errno);
        return wynik;
    }
    if (stKatalogu.st_dev != stWpisu.st_dev || stKatalogu.st_ino != stWpisu.st_ino) {
        wynik.status = Status::Blad(QStringLiteral("Plik katalog.dat został w międzyczasie zastąpiony innym "
                                                   "plikiem; uruchom edytor ponownie"));
        return wynik;
    }

    // A leftover copy of an interrupted run, in any letter case. A symlink is removed as a
    // link; its target is never touched.
    if (wynik.status = ZnajdzWpisy(kNazwaTymczasowa, wpisy); !wynik.status.Udany())
        return wynik;
    for (const QByteArray &stary : wpisy)
        if (system::unlinkat(AT_FDCWD, stary.constData(), 0) != 0) {
            wynik.status = Status::Blad(QStringLiteral("Nie można usunąć pozostałego pliku %1")
                                                .arg(QString::fromLocal8Bit(stary)), errno);
            return wynik;
        }

    // Never O_TRUNC: a planted link would make that destroy another file. O_EXCL makes sure
    // the copy is a new, empty file of our own.
    const int cel = system::openat(AT_FDCWD, kNazwaTymczasowa, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (cel < 0) {
        wynik.status = Status::Blad(QStringLiteral("Nie można utworzyć pliku %1").arg(NazwaTymczasowa()), errno);
        return wynik;
    }
    const auto porzuc = [&](Status s) {
        system::close(cel);
        system::unlinkat(AT_FDCWD, kNazwaTymczasowa, 0);
        wynik.status = s;
        return wynik;
    };
    struct stat nowy;
    if (system::fstat(cel, &nowy) != 0)
        return porzuc(BladKopii(errno));
    if (!S_ISREG(nowy.st_mode) || nowy.st_nlink != 1)
        return porzuc(Status::Blad(QStringLiteral("Plik %1 nie jest nowym, zwykłym plikiem").arg(NazwaTymczasowa())));

    // Records 1 ... k - 1 (delete) or 1 ... k (insert) stay where they are; the rest move
    // down or up by one. Bytes past the catalogue's end read as zeros, which the final
    // length supplies.
    BuforWyrownany bufor;
    const std::int64_t przed = rozsun ? k : k - 1;
    const std::int64_t doKonca = rozsun ? (k < n ? n + 1 : n) : n - 1;
    int blad = Kopiuj(plik.fd, stKatalogu.st_size, 0, przed * kDlugoscRekordu, cel, 0, bufor);
    if (blad == 0)
        blad = Kopiuj(plik.fd, stKatalogu.st_size, std::int64_t(k) * kDlugoscRekordu, n * kDlugoscRekordu, cel,
                      (rozsun ? k + 1 : k - 1) * kDlugoscRekordu, bufor);
    if (blad == 0 && system::ftruncate(cel, off_t(doKonca * kDlugoscRekordu)) != 0)
        blad = errno;
    if (blad != 0)
        return porzuc(BladKopii(blad));
    if (system::fchmod(cel, stKatalogu.st_mode & 07777) != 0)
        return porzuc(Status::Blad(QStringLiteral("Nie można nadać plikowi %1 uprawnień katalogu").arg(NazwaTymczasowa()), errno));
    if (system::fsync(cel) != 0)
        return porzuc(Status::Blad(QStringLiteral("Nie można utrwalić pliku %1 na dysku").arg(NazwaTymczasowa()), errno));

    // The commit: one atomic step from the old catalogue to the new one.
    if (system::renameat2(AT_FDCWD, kNazwaTymczasowa, AT_FDCWD, nazwa.constData(), 0) != 0)
        return porzuc(Status::Blad(QStringLiteral("Nie można zastąpić katalogu jego nową wersją"), errno));

    // The copy's descriptor is the new catalogue now, already open: nothing after the rename
    // can leave the editor without its file.
    PlikKatalogu stary{std::exchange(plik.fd, cel)};
    ZamknijKatalog(stary);
    wynik.zatwierdzony = true;
    wynik.status = Status::Powodzenie();

    if (const int b = UtrwalFolder()) {
        wynik.status = Status::Blad(QStringLiteral("Katalog został zmieniony, ale nie udało się utrwalić "
                                                   "tej zmiany w folderze; po awarii zasilania może wrócić "
                                                   "jego poprzednia wersja"), b);
        return wynik;
    }
    if (nazwa != kNazwaPoPrzepisaniu) {
        if (const int b = ZmienNazweBezZastepowania(nazwa.constData(), kNazwaPoPrzepisaniu)) {
            wynik.status = Status::Blad(QStringLiteral("Katalog został zmieniony, ale jego nazwy nie udało się "
                                                       "zmienić na %1").arg(QString::fromLatin1(kNazwaPoPrzepisaniu)), b);
            return wynik;
        }
        if (const int b = UtrwalFolder())
            wynik.status = Status::Blad(QStringLiteral("Katalog został zmieniony, ale nie udało się utrwalić "
                                                       "zmiany jego nazwy w folderze"), b);
    }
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
