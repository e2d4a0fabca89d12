// SPDX-License-Identifier: GPL-3.0-or-later
#include "status.h"

#include "platforma.h"

#include <QDir>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace katalog {

Blad::Blad(int kod) : m_kod(kod), m_rodzaj(platforma::RodzajKodu(kod)) {}

Blad Blad::ZErrno(int kod) { return Blad(platforma::KodZErrno(kod)); }

Status Status::Niepowodzenie(const QString &opis, Blad blad)
{
    Status s;
    s.m_opis = opis.isEmpty() ? QStringLiteral("Nieznany błąd") : opis;
    s.m_blad = blad;
    return s;
}

Status Status::Niepowodzenie(const QString &opis, PlikKomunikatu plik, Blad blad)
{
    Status s = Niepowodzenie(opis, blad);
    s.m_plik = std::move(plik);
    return s;
}

Status Status::ObcaZmiana(const QString &opis)
{
    Status s = Niepowodzenie(opis);
    s.m_obcaZmiana = true;
    return s;
}

Status Status::ObcaZmiana(const QString &opis, PlikKomunikatu plik)
{
    Status s = ObcaZmiana(opis);
    s.m_plik = std::move(plik);
    return s;
}

QString Status::Komunikat() const
{
    const QString opis = m_plik ? m_opis.arg(PelnaSciezka(*m_plik)) : m_opis;
    if (!m_blad)
        return opis;
    return opis + QStringLiteral(".\nPowód: ") + PowodSystemowy(m_blad);
}

QString PowodSystemowy(Blad blad)
{
    switch (blad.Rodzaj()) {
    // Windows refuses a file that another program holds open without sharing it.
    case RodzajBledu::WUzyciu:
        return QStringLiteral("plik jest otwarty w innym programie (na przykład w programie katalogowym); "
                              "po jego zamknięciu można spróbować ponownie");
    // The editor's own handle of the catalogue, lost after a refused replacement.
    case RodzajBledu::UtraconyUchwyt:
        return QStringLiteral("edytor utracił dostęp do pliku katalogu; uruchom edytor ponownie");
    default:
        if (const int kod = platforma::ErrnoKomunikatu(blad.Kod()))
            return PowodSystemowy(kod);
        return platforma::OpisKodu(blad.Kod());
    }
}

QString PowodSystemowy(int blad)
{
    // The reasons a catalogue operation meets in practice, in Polish whatever the system's
    // language; the rest as the C library words them.
    struct Powod {
        int blad;
        const char *tekst;
    };
    static constexpr Powod kPowody[] = {
        {ENOSPC, "brak miejsca na dysku"},
        {EDQUOT, "przekroczony przydział miejsca na dysku"},
        {EFBIG, "plik byłby za duży"},
        {EIO, "błąd wejścia/wyjścia"},
        {EACCES, "brak uprawnień"},
        {EPERM, "operacja niedozwolona"},
        {EROFS, "system plików jest tylko do odczytu"},
        {ENOENT, "nie ma takiego pliku ani folderu"},
        {EISDIR, "to jest folder"},
        {EEXIST, "plik już istnieje"},
        {EBUSY, "urządzenie lub zasób jest zajęty"},
        {EMFILE, "za dużo otwartych plików"},
        {ENFILE, "za dużo otwartych plików w systemie"},
        {ENAMETOOLONG, "za długa nazwa pliku"},
        {ELOOP, "za dużo dowiązań symbolicznych"},
        {ENOMEM, "brak pamięci"},
        // Met on file systems without some feature (FUSE, NFS, SMB), and by another program's
        // changes: a rename without replacing, attributes, locks, a lost connection.
        {EINVAL, "nieprawidłowy argument"},
        {ENOTSUP, "system plików nie obsługuje tej operacji"},
        {EOPNOTSUPP, "system plików nie obsługuje tej operacji"},
        {ENOSYS, "system nie obsługuje tej operacji"},
        {EXDEV, "pliki leżą na różnych dyskach"},
        {ENOTDIR, "część ścieżki nie jest folderem"},
        // Opening a socket, or a device whose driver is missing.
        {ENXIO, "nie ma takiego urządzenia ani adresu"},
        {ENOLCK, "nie można założyć blokady pliku"},
        {EAGAIN, "zasób jest chwilowo niedostępny"},
        {ENOTCONN, "utracono połączenie z systemem plików"},
        {ENODATA, "brak danych"},
        {EOVERFLOW, "wartość jest za duża"},
#ifdef ESTALE
        {ESTALE, "plik w sieciowym systemie plików jest nieaktualny"},
#endif
    };
    for (const Powod &p : kPowody)
        if (p.blad == blad)
            return QString::fromUtf8(p.tekst);
    return QString::fromLocal8Bit(std::strerror(blad));
}

namespace {
bool SciezkaFolderu(QString &sciezka)
{
    if (platforma::Wynik<QString> folder = platforma::SciezkaFolderuRoboczego(); !folder.blad) {
        sciezka = std::move(folder.wartosc);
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
    return PelnaSciezka(PlikKomunikatu{nazwa, {}});
}

QString PelnaSciezka(const PlikKomunikatu &plik)
{
    if (plik.nazwa.isEmpty())
        return plik.folder.isEmpty() ? FolderRoboczy() : QString::fromLocal8Bit(plik.folder);
    QString sciezka;
    if (!plik.folder.isEmpty())
        sciezka = QString::fromLocal8Bit(plik.folder);
    else if (!SciezkaFolderu(sciezka))
        return QString::fromLocal8Bit(plik.nazwa);
    // The working folder's path has the system's own separators; a folder given by the
    // platform layer's CelDowiazania (POSIX only) has '/'.
    const QChar ukosnik = plik.folder.isEmpty() ? QDir::separator() : QChar(u'/');
    if (!sciezka.endsWith(ukosnik))
        sciezka += ukosnik;
    return sciezka + QString::fromLocal8Bit(plik.nazwa);
}

} // namespace katalog
