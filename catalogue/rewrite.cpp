// SPDX-License-Identifier: GPL-3.0-or-later
#include "rewrite.h"

#include "bufor.h"
#include "katalog_wewnetrzny.h"
#include "platforma.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <utility>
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
Blad KopiujBuforem(const platforma::Plik &zrodlo, std::int64_t od, std::int64_t koniec, platforma::Plik &cel,
                   std::int64_t celOd, BuforWyrownany &bufor)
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
Blad Kopiuj(const platforma::Plik &zrodlo, std::int64_t dlugosc, std::int64_t od, std::int64_t koniec,
            platforma::Plik &cel, std::int64_t celOd, BuforWyrownany &bufor)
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
Wynik<std::int64_t> WspolnyPoczatek(const platforma::Plik &zrodlo, std::int64_t ile, platforma::Plik &cel)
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
    platforma::Folder folder;        // the target's folder (only read: closed quietly); or the working folder
    QByteArray sciezkaFolderu = "."; // the same folder, for listing its entries
    QByteArray nazwa;                // the catalogue's name in that folder
    bool dowiazanie = false;
};

// The entry `nazwa` of the folder where the catalogue lives, for a message: the copy is built
// there, which for a symlink may be a folder the user did not start the editor in.
PlikKomunikatu PlikWMiejscu(const MiejsceKatalogu &miejsce, const QByteArray &nazwa)
{
    return {nazwa, miejsce.folder.Roboczy() ? QByteArray() : miejsce.sciezkaFolderu};
}

// A failed step on the copy: `opis` names it with %1.
Status BladKopii(const MiejsceKatalogu &miejsce, const QString &opis, Blad blad = {})
{
    return Status::Niepowodzenie(opis, PlikWMiejscu(miejsce, kNazwaTymczasowa), blad);
}

// Finds where the catalogue entry `wpis` of the working folder really lives; for a symlink
// that is the final target, checked to be the open catalogue.
Status ZnajdzMiejsce(const QByteArray &wpis, const Wlasciwosci &stKatalogu, MiejsceKatalogu &miejsce)
{
    const Wynik<Wlasciwosci> st = platforma::WlasciwosciWpisu(platforma::kFolderRoboczy, wpis.constData(), false);
    if (st.blad)
        return Status::Niepowodzenie(QStringLiteral("Nie można odczytać właściwości pliku katalog.dat"), st.blad);
    miejsce.nazwa = wpis;
    if (st.wartosc.rodzaj != platforma::Rodzaj::Dowiazanie)
        return Status::Powodzenie();
    const Wynik<std::string> cel = platforma::CelDowiazania(wpis.constData());
    if (cel.blad)
        return Status::Niepowodzenie(QStringLiteral("Nie można ustalić, dokąd prowadzi dowiązanie katalog.dat"), cel.blad);
    const QByteArray sciezka = QByteArray::fromStdString(cel.wartosc);
    const qsizetype ukosnik = sciezka.lastIndexOf('/');
    miejsce.dowiazanie = true;
    miejsce.sciezkaFolderu = ukosnik <= 0 ? QByteArray("/") : sciezka.left(ukosnik);
    miejsce.nazwa = sciezka.mid(ukosnik + 1);
    // The leftover copy's removal would remove the catalogue itself.
    if (miejsce.nazwa.compare(kNazwaTymczasowa, Qt::CaseInsensitive) == 0)
        return Status::Niepowodzenie(QStringLiteral("Dowiązanie katalog.dat prowadzi do pliku %1, a tej nazwy wstawianie "
                                                    "i usuwanie rekordu używa dla kopii katalogu. Nadaj temu plikowi "
                                                    "inną nazwę i popraw dowiązanie; katalog nie został zmieniony")
                                             .arg(QString::fromLocal8Bit(sciezka)));
    Wynik<platforma::Folder> folder = platforma::OtworzFolder(miejsce.sciezkaFolderu.constData());
    if (folder.blad)
        return Status::Niepowodzenie(QStringLiteral("Nie można otworzyć folderu %1, w którym leży katalog")
                                             .arg(QString::fromLocal8Bit(miejsce.sciezkaFolderu)), folder.blad);
    miejsce.folder = std::move(folder.wartosc);
    const Wynik<Wlasciwosci> stCelu = platforma::WlasciwosciWpisu(miejsce.folder, miejsce.nazwa.constData(), false);
    if (stCelu.blad)
        return Status::Niepowodzenie(QStringLiteral("Nie można odczytać właściwości pliku %1").arg(QString::fromLocal8Bit(sciezka)),
                                     stCelu.blad);
    if (!stCelu.wartosc.TenSamPlik(stKatalogu))
        return Status::ObcaZmiana(QStringLiteral("Inny program zastąpił plik katalog.dat innym plikiem"));
    return Status::Powodzenie();
}

