// SPDX-License-Identifier: GPL-3.0-or-later
#include "odtworzenie.h"

#include "katalog_file.h"
#include "rewrite.h"
#include "sysio.h"
#include "we_wy.h"

#include <cerrno>
#include <climits>

namespace katalog {

namespace {

// Why a lone KATALOG.TMP that is no regular file is not restored.
QString OpisPominietej(const QByteArray &wpis, const struct stat &st)
{
    const QString sciezka = PelnaSciezka(wpis);
    QString co;
    // This branch can be reached only because the caller took `st` without following links.
    if (S_ISLNK(st.st_mode)) {
        char cel[PATH_MAX];
        // realpath follows the whole chain of links and needs a buffer of PATH_MAX bytes. A null
        // result, as for a dangling link, picks the fallback text.
        const QString dokad = system::realpath(wpis.constData(), cel) ? QString::fromLocal8Bit(cel)
                                                                      : QStringLiteral("nieistniejącego pliku");
        co = QStringLiteral("jest dowiązaniem symbolicznym do %1, a nie zwykłym plikiem. Edytor nie odtwarza "
                            "katalogu przez dowiązanie: nie wiadomo, czy prowadzi ono do kopii katalogu, a w "
                            "folderze, który mogą zmieniać inni, mógł je podłożyć ktoś inny. Jeśli to kopia "
                            "katalogu, skopiuj ją jako katalog.dat").arg(dokad);
    } else if (S_ISDIR(st.st_mode)) {
        co = QStringLiteral("jest folderem, a nie plikiem, więc nie może być kopią katalogu");
    } else if (S_ISFIFO(st.st_mode)) {
        co = QStringLiteral("jest łączem nazwanym (FIFO), a nie zwykłym plikiem, więc nie może być kopią katalogu");
    } else {
        // Sockets and devices end up here; a regular file does not, as the caller filters those
        // out first.
        co = QStringLiteral("jest plikiem specjalnym, a nie zwykłym plikiem, więc nie może być kopią katalogu");
    }
    // One arg() call with all three strings fills the places in a single pass, so a folder named
    // "a%2" is shown as it is.
    return QStringLiteral("W folderze %1 nie ma pliku katalog.dat, jest natomiast %2, który %3.\n\n"
                          "Edytor zostawia go bez zmian i tworzy nowy, pusty katalog katalog.dat.")
            .arg(FolderRoboczy(), sciezka, co);
}

} // namespace

// Success alone does not mean a copy was found: `kopia` stays empty when a catalogue entry exists,
// when there is no temporary one, or when that one is not a regular file. `pominieta` may be null.
Status ZnajdzPozostalaKopie(std::optional<PozostalaKopia> &kopia, QString *pominieta)
{
    kopia.reset();
    if (pominieta)
        pominieta->clear();
    std::vector<QByteArray> wpisy;
    if (Status s = ZnajdzWpisy(kNazwaKatalogu, wpisy); !s.Udany() || !wpisy.empty())
        return s;
    if (Status s = ZnajdzWpisy(kNazwaTymczasowa, wpisy); !s.Udany() || wpisy.empty())
        return s;
    if (wpisy.size() > 1)
        return Status::Blad(QStringLiteral("W folderze %1 nie ma pliku katalog.dat, są natomiast "
                                           "pliki %2 różniące się tylko wielkością liter. Nie wiadomo, "
                                           "który z nich jest katalogiem; zostaw jeden z nich i nazwij "
                                           "go katalog.dat").arg(FolderRoboczy(), QString::fromLatin1(kNazwaTymczasowa)));
    struct stat st;
    // Looks at the entry itself; following a link to a regular file would let it pass the S_ISREG
    // test below.
    if (system::fstatat(AT_FDCWD, wpisy.front().constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Status::Blad(QStringLiteral("Nie można odczytać właściwości pliku %1")
                                    .arg(QString::fromLocal8Bit(wpisy.front())), errno);
    if (!S_ISREG(st.st_mode)) {
        if (pominieta)
            *pominieta = OpisPominietej(wpisy.front(), st);
        return Status::Powodzenie(); // not a copy of ours
    }
    // The last field marks a trailing partial record: two full records and one byte leave
    // remainder 1, so true; an empty file gives false.
    kopia = PozostalaKopia{wpisy.front(), RekordyWPliku(st.st_size) > 0 ? LiczbaRekordow(st.st_size) : 0,
                           st.st_size % format::kDlugoscRekordu != 0};
    return Status::Powodzenie();
}

// Flushes the data, renames, then flushes the folder. An error Status can come with `przywrocona`
// true, so callers must check both.
Status PrzywrocKopie(const PozostalaKopia &kopia, bool &przywrocona)
{
    przywrocona = false;
    const QString nazwa = PelnaSciezka(kopia.nazwa);
    const auto blad = [&](const QString &tekst) {
        // Read before arg(), which allocates and could change errno.
        const int kod = errno;
        return Status::Blad(tekst.arg(nazwa), kod);
    };
    // A link put under this name since the lookup makes the open fail.
    const int fd = system::openat(AT_FDCWD, kopia.nazwa.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return blad(QStringLiteral("Nie można otworzyć pliku %1"));
    PlikKatalogu plik(fd); // closed on every path
    // Before the rename, so that after a power cut the catalogue's name cannot stand for data that
    // never reached the disk.
    if (system::fsync(fd) != 0)
        return blad(QStringLiteral("Nie można utrwalić pliku %1 na dysku"));
    // The error number comes back as the result, so `blad`, which reads errno, is not used.
    if (const int b = ZmienNazweBezZastepowania(kopia.nazwa.constData(), kNazwaKatalogu))
        return Status::Blad(QStringLiteral("Nie można zmienić nazwy pliku %1 na katalog.dat").arg(nazwa), b);
    // Set before the folder flush, because the new name is already in place even if that flush
    // fails.
    przywrocona = true;
    if (const int b = UtrwalFolder())
        return Status::Blad(QStringLiteral("Plik %1 nosi już nazwę katalog.dat, ale nie udało się utrwalić "
                                           "tej zmiany w folderze; po awarii zasilania może wrócić jego "
                                           "poprzednia nazwa").arg(nazwa), b);
    return Status::Powodzenie();
}

} // namespace katalog
