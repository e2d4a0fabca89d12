// SPDX-License-Identifier: GPL-3.0-or-later
#include "katalog_file.h"

#include "bufor.h"
#include "sysio.h"
#include "we_wy.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>
#ifndef _WIN32
#include <pwd.h>
#endif

namespace katalog {
namespace {

// The catalogue as messages name it: with the folder's full path.
QString NazwaPliku() { return PelnaSciezka(kNazwaKatalogu); }

// A failed call on the file `wpis`: `opis` with the file's full path for %1. The errno value
// comes in first, as finding the path makes a call of its own.
Status BladPliku(int blad, const QString &opis, const QByteArray &wpis = kNazwaKatalogu)
{
    return Status::Blad(opis.arg(PelnaSciezka(wpis)), blad);
}

// Reads `ile` bytes at `pozycja` into `bufor`; what lies past the end of the file reads as
// zeros.
Status CzytajBlok(const PlikKatalogu &plik, unsigned char *bufor, std::int64_t ile, std::int64_t pozycja)
{
    std::int64_t przeczytane = 0;
    if (const int blad = CzytajWszystko(plik.Deskryptor(), bufor, ile, pozycja, przeczytane))
        return Status::Blad(QStringLiteral("Nie można czytać z pliku %1").arg(NazwaPliku()), blad);
    std::memset(bufor + przeczytane, 0, size_t(ile - przeczytane));
    return Status::Powodzenie();
}

} // namespace

std::int32_t LiczbaRekordow(std::int64_t dlugosc)
{
    return std::int32_t(std::clamp<std::int64_t>(RekordyWPliku(dlugosc), 1, std::numeric_limits<std::int32_t>::max()));
}

namespace {
// The working folder's path as the user knows it, with the system's own separators. Windows
// gives it in UTF-8 (see getcwd there) and as long as the system allows, up to 32,767
// characters; Linux in the locale's encoding.
bool SciezkaFolderu(QString &sciezka)
{
#ifdef _WIN32
    std::vector<char> folder(32768 * 3);
#else
    std::vector<char> folder(PATH_MAX);
#endif
    if (system::getcwd(folder.data(), folder.size())) {
#ifdef _WIN32
        sciezka = QDir::toNativeSeparators(QString::fromUtf8(folder.data()));
#else
        sciezka = QString::fromLocal8Bit(folder.data());
#endif
        return true;
    }
    // A folder removed while the shell stood in it has no path any more; the one the shell
    // handed us still tells the user which folder that was.
    const char *pwd = std::getenv("PWD");
    if (!pwd || pwd[0] != '/')
        return false;
    sciezka = QString::fromLocal8Bit(pwd);
    return true;
}
} // namespace

QString FolderRoboczy()
{
    QString sciezka;
    return SciezkaFolderu(sciezka) ? sciezka : QStringLiteral("bieżący folder");
}

QString PelnaSciezka(const QByteArray &nazwa)
{
    QString sciezka;
    if (!SciezkaFolderu(sciezka))
        return QString::fromLocal8Bit(nazwa);
    const QChar ukosnik = QDir::separator();
    if (!sciezka.endsWith(ukosnik))
        sciezka += ukosnik;
    return sciezka + QString::fromLocal8Bit(nazwa);
}

Status ZnajdzWpisy(const char *nazwa, std::vector<QByteArray> &wpisy, const char *folder)
{
    std::vector<std::string> nazwy;
    if (system::CzytajFolder(folder, nazwy) != 0) {
        const int blad = errno;
        return Status::Blad(QStringLiteral("Nie można odczytać zawartości folderu %1")
                                    .arg(std::strcmp(folder, ".") == 0 ? FolderRoboczy() : QString::fromLocal8Bit(folder)),
                            blad);
    }
    wpisy.clear();
    for (const std::string &n : nazwy)
        if (RowneBezWielkosci(n.c_str(), nazwa))
            wpisy.push_back(QByteArray::fromStdString(n));
    return Status::Powodzenie();
}

namespace {

// The start-up's refusal when another open file holds the lock on the catalogue `sciezka`,
// with what the system tells of its holder.
QString OpisBlokujacego(const Blokujacy &kto, const QString &sciezka)
{
    if (kto.edytor)
        return QStringLiteral("Katalog %1 jest już otwarty w innym oknie edytora").arg(sciezka);
    QString tekst = QStringLiteral("Katalog %1 jest zablokowany przez inny program (może to być inny edytor, "
                                   "także starszej wersji)").arg(sciezka);
    if (kto.pid > 0) {
        QFile nazwa(QStringLiteral("/proc/%1/comm").arg(kto.pid));
        const QString program = nazwa.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(nazwa.readAll()).trimmed() : QString();
        tekst += program.isEmpty() ? QStringLiteral(": proces nr %1").arg(kto.pid)
                                   : QStringLiteral(": proces nr %1 (%2)").arg(kto.pid).arg(program);
    }
    return tekst + QStringLiteral(". Zamknij tamten program i uruchom edytor ponownie");
}

#ifndef _WIN32
// The rule of the kernel's protected_symlinks, for every folder that others may write (the
// kernel applies it to sticky ones only, but in a folder without the sticky bit anybody may
// replace the catalogue's entry as well): a link is followed when it is the user's own or
// the folder owner's, or when others may not write the folder. Like the kernel, the rule
// holds for every link met on the way to the catalogue, not only for katalog.dat itself: a
// link of one's own may lead into such a folder, where anybody may plant the next one.
// `stCelu` gets the file the way ends at (st_ino 0 when it cannot be reached), for the
// check that the open followed this way and no other.
Status SprawdzDowiazanie(const QByteArray &wpis, struct stat &stCelu)
{
    stCelu = {};
    std::string folder = ".";                               // a real folder, no link in it
    std::vector<std::string> reszta{std::string(wpis.constData())}; // still to walk, next last
    for (int skoki = 0; !reszta.empty();) {
        const std::string czesc = reszta.back();
        reszta.pop_back();
        if (czesc.empty() || czesc == ".")
            continue;
        const std::string sciezka = (folder == "/" ? std::string() : folder) + "/" + czesc;
        struct stat st;
        if (system::fstatat(AT_FDCWD, sciezka.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return Status::Powodzenie(); // the open says what is missing
        if (!S_ISLNK(st.st_mode)) {
            folder = sciezka;
            if (reszta.empty())
                stCelu = st;
            continue;
        }
        if (++skoki > 40) // the open reports the loop
            return Status::Powodzenie();
        struct stat stFolderu;
        if (system::fstatat(AT_FDCWD, folder.c_str(), &stFolderu, 0) != 0)
            return Status::Blad(QStringLiteral("Nie można odczytać właściwości folderu %1")
                                        .arg(QString::fromLocal8Bit(folder.c_str())), errno);
        if ((stFolderu.st_mode & S_IWOTH) && st.st_uid != ::geteuid() && st.st_uid != stFolderu.st_uid) {
            const passwd *wlasciciel = ::getpwuid(st.st_uid);
            const QString kto = wlasciciel ? QStringLiteral("%1 (nr %2)").arg(QString::fromLocal8Bit(wlasciciel->pw_name)).arg(st.st_uid)
                                           : QStringLiteral("nr %1").arg(st.st_uid);
            char cel[PATH_MAX];
            QString dokad;
            if (system::realpath(sciezka.c_str(), cel))
                dokad = QString::fromLocal8Bit(cel);
            else
                dokad = QFile::symLinkTarget(QString::fromLocal8Bit(sciezka.c_str()));
            if (dokad.isEmpty())
                dokad = QStringLiteral("(nie można ustalić)");
            const QString link = QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromLocal8Bit(sciezka.c_str())));
            return Status::Blad(QStringLiteral("Plik %1 jest dowiązaniem symbolicznym do %2, którego właścicielem jest "
                                               "użytkownik %3. Folder mogą zmieniać także inni użytkownicy, a dowiązanie "
                                               "nie należy ani do Ciebie, ani do właściciela folderu, więc mógł je "
                                               "podłożyć ktoś inny. Edytor nie otwiera katalogu przez takie dowiązanie; "
                                               "jeśli prowadzi ono do Twojego katalogu, zastąp je własnym dowiązaniem")
                                        .arg(link, dokad, kto));
        }
        char cel[PATH_MAX];
        const ssize_t dlugosc = ::readlink(sciezka.c_str(), cel, sizeof cel);
        if (dlugosc < 0 || size_t(dlugosc) >= sizeof cel)
            return Status::Powodzenie(); // the open says why the link leads nowhere
        const std::string_view tresc(cel, size_t(dlugosc));
        if (tresc.front() == '/')
            folder.assign(1, '/');
        // The target's components go first, in their order; a ".." goes to the real
        // folder's parent, as the kernel takes it.
        std::vector<std::string> czesci;
        for (size_t od = 0; od <= tresc.size();) {
            const size_t do_ = std::min(tresc.find('/', od), tresc.size());
            czesci.emplace_back(tresc.substr(od, do_ - od));
            od = do_ + 1;
        }
        reszta.insert(reszta.end(), czesci.rbegin(), czesci.rend());
    }
    return Status::Powodzenie();
}
#endif

Status OtworzKatalog(const char *nazwa, PlikKatalogu &plik, int proba)
{
    std::vector<QByteArray> wpisy;
    if (Status s = ZnajdzWpisy(nazwa, wpisy); !s.Udany())
        return s;
    if (wpisy.size() > 1) {
        QStringList nazwy;
        for (const QByteArray &w : wpisy)
            nazwy << QString::fromLocal8Bit(w);
        nazwy.sort();
        return Status::Blad(QStringLiteral("W folderze %1 jest kilka plików o nazwie %2, "
                                           "różniących się tylko wielkością liter: %3. "
                                           "Nie wiadomo, który z nich jest katalogiem; "
                                           "zostaw jeden z nich")
                                    .arg(FolderRoboczy(), QString::fromLatin1(nazwa), nazwy.join(QStringLiteral(", "))));
    }
    const QByteArray wpis = wpisy.empty() ? QByteArray(nazwa) : wpisy.front();
    const auto sciezka = [&wpis] { return PelnaSciezka(wpis); }; // only for a message
    int tylkoDoOdczytu = 0;
    // O_NONBLOCK: a FIFO in the catalogue's place would otherwise hold open() until some
    // writer came, and the editor would hang before it could refuse it as no regular file.
    // On a regular file the flag changes nothing.
    constexpr int kFlagi = O_CLOEXEC | O_NONBLOCK;
#ifndef _WIN32
    struct stat stLinku = {};
    if (!wpisy.empty() && system::fstatat(AT_FDCWD, wpis.constData(), &stLinku, AT_SYMLINK_NOFOLLOW) != 0 && errno != ENOENT)
        return BladPliku(errno, QStringLiteral("Nie można odczytać właściwości pliku %1"), wpis);
    const bool dowiazanie = !wpisy.empty() && S_ISLNK(stLinku.st_mode);
    struct stat stCelu = {};
    if (dowiazanie)
        if (Status s = SprawdzDowiazanie(wpis, stCelu); !s.Udany())
            return s;
#endif
    int fd;
    if (wpisy.empty()) {
        fd = system::openat(AT_FDCWD, nazwa, O_RDWR | O_CREAT | kFlagi, 0666);
        if (fd < 0)
            return BladPliku(errno, QStringLiteral("Nie można utworzyć pliku %1"), wpis);
    } else {
        fd = system::openat(AT_FDCWD, wpis.constData(), O_RDWR | kFlagi);
        // A file we may not write, one on a read-only disk, or one that another program
        // holds open without letting others write (Windows) can still be browsed.
        if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM || errno == ETXTBSY)) {
            tylkoDoOdczytu = errno;
            fd = system::openat(AT_FDCWD, wpis.constData(), O_RDONLY | kFlagi);
        }
        if (fd < 0)
            return BladPliku(errno, QStringLiteral("Nie można otworzyć pliku %1"), wpis);
    }
    PlikKatalogu otwarty(fd, wpis, 0);
    otwarty.UstawTylkoDoOdczytu(tylkoDoOdczytu);
    struct stat st;
    if (system::fstat(fd, &st) != 0)
        return BladPliku(errno, QStringLiteral("Nie można odczytać właściwości pliku %1"), wpis);
    if (!S_ISREG(st.st_mode))
        return Status::Blad(QStringLiteral("%1 nie jest zwykłym plikiem").arg(sciezka()));
    otwarty.UstawDlugosc(st.st_size);
    otwarty.UstawCzasZmiany(CzasZmiany(st));
    // A read-only descriptor can take only a shared lock; it still keeps out an editor that
    // would write, and lets several read-only ones browse together.
    const short rodzajBlokady = tylkoDoOdczytu ? F_RDLCK : F_WRLCK;
    if (const int blad = ZalozBlokade(fd, rodzajBlokady)) {
        if (blad == EAGAIN)
            return Status::Blad(OpisBlokujacego(KtoBlokuje(fd, rodzajBlokady), sciezka()));
        return Status::Blad(QStringLiteral("Nie można zablokować pliku %1 przed innymi edytorami").arg(sciezka()), blad);
    }
    // Between our open and our lock, another editor's insert or delete may have renamed its
    // new catalogue over this file and let go of the old one, which our lock then holds in
    // vain. Start again on what the name denotes now; that editor's lock refuses us there.
    struct stat stWpisu;
    const bool jest = system::fstatat(AT_FDCWD, wpis.constData(), &stWpisu, 0) == 0;
    if (!jest && errno != ENOENT)
        return BladPliku(errno, QStringLiteral("Nie można odczytać właściwości pliku %1"), wpis);
    bool innyWpis = !jest || stWpisu.st_dev != st.st_dev || stWpisu.st_ino != st.st_ino;
#ifndef _WIN32
    // The link that was checked must be the one that was followed: another user swapping
    // links between the check and the open would otherwise slip past it.
    if (dowiazanie && !innyWpis) {
        struct stat teraz;
        innyWpis = system::fstatat(AT_FDCWD, wpis.constData(), &teraz, AT_SYMLINK_NOFOLLOW) != 0
                || teraz.st_dev != stLinku.st_dev || teraz.st_ino != stLinku.st_ino || teraz.st_uid != stLinku.st_uid
                || stCelu.st_ino == 0 || stCelu.st_dev != st.st_dev || stCelu.st_ino != st.st_ino;
    }
#endif
    if (proba < 3 && innyWpis) {
        otwarty = PlikKatalogu(); // its lock would keep out our own next attempt
        return OtworzKatalog(nazwa, plik, proba + 1);
    }
    // A catalogue created here stands on the disk only once the folder's new entry does:
    // otherwise a power cut could take the file away again, with every record saved into it.
    if (wpisy.empty())
        if (const int blad = UtrwalFolder())
            return BladPliku(blad, QStringLiteral("Nie można utrwalić na dysku utworzenia pliku %1"), wpis);
    // The buffer of a later rewrite or search is set aside now, while memory can be had: a
    // limit that leaves too little for it then fails no command half-way.
    ZarezerwujBufor();
    plik = std::move(otwarty);
    return Status::Powodzenie();
}

} // namespace