// The checks before a rewrite: the check before every write, then what a rewrite cannot
// carry over. Gives the catalogue's properties and where it lives.
Status SprawdzPrzedPrzepisaniem(PlikKatalogu &plik, const RekordPokazany *pokazany, Wlasciwosci &stKatalogu,
                                MiejsceKatalogu &miejsce)
{
    if (Status s = SprawdzKatalog(plik, stKatalogu, pokazany); !s.Udany())
        return s;
    std::vector<QByteArray> wpisy;
    if (Status s = ZnajdzWpisy(kNazwaKatalogu, wpisy); !s.Udany())
        return s;
    if (wpisy.size() > 1)
        return KilkaWpisow(kNazwaKatalogu, wpisy);
    // The records behind the last number a record can have would be lost.
    if (RekordyWPliku(stKatalogu.dlugosc) > std::numeric_limits<std::int32_t>::max())
        return Status::Niepowodzenie(QStringLiteral("Katalog ma więcej rekordów, niż może objąć numer rekordu (%1). "
                                                    "Wstawienie lub usunięcie rekordu zgubiłoby rekordy o dalszych "
                                                    "numerach")
                                             .arg(std::numeric_limits<std::int32_t>::max()));
    return ZnajdzMiejsce(plik.Nazwa(), stKatalogu, miejsce);
}

// The refusal when another editor's rewrite holds the name KATALOG.TMP where the copy is built.
Status InnyEdytorWFolderze(const MiejsceKatalogu &miejsce)
{
    const QString folder = PelnaSciezka(PlikWMiejscu(miejsce, {}));
    return Status::Niepowodzenie(QStringLiteral("Inny edytor wstawia lub usuwa właśnie rekord w folderze %1 (jego kopia "
                                                "katalogu to %2). Spróbuj ponownie za chwilę; katalog nie został zmieniony")
                                         .arg(folder, PelnaSciezka(PlikWMiejscu(miejsce, kNazwaTymczasowa))));
}

// What the look at a leftover found: whether it is a regular file, and the refusal when it is
// another editor's copy (or the failure to tell).
struct Pozostalosc {
    Status status;
    bool zwykly = false;
};

// Whether the leftover `wpis` is a regular file that another open file holds locked: the
// copy of another editor's rewrite that is running now. A link is not followed.
Pozostalosc SprawdzCudzaKopie(const MiejsceKatalogu &miejsce, const QByteArray &wpis, const Wlasciwosci &stKatalogu)
{
    // Closed quietly at the end: only looked at.
    const Wynik<platforma::Plik> pozostaly =
            platforma::Otworz(miejsce.folder, wpis.constData(), platforma::Tryb::OdczytBezDowiazan);
    if (pozostaly.blad) {
        if (pozostaly.blad.Rodzaj() == RodzajBledu::Dowiazanie || pozostaly.blad.Rodzaj() == RodzajBledu::NieZwyklyPlik)
            return {}; // a link, a socket: nobody's copy
        return {Status::Niepowodzenie(QStringLiteral("Nie można sprawdzić, czy pozostały plik %1 nie jest kopią katalogu "
                                                     "tworzoną właśnie przez inny edytor"), PlikWMiejscu(miejsce, wpis),
                                      pozostaly.blad)};
    }
    const platforma::Plik &pozostalyPlik = pozostaly.wartosc;
    const Wynik<Wlasciwosci> st = platforma::WlasciwosciPliku(pozostalyPlik);
    const bool zwykly = !st.blad && st.wartosc.rodzaj == platforma::Rodzaj::Zwykly;
    // Another name of the catalogue itself carries our own lock.
    const bool katalog = !st.blad && st.wartosc.TenSamPlik(stKatalogu);
    if (zwykly && !katalog && platforma::ZablokowanyPrzezInnych(pozostalyPlik))
        return {InnyEdytorWFolderze(miejsce), zwykly};
    return {Status::Powodzenie(), zwykly};
}

// The catalogue's names less those a FUSE driver gives a file that was renamed over or
// removed while a descriptor still held it: libfuse's .fuse_hidden…, lowntfs-3g's
// .ghost-ntfs-3g-…, in the same folder. The driver removes them when that descriptor
// closes, and the rewrite closes the old catalogue's, so they keep no old version; but they
// count as links until then (after an earlier rewrite of this session, for as long as the
// editor runs).
std::uint64_t TrwaleNazwy(const MiejsceKatalogu &miejsce, const Wlasciwosci &st)
{
    if (st.nazwy <= 1)
        return st.nazwy;
    const Wynik<std::vector<std::string>> wpisy = platforma::CzytajFolder(miejsce.sciezkaFolderu.constData());
    if (wpisy.blad)
        return st.nazwy;
    std::uint64_t nazwy = st.nazwy;
    for (const std::string &wpis : wpisy.wartosc) {
        if (wpis.rfind(".fuse_hidden", 0) != 0 && wpis.rfind(".ghost-ntfs-3g-", 0) != 0)
            continue;
        const Wynik<Wlasciwosci> ukryty = platforma::WlasciwosciWpisu(miejsce.folder, wpis.c_str(), false);
        if (!ukryty.blad && ukryty.wartosc.rodzaj == platforma::Rodzaj::Zwykly && ukryty.wartosc.TenSamPlik(st)
            && nazwy > 1)
            --nazwy;
    }
    return nazwy;
}

