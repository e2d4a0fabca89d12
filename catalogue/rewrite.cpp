// SPDX-License-Identifier: GPL-3.0-or-later
#include "rewrite.h"

#include "bufor.h"
#include "sysio.h"
#include "we_wy.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include <memory>
#include <new>
#include <utility>

namespace katalog {
namespace {

constexpr std::int64_t kDlugoscRekordu = format::kDlugoscRekordu;
constexpr std::size_t kBlok = kRozmiarBufora;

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

// The records before the change point keep their place. Where the file system can share
// extents (XFS with reflink, btrfs), the new copy shares the whole 1 MiB blocks of the first
// `ile` bytes with the catalogue instead of copying them; `wspolne` receives how many bytes
// it shares, and the caller copies the rest, from there on, through the buffer. 1 MiB is a
// multiple of every block size these file systems use, so the share is never refused for
// its alignment. Where sharing is refused (ext4, tmpfs, FUSE, Windows), `wspolne` is 0 and
// the whole copy goes through the buffer; any other failure is returned. Only the unmoved
// part is shared: the records behind the change point move by one record, which no block
// boundary follows.
int WspolnyPoczatek(int zrodlo, std::int64_t ile, int cel, std::int64_t &wspolne)
{
    wspolne = 0;
    const std::int64_t bloki = ile / std::int64_t(kBlok) * std::int64_t(kBlok);
    if (bloki == 0)
        return 0;
    if (system::ioctl_ficlonerange(zrodlo, 0, off_t(bloki), cel, 0) != 0) {
        if (errno == EOPNOTSUPP || errno == ENOTTY || errno == EXDEV || errno == EINVAL || errno == ENOSYS)
            return 0;
        return errno;
    }
    wspolne = bloki;
    return 0;
}

// Where the catalogue really lives, which is where its copy is built and renamed: its entry
// in the working folder or, for a symlink, the link's final target, so that the link stays
// a link and the file it points to receives the new catalogue.
struct MiejsceKatalogu {
    int folder = AT_FDCWD;          // the target's folder, owned; or the working folder
    QByteArray sciezkaFolderu = "."; // the same folder, for listing its entries
    QByteArray nazwa;               // the catalogue's name in that folder
    bool dowiazanie = false;