Status OtworzKatalog(const char *nazwa, PlikKatalogu &plik) { return OtworzKatalog(nazwa, plik, 0); }

std::int64_t CzasZmiany(const struct stat &st)
{
#ifdef _WIN32
    return std::int64_t(st.st_mtime) * 1000000000;
#else
    return std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
#endif
}

Status SprawdzKatalog(const PlikKatalogu &plik, struct stat *st, const RekordPokazany *pokazany)
{
    if (plik.TylkoDoOdczytu())
        return Status::Blad(QStringLiteral("Plik %1 jest otwarty tylko do odczytu").arg(NazwaPliku()));
    struct stat stPliku, stWpisu;
    if (system::fstat(plik.Deskryptor(), &stPliku) != 0)
        return BladPliku(errno, QStringLiteral("Nie można odczytać właściwości pliku %1"));
    if (system::fstatat(AT_FDCWD, plik.Nazwa().constData(), &stWpisu, 0) != 0) {
        if (errno == ENOENT)
            return Status::ObcaZmiana(QStringLiteral("Inny program usunął plik %1 z folderu albo zmienił jego nazwę")
                                              .arg(NazwaPliku()));
        return BladPliku(errno, QStringLiteral("Nie można odczytać właściwości pliku %1"));
    }
    if (stPliku.st_dev != stWpisu.st_dev || stPliku.st_ino != stWpisu.st_ino)
        return Status::ObcaZmiana(QStringLiteral("Inny program zastąpił plik %1 innym plikiem").arg(NazwaPliku()));
    if (plik.Dlugosc() >= 0 && stPliku.st_size != plik.Dlugosc())
        return Status::ObcaZmiana(QStringLiteral("Inny program zmienił plik %1: ma on teraz %2 bajtów, a edytor "
                                                 "zostawił go o długości %3 bajtów")
                                          .arg(NazwaPliku()).arg(qint64(stPliku.st_size)).arg(qint64(plik.Dlugosc())));
    // Of the same length, the file may still have been written in place (a backup copied over
    // it keeps its inode): every write, ours too, moves the change time.
    if (plik.CzasZmiany() != PlikKatalogu::kCzasNieznany && CzasZmiany(stPliku) != plik.CzasZmiany())
        return Status::ObcaZmiana(QStringLiteral("Inny program zmienił plik %1 po tym, jak edytor zapisał go "
                                                 "ostatni raz").arg(NazwaPliku()));
    if (pokazany) {
        RekordBajty naDysku;
        if (Status s = CzytajSurowy(plik, pokazany->numer, naDysku); !s.Udany())
            return s;
        if (naDysku != pokazany->bajty)
            return Status::ObcaZmiana(QStringLiteral("Inny program zmienił rekord %1 w pliku %2: nie jest on już "
                                                     "taki, jaki edytor odczytał i pokazuje")
                                              .arg(pokazany->numer).arg(NazwaPliku()));
    }
    if (st)
        *st = stPliku;
    return Status::Powodzenie();
}