// Removes a leftover copy of an interrupted run, in any letter case, from the folder where
// the copy is built. A symlink is removed as a link; its target is never touched. A copy
// that another editor holds locked is refused, and so is a regular file in a folder that has
// no katalog.dat: it may be that folder's only catalogue, which the editor restores when it
// starts there. Then refuses a catalogue that has other names still (hard links): a rewrite
// replaces the file, and those names would keep the old version. A leftover may itself have
// been such a name.
Status UsunPozostalosci(const PlikKatalogu &plik, Wlasciwosci &stKatalogu, const MiejsceKatalogu &miejsce)
{
    std::vector<QByteArray> wpisy;
    if (Status s = ZnajdzWpisy(kNazwaTymczasowa, wpisy, miejsce.sciezkaFolderu.constData()); !s.Udany())
        return s;
    std::vector<QByteArray> katalogi;
    if (!wpisy.empty())
        if (Status s = ZnajdzWpisy(kNazwaKatalogu, katalogi, miejsce.sciezkaFolderu.constData()); !s.Udany())
            return s;
    for (const QByteArray &stary : wpisy) {
        const Pozostalosc pozostalosc = SprawdzCudzaKopie(miejsce, stary, stKatalogu);
        if (!pozostalosc.status.Udany())
            return pozostalosc.status;
        if (pozostalosc.zwykly && katalogi.empty())
            return Status::Niepowodzenie(QStringLiteral("W folderze %1 nie ma pliku katalog.dat, jest natomiast plik %2: może "
                                                        "to być jedyna kopia katalogu tego folderu, pozostała po przerwanym "
                                                        "wstawianiu lub usuwaniu rekordu, więc edytor jej nie usuwa. "
                                                        "Uruchom edytor w tamtym folderze: zaproponuje jej przywrócenie. "
                                                        "Katalog nie został zmieniony")
                                                 .arg(QString::fromLocal8Bit(miejsce.sciezkaFolderu),
                                                      PelnaSciezka(PlikWMiejscu(miejsce, stary))));
    }
    for (const QByteArray &stary : wpisy)
        if (const Blad b = platforma::UsunWpis(miejsce.folder, stary.constData()))
            return Status::Niepowodzenie(QStringLiteral("Nie można usunąć pozostałego pliku %1"), PlikWMiejscu(miejsce, stary), b);
    if (!wpisy.empty()) {
        const Wynik<Wlasciwosci> st = platforma::WlasciwosciPliku(plik.PlikWeWy());
        if (st.blad)
            return Status::Niepowodzenie(QStringLiteral("Nie można odczytać właściwości pliku katalog.dat"), st.blad);
        stKatalogu = st.wartosc;
    }
    if (const std::uint64_t nazwy = TrwaleNazwy(miejsce, stKatalogu); nazwy > 1)
        return Status::Niepowodzenie(QStringLiteral("Plik katalog.dat ma jeszcze inne nazwy (dowiązania twarde; "
                                                    "wszystkich nazw: %1). Wstawienie lub usunięcie rekordu zastępuje "
                                                    "plik nowym, a pozostałe nazwy wskazywałyby dalej jego starą wersję; "
                                                    "katalog nie został zmieniony").arg(qulonglong(nazwy)));
    return Status::Powodzenie();
}

// Whether the name KATALOG.TMP in the copy's folder still denotes this rewrite's own copy:
// false when it denotes another file or none, the failure when it cannot be looked at.
Wynik<bool> NazwaWskazujeKopie(const MiejsceKatalogu &miejsce, const Wlasciwosci &stKopii)
{
    const Wynik<Wlasciwosci> st = platforma::WlasciwosciWpisu(miejsce.folder, kNazwaTymczasowa, false);
    if (st.blad)
        return {false, st.blad.Rodzaj() == RodzajBledu::Nieistnieje ? Blad() : st.blad};
    return {st.wartosc.TenSamPlik(stKopii), {}};
}

// Whether that name is known to be this rewrite's copy's, as the tidying that removes it asks.
bool NazwaJestKopii(const MiejsceKatalogu &miejsce, const Wlasciwosci &stKopii)
{
    const Wynik<bool> nasza = NazwaWskazujeKopie(miejsce, stKopii);
    return !nasza.blad && nasza.wartosc;
}

// The check of the copy's name: a name that is another's is another editor's rewrite, which
// then holds it; `nasza` false then tells that the name is not ours to remove.
struct NazwaKopii {
    Status status;
    bool nasza = true;
};

NazwaKopii SprawdzNazweKopii(const MiejsceKatalogu &miejsce, const Wlasciwosci &stKopii)
{
    const Wynik<bool> nasza = NazwaWskazujeKopie(miejsce, stKopii);
    if (nasza.blad)
        return {BladKopii(miejsce, QStringLiteral("Nie można odczytać właściwości pliku %1"), nasza.blad)};
    if (!nasza.wartosc)
        return {InnyEdytorWFolderze(miejsce), false};
    return {};
}