    MiejsceKatalogu() = default;
    MiejsceKatalogu(const MiejsceKatalogu &) = delete;
    MiejsceKatalogu &operator=(const MiejsceKatalogu &) = delete;
    ~MiejsceKatalogu()
    {
        if (folder != AT_FDCWD)
            system::close(folder);
    }
};

// The full path of the entry `nazwa` of the folder where the catalogue lives, for a message:
// the copy is built there, which for a symlink may be a folder the user did not start the
// editor in.
QString SciezkaWMiejscu(const MiejsceKatalogu &miejsce, const QByteArray &nazwa)
{
    if (miejsce.folder == AT_FDCWD)
        return PelnaSciezka(nazwa);
    QByteArray sciezka = miejsce.sciezkaFolderu;
    if (!sciezka.endsWith('/'))
        sciezka += '/';
    return QString::fromLocal8Bit(sciezka + nazwa);
}

QString NazwaTymczasowa(const MiejsceKatalogu &miejsce) { return SciezkaWMiejscu(miejsce, kNazwaTymczasowa); }

Status BladKopii(const MiejsceKatalogu &miejsce, int blad)
{
    return Status::Blad(QStringLiteral("Nie można skopiować katalogu do pliku %1").arg(NazwaTymczasowa(miejsce)), blad);
}

// Flushes the folder where the catalogue lives.
int UtrwalFolder(int folder)
{
    if (folder == AT_FDCWD)
        return katalog::UtrwalFolder();
    return system::fsync(folder) == 0 ? 0 : errno;
}

// Finds where the catalogue entry `wpis` of the working folder really lives; for a symlink
// that is the final target, checked to be the open catalogue.
Status ZnajdzMiejsce(const QByteArray &wpis, const struct stat &stKatalogu, MiejsceKatalogu &miejsce)
{
    struct stat st;
    if (system::fstatat(AT_FDCWD, wpis.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Status::Blad(QStringLiteral("Nie można odczytać właściwości pliku katalog.dat"), errno);
    miejsce.nazwa = wpis;
    if (!S_ISLNK(st.st_mode))
        return Status::Powodzenie();
    char cel[PATH_MAX];
    if (!system::realpath(wpis.constData(), cel))
        return Status::Blad(QStringLiteral("Nie można ustalić, dokąd prowadzi dowiązanie katalog.dat"), errno);
    const QByteArray sciezka(cel);
    const qsizetype ukosnik = sciezka.lastIndexOf('/');
    miejsce.dowiazanie = true;
    miejsce.sciezkaFolderu = ukosnik <= 0 ? QByteArray("/") : sciezka.left(ukosnik);
    miejsce.nazwa = sciezka.mid(ukosnik + 1);
    // The leftover copy's removal would remove the catalogue itself.
    if (miejsce.nazwa.compare(kNazwaTymczasowa, Qt::CaseInsensitive) == 0)
        return Status::Blad(QStringLiteral("Dowiązanie katalog.dat prowadzi do pliku %1, a tej nazwy wstawianie "
                                           "i usuwanie rekordu używa dla kopii katalogu. Nadaj temu plikowi "
                                           "inną nazwę i popraw dowiązanie; katalog nie został zmieniony")
                                    .arg(QString::fromLocal8Bit(sciezka)));
    const QString folder = QString::fromLocal8Bit(miejsce.sciezkaFolderu);
    const int fd = system::openat(AT_FDCWD, miejsce.sciezkaFolderu.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Status::Blad(QStringLiteral("Nie można otworzyć folderu %1, w którym leży katalog").arg(folder), errno);
    miejsce.folder = fd;
    if (system::fstatat(fd, miejsce.nazwa.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Status::Blad(QStringLiteral("Nie można odczytać właściwości pliku %1").arg(QString::fromLocal8Bit(sciezka)), errno);
    if (st.st_dev != stKatalogu.st_dev || st.st_ino != stKatalogu.st_ino)
        return Status::ObcaZmiana(QStringLiteral("Inny program zastąpił plik katalog.dat innym plikiem"));
    return Status::Powodzenie();
}

// The checks before a rewrite: the check before every write, then what a rewrite cannot
// carry over. Gives the catalogue's status and where it lives.
Status SprawdzPrzedPrzepisaniem(const PlikKatalogu &plik, const RekordPokazany *pokazany, struct stat &stKatalogu,
                                MiejsceKatalogu &miejsce)
{
    if (Status s = SprawdzKatalog(plik, &stKatalogu, pokazany); !s.Udany())
        return s;
    std::vector<QByteArray> wpisy;
    if (Status s = ZnajdzWpisy(kNazwaKatalogu, wpisy); !s.Udany())
        return s;
    if (wpisy.size() > 1)
        return Status::Blad(QStringLiteral("W bieżącym folderze jest kilka plików katalog.dat różniących się "
                                           "tylko wielkością liter; katalog nie został zmieniony"));
    // The records behind the last number a record can have would be lost.
    if (RekordyWPliku(stKatalogu.st_size) > std::numeric_limits<std::int32_t>::max())
        return Status::Blad(QStringLiteral("Katalog ma więcej rekordów, niż może objąć numer rekordu (%1). "
                                           "Wstawienie lub usunięcie rekordu zgubiłoby rekordy o dalszych "
                                           "numerach; katalog nie został zmieniony")
                                    .arg(std::numeric_limits<std::int32_t>::max()));
    return ZnajdzMiejsce(plik.Nazwa(), stKatalogu, miejsce);
}

// The refusal when another editor's rewrite holds the name KATALOG.TMP where the copy is built.
Status InnyEdytorWFolderze(const MiejsceKatalogu &miejsce)
{
    const QString folder = miejsce.folder == AT_FDCWD ? FolderRoboczy() : QString::fromLocal8Bit(miejsce.sciezkaFolderu);
    return Status::Blad(QStringLiteral("Inny edytor wstawia lub usuwa właśnie rekord w folderze %1 (jego kopia "
                                       "katalogu to %2). Spróbuj ponownie za chwilę; katalog nie został zmieniony")
                                .arg(folder, NazwaTymczasowa(miejsce)));
}

// Whether the leftover `wpis` is a regular file that another open file holds locked: the
// copy of another editor's rewrite that is running now. A link is not followed.
Status SprawdzCudzaKopie(const MiejsceKatalogu &miejsce, const QByteArray &wpis, const struct stat &stKatalogu,
                         bool &zwykly)
{
    zwykly = false;
    const int fd = system::openat(miejsce.folder, wpis.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENXIO)
            return Status::Powodzenie(); // a link, a socket: nobody's copy
        return Status::Blad(QStringLiteral("Nie można sprawdzić, czy pozostały plik %1 nie jest kopią katalogu "
                                           "tworzoną właśnie przez inny edytor").arg(SciezkaWMiejscu(miejsce, wpis)), errno);
    }
    const PlikKatalogu pozostaly(fd);
    struct stat st = {};
    zwykly = system::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Another name of the catalogue itself carries our own lock.
    const bool katalog = st.st_dev == stKatalogu.st_dev && st.st_ino == stKatalogu.st_ino;
    if (zwykly && !katalog && ZablokowanyPrzezInnych(fd))
        return InnyEdytorWFolderze(miejsce);
    return Status::Powodzenie();
}

// Removes a leftover copy of an interrupted run, in any letter case, from the folder where
// the copy is built. A symlink is removed as a link; its target is never touched. A copy
// that another editor holds locked is refused, and so is a regular file in a folder that has
// no katalog.dat: it may be that folder's only catalogue, which the editor restores when it
// starts there. Then refuses a catalogue that has other names still (hard links): a rewrite
// replaces the file, and those names would keep the old version. A leftover may itself have
// been such a name.
Status UsunPozostalosci(const PlikKatalogu &plik, struct stat &stKatalogu, const MiejsceKatalogu &miejsce)
{
    std::vector<QByteArray> wpisy;
    if (Status s = ZnajdzWpisy(kNazwaTymczasowa, wpisy, miejsce.sciezkaFolderu.constData()); !s.Udany())
        return s;
    std::vector<QByteArray> katalogi;
    if (!wpisy.empty())
        if (Status s = ZnajdzWpisy(kNazwaKatalogu, katalogi, miejsce.sciezkaFolderu.constData()); !s.Udany())
            return s;
    for (const QByteArray &stary : wpisy) {
        bool zwykly = false;
        if (Status s = SprawdzCudzaKopie(miejsce, stary, stKatalogu, zwykly); !s.Udany())
            return s;
        if (zwykly && katalogi.empty())
            return Status::Blad(QStringLiteral("W folderze %1 nie ma pliku katalog.dat, jest natomiast plik %2: może "
                                               "to być jedyna kopia katalogu tego folderu, pozostała po przerwanym "
                                               "wstawianiu lub usuwaniu rekordu, więc edytor jej nie usuwa. "
                                               "Uruchom edytor w tamtym folderze: zaproponuje jej przywrócenie. "
                                               "Katalog nie został zmieniony")
                                        .arg(QString::fromLocal8Bit(miejsce.sciezkaFolderu), SciezkaWMiejscu(miejsce, stary)));
    }
    for (const QByteArray &stary : wpisy)
        if (system::unlinkat(miejsce.folder, stary.constData(), 0) != 0)
            return Status::Blad(QStringLiteral("Nie można usunąć pozostałego pliku %1")
                                        .arg(SciezkaWMiejscu(miejsce, stary)), errno);
    if (!wpisy.empty() && system::fstat(plik.Deskryptor(), &stKatalogu) != 0)
        return Status::Blad(QStringLiteral("Nie można odczytać właściwości pliku katalog.dat"), errno);
    if (stKatalogu.st_nlink > 1)
        return Status::Blad(QStringLiteral("Plik katalog.dat ma jeszcze inne nazwy (dowiązania twarde; "
                                           "wszystkich nazw: %1). Wstawienie lub usunięcie rekordu zastępuje "
                                           "plik nowym, a pozostałe nazwy wskazywałyby dalej jego starą wersję; "
                                           "katalog nie został zmieniony").arg(qulonglong(stKatalogu.st_nlink)));
    return Status::Powodzenie();
}

// Whether the name KATALOG.TMP in the copy's folder still denotes this rewrite's own copy: 1
// when it does, 0 when it denotes another file or none, -1 with errno when it cannot be
// looked at.
int NazwaWskazujeKopie(const MiejsceKatalogu &miejsce, const struct stat &stKopii)
{
    struct stat st;
    if (system::fstatat(miejsce.folder, kNazwaTymczasowa, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : -1;
    return st.st_dev == stKopii.st_dev && st.st_ino == stKopii.st_ino ? 1 : 0;
}

// The check of the copy's name, as a status: a name that is another's is another editor's
// rewrite, which then holds it; `nazwana` then tells that the name is not ours to remove.
Status SprawdzNazweKopii(const MiejsceKatalogu &miejsce, const struct stat &stKopii, bool &nazwana)
{
    switch (NazwaWskazujeKopie(miejsce, stKopii)) {
    case 1:
        return Status::Powodzenie();
    case 0:
        nazwana = false;
        return InnyEdytorWFolderze(miejsce);
    default:
        return Status::Blad(QStringLiteral("Nie można odczytać właściwości pliku %1").arg(NazwaTymczasowa(miejsce)), errno);
    }
}

// Creates the copy as a new, empty file of our own: unnamed where the file system can, so
// that a program stopped during the copy leaves nothing behind; else as KATALOG.TMP. Never
// O_TRUNC: a planted link would make that destroy another file; O_EXCL and O_NOFOLLOW refuse
// any existing entry. `nazwana` tells whether KATALOG.TMP now exists and is ours.
Status UtworzKopie(const MiejsceKatalogu &miejsce, PlikKatalogu &kopia, struct stat &stKopii, bool &nazwana)
{
    nazwana = false;
    int cel = system::openat(miejsce.folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (cel < 0) {
        if (errno != EISDIR && errno != EOPNOTSUPP && errno != EINVAL)
            return Status::Blad(QStringLiteral("Nie można utworzyć pliku %1").arg(NazwaTymczasowa(miejsce)), errno);
        cel = system::openat(miejsce.folder, kNazwaTymczasowa, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (cel < 0)
            return Status::Blad(QStringLiteral("Nie można utworzyć pliku %1").arg(NazwaTymczasowa(miejsce)), errno);
        nazwana = true;
    }
    kopia = PlikKatalogu(cel, kNazwaTymczasowa, 0);
    // Locked at once, as the catalogue is: from now on another editor's rewrite in this
    // folder neither removes the copy nor takes its name.
    if (const int blad = ZalozBlokade(cel, F_WRLCK))
        return Status::Blad(QStringLiteral("Nie można zablokować pliku %1 przed innymi edytorami").arg(NazwaTymczasowa(miejsce)),
                            blad);
    if (system::fstat(cel, &stKopii) != 0)
        return BladKopii(miejsce, errno);
    if (!S_ISREG(stKopii.st_mode) || stKopii.st_nlink != (nazwana ? 1u : 0u))
        return Status::Blad(QStringLiteral("Plik %1 nie jest nowym, zwykłym plikiem").arg(NazwaTymczasowa(miejsce)));
    // Between the creation and the lock, another editor's clean-up may have removed it.
    return nazwana ? SprawdzNazweKopii(miejsce, stKopii, nazwana) : Status::Powodzenie();
}

// Copies records 1 ... n of the catalogue (n = ilosc, whatever the file's own length) into
// the empty copy, leaving out record k or opening a position behind it, and gives the copy
// its final length in `dlugoscKopii`. Record r lies at bytes [(r - 1) * 73, r * 73):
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
                  const PlikKatalogu &kopia, std::int64_t &dlugoscKopii)
{
    const std::int64_t przed = rozsun ? k : k - 1;
    const std::int64_t doPrzesuniecia = rozsun ? k + 1 : k - 1; // target record of source k + 1, less one
    dlugoscKopii = (rozsun ? (k < n ? n + 1 : n) : n - 1) * kDlugoscRekordu;
    BuforWyrownany bufor;
    std::int64_t wspolne = 0;
    int blad = WspolnyPoczatek(plik.Deskryptor(), std::min(przed * kDlugoscRekordu, dlugosc), kopia.Deskryptor(), wspolne);
    if (blad == 0)
        blad = Kopiuj(plik.Deskryptor(), dlugosc, wspolne, przed * kDlugoscRekordu, kopia.Deskryptor(), wspolne, bufor);
    if (blad == 0)
        blad = Kopiuj(plik.Deskryptor(), dlugosc, k * kDlugoscRekordu, n * kDlugoscRekordu, kopia.Deskryptor(),
                      doPrzesuniecia * kDlugoscRekordu, bufor);
    if (blad == 0 && system::ftruncate(kopia.Deskryptor(), off_t(dlugoscKopii)) != 0)
        blad = errno;
    return blad;
}

// Whether `fd` already has the attribute with this value: a new file may be given one that
// it may not set itself (a security label), and then carries the same already. Leaves errno
// as it found it.
bool RownyAtrybut(int fd, const char *nazwa, const char *wartosc, std::size_t ile)
{
    const int blad = errno;
    std::vector<char> jest(ile + 1);
    const ssize_t n = system::fgetxattr(fd, nazwa, jest.data(), jest.size());
    errno = blad;
    return n == ssize_t(ile) && std::memcmp(jest.data(), wartosc, ile) == 0;
}

// A folder's default ACL gives the new copy an access ACL of its own. A catalogue without
// one must not gain it: its named entries would let in users the catalogue kept out. Removes
// it from `cel` when `zrodlo` has none; one that `zrodlo` has is copied with the others.
int UsunNabytaAcl(int zrodlo, int cel)
{
    constexpr char kAcl[] = "system.posix_acl_access";
    const auto brak = [] { return errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP; };
    if (system::fgetxattr(zrodlo, kAcl, nullptr, 0) >= 0)
        return 0;
    if (!brak())
        return errno;
    if (system::fgetxattr(cel, kAcl, nullptr, 0) < 0)
        return brak() ? 0 : errno;
    return system::fremovexattr(cel, kAcl) == 0 ? 0 : errno;
}

// Copies every extended attribute of `zrodlo` to `cel`, POSIX ACLs included (they are the
// system.posix_acl_* attributes). A file system without attributes has none to copy.
int KopiujAtrybuty(int zrodlo, int cel)
{
    if (const int blad = UsunNabytaAcl(zrodlo, cel))
        return blad;
    ssize_t dlugosc = system::flistxattr(zrodlo, nullptr, 0);
    if (dlugosc < 0)
        return errno == ENOTSUP || errno == EOPNOTSUPP ? 0 : errno;
    if (dlugosc == 0)
        return 0;
    std::vector<char> nazwy(static_cast<std::size_t>(dlugosc));
    if ((dlugosc = system::flistxattr(zrodlo, nazwy.data(), nazwy.size())) < 0)
        return errno;
    std::vector<char> wartosc;
    for (const char *nazwa = nazwy.data(); nazwa < nazwy.data() + dlugosc; nazwa += std::strlen(nazwa) + 1) {
        ssize_t ile = system::fgetxattr(zrodlo, nazwa, nullptr, 0);
        if (ile >= 0) {
            wartosc.resize(std::size_t(ile) + 1);
            ile = system::fgetxattr(zrodlo, nazwa, wartosc.data(), std::size_t(ile));
        }
        if (ile < 0)
            return errno;
        if (system::fsetxattr(cel, nazwa, wartosc.data(), std::size_t(ile), 0) != 0
            && !RownyAtrybut(cel, nazwa, wartosc.data(), std::size_t(ile)))
            return errno;
    }
    return 0;
}

// Gives the copy the catalogue's owner, group and permission bits. Owner and group come
// first, as changing them clears the set-id bits that the permissions then restore. Where
// the system refuses the owner, the rewrite goes on, and `wlasciciel` holds the warning for
// after it.
Status NadajWlascicielaIUprawnienia(const MiejsceKatalogu &miejsce, const PlikKatalogu &kopia, const struct stat &stKopii,
                                    const struct stat &stKatalogu, Status &wlasciciel)
{
    const int cel = kopia.Deskryptor();
    if (stKopii.st_uid != stKatalogu.st_uid || stKopii.st_gid != stKatalogu.st_gid) {
        if (system::fchown(cel, stKatalogu.st_uid, stKatalogu.st_gid) != 0) {
            const int blad = errno;
            // A member of the catalogue's group may still give the copy that group.
            if (stKopii.st_gid != stKatalogu.st_gid)
                system::fchown(cel, uid_t(-1), stKatalogu.st_gid);
            wlasciciel = Status::Blad(QStringLiteral("Katalog został zmieniony, ale system nie pozwolił zachować "
                                                     "jego właściciela (użytkownik %1, grupa %2): nowy plik należy "
                                                     "do tego, kto go edytował")
                                              .arg(stKatalogu.st_uid).arg(stKatalogu.st_gid), blad);
        }
    }
    if (system::fchmod(cel, stKatalogu.st_mode & 07777) != 0)
        return Status::Blad(QStringLiteral("Nie można nadać plikowi %1 uprawnień katalogu").arg(NazwaTymczasowa(miejsce)), errno);
    return Status::Powodzenie();
}

// Copies the catalogue's extended attributes and ACLs to the copy and puts it on the disk.
Status ZabezpieczKopie(const MiejsceKatalogu &miejsce, const PlikKatalogu &plik, const PlikKatalogu &kopia)
{
    if (const int blad = KopiujAtrybuty(plik.Deskryptor(), kopia.Deskryptor()))
        return Status::Blad(QStringLiteral("Nie można przenieść atrybutów rozszerzonych katalogu (w tym list "
                                           "uprawnień ACL) na plik %1").arg(NazwaTymczasowa(miejsce)), blad);
    if (system::fsync(kopia.Deskryptor()) != 0)
        return Status::Blad(QStringLiteral("Nie można utrwalić pliku %1 na dysku").arg(NazwaTymczasowa(miejsce)), errno);
    return Status::Powodzenie();
}

// Gives an unnamed copy the name KATALOG.TMP, for the rename. Through /proc, which any user
// may; where there is no /proc, through the descriptor itself.
int NadajNazwe(const PlikKatalogu &kopia, const MiejsceKatalogu &miejsce)
{
    const std::string sciezka = "/proc/self/fd/" + std::to_string(kopia.Deskryptor());
    if (system::linkat(AT_FDCWD, sciezka.c_str(), miejsce.folder, kNazwaTymczasowa, AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return errno;
    if (system::linkat(kopia.Deskryptor(), "", miejsce.folder, kNazwaTymczasowa, AT_EMPTY_PATH) == 0)
        return 0;
    return errno;
}

// The steps after the replacement, which can only warn: the folder's flush, and the name
// KATALOG.DAT for a catalogue found under another letter case (a symlink keeps its name).
// `nazwa` is the catalogue's entry in the working folder, and afterwards its new name.
Status DokonczPoZatwierdzeniu(const MiejsceKatalogu &miejsce, QByteArray &nazwa)
{
    if (const int b = UtrwalFolder(miejsce.folder))
        return Status::Blad(QStringLiteral("Katalog został zmieniony, ale nie udało się utrwalić "
                                           "tej zmiany w folderze; po awarii zasilania może wrócić "
                                           "jego poprzednia wersja"), b);
    if (!miejsce.dowiazanie && nazwa != kNazwaPoPrzepisaniu) {
        if (const int b = ZmienNazweBezZastepowania(nazwa.constData(), kNazwaPoPrzepisaniu))
            return Status::Blad(QStringLiteral("Katalog został zmieniony, ale jego nazwy nie udało się "
                                               "zmienić na %1").arg(QString::fromLatin1(kNazwaPoPrzepisaniu)), b);
        nazwa = kNazwaPoPrzepisaniu;
        if (const int b = UtrwalFolder(AT_FDCWD))
            return Status::Blad(QStringLiteral("Katalog został zmieniony, ale nie udało się utrwalić "
                                               "zmiany jego nazwy w folderze"), b);
    }
    return Status::Powodzenie();
}

// After the commit: reads and writes go through a descriptor opened by the catalogue's name
// when the copy was built unnamed, whose own descriptor the system knows by no name (inotify
// would report its saves as those of "#123456"); one that finds another file is not taken.
// Then the change time the rewrite left, for the next check. Returns 0 or the errno value of
// a failed call, after which the copy's descriptor serves on.
int PrzejdzNaNazwe(PlikKatalogu &plik, const MiejsceKatalogu &miejsce, const struct stat &stKopii, bool nienazwana)
{
    struct stat st;
    if (nienazwana) {
        const QByteArray &nazwa = miejsce.dowiazanie ? miejsce.nazwa : plik.Nazwa();
        const int fd = system::openat(miejsce.folder, nazwa.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return errno;
        if (system::fstat(fd, &st) != 0) {
            const int blad = errno;
            system::close(fd);
            return blad;
        }
        if (st.st_dev == stKopii.st_dev && st.st_ino == stKopii.st_ino) {
            plik.UstawDeskryptorWeWy(fd);
            plik.UstawCzasZmiany(CzasZmiany(st));
            return 0;
        }
        system::close(fd);
    }
    if (system::fstat(plik.Deskryptor(), &st) != 0) {
        plik.UstawCzasZmiany(PlikKatalogu::kCzasNieznany);
        return errno;
    }
    plik.UstawCzasZmiany(CzasZmiany(st));
    return 0;
}

// The whole rewrite. Until the rename the old catalogue is untouched, and on failure the
// copy is removed; after it `plik` is the new catalogue.
WynikPrzepisania Przepisz(PlikKatalogu &plik, std::int32_t ilosc, std::int32_t k, bool rozsun,
                          const RekordPokazany *pokazany)
{
    WynikPrzepisania wynik;
    struct stat stKatalogu;
    MiejsceKatalogu miejsce;
    if (wynik.status = SprawdzPrzedPrzepisaniem(plik, pokazany, stKatalogu, miejsce); !wynik.status.Udany())
        return wynik;
    if (wynik.status = UsunPozostalosci(plik, stKatalogu, miejsce); !wynik.status.Udany())
        return wynik;

    PlikKatalogu kopia;
    bool nazwana = false;
    struct stat stKopii;
    const auto porzuc = [&](Status s) {
        // The name is removed only while it is still our copy's: another editor's is not ours.
        struct stat stTeraz;
        if (nazwana && kopia.Otwarty() && system::fstat(kopia.Deskryptor(), &stTeraz) == 0
            && NazwaWskazujeKopie(miejsce, stTeraz) == 1)
            system::unlinkat(miejsce.folder, kNazwaTymczasowa, 0);
        ZamknijKatalog(kopia);
        wynik.status = s;
        return wynik;
    };
    std::int64_t dlugoscKopii = 0;
    Status wlasciciel;
    if (Status s = UtworzKopie(miejsce, kopia, stKopii, nazwana); !s.Udany())
        return porzuc(s);
    const bool nienazwana = !nazwana;
    int bladKopii = 0;
    try {
        bladKopii = KopiujRekordy(plik, stKatalogu.st_size, ilosc, k, rozsun, kopia, dlugoscKopii);
    } catch (const std::bad_alloc &) {
        bladKopii = ENOMEM; // the copy's buffer, where none could be set aside at the opening
    }
    if (bladKopii)
        return porzuc(BladKopii(miejsce, bladKopii));
    if (Status s = NadajWlascicielaIUprawnienia(miejsce, kopia, stKopii, stKatalogu, wlasciciel); !s.Udany())
        return porzuc(s);
    if (Status s = ZabezpieczKopie(miejsce, plik, kopia); !s.Udany())
        return porzuc(s);
    if (!nazwana) {
        if (const int blad = NadajNazwe(kopia, miejsce))
            return porzuc(blad == EEXIST ? InnyEdytorWFolderze(miejsce)
                                         : Status::Blad(QStringLiteral("Nie można utworzyć pliku %1")
                                                                .arg(NazwaTymczasowa(miejsce)), blad));
        nazwana = true;
    }
    // The name must still be our copy's: renaming another's over the catalogue would put a
    // stranger's records in its place.
    if (Status s = SprawdzNazweKopii(miejsce, stKopii, nazwana); !s.Udany())
        return porzuc(s);

    // The commit: one atomic step from the old catalogue to the new one.
    if (system::renameat2(miejsce.folder, kNazwaTymczasowa, miejsce.folder, miejsce.nazwa.constData(), 0) != 0) {
        const int blad = errno;
        // The old catalogue's handle could not be kept through the attempt (Windows): no
        // write may go through it, and the reason says to start the editor again.
        if (blad == ENOTRECOVERABLE)
            plik.UstawTylkoDoOdczytu(blad);
        return porzuc(Status::Blad(QStringLiteral("Nie można zastąpić katalogu jego nową wersją"), blad));
    }

    // The copy's descriptor is the new catalogue now, already open and locked: nothing after
    // the rename can leave the editor without its file. The old handle closes here.
    QByteArray nazwa = plik.Nazwa();
    plik = std::move(kopia);
    plik.UstawDlugosc(dlugoscKopii);
    wynik.zatwierdzony = true;
    wynik.status = DokonczPoZatwierdzeniu(miejsce, nazwa);
    plik.UstawNazwe(nazwa);
    if (const int blad = PrzejdzNaNazwe(plik, miejsce, stKopii, nienazwana); blad && wynik.status.Udany())
        wynik.status = Status::Blad(QStringLiteral("Katalog został zmieniony, ale nie udało się go ponownie otworzyć "
                                                   "pod jego nazwą"), blad);
    if (!wlasciciel.Udany())
        wynik.status = wynik.status.Udany()
                ? wlasciciel
                : Status::Blad(wynik.status.Komunikat() + QStringLiteral("\n") + wlasciciel.Komunikat());
    return wynik;
}

} // namespace

WynikPrzepisania RozsunRekordy(PlikKatalogu &plik, std::int32_t ilosc, std::int32_t k, const RekordPokazany *pokazany)
{
    return Przepisz(plik, ilosc, k, true, pokazany);
}

WynikPrzepisania UsunRekord(PlikKatalogu &plik, std::int32_t ilosc, std::int32_t k, const RekordPokazany *pokazany)
{
    return Przepisz(plik, ilosc, k, false, pokazany);
}

} // namespace katalog
