// SPDX-License-Identifier: GPL-3.0-or-later
#include "katalog_file.h"

#include "sysio.h"
#include "we_wy.h"

#include <QDir>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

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

bool RowneBezWielkosci(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        auto male = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        if (male(static_cast<unsigned char>(*a)) != male(static_cast<unsigned char>(*b)))
            return false;
        if (!*a)
            return true;
    }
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
    // A read-only descriptor can take only a shared lock; it still keeps out an editor that
    // would write, and lets several read-only ones browse together.
    if (const int blad = ZalozBlokade(fd, tylkoDoOdczytu ? F_RDLCK : F_WRLCK)) {
        if (blad == EAGAIN)
            return Status::Blad(QStringLiteral("Katalog %1 jest już otwarty w innym oknie edytora").arg(sciezka()));
        return Status::Blad(QStringLiteral("Nie można zablokować pliku %1 przed innymi edytorami").arg(sciezka()), blad);
    }
    // Between our open and our lock, another editor's insert or delete may have renamed its
    // new catalogue over this file and let go of the old one, which our lock then holds in
    // vain. Start again on what the name denotes now; that editor's lock refuses us there.
    struct stat stWpisu;
    const bool jest = system::fstatat(AT_FDCWD, wpis.constData(), &stWpisu, 0) == 0;
    if (!jest && errno != ENOENT)
        return BladPliku(errno, QStringLiteral("Nie można odczytać właściwości pliku %1"), wpis);
    if (proba < 3 && (!jest || stWpisu.st_dev != st.st_dev || stWpisu.st_ino != st.st_ino)) {
        otwarty = PlikKatalogu(); // its lock would keep out our own next attempt
        return OtworzKatalog(nazwa, plik, proba + 1);
    }
    // A catalogue created here stands on the disk only once the folder's new entry does:
    // otherwise a power cut could take the file away again, with every record saved into it.
    if (wpisy.empty())
        if (const int blad = UtrwalFolder())
            return BladPliku(blad, QStringLiteral("Nie można utrwalić na dysku utworzenia pliku %1"), wpis);
    plik = std::move(otwarty);
    return Status::Powodzenie();
}

} // namespace

Status OtworzKatalog(const char *nazwa, PlikKatalogu &plik) { return OtworzKatalog(nazwa, plik, 0); }

Status SprawdzKatalog(const PlikKatalogu &plik, struct stat *st)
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

Status ZapiszSurowy(PlikKatalogu &plik, std::int32_t n, const RekordBajty &bajty)
{
    struct stat st;
    if (Status s = SprawdzKatalog(plik, &st); !s.Udany())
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
    return niepowodzenie(blad);
}

Status ZapiszRekord(PlikKatalogu &plik, std::int32_t n, const Tranzystor &rekord)
{
    RekordBajty bajty;
    Koduj(rekord, bajty);
    return ZapiszSurowy(plik, n, bajty);
}

PlikKatalogu::~PlikKatalogu()
{
    if (m_fd >= 0)
        system::close(m_fd);
}

PlikKatalogu::PlikKatalogu(PlikKatalogu &&inny) noexcept
    : m_fd(std::exchange(inny.m_fd, -1)),
      m_nazwa(std::move(inny.m_nazwa)),
      m_dlugosc(inny.m_dlugosc),
      m_tylkoDoOdczytu(inny.m_tylkoDoOdczytu)
{
}

PlikKatalogu &PlikKatalogu::operator=(PlikKatalogu &&inny) noexcept
{
    if (this != &inny) {
        if (m_fd >= 0)
            system::close(m_fd);
        m_fd = std::exchange(inny.m_fd, -1);
        m_nazwa = std::move(inny.m_nazwa);
        m_dlugosc = inny.m_dlugosc;
        m_tylkoDoOdczytu = inny.m_tylkoDoOdczytu;
    }
    return *this;
}

Status ZamknijKatalog(PlikKatalogu &plik)
{
    if (!plik.Otwarty())
        return Status::Powodzenie();
    const int fd = std::exchange(plik.m_fd, -1);
    if (system::close(fd) != 0)
        return BladPliku(errno, QStringLiteral("Błąd przy zamykaniu pliku %1"));
    return Status::Powodzenie();
}

} // namespace katalog