Status PoliczRekordy(const PlikKatalogu &plik, std::int32_t &ilosc)
{
    struct stat st;
    if (system::fstat(plik.Deskryptor(), &st) != 0)
        return BladPliku(errno, QStringLiteral("Nie można odczytać długości pliku %1"));
    ilosc = LiczbaRekordow(st.st_size);
    return Status::Powodzenie();
}

Status CzytajSurowy(const PlikKatalogu &plik, std::int32_t n, RekordBajty &bajty)
{
    const Status s = CzytajBlok(plik, bajty.data(), bajty.size(), PozycjaRekordu(n));
    if (!s.Udany())
        return Status::Blad(QStringLiteral("Nie można odczytać rekordu %1 z pliku %2")
                                    .arg(n).arg(NazwaPliku()), s.KodBledu());
    return s;
}

Status CzytajRekord(const PlikKatalogu &plik, std::int32_t n, Tranzystor &rekord)
{
    RekordBajty bajty;
    const Status s = CzytajSurowy(plik, n, bajty);
    if (s.Udany())
        rekord = Dekoduj(bajty);
    return s;
}

namespace {
// After this editor's own change of the file: the change time it left, for the next check.
void ZapamietajCzasZmiany(PlikKatalogu &plik)
{
    struct stat st;
    plik.UstawCzasZmiany(system::fstat(plik.Deskryptor(), &st) == 0 ? CzasZmiany(st) : PlikKatalogu::kCzasNieznany);
}
} // namespace