// The rewrite's copy as it is being made: its open file, its properties once known, and
// whether KATALOG.TMP now exists and is ours.
struct NowaKopia {
    Status status;
    PlikKatalogu plik;
    std::optional<Wlasciwosci> st;
    bool nazwana = false;
};

// Creates the copy as a new, empty file of our own, and checks that it is one: a regular
// file with no name but the one it was just given. It is locked at once, as the catalogue
// is: from then on another editor's rewrite in this folder neither removes it nor takes its
// name. What it made is in the answer even when it failed, for the tidying.
NowaKopia UtworzKopie(const MiejsceKatalogu &miejsce)
{
    NowaKopia kopia;
    Wynik<platforma::Kopia> nowa = platforma::UtworzKopie(miejsce.folder, kNazwaTymczasowa);
    if (nowa.blad) {
        kopia.status = BladKopii(miejsce, QStringLiteral("Nie można utworzyć pliku %1"), nowa.blad);
        return kopia;
    }
    kopia.nazwana = nowa.wartosc.nazwana;
    kopia.plik = PlikKatalogu(std::move(nowa.wartosc.plik), kNazwaTymczasowa, 0);
    const Wynik<Wlasciwosci> st = platforma::WlasciwosciPliku(kopia.plik.PlikWeWy());
    if (st.blad) {
        kopia.status = BladKopii(miejsce, QStringLiteral("Nie można skopiować katalogu do pliku %1"), st.blad);
        return kopia;
    }
    kopia.st = st.wartosc;
    if (const Blad b = platforma::Zablokuj(kopia.plik.PlikWeWy(), platforma::Blokada::Wylaczna))
        kopia.status = BladKopii(miejsce, QStringLiteral("Nie można zablokować pliku %1 przed innymi edytorami"), b);
    else if (kopia.st->rodzaj != platforma::Rodzaj::Zwykly || kopia.st->nazwy != (kopia.nazwana ? 1u : 0u))
        kopia.status = BladKopii(miejsce, QStringLiteral("Plik %1 nie jest nowym, zwykłym plikiem"));
    // Between the creation and the lock, another editor's clean-up may have removed it.
    else if (kopia.nazwana) {
        NazwaKopii nazwa = SprawdzNazweKopii(miejsce, *kopia.st);
        kopia.status = std::move(nazwa.status);
        kopia.nazwana = nazwa.nasza;
    }
    return kopia;
}

// Gives the copy its final length. A copy written up to its end has it already, and some
// drivers refuse even a truncate to the length a file has (fusefat), so there is then no
// call. A copy that ends short (the catalogue ended early, or in a hole) is extended; where
// the file system has no such call for the file (a FUSE driver without it, or one that
// refuses it on every file), by zeros written up to the end: nothing of the catalogue is lost
// by leaving the call out.
Blad UstawDlugoscKopii(platforma::Plik &kopia, std::int64_t dlugosc)
{
    const Wynik<Wlasciwosci> st = platforma::WlasciwosciPliku(kopia);
    if (st.blad)
        return st.blad;
    if (st.wartosc.dlugosc == dlugosc)
        return {};
    const Blad b = platforma::UstawDlugosc(kopia, dlugosc);
    if (!b || st.wartosc.dlugosc > dlugosc || b.Rodzaj() != RodzajBledu::NieObslugiwane)
        return b;
    const std::vector<unsigned char> zera(std::size_t(std::min<std::int64_t>(dlugosc - st.wartosc.dlugosc, kBlok)), 0);
    for (std::int64_t od = st.wartosc.dlugosc; od < dlugosc; od += std::int64_t(zera.size()))
        if (const Blad z = platforma::Pisz(kopia, zera.data(), std::min<std::int64_t>(dlugosc - od, zera.size()), od))
            return z;
    return {};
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
                  PlikKatalogu &kopia, std::int64_t &dlugoscKopii)
{
    const std::int64_t przed = rozsun ? k : k - 1;
    const std::int64_t doPrzesuniecia = rozsun ? k + 1 : k - 1; // target record of source k + 1, less one
    dlugoscKopii = (rozsun ? (k < n ? n + 1 : n) : n - 1) * kDlugoscRekordu;
    BuforWyrownany bufor;
    const Wynik<std::int64_t> wspolne =
            WspolnyPoczatek(plik.PlikWeWy(), std::min(przed * kDlugoscRekordu, dlugosc), kopia.PlikWeWy());
    if (wspolne.blad)
        return wspolne.blad;
    if (const Blad b = Kopiuj(plik.PlikWeWy(), dlugosc, wspolne.wartosc, przed * kDlugoscRekordu, kopia.PlikWeWy(),
                              wspolne.wartosc, bufor))
        return b;
    if (const Blad b = Kopiuj(plik.PlikWeWy(), dlugosc, k * kDlugoscRekordu, n * kDlugoscRekordu, kopia.PlikWeWy(),
                              doPrzesuniecia * kDlugoscRekordu, bufor))
        return b;
    return UstawDlugoscKopii(kopia.PlikWeWy(), dlugoscKopii);
}

