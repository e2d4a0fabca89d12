// SPDX-License-Identifier: GPL-3.0-or-later
#include "rewrite.h"

#include "bufor.h"
#include "platforma.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace katalog {
namespace {

using platforma::Blad;
using platforma::Wlasciwosci;
using platforma::Wynik;

constexpr std::int64_t kDlugoscRekordu = format::kDlugoscRekordu;
constexpr std::size_t kBlok = kRozmiarBufora;

// Copies bytes [od, koniec) of `zrodlo` to `cel` at `celOd` through a 1 MiB buffer. (On
// ext4, copy_file_range measured slower here: the fsync after it took half as long again.)
Blad KopiujBuforem(int zrodlo, std::int64_t od, std::int64_t koniec, int cel, std::int64_t celOd,
                   BuforWyrownany &bufor)
{
    if (!bufor)
        bufor = PrzydzielBufor(kBlok);
    while (od < koniec) {
        // Writes end on block boundaries of the copy, so that whole pages are written.
        const std::int64_t ile = std::min<std::int64_t>(koniec - od, kBlok - celOd % std::int64_t(kBlok));
        const Wynik<std::int64_t> n = platforma::Czytaj(zrodlo, bufor.get(), ile, od);
        if (n.blad)
            return n.blad;
        if (n.wartosc == 0)
            return {}; // the file ended early; the final length fills the rest with zeros
        if (const Blad b = platforma::Pisz(cel, bufor.get(), n.wartosc, celOd))
            return b;
        // Start writing each full block to the disk now, so the disk works while we copy
        // the next one and the final flush has less left to wait for.
        if ((celOd + n.wartosc) % std::int64_t(kBlok) == 0)
            if (const Blad b = platforma::ZacznijZapis(cel, celOd + n.wartosc - std::int64_t(kBlok), std::int64_t(kBlok)))
                return b;
        od += n.wartosc, celOd += n.wartosc;
    }
    return {};
}

// Copies bytes [od, koniec) of the catalogue, clipped to its length. Holes of a sparse catalogue
// stay holes: the copy is new and empty, so skipping them leaves the same zeros.
Blad Kopiuj(int zrodlo, std::int64_t dlugosc, std::int64_t od, std::int64_t koniec, int cel,
            std::int64_t celOd, BuforWyrownany &bufor)
{
    koniec = std::min(koniec, dlugosc);
    while (od < koniec) {
        const Wynik<platforma::Zakres> dane = platforma::Dane(zrodlo, od, koniec);
        if (dane.blad)
            return dane.blad;
        if (dane.wartosc.od >= koniec)
            return {};
        if (const Blad b = KopiujBuforem(zrodlo, dane.wartosc.od, dane.wartosc.koniec, cel, celOd + (dane.wartosc.od - od), bufor))
            return b;
        celOd += dane.wartosc.koniec - od;
        od = dane.wartosc.koniec;
    }
    return {};
}

// The records before the change point keep their place. Where the file system can share
// extents, the new copy shares the whole 1 MiB blocks of the first `ile` bytes with the
// catalogue instead of copying them; the result is how many bytes it shares, and the caller
// copies the rest, from there on, through the buffer. 1 MiB is a multiple of every block size
// these file systems use, so the share is never refused for its alignment. Where sharing is
// refused, the whole copy goes through the buffer. Only the unmoved part is shared: the
// records behind the change point move by one record, which no block boundary follows.
Wynik<std::int64_t> WspolnyPoczatek(int zrodlo, std::int64_t ile, int cel)
{
    const std::int64_t bloki = ile / std::int64_t(kBlok) * std::int64_t(kBlok);
    if (bloki == 0)
        return {};
    const Wynik<bool> wspolne = platforma::Wspoldziel(zrodlo, bloki, cel);
    return {wspolne.wartosc ? bloki : 0, wspolne.blad};
}

// Where the catalogue really lives, which is where its copy is built and renamed: its entry
// in the working folder or, for a symlink, the link's final target, so that the link stays
// a link and the file it points to receives the new catalogue.
struct MiejsceKatalogu {
    int folder = platforma::kFolderRoboczy; // the target's folder, owned; or the working folder
    QByteArray sciezkaFolderu = ".";        // the same folder, for listing its entries
    QByteArray nazwa;                       // the catalogue's name in that folder
    bool dowiazanie = false;