Status ZapiszSurowy(PlikKatalogu &plik, std::int32_t n, const RekordBajty &bajty, const RekordPokazany *pokazany)
{
    struct stat st;
    if (Status s = SprawdzKatalog(plik, &st, pokazany); !s.Udany())
        return s;
    const auto niepowodzenie = [n](int blad) {
        return Status::Blad(QStringLiteral("Nie można zapisać rekordu %1 w pliku %2")
                                    .arg(n).arg(NazwaPliku()), blad);
    };
    const std::int64_t pozycja = PozycjaRekordu(n);
    const std::int64_t staraDlugosc = st.st_size;
    const std::int64_t nowaDlugosc = std::max<std::int64_t>(staraDlugosc, pozycja + std::int64_t(bajty.size()));
    RekordBajty stare;
    if (const Status s = CzytajBlok(plik, stare.data(), stare.size(), pozycja); !s.Udany())
        return niepowodzenie(s.KodBledu());

    int blad = PiszWszystko(plik.Deskryptor(), bajty.data(), bajty.size(), pozycja);
    if (blad == 0 && system::fdatasync(plik.Deskryptor()) != 0)
        blad = errno;
    if (blad == 0) {
        plik.UstawDlugosc(nowaDlugosc);
        ZapamietajCzasZmiany(plik);
        return Status::Powodzenie();
    }

    // Put back what the failed write may have changed: the old bytes inside the old length,
    // and the old length itself where the write went past it. Where that fails too, the
    // length is whatever the file now has, which our own failure left.
    if (pozycja < staraDlugosc)
        PiszWszystko(plik.Deskryptor(), stare.data(), std::min<std::int64_t>(stare.size(), staraDlugosc - pozycja), pozycja);
    if (nowaDlugosc > staraDlugosc && system::ftruncate(plik.Deskryptor(), off_t(staraDlugosc)) != 0) {
        const int bladZapisu = blad;
        struct stat teraz;
        plik.UstawDlugosc(system::fstat(plik.Deskryptor(), &teraz) == 0 ? teraz.st_size : PlikKatalogu::kDlugoscNieznana);
        blad = bladZapisu;
    }
    ZapamietajCzasZmiany(plik); // the putting back wrote as well
    return niepowodzenie(blad);
}