// Gives the copy the catalogue's owner, group and permission bits. Where the system refuses
// the owner, the rewrite goes on, and `wlasciciel` holds the warning for after it.
Status NadajWlascicielaIUprawnienia(const MiejsceKatalogu &miejsce, PlikKatalogu &kopia, const Wlasciwosci &stKopii,
                                    const Wlasciwosci &stKatalogu, Status &wlasciciel)
{
    if (const Blad b = platforma::NadajWlasciciela(kopia.PlikWeWy(), stKatalogu, stKopii))
        wlasciciel = Status::Niepowodzenie(QStringLiteral("Katalog został zmieniony, ale system nie pozwolił zachować "
                                                          "jego właściciela (użytkownik %1, grupa %2): nowy plik należy "
                                                          "do tego, kto go edytował")
                                                   .arg(stKatalogu.wlasciciel).arg(stKatalogu.grupa), b);
    // Where every file shows the same bits (FAT, exFAT, NTFS without permissions), the copy
    // has the catalogue's already, and the driver may have no such call (fusefat: ENOSYS). A
    // change of owner may have cleared the set-id bits, which are then set again.
    if (stKopii.uprawnienia == stKatalogu.uprawnienia && (stKatalogu.uprawnienia & 06000) == 0)
        return Status::Powodzenie();
    if (const Blad b = platforma::NadajUprawnienia(kopia.PlikWeWy(), stKatalogu.uprawnienia);
        b && b.Rodzaj() != RodzajBledu::NieObslugiwane)
        return BladKopii(miejsce, QStringLiteral("Nie można nadać plikowi %1 uprawnień katalogu"), b);
    return Status::Powodzenie();
}

// Copies the catalogue's extended attributes and ACLs to the copy and puts it on the disk.
// On a network or FUSE file system a failure there is no failure of the rewrite: such a
// driver answers what it cannot list or set with any error (a share through smbnetfs says
// EIO to flistxattr), and holds no ACL that the copy could lose; `atrybuty` then holds the
// warning for after it. On a local disk the catalogue's ACL would be lost, so the rewrite
// stops.
Status ZabezpieczKopie(const MiejsceKatalogu &miejsce, const PlikKatalogu &plik, PlikKatalogu &kopia,
                       Status &atrybuty)
{
    // A share through a FUSE client has none to carry, and smbnetfs's answer to the question
    // would make the share fail every call for seconds: the copy's name among them.
    const bool bezAtrybutow = plik.Sieciowy() && platforma::UdzialPrzezFuse(kopia.PlikWeWy());
    if (const Blad b = bezAtrybutow ? Blad() : platforma::PrzeniesAtrybuty(plik.PlikWeWy(), kopia.PlikWeWy())) {
        if (!platforma::DyskZdalnyLubFuse(kopia.PlikWeWy()))
            return BladKopii(miejsce, QStringLiteral("Nie można przenieść atrybutów rozszerzonych katalogu (w tym "
                                                     "list uprawnień ACL) na plik %1"), b);
        atrybuty = Status::Niepowodzenie(QStringLiteral("Katalog został zmieniony, ale ten dysk sieciowy lub FUSE nie "
                                                        "pozwolił przenieść na jego nową wersję atrybutów rozszerzonych "
                                                        "starej"), b);
    }
    if (const Blad b = platforma::Utrwal(kopia.PlikWeWy()))
        return BladKopii(miejsce, QStringLiteral("Nie można utrwalić pliku %1 na dysku"), b);
    return Status::Powodzenie();
}

// The steps after the replacement, which can only warn: the folder's flush, and the name
// KATALOG.DAT for a catalogue found under another letter case (a symlink keeps its name).
// `nazwa` is the catalogue's entry in the working folder, and afterwards its new name.
Status DokonczPoZatwierdzeniu(const MiejsceKatalogu &miejsce, QByteArray &nazwa)
{
    if (const Blad b = platforma::UtrwalFolder(miejsce.folder))
        return Status::Niepowodzenie(QStringLiteral("Katalog został zmieniony, ale nie udało się utrwalić "
                                                    "tej zmiany w folderze; po awarii zasilania może wrócić "
                                                    "jego poprzednia wersja"), b);
    if (!miejsce.dowiazanie && nazwa != kNazwaPoPrzepisaniu) {
        if (const Blad b = ZmienNazweBezZastepowania(nazwa.constData(), kNazwaPoPrzepisaniu))
            return Status::Niepowodzenie(QStringLiteral("Katalog został zmieniony, ale jego nazwy nie udało się "
                                                        "zmienić na %1").arg(QString::fromLatin1(kNazwaPoPrzepisaniu)), b);
        nazwa = kNazwaPoPrzepisaniu;
        if (const Blad b = platforma::UtrwalFolder(platforma::kFolderRoboczy))
            return Status::Niepowodzenie(QStringLiteral("Katalog został zmieniony, ale nie udało się utrwalić "
                                                        "zmiany jego nazwy w folderze"), b);
    }
    return Status::Powodzenie();
}