    MiejsceKatalogu() = default;
    MiejsceKatalogu(const MiejsceKatalogu &) = delete;
    MiejsceKatalogu &operator=(const MiejsceKatalogu &) = delete;
    ~MiejsceKatalogu()
    {
        if (folder != platforma::kFolderRoboczy)
            (void)platforma::Zamknij(folder); // read only: nothing to lose
    }
};

// The entry `nazwa` of the folder where the catalogue lives, for a message: the copy is built
// there, which for a symlink may be a folder the user did not start the editor in.
PlikKomunikatu PlikWMiejscu(const MiejsceKatalogu &miejsce, const QByteArray &nazwa)
{
    return {nazwa, miejsce.folder == platforma::kFolderRoboczy ? QByteArray() : miejsce.sciezkaFolderu};
}

// A failed step on the copy: `opis` names it with %1.
Status BladKopii(const MiejsceKatalogu &miejsce, const QString &opis, Blad blad = {})
{
    return Status::Blad(opis, PlikWMiejscu(miejsce, kNazwaTymczasowa), blad.Kod());
}

// Finds where the catalogue entry `wpis` of the working folder really lives; for a symlink
// that is the final target, checked to be the open catalogue.
Status ZnajdzMiejsce(const QByteArray &wpis, const Wlasciwosci &stKatalogu, MiejsceKatalogu &miejsce)
{
    const Wynik<Wlasciwosci> st = platforma::WlasciwosciWpisu(platforma::kFolderRoboczy, wpis.constData(), false);
    if (st.blad)
        return Status::Blad(QStringLiteral("Nie można odczytać właściwości pliku katalog.dat"), st.blad.Kod());
    miejsce.nazwa = wpis;
    if (st.wartosc.rodzaj != platforma::Rodzaj::Dowiazanie)
        return Status::Powodzenie();
    const Wynik<std::string> cel = platforma::CelDowiazania(wpis.constData());
    if (cel.blad)
        return Status::Blad(QStringLiteral("Nie można ustalić, dokąd prowadzi dowiązanie katalog.dat"), cel.blad.Kod());
    const QByteArray sciezka = QByteArray::fromStdString(cel.wartosc);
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
    const Wynik<int> folder = platforma::OtworzFolder(miejsce.sciezkaFolderu.constData());
    if (folder.blad)
        return Status::Blad(QStringLiteral("Nie można otworzyć folderu %1, w którym leży katalog")
                                    .arg(QString::fromLocal8Bit(miejsce.sciezkaFolderu)), folder.blad.Kod());
    miejsce.folder = folder.wartosc;
    const Wynik<Wlasciwosci> stCelu = platforma::WlasciwosciWpisu(miejsce.folder, miejsce.nazwa.constData(), false);
    if (stCelu.blad)
        return Status::Blad(QStringLiteral("Nie można odczytać właściwości pliku %1").arg(QString::fromLocal8Bit(sciezka)),
                            stCelu.blad.Kod());
    if (!stCelu.wartosc.TenSamPlik(stKatalogu))
        return Status::ObcaZmiana(QStringLiteral("Inny program zastąpił plik katalog.dat innym plikiem"));
    return Status::Powodzenie();
}

// The checks before a rewrite: the check before every write, then what a rewrite cannot
// carry over. Gives the catalogue's properties and where it lives.
Status SprawdzPrzedPrzepisaniem(const PlikKatalogu &plik, Wlasciwosci &stKatalogu, MiejsceKatalogu &miejsce)
{
    if (Status s = SprawdzKatalog(plik, &stKatalogu); !s.Udany())
        return s;
    std::vector<QByteArray> wpisy;
    if (Status s = ZnajdzWpisy(kNazwaKatalogu, wpisy); !s.Udany())
        return s;
    if (wpisy.size() > 1)
        return Status::Blad(QStringLiteral("W bieżącym folderze jest kilka plików katalog.dat różniących się "
                                           "tylko wielkością liter; katalog nie został zmieniony"));
    // The records behind the last number a record can have would be lost.
    if (RekordyWPliku(stKatalogu.dlugosc) > std::numeric_limits<std::int32_t>::max())
        return Status::Blad(QStringLiteral("Katalog ma więcej rekordów, niż może objąć numer rekordu (%1). "
                                           "Wstawienie lub usunięcie rekordu zgubiłoby rekordy o dalszych "
                                           "numerach; katalog nie został zmieniony")
                                    .arg(std::numeric_limits<std::int32_t>::max()));
    return ZnajdzMiejsce(plik.Nazwa(), stKatalogu, miejsce);
}

// Removes a leftover copy of an interrupted run, in any letter case, from the folder where
// the copy is built. A symlink is removed as a link; its target is never touched. Then
// refuses a catalogue that has other names still (hard links): a rewrite replaces the file,
// and those names would keep the old version. A leftover may itself have been such a name.
Status UsunPozostalosci(const PlikKatalogu &plik, Wlasciwosci &stKatalogu, const MiejsceKatalogu &miejsce)
{
    std::vector<QByteArray> wpisy;
    if (Status s = ZnajdzWpisy(kNazwaTymczasowa, wpisy, miejsce.sciezkaFolderu.constData()); !s.Udany())
        return s;
    for (const QByteArray &stary : wpisy)
        if (const Blad b = platforma::UsunWpis(miejsce.folder, stary.constData()))
            return Status::Blad(QStringLiteral("Nie można usunąć pozostałego pliku %1"), PlikWMiejscu(miejsce, stary), b.Kod());
    if (!wpisy.empty()) {
        const Wynik<Wlasciwosci> st = platforma::WlasciwosciPliku(plik.Deskryptor());
        if (st.blad)
            return Status::Blad(QStringLiteral("Nie można odczytać właściwości pliku katalog.dat"), st.blad.Kod());
        stKatalogu = st.wartosc;
    }
    if (stKatalogu.nazwy > 1)
        return Status::Blad(QStringLiteral("Plik katalog.dat ma jeszcze inne nazwy (dowiązania twarde; "
                                           "wszystkich nazw: %1). Wstawienie lub usunięcie rekordu zastępuje "
                                           "plik nowym, a pozostałe nazwy wskazywałyby dalej jego starą wersję; "
                                           "katalog nie został zmieniony").arg(qulonglong(stKatalogu.nazwy)));
    return Status::Powodzenie();
}

// Creates the copy as a new, empty file of our own, and checks that it is one: a regular
// file with no name but the one it was just given. `nazwana` tells whether KATALOG.TMP now
// exists and is ours.
Status UtworzKopie(const MiejsceKatalogu &miejsce, PlikKatalogu &kopia, Wlasciwosci &stKopii, bool &nazwana)
{
    nazwana = false;
    const Wynik<platforma::Kopia> nowa = platforma::UtworzKopie(miejsce.folder, kNazwaTymczasowa);
    if (nowa.blad)
        return BladKopii(miejsce, QStringLiteral("Nie można utworzyć pliku %1"), nowa.blad);
    nazwana = nowa.wartosc.nazwana;
    kopia = PlikKatalogu(nowa.wartosc.fd, kNazwaTymczasowa, 0);
    const Wynik<Wlasciwosci> st = platforma::WlasciwosciPliku(nowa.wartosc.fd);
    if (st.blad)
        return BladKopii(miejsce, QStringLiteral("Nie można skopiować katalogu do pliku %1"), st.blad);
    stKopii = st.wartosc;
    if (stKopii.rodzaj != platforma::Rodzaj::Zwykly || stKopii.nazwy != (nazwana ? 1u : 0u))
        return BladKopii(miejsce, QStringLiteral("Plik %1 nie jest nowym, zwykłym plikiem"));
    return Status::Powodzenie();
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
Blad KopiujRekordy(const PlikKatalogu &plik, std::int64_t dlugosc, std::int64_t n, std::int64_t k, bool rozsun,
                  const PlikKatalogu &kopia, std::int64_t &dlugoscKopii)
{
    const std::int64_t przed = rozsun ? k : k - 1;
    const std::int64_t doPrzesuniecia = rozsun ? k + 1 : k - 1; // target record of source k + 1, less one
    dlugoscKopii = (rozsun ? (k < n ? n + 1 : n) : n - 1) * kDlugoscRekordu;
    BuforWyrownany bufor;
    const Wynik<std::int64_t> wspolne =
            WspolnyPoczatek(plik.Deskryptor(), std::min(przed * kDlugoscRekordu, dlugosc), kopia.Deskryptor());
    if (wspolne.blad)
        return wspolne.blad;
    if (const Blad b = Kopiuj(plik.Deskryptor(), dlugosc, wspolne.wartosc, przed * kDlugoscRekordu, kopia.Deskryptor(),
                              wspolne.wartosc, bufor))
        return b;
    if (const Blad b = Kopiuj(plik.Deskryptor(), dlugosc, k * kDlugoscRekordu, n * kDlugoscRekordu, kopia.Deskryptor(),
                              doPrzesuniecia * kDlugoscRekordu, bufor))
        return b;
    return platforma::UstawDlugosc(kopia.Deskryptor(), dlugoscKopii);
}

// Gives the copy the catalogue's owner, group and permission bits. Where the system refuses
// the owner, the rewrite goes on, and `wlasciciel` holds the warning for after it.
Status NadajWlascicielaIUprawnienia(const MiejsceKatalogu &miejsce, const PlikKatalogu &kopia, const Wlasciwosci &stKopii,
                                    const Wlasciwosci &stKatalogu, Status &wlasciciel)
{
    if (const Blad b = platforma::NadajWlasciciela(kopia.Deskryptor(), stKatalogu, stKopii))
        wlasciciel = Status::Blad(QStringLiteral("Katalog został zmieniony, ale system nie pozwolił zachować "
                                                 "jego właściciela (użytkownik %1, grupa %2): nowy plik należy "
                                                 "do tego, kto go edytował")
                                          .arg(stKatalogu.wlasciciel).arg(stKatalogu.grupa), b.Kod());
    if (const Blad b = platforma::NadajUprawnienia(kopia.Deskryptor(), stKatalogu.uprawnienia))
        return BladKopii(miejsce, QStringLiteral("Nie można nadać plikowi %1 uprawnień katalogu"), b);
    return Status::Powodzenie();
}

// Copies the catalogue's extended attributes and ACLs to the copy, locks the copy as the
// catalogue is locked, so that no moment exists at which another editor could take it, and
// puts it on the disk.
Status ZabezpieczKopie(const MiejsceKatalogu &miejsce, const PlikKatalogu &plik, const PlikKatalogu &kopia)
{
    if (const Blad b = platforma::PrzeniesAtrybuty(plik.Deskryptor(), kopia.Deskryptor()))
        return BladKopii(miejsce, QStringLiteral("Nie można przenieść atrybutów rozszerzonych katalogu (w tym list "
                                                 "uprawnień ACL) na plik %1"), b);
    if (const Blad b = platforma::Zablokuj(kopia.Deskryptor(), platforma::Blokada::Wylaczna))
        return BladKopii(miejsce, QStringLiteral("Nie można zablokować pliku %1 przed innymi edytorami"), b);
    if (const Blad b = platforma::Utrwal(kopia.Deskryptor()))
        return BladKopii(miejsce, QStringLiteral("Nie można utrwalić pliku %1 na dysku"), b);
    return Status::Powodzenie();
}

// The steps after the replacement, which can only warn: the folder's flush, and the name
// KATALOG.DAT for a catalogue found under another letter case (a symlink keeps its name).
// `nazwa` is the catalogue's entry in the working folder, and afterwards its new name.
Status DokonczPoZatwierdzeniu(const MiejsceKatalogu &miejsce, QByteArray &nazwa)
{
    if (const Blad b = platforma::UtrwalFolder(miejsce.folder))
        return Status::Blad(QStringLiteral("Katalog został zmieniony, ale nie udało się utrwalić "
                                           "tej zmiany w folderze; po awarii zasilania może wrócić "
                                           "jego poprzednia wersja"), b.Kod());
    if (!miejsce.dowiazanie && nazwa != kNazwaPoPrzepisaniu) {
        if (const Blad b = platforma::ZmienNazweBezZastepowania(nazwa.constData(), kNazwaPoPrzepisaniu))
            return Status::Blad(QStringLiteral("Katalog został zmieniony, ale jego nazwy nie udało się "
                                               "zmienić na %1").arg(QString::fromLatin1(kNazwaPoPrzepisaniu)), b.Kod());
        nazwa = kNazwaPoPrzepisaniu;
        if (const Blad b = platforma::UtrwalFolder(platforma::kFolderRoboczy))
            return Status::Blad(QStringLiteral("Katalog został zmieniony, ale nie udało się utrwalić "
                                               "zmiany jego nazwy w folderze"), b.Kod());
    }
    return Status::Powodzenie();
}

// The whole rewrite. Until the rename the old catalogue is untouched, and on failure the
// copy is removed; after it `plik` is the new catalogue.
WynikPrzepisania Przepisz(PlikKatalogu &plik, std::int32_t ilosc, std::int32_t k, bool rozsun)
{
    WynikPrzepisania wynik;
    Wlasciwosci stKatalogu;
    MiejsceKatalogu miejsce;
    if (wynik.status = SprawdzPrzedPrzepisaniem(plik, stKatalogu, miejsce); !wynik.status.Udany())
        return wynik;
    if (wynik.status = UsunPozostalosci(plik, stKatalogu, miejsce); !wynik.status.Udany())
        return wynik;

    PlikKatalogu kopia;
    bool nazwana = false;
    const auto porzuc = [&](Status s) {
        // Both are tidying after the failure that is reported: a copy that stays is removed by
        // the next rewrite.
        ZamknijKatalog(kopia);
        if (nazwana)
            (void)platforma::UsunWpis(miejsce.folder, kNazwaTymczasowa);
        wynik.status = s;
        return wynik;
    };
    Wlasciwosci stKopii;
    std::int64_t dlugoscKopii = 0;
    Status wlasciciel;
    if (Status s = UtworzKopie(miejsce, kopia, stKopii, nazwana); !s.Udany())
        return porzuc(s);
    if (const Blad b = KopiujRekordy(plik, stKatalogu.dlugosc, ilosc, k, rozsun, kopia, dlugoscKopii))
        return porzuc(BladKopii(miejsce, QStringLiteral("Nie można skopiować katalogu do pliku %1"), b));
    if (Status s = NadajWlascicielaIUprawnienia(miejsce, kopia, stKopii, stKatalogu, wlasciciel); !s.Udany())
        return porzuc(s);
    if (Status s = ZabezpieczKopie(miejsce, plik, kopia); !s.Udany())
        return porzuc(s);
    if (!nazwana) {
        if (const Blad b = platforma::NazwijKopie(kopia.Deskryptor(), miejsce.folder, kNazwaTymczasowa))
            return porzuc(BladKopii(miejsce, QStringLiteral("Nie można utworzyć pliku %1"), b));
        nazwana = true;
    }

    // The commit: one atomic step from the old catalogue to the new one.
    if (const Blad b = platforma::ZastapKatalog(miejsce.folder, kNazwaTymczasowa, miejsce.nazwa.constData())) {
        // The old catalogue's handle could not be kept through the attempt (Windows): no
        // write may go through it, and the reason says to start the editor again.
        if (b.Kod() == platforma::kUtraconyUchwyt)
            plik.UstawTylkoDoOdczytu(b.Kod());
        return porzuc(Status::Blad(QStringLiteral("Nie można zastąpić katalogu jego nową wersją"), b.Kod()));
    }

    // The copy's descriptor is the new catalogue now, already open and locked: nothing after
    // the rename can leave the editor without its file. The old handle closes here.
    QByteArray nazwa = plik.Nazwa();
    plik = std::move(kopia);
    plik.UstawDlugosc(dlugoscKopii);
    wynik.zatwierdzony = true;
    wynik.status = DokonczPoZatwierdzeniu(miejsce, nazwa);
    plik.UstawNazwe(nazwa);
    if (!wlasciciel.Udany())
        wynik.status = wynik.status.Udany()
                ? wlasciciel
                : Status::Blad(wynik.status.Komunikat() + QStringLiteral("\n") + wlasciciel.Komunikat());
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