Status ZapiszRekord(PlikKatalogu &plik, std::int32_t n, const Tranzystor &rekord, const RekordPokazany *pokazany)
{
    RekordBajty bajty;
    Koduj(rekord, bajty);
    return ZapiszSurowy(plik, n, bajty, pokazany);
}

PlikKatalogu::~PlikKatalogu()
{
    if (m_fd >= 0)
        system::close(m_fd);
    if (m_fdBlokady >= 0)
        system::close(m_fdBlokady);
}

PlikKatalogu::PlikKatalogu(PlikKatalogu &&inny) noexcept
    : m_fd(std::exchange(inny.m_fd, -1)),
      m_fdBlokady(std::exchange(inny.m_fdBlokady, -1)),
      m_nazwa(std::move(inny.m_nazwa)),
      m_dlugosc(inny.m_dlugosc),
      m_czasZmiany(inny.m_czasZmiany),
      m_tylkoDoOdczytu(inny.m_tylkoDoOdczytu)
{
}

PlikKatalogu &PlikKatalogu::operator=(PlikKatalogu &&inny) noexcept
{
    if (this != &inny) {
        if (m_fd >= 0)
            system::close(m_fd);
        if (m_fdBlokady >= 0)
            system::close(m_fdBlokady);
        m_fd = std::exchange(inny.m_fd, -1);
        m_fdBlokady = std::exchange(inny.m_fdBlokady, -1);
        m_nazwa = std::move(inny.m_nazwa);
        m_dlugosc = inny.m_dlugosc;
        m_czasZmiany = inny.m_czasZmiany;
        m_tylkoDoOdczytu = inny.m_tylkoDoOdczytu;
    }
    return *this;
}

void PlikKatalogu::UstawDeskryptorWeWy(int fd)
{
    if (m_fdBlokady >= 0)
        system::close(m_fd);
    else
        m_fdBlokady = m_fd;
    m_fd = fd;
}

Status ZamknijKatalog(PlikKatalogu &plik)
{
    if (!plik.Otwarty())
        return Status::Powodzenie();
    const int fd = std::exchange(plik.m_fd, -1);
    const int fdBlokady = std::exchange(plik.m_fdBlokady, -1);
    int blad = system::close(fd) == 0 ? 0 : errno;
    if (fdBlokady >= 0 && system::close(fdBlokady) != 0 && blad == 0)
        blad = errno;
    if (blad)
        return BladPliku(blad, QStringLiteral("Błąd przy zamykaniu pliku %1"));
    return Status::Powodzenie();
}

} // namespace katalog