// After the commit: reads and writes go through a descriptor opened by the catalogue's name
// when the copy was built unnamed, whose own descriptor the system knows by no name (inotify
// would report its saves as those of "#123456"); one that finds another file is not taken.
// Then the change time the rewrite left, for the next check. After a failed call the copy's
// descriptor serves on.
Blad PrzejdzNaNazwe(PlikKatalogu &plik, const MiejsceKatalogu &miejsce, const Wlasciwosci &stKopii, bool nienazwana)
{
    if (nienazwana) {
        const QByteArray &nazwa = miejsce.dowiazanie ? miejsce.nazwa : plik.Nazwa();
        Wynik<platforma::Plik> poNazwie =
                platforma::Otworz(miejsce.folder, nazwa.constData(), platforma::Tryb::ZapisBezDowiazan);
        if (poNazwie.blad)
            return poNazwie.blad;
        const Wynik<Wlasciwosci> st = platforma::WlasciwosciPliku(poNazwie.wartosc);
        if (!st.blad && st.wartosc.TenSamPlik(stKopii)) {
            plik.UstawPlikWeWy(std::move(poNazwie.wartosc));
            plik.UstawCzasZmiany(st.wartosc.zmiana);
            return {};
        }
        (void)poNazwie.wartosc.Zamknij(); // read only through fstat: nothing to lose
        if (st.blad)
            return st.blad;
    }
    return ZapamietajCzasZmiany(plik);
}

// Where the replacement let go of every descriptor (a share that replaces no open file):
// `plik`, which then holds no file, takes the catalogue again by its entry `nazwa` of the
// folder where it lives, with the editors' lock, once the file found there is `oczekiwany`.
// Other editors are kept out meanwhile by the lock file that this editor holds for its whole
// life (blokada_katalogu.h). A file is known by its identity: on such a FUSE share, which
// keeps no inode numbers of its own, that is the driver's node number, never given to two
// files in one mount's life; should the driver forget the node between the close and the
// open, the file gets a new number and is refused, which is the safe side. Empty when taken;
// else why not, its reason included: `plik` is then only browsed, through the file found
// when it is the one expected and could be opened at all, else through no file, so that
// nothing is ever written through a handle that is not the catalogue's, nor without its lock.
QString WezPonownie(PlikKatalogu &plik, const MiejsceKatalogu &miejsce, const QByteArray &nazwa,
                    const Wlasciwosci &oczekiwany)
{
    const auto zgubiony = [&](const QString &opis, Blad kod = {}) {
        plik.UstawTylkoDoOdczytu(Blad::UtraconyUchwyt());
        return (kod ? QStringLiteral("%1 (%2)").arg(opis, PowodSystemowy(kod)) : opis)
                + QStringLiteral("; do końca tej sesji edytor tylko przegląda katalog, uruchom go ponownie");
    };
    QString powod;
    Blad kod;
    Wynik<platforma::Plik> otwarcie =
            platforma::Otworz(miejsce.folder, nazwa.constData(), platforma::Tryb::ZapisBezDowiazan);
    // Refused for writing, the file is still worth browsing.
    if (otwarcie.blad) {
        powod = QStringLiteral("nie udało się go ponownie otworzyć do zapisu"), kod = otwarcie.blad;
        otwarcie = platforma::Otworz(miejsce.folder, nazwa.constData(), platforma::Tryb::OdczytBezDowiazan);
        if (otwarcie.blad)
            return zgubiony(QStringLiteral("nie udało się go ponownie otworzyć"), kod);
    }
    PlikKatalogu wziety(std::move(otwarcie.wartosc), plik.Nazwa(), plik.Dlugosc());
    wziety.UstawCzasZmiany(plik.CzasZmiany());
    const Wynik<Wlasciwosci> st = platforma::WlasciwosciPliku(wziety.PlikWeWy());
    if (st.blad)
        return zgubiony(QStringLiteral("nie udało się odczytać właściwości ponownie otwartego pliku"), st.blad);
    if (!st.wartosc.TenSamPlik(oczekiwany))
        return zgubiony(QStringLiteral("pod jego nazwą edytor zastał inny plik"));
    if (powod.isEmpty())
        if (const Blad b = platforma::Zablokuj(wziety.PlikWeWy(), platforma::Blokada::Wylaczna)) {
            powod = b.Rodzaj() == RodzajBledu::Zablokowany
                    ? QStringLiteral("zanim edytor otworzył go ponownie, otworzył go inny edytor")
                    : QStringLiteral("nie udało się go ponownie zablokować przed innymi edytorami");
            kod = b.Rodzaj() == RodzajBledu::Zablokowany ? Blad() : b;
        }
    plik = std::move(wziety);
    return powod.isEmpty() ? QString() : zgubiony(powod, kod);
}

