// SPDX-License-Identifier: GPL-3.0-or-later
#include "status.h"

#include "sysio.h"

#include <cerrno>
#include <cstring>

namespace katalog {

Status Status::Blad(const QString &opis, int blad)
{
    Status s;
    s.m_opis = opis.isEmpty() ? QStringLiteral("Nieznany błąd") : opis;
    s.m_blad = blad;
    return s;
}

Status Status::ObcaZmiana(const QString &opis)
{
    Status s = Blad(opis);
    s.m_obcaZmiana = true;
    return s;
}

QString Status::Komunikat() const
{
    if (m_blad == 0)
        return m_opis;
    return m_opis + QStringLiteral(".\nPowód: ") + PowodSystemowy(m_blad);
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
        // Windows refuses a file that another program holds open without sharing it.
        {ETXTBSY, "plik jest otwarty w innym programie (na przykład w programie katalogowym); "
                  "po jego zamknięciu można spróbować ponownie"},
        // The editor's own handle of the catalogue, lost after a refused replacement.
        {ENOTRECOVERABLE, "edytor utracił dostęp do pliku katalogu; uruchom edytor ponownie"},
        {ENOMEM, "brak pamięci"},
        // Met on file systems without some feature (FUSE, NFS, SMB), and by another program's
        // changes: a rename without replacing, attributes, locks, a lost connection.
        {EINVAL, "nieprawidłowy argument"},
        {ENOTSUP, "system plików nie obsługuje tej operacji"},
        {EOPNOTSUPP, "system plików nie obsługuje tej operacji"},
        {ENOSYS, "system nie obsługuje tej operacji"},
        {EXDEV, "pliki leżą na różnych dyskach"},
        {ENOTDIR, "część ścieżki nie jest folderem"},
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

} // namespace katalog