// After a refused rename for which every descriptor was let go: what the catalogue's name
// holds decides, as a refused rename may have done half its work (a client that removes the
// target before it renames). The old catalogue is taken again and the copy removed; the copy
// itself means the rename went through after all: true, to go on as after it. Anything else
// (no file, or another) leaves the copy for the restore at the next start, as it is the one
// whole catalogue left (`wynik.wKopii`), and `plik` only browsed. False with `wynik.status`
// saying what happened.
bool PoOdmowiePuszczonych(PlikKatalogu &plik, const MiejsceKatalogu &miejsce, const Wlasciwosci &stKatalogu,
                          const Wlasciwosci &stKopii, Blad blad, WynikPrzepisania &wynik)
{
    const QString opis = QStringLiteral("Nie można zastąpić katalogu jego nową wersją");
    const Wynik<Wlasciwosci> st = platforma::WlasciwosciWpisu(miejsce.folder, miejsce.nazwa.constData(), false);
    if (!st.blad && st.wartosc.TenSamPlik(stKopii))
        return true;
    if (!st.blad && st.wartosc.TenSamPlik(stKatalogu)) {
        if (NazwaJestKopii(miejsce, stKopii))
            (void)platforma::UsunWpis(miejsce.folder, kNazwaTymczasowa); // tidying, as after any failure
        if (const QString nieWziety = WezPonownie(plik, miejsce, miejsce.nazwa, stKatalogu); !nieWziety.isEmpty())
            wynik.status = Status::Niepowodzenie(QStringLiteral("%1, a starego katalogu, który pozostał bez zmian, %2")
                                                         .arg(opis, nieWziety), blad);
        else
            wynik.status = Status::Niepowodzenie(opis, blad);
        return false;
    }
    plik.UstawTylkoDoOdczytu(Blad::UtraconyUchwyt());
    wynik.wKopii = true;
    wynik.status = Status::Niepowodzenie(opis + QStringLiteral(", a pod nazwą katalogu nie ma już jego starej wersji. Nowa "
                                                               "wersja została w pliku %1: uruchom edytor ponownie, a "
                                                               "zaproponuje jej przywrócenie"),
                                         PlikWMiejscu(miejsce, kNazwaTymczasowa), blad);
    return false;
}

// The whole rewrite. Until the rename the old catalogue is untouched, and on failure the
// copy is removed; after it `plik` is the new catalogue.
WynikPrzepisania Przepisz(PlikKatalogu &plik, std::int32_t ilosc, std::int32_t k, bool rozsun,
                          const RekordPokazany *pokazany)
{
    WynikPrzepisania wynik;
    Wlasciwosci stKatalogu;
    MiejsceKatalogu miejsce;
    const std::int64_t zostawiona = plik.Dlugosc();
    if (wynik.status = SprawdzPrzedPrzepisaniem(plik, pokazany, stKatalogu, miejsce); !wynik.status.Udany())
        return wynik;
    // The copy is built from the file as it is now: when another program appended or cut
    // records, the caller's count no longer holds, and the file's own does. The record acted
    // on must still have its place.
    // Records the file holds past the caller's count are never left out of the copy, even
    // when an earlier check already took the file's length as its own.
    ilosc = IloscPoSprawdzeniu(zostawiona, ilosc, stKatalogu.dlugosc);
    if (k > ilosc) {
        wynik.status = Status::ObcaZmiana(QStringLiteral("Inny program skrócił plik katalog.dat: nie ma w nim już "
                                                         "rekordu %1").arg(k));
        return wynik;
    }
    if (rozsun && ilosc == std::numeric_limits<std::int32_t>::max()) {
        wynik.status = Status::Niepowodzenie(QStringLiteral("Katalog ma już największą możliwą liczbę rekordów"));
        return wynik;
    }
    if (wynik.status = UsunPozostalosci(plik, stKatalogu, miejsce); !wynik.status.Udany())
        return wynik;

    PlikKatalogu kopia;
    bool nazwana = false;
    std::optional<Wlasciwosci> stKopii;
    const auto porzuc = [&](Status s) {
        // Both are tidying after the failure that is reported: a copy that stays is removed by
        // the next rewrite. The name is removed only while it is still our copy's: another
        // editor's is not ours, and the copy is known by its live identity, read again here,
        // as the look at its creation may have failed.
        bool nasza = false;
        if (nazwana && kopia.Otwarty())
            if (const Wynik<Wlasciwosci> teraz = platforma::WlasciwosciPliku(kopia.PlikWeWy()); !teraz.blad)
                nasza = NazwaJestKopii(miejsce, teraz.wartosc);
        // Closed first: a share removes no file that is open (TylkoZamkniete).
        ZamknijKatalog(kopia);
        if (nasza)
            (void)platforma::UsunWpis(miejsce.folder, kNazwaTymczasowa);
        wynik.status = s;
        return wynik;
    };
    std::int64_t dlugoscKopii = 0;
    Status wlasciciel;
    NowaKopia nowa = UtworzKopie(miejsce);
    kopia = std::move(nowa.plik);
    stKopii = nowa.st;
    nazwana = nowa.nazwana;
    if (!nowa.status.Udany())
        return porzuc(nowa.status);
    const bool nienazwana = !nazwana;
    Blad bladKopii;
    try {
        bladKopii = KopiujRekordy(plik, stKatalogu.dlugosc, ilosc, k, rozsun, kopia, dlugoscKopii);
    } catch (const std::bad_alloc &) {
        bladKopii = Blad::ZErrno(ENOMEM); // the copy's buffer, where none could be set aside at the opening
    }
    if (bladKopii)
        return porzuc(BladKopii(miejsce, QStringLiteral("Nie można skopiować katalogu do pliku %1"), bladKopii));
    if (Status s = NadajWlascicielaIUprawnienia(miejsce, kopia, *stKopii, stKatalogu, wlasciciel); !s.Udany())
        return porzuc(s);
    Status atrybuty;
    if (Status s = ZabezpieczKopie(miejsce, plik, kopia, atrybuty); !s.Udany())
        return porzuc(s);
    if (!nazwana) {
        if (const Blad b = platforma::NazwijKopie(kopia.PlikWeWy(), miejsce.folder, kNazwaTymczasowa))
            return porzuc(b.Rodzaj() == RodzajBledu::Istnieje ? InnyEdytorWFolderze(miejsce)
                                            : BladKopii(miejsce, QStringLiteral("Nie można utworzyć pliku %1"), b));
        nazwana = true;
    }
    // The name must still be our copy's: renaming another's over the catalogue would put a
    // stranger's records in its place.
    if (NazwaKopii nazwa = SprawdzNazweKopii(miejsce, *stKopii); !nazwa.status.Udany()) {
        nazwana = nazwa.nasza;
        return porzuc(nazwa.status);
    }

    // The commit: one atomic step from the old catalogue to the new one where the file system
    // replaces open files; else the descriptors are let go for it and taken again after it.
    const std::array<platforma::Plik *, 2> stare = plik.Pliki(), nowe = kopia.Pliki();
    const Blad b = platforma::ZastapKatalog(miejsce.folder, kNazwaTymczasowa, miejsce.nazwa.constData(),
                                            {stare[0], stare[1], nowe[0], nowe[1]});
    const bool puszczone = !kopia.Otwarty();
    if (b && !puszczone) {
        // The old catalogue's handle could not be kept through the attempt (Windows): no
        // write may go through it, and the reason says to start the editor again.
        if (b.Rodzaj() == RodzajBledu::UtraconyUchwyt)
            plik.UstawTylkoDoOdczytu(b);
        return porzuc(Status::Niepowodzenie(QStringLiteral("Nie można zastąpić katalogu jego nową wersją"), b));
    }
    if (b && !PoOdmowiePuszczonych(plik, miejsce, stKatalogu, *stKopii, b, wynik))
        return wynik;

    // Where nothing was let go, the copy's descriptor is the new catalogue now, already open
    // and locked: nothing after the rename can leave the editor without its file. The old
    // handle closes here.
    QByteArray nazwa = plik.Nazwa();
    plik = std::move(kopia);
    plik.UstawDlugosc(dlugoscKopii);
    wynik.zatwierdzony = true;
    wynik.ilosc = rozsun ? ilosc + 1 : std::max(ilosc - 1, 1);
    if (Status s = DokonczPoZatwierdzeniu(miejsce, nazwa); wynik.status.Udany())
        wynik.status = s;
    plik.UstawNazwe(nazwa);
    // Let go, the new catalogue is taken again once its names are final: a share renames no
    // open file, not even to change the case of its name.
    if (puszczone) {
        if (const QString nieWziety = WezPonownie(plik, miejsce, miejsce.dowiazanie ? miejsce.nazwa : nazwa, *stKopii);
            !nieWziety.isEmpty()) {
            // Said even after an earlier warning: from now on the window only browses.
            const QString opis = QStringLiteral("Katalog został zmieniony, ale %1").arg(nieWziety);
            wynik.status = Status::Niepowodzenie(wynik.status.Udany() ? opis : wynik.status.Komunikat() + QStringLiteral("\n") + opis);
        } else if (const Blad z = ZapamietajCzasZmiany(plik); z && wynik.status.Udany()) {
            wynik.status = Status::Niepowodzenie(QStringLiteral("Katalog został zmieniony, ale nie można odczytać jego "
                                                                "właściwości"), z);
        }
    } else if (const Blad z = PrzejdzNaNazwe(plik, miejsce, *stKopii, nienazwana); z && wynik.status.Udany()) {
        wynik.status = Status::Niepowodzenie(QStringLiteral("Katalog został zmieniony, ale nie udało się go ponownie otworzyć "
                                                            "pod jego nazwą"), z);
    }
    for (const Status *ostrzezenie : {&wlasciciel, &atrybuty})
        if (!ostrzezenie->Udany())
            wynik.status = wynik.status.Udany()
                    ? *ostrzezenie
                    : Status::Niepowodzenie(wynik.status.Komunikat() + QStringLiteral("\n") + ostrzezenie->Komunikat());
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
