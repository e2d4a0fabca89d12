// SPDX-License-Identifier: GPL-3.0-or-later
#include "katalog_file.h"

#include "bufor.h"
#include "katalog_wewnetrzny.h"
#include "platforma.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace katalog {
namespace {

// A failed call on the file `wpis` of the working folder: `opis` names it with %1.
Status BladPliku(platforma::Blad blad, const QString &opis, const QByteArray &wpis = kNazwaKatalogu)
{
    return Status::Niepowodzenie(opis, PlikKomunikatu{wpis, {}}, blad);
}

// The catalogue, as a message names it: by its entry in the working folder (KATALOG.DAT
// after a rewrite, a name that katalog.dat does not find on a case-sensitive disk).
QByteArray Wpis(const PlikKatalogu &plik) { return plik.Nazwa().isEmpty() ? QByteArray(kNazwaKatalogu) : plik.Nazwa(); }
PlikKomunikatu Katalog(const PlikKatalogu &plik) { return {Wpis(plik), {}}; }
// Keeps the place of the file's path in a description whose other placeholders are filled
// now, all in one QString::arg pass.
constexpr QStringView kMiejscePliku = u"%1";


} // namespace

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

std::int32_t LiczbaRekordow(std::int64_t dlugosc)
{
    return std::int32_t(std::clamp<std::int64_t>(RekordyWPliku(dlugosc), 1, std::numeric_limits<std::int32_t>::max()));
}

namespace {

// A network or FUSE client may list a folder from its cache (sshfs keeps a listing for 20 s):
// after another computer's insert or delete there, a catalogue listed as katalog.dat may be
// KATALOG.DAT on the server. An open of one name asks the server, so each entry listed is
// opened, the gone ones are dropped and, when none is left, the name's two usual forms
// (as given, and in capitals, as a rewrite leaves it) are tried instead. Only once an entry
// listed has proved gone: some drivers take a second open badly (fusefat then reads zeros).
void SprawdzUSerwera(const char *nazwa, std::vector<QByteArray> &wpisy, const char *folder)
{
    const auto sciezka = [folder](const QByteArray &wpis) {
        return std::strcmp(folder, ".") == 0 ? wpis : QByteArray(folder) + '/' + wpis;
    };
    // An open, as its attributes may come from the cache too; a link is not followed.
    const auto jest = [&](const QByteArray &wpis) {
        const platforma::Wynik<platforma::Plik> otwarty =
                platforma::Otworz(platforma::kFolderRoboczy, sciezka(wpis).constData(), platforma::Tryb::OdczytBezDowiazan);
        return otwarty.blad.Rodzaj() != RodzajBledu::Nieistnieje; // read nothing: closed quietly, nothing to lose
    };
    const auto koniec = std::remove_if(wpisy.begin(), wpisy.end(), [&](const QByteArray &w) { return !jest(w); });
    const bool zniknely = koniec != wpisy.end();
    wpisy.erase(koniec, wpisy.end());
    if (!wpisy.empty() || !zniknely)
        return;
    for (const QByteArray &forma : {QByteArray(nazwa), QByteArray(nazwa).toUpper()})
        if (jest(forma) && std::find(wpisy.begin(), wpisy.end(), forma) == wpisy.end())
            wpisy.push_back(forma);
}

} // namespace

Status ZnajdzWpisy(const char *nazwa, std::vector<QByteArray> &wpisy, const char *folder)
{
    const platforma::Wynik<std::vector<std::string>> nazwy = platforma::CzytajFolder(folder);
    if (nazwy.blad)
        return Status::Niepowodzenie(QStringLiteral("Nie można odczytać zawartości folderu %1"),
                                     PlikKomunikatu{{}, std::strcmp(folder, ".") == 0 ? QByteArray() : QByteArray(folder)},
                                     nazwy.blad);
    wpisy.clear();
    for (const std::string &n : nazwy.wartosc)
        if (RowneBezWielkosci(n.c_str(), nazwa))
            wpisy.push_back(QByteArray::fromStdString(n));
    return Status::Powodzenie();
}

Status KilkaWpisow(const char *nazwa, const std::vector<QByteArray> &wpisy)
{
    QStringList nazwy;
    for (const QByteArray &w : wpisy)
        nazwy << QString::fromLocal8Bit(w);
    nazwy.sort();
    return Status::Niepowodzenie(QStringLiteral("W folderze %1 jest kilka plików o nazwie %2, "
                                                "różniących się tylko wielkością liter: %3. "
                                                "Nie wiadomo, który z nich jest katalogiem; "
                                                "zostaw jeden z nich")
                                         .arg(FolderRoboczy(), QString::fromLatin1(nazwa), nazwy.join(QStringLiteral(", "))));
}

namespace {

// The start-up's refusal when another open file holds the lock on the catalogue `sciezka`,
// with what the system tells of its holder.
QString OpisBlokujacego(const platforma::Blokujacy &kto, const QString &sciezka)
{
    if (kto.edytor)
        return QStringLiteral("Katalog %1 jest już otwarty w innym oknie edytora").arg(sciezka);
    QString tekst = QStringLiteral("Katalog %1 jest zablokowany przez inny program (może to być inny edytor, "
                                   "także starszej wersji)").arg(sciezka);
    if (kto.pid > 0) {
        const QString program = platforma::ProgramProcesu(kto.pid).nazwa;
        tekst += program.isEmpty() ? QStringLiteral(": proces nr %1").arg(kto.pid)
                                   : QStringLiteral(": proces nr %1 (%2)").arg(kto.pid).arg(program);
    }
    return tekst + QStringLiteral(". Zamknij tamten program i uruchom edytor ponownie");
}

// Where the way through the links ends, as far as it could be walked.
struct DrogaDowiazania {
    std::optional<platforma::Wlasciwosci> cel; // the file the way ends at; none when it cannot be reached
    bool bezDrogi = false; // the system cannot read a link's text (Windows): nothing to compare with
};

// The full path of `sciezka`, relative to the working folder, for a message.
QString PelnaSciezkaDrogi(const std::string &sciezka)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromLocal8Bit(sciezka.c_str())));
}

// The rule of the kernel's protected_symlinks, for every folder that others may write (the
// kernel applies it to sticky ones only, but in a folder without the sticky bit anybody may
// replace the catalogue's entry as well): a link is followed when it is the user's own or
// the folder owner's, or when others may not write the folder. Like the kernel, the rule
// holds for every link met on the way to the catalogue, not only for katalog.dat itself: a
// link of one's own may lead into such a folder, where anybody may plant the next one.
// One step of the walk: the rule for the link `sciezka`, whose properties are `link`, in the
// real folder `folder`.
Status SprawdzRegule(const std::string &folder, const std::string &sciezka, const platforma::Wlasciwosci &link)
{
    const platforma::Wynik<platforma::Wlasciwosci> stFolderu =
            platforma::WlasciwosciWpisu(platforma::kFolderRoboczy, folder.c_str(), true);
    if (stFolderu.blad)
        return Status::Niepowodzenie(QStringLiteral("Nie można odczytać właściwości folderu %1").arg(PelnaSciezkaDrogi(folder)),
                                     stFolderu.blad);
    if (!stFolderu.wartosc.inniPisza || link.wlasciciel == platforma::Uzytkownik()
        || link.wlasciciel == stFolderu.wartosc.wlasciciel)
        return Status::Powodzenie();
    const platforma::Wynik<std::string> koniec = platforma::CelDowiazania(sciezka.c_str());
    // A teammate's link to a file the teammate may write as well (the team's shared
    // catalogue) leads nowhere they could not go themselves.
    const platforma::Wynik<bool> moze = koniec.blad ? platforma::Wynik<bool>{false, koniec.blad}
                                                    : platforma::UzytkownikMozePisac(koniec.wartosc.c_str(), link.wlasciciel);
    if (!moze.blad && moze.wartosc)
        return Status::Powodzenie();
    const std::string nazwa = platforma::NazwaUzytkownika(link.wlasciciel);
    const QString kto = !nazwa.empty() ? QStringLiteral("%1 (nr %2)").arg(QString::fromLocal8Bit(nazwa)).arg(link.wlasciciel)
                                       : QStringLiteral("nr %1").arg(link.wlasciciel);
    QString dokad = !koniec.blad ? QString::fromLocal8Bit(koniec.wartosc)
                                 : QFile::symLinkTarget(QString::fromLocal8Bit(sciezka.c_str()));
    if (dokad.isEmpty())
        dokad = QStringLiteral("(nie można ustalić)");
    return Status::Niepowodzenie(QStringLiteral("Plik %1 jest dowiązaniem symbolicznym do %2, a samo dowiązanie "
                                                "należy do użytkownika %3. Folder mogą zmieniać także inni użytkownicy "
                                                "(wszyscy, jego grupa albo ci, których wymienia jego lista ACL), a "
                                                "dowiązanie nie należy ani do Ciebie, ani do właściciela folderu i prowadzi "
                                                "do pliku, którego jego właściciel nie może zmieniać, więc mógł je "
                                                "podłożyć ktoś inny. Edytor nie otwiera katalogu przez takie dowiązanie. "
                                                "Jeśli prowadzi ono do Twojego katalogu, zastąp je własnym dowiązaniem: "
                                                "usuń je (rm %1) i utwórz na nowo (ln -s %2 %1)")
                                         .arg(PelnaSciezkaDrogi(sciezka), dokad, kto));
}

// The components of a link's text `tresc`, in their order.
std::vector<std::string> CzesciDrogi(std::string_view tresc)
{
    std::vector<std::string> czesci;
    for (std::size_t od = 0; od <= tresc.size();) {
        const std::size_t do_ = std::min(tresc.find('/', od), tresc.size());
        czesci.emplace_back(tresc.substr(od, do_ - od));
        od = do_ + 1;
    }
    return czesci;
}

// Walks the way from the working folder's entry `wpis`, a component at a time, as the kernel
// does, applying the rule to every link met; `droga` gets where the way ends, for the check
// that the open followed this way and no other. What is missing on the way, or a loop, is
// left to the open to report.
Status SprawdzDowiazanie(const QByteArray &wpis, DrogaDowiazania &droga)
{
    droga = {};
    std::string folder = ".";                                       // a real folder, no link in it
    std::vector<std::string> reszta{std::string(wpis.constData())}; // still to walk, next last
    for (int skoki = 0; !reszta.empty();) {
        const std::string czesc = reszta.back();
        reszta.pop_back();
        if (czesc.empty() || czesc == ".")
            continue;
        const std::string sciezka = (folder == "/" ? std::string() : folder) + "/" + czesc;
        const platforma::Wynik<platforma::Wlasciwosci> st =
                platforma::WlasciwosciWpisu(platforma::kFolderRoboczy, sciezka.c_str(), false);
        if (st.blad)
            return Status::Powodzenie(); // the open says what is missing
        if (st.wartosc.rodzaj != platforma::Rodzaj::Dowiazanie) {
            folder = sciezka;
            if (reszta.empty())
                droga.cel = st.wartosc;
            continue;
        }
        if (++skoki > 40) // the open reports the loop
            return Status::Powodzenie();
        if (Status s = SprawdzRegule(folder, sciezka, st.wartosc); !s.Udany())
            return s;
        const platforma::Wynik<std::string> tresc = platforma::TrescDowiazania(sciezka.c_str());
        droga.bezDrogi = tresc.blad.Rodzaj() == RodzajBledu::NieObslugiwane;
        if (tresc.blad || tresc.wartosc.empty())
            return Status::Powodzenie(); // the open says why the link leads nowhere
        if (tresc.wartosc.front() == '/')
            folder.assign(1, '/');
        // The target's components go first, in their order; a ".." goes to the real
        // folder's parent, as the kernel takes it.
        const std::vector<std::string> czesci = CzesciDrogi(tresc.wartosc);
        reszta.insert(reszta.end(), czesci.rbegin(), czesci.rend());
    }
    return Status::Powodzenie();
}

// What one attempt of the start-up's open found in the folder: the entry to open (the name
// given when there is none), and for a link, its own properties and where it leads.
struct Znaleziony {
    QByteArray wpis;
    bool nowy = false; // no entry: the catalogue is created
    platforma::Wlasciwosci stLinku; // the entry itself, not followed
    bool dowiazanie = false;
    DrogaDowiazania droga;
};

// Why an attempt ends before the catalogue is open: not at all (the step went through, or
// failed for good with its status), or to start again, counted as an attempt, or asking
// the server for the folder's entries.
enum class Ponownie : unsigned char { Nie, Proba, USerwera };

struct Krok {
    Status status;
    Ponownie ponownie = Ponownie::Nie;
};

// Step 1: the one entry of the name, looked at without following it, and the rule for links.
Status ZnajdzKatalog(const char *nazwa, bool uSerwera, Znaleziony &z)
{
    std::vector<QByteArray> wpisy;
    if (Status s = ZnajdzWpisy(nazwa, wpisy); !s.Udany())
        return s;
    if (uSerwera)
        SprawdzUSerwera(nazwa, wpisy, ".");
    if (wpisy.size() > 1)
        return KilkaWpisow(nazwa, wpisy);
    z = {};
    z.nowy = wpisy.empty();
    z.wpis = z.nowy ? QByteArray(nazwa) : wpisy.front();
    if (!z.nowy) {
        const platforma::Wynik<platforma::Wlasciwosci> st =
                platforma::WlasciwosciWpisu(platforma::kFolderRoboczy, z.wpis.constData(), false);
        if (st.blad && st.blad.Rodzaj() != RodzajBledu::Nieistnieje)
            return BladPliku(st.blad, QStringLiteral("Nie można odczytać właściwości pliku %1"), z.wpis);
        if (!st.blad)
            z.stLinku = st.wartosc;
    }
    z.dowiazanie = z.stLinku.rodzaj == platforma::Rodzaj::Dowiazanie;
    return z.dowiazanie ? SprawdzDowiazanie(z.wpis, z.droga) : Status::Powodzenie();
}

// Step 2: opens the entry (creates it when there is none), for reading only where it cannot
// be written, into `otwarty`.
Krok OtworzWpis(const Znaleziony &z, bool uSerwera, PlikKatalogu &otwarty)
{
    Blad tylkoDoOdczytu;
    platforma::Wynik<platforma::Plik> otwarcie;
    if (z.nowy) {
        otwarcie = platforma::Otworz(platforma::kFolderRoboczy, z.wpis.constData(), platforma::Tryb::UtworzLubOtworz);
        // A link that appeared since the folder was listed: listed again, it meets the rule
        // for links like any other.
        if (otwarcie.blad.Rodzaj() == RodzajBledu::Dowiazanie)
            return {BladPliku(otwarcie.blad, QStringLiteral("Nie można utworzyć pliku %1"), z.wpis), Ponownie::Proba};
        if (otwarcie.blad)
            return {BladPliku(otwarcie.blad, QStringLiteral("Nie można utworzyć pliku %1"), z.wpis)};
    } else {
        otwarcie = platforma::Otworz(platforma::kFolderRoboczy, z.wpis.constData(), platforma::Tryb::Zapis);
        // A name listed from a network or FUSE client's cache, gone on the server.
        if (otwarcie.blad.Rodzaj() == RodzajBledu::Nieistnieje && !uSerwera && platforma::FolderZdalnyLubFuse("."))
            return {Status::Powodzenie(), Ponownie::USerwera};
        // A file we may not write, one on a read-only disk, or one that another program
        // holds open without letting others write (Windows) can still be browsed.
        if (const RodzajBledu r = otwarcie.blad.Rodzaj(); r == RodzajBledu::BrakPraw || r == RodzajBledu::WUzyciu) {
            const Blad b = otwarcie.blad;
            tylkoDoOdczytu = b;
            otwarcie = platforma::Otworz(platforma::kFolderRoboczy, z.wpis.constData(), platforma::Tryb::Odczyt);
        }
        // A socket in the catalogue's place cannot be opened at all (ENXIO), and is no more a
        // catalogue than a FIFO or a device is.
        if (otwarcie.blad.Rodzaj() == RodzajBledu::NieZwyklyPlik)
            return {BladPliku(otwarcie.blad, QStringLiteral("%1 nie jest zwykłym plikiem"), z.wpis)};
        if (otwarcie.blad)
            return {BladPliku(otwarcie.blad, QStringLiteral("Nie można otworzyć pliku %1"), z.wpis)};
    }
    otwarty = PlikKatalogu(std::move(otwarcie.wartosc), z.wpis, 0);
    otwarty.UstawTylkoDoOdczytu(tylkoDoOdczytu);
    return {};
}

// Step 3: the open file, flushed, looked at (a regular file), and the length and change time
// the check before every write starts from; `st` gets what it looked at.
Status SprawdzOtwarty(PlikKatalogu &otwarty, platforma::Wlasciwosci &st)
{
    const QByteArray &wpis = otwarty.Nazwa();
    // Pages that another program dirtied through a shared mapping before we opened stay
    // writable without a fault, so its further writes there would move neither the change
    // time nor the length. Flushed now, the next such write faults and moves the change
    // time. A file system that cannot flush still opens; one that fails to is reported, as
    // the records on it may not be what they seem. A catalogue open for reading only is never
    // written, so there is nothing for the flush to protect; on Windows it would need a
    // handle with write access, which a reader that shares only reading refuses.
    if (const platforma::Blad b = otwarty.TylkoDoOdczytu() ? platforma::Blad() : platforma::UtrwalDane(otwarty.PlikWeWy());
        b && b.Rodzaj() != RodzajBledu::NieObslugiwane)
        return BladPliku(b, QStringLiteral("Nie można utrwalić na dysku zmian pliku %1, które wprowadziły inne programy"),
                         wpis);
    const platforma::Wynik<platforma::Wlasciwosci> stPliku = platforma::WlasciwosciPliku(otwarty.PlikWeWy());
    if (stPliku.blad)
        return BladPliku(stPliku.blad, QStringLiteral("Nie można odczytać właściwości pliku %1"), wpis);
    if (stPliku.wartosc.rodzaj != platforma::Rodzaj::Zwykly)
        return BladPliku({}, QStringLiteral("%1 nie jest zwykłym plikiem"), wpis);
    st = stPliku.wartosc;
    otwarty.UstawDlugosc(st.dlugosc);
    otwarty.UstawCzasZmiany(st.zmiana);
    return Status::Powodzenie();
}

// Step 4: the editors' lock, exclusive, or shared for a catalogue open for reading only.
Status ZablokujOtwarty(PlikKatalogu &otwarty)
{
    const QByteArray &wpis = otwarty.Nazwa();
    const platforma::Plik &plik = otwarty.PlikWeWy();
    // A read-only descriptor can take only a shared lock; it still keeps out an editor that
    // would write, and lets several read-only ones browse together.
    const platforma::Blokada blokada = otwarty.TylkoDoOdczytu() ? platforma::Blokada::Wspolna : platforma::Blokada::Wylaczna;
    // A program that takes a whole-file flock(LOCK_EX) means to be alone with the file; an
    // editor's own lock is the one that then says so.
    if (platforma::ZablokowanyCalyPlik(plik)) {
        if (const platforma::Blokujacy kto = platforma::KtoBlokuje(plik, blokada); kto.edytor)
            return Status::Niepowodzenie(OpisBlokujacego(kto, PelnaSciezka(wpis)));
        return Status::Niepowodzenie(QStringLiteral("Katalog %1 jest zablokowany przez inny program, który zablokował cały plik "
                                                    "(flock). Zamknij tamten program i uruchom edytor ponownie")
                                             .arg(PelnaSciezka(wpis)));
    }
    if (const platforma::Blad b = platforma::Zablokuj(otwarty.PlikWeWy(), blokada)) {
        if (b.Rodzaj() == RodzajBledu::Zablokowany)
            return Status::Niepowodzenie(OpisBlokujacego(platforma::KtoBlokuje(plik, blokada), PelnaSciezka(wpis)));
        return BladPliku(b, QStringLiteral("Nie można zablokować pliku %1 przed innymi edytorami"), wpis);
    }
    return Status::Powodzenie();
}

// Step 5: whether the entry, looked at again now that the file is locked, still denotes the
// open file `st`, and a link still the way that was checked. Between our open and our lock,
// another editor's insert or delete may have renamed its new catalogue over this file and
// let go of the old one, which our lock then holds in vain; and another user swapping links
// between the check and the open would otherwise slip past it. A changed entry asks for
// another attempt.
Krok SprawdzWpisPoBlokadzie(const Znaleziony &z, const platforma::Wlasciwosci &st)
{
    const platforma::Wynik<platforma::Wlasciwosci> stWpisu =
            platforma::WlasciwosciWpisu(platforma::kFolderRoboczy, z.wpis.constData(), true);
    const bool jest = !stWpisu.blad;
    if (!jest && stWpisu.blad.Rodzaj() != RodzajBledu::Nieistnieje)
        return {BladPliku(stWpisu.blad, QStringLiteral("Nie można odczytać właściwości pliku %1"), z.wpis)};
    bool inny = !jest || !stWpisu.wartosc.TenSamPlik(st);
    if (z.dowiazanie && !inny) {
        const platforma::Wynik<platforma::Wlasciwosci> teraz =
                platforma::WlasciwosciWpisu(platforma::kFolderRoboczy, z.wpis.constData(), false);
        inny = teraz.blad || !teraz.wartosc.TenSamPlik(z.stLinku) || teraz.wartosc.wlasciciel != z.stLinku.wlasciciel
                || (!z.droga.bezDrogi && (!z.droga.cel || !z.droga.cel->TenSamPlik(st)));
    }
    return {Status::Powodzenie(), inny ? Ponownie::Proba : Ponownie::Nie};
}

} // namespace

// Attempts of the steps above until one opens, locks and finds the entry unchanged, or the
// fourth; an attempt that had to ask the server for the folder's entries starts again
// uncounted, once per counted attempt.
Status OtworzKatalog(const char *nazwa, PlikKatalogu &plik)
{
    constexpr int kProby = 3; // attempts after the first
    int proba = 0;
    bool uSerwera = false;
    const auto ponow = [&](Ponownie jak) {
        proba += jak == Ponownie::Proba ? 1 : 0;
        uSerwera = jak == Ponownie::USerwera;
    };
    for (;;) {
        Znaleziony z;
        if (Status s = ZnajdzKatalog(nazwa, uSerwera, z); !s.Udany())
            return s;
        PlikKatalogu otwarty;
        const Krok otwarcie = OtworzWpis(z, uSerwera, otwarty);
        if (otwarcie.ponownie == Ponownie::USerwera || (otwarcie.ponownie == Ponownie::Proba && proba < kProby)) {
            ponow(otwarcie.ponownie);
            continue;
        }
        if (!otwarcie.status.Udany())
            return otwarcie.status;
        platforma::Wlasciwosci st;
        if (Status s = SprawdzOtwarty(otwarty, st); !s.Udany())
            return s;
        if (Status s = ZablokujOtwarty(otwarty); !s.Udany())
            return s;
        const Krok wpis = SprawdzWpisPoBlokadzie(z, st);
        if (!wpis.status.Udany())
            return wpis.status;
        const bool innyWpis = wpis.ponownie == Ponownie::Proba;
        if (innyWpis && proba < kProby) {
            ponow(Ponownie::Proba); // our lock, closed with `otwarty`, would keep out the next attempt
            continue;
        }
        // A link that never led where it was checked to lead: somebody may be swapping it on
        // purpose, and the file opened through it is not known to be the user's catalogue.
        // (Without a link, an entry that kept changing leaves a file that the check before
        // every write refuses to write.)
        if (z.dowiazanie && innyWpis)
            return Status::Niepowodzenie(QStringLiteral("Dowiązanie symboliczne %1 prowadziło przy każdej z kilku prób otwarcia "
                                                        "gdzie indziej, niż wskazywało chwilę wcześniej; być może ktoś je "
                                                        "podmienia. Edytor nie otwiera katalogu przez takie dowiązanie"),
                                         PlikKomunikatu{z.wpis, {}});
        // A catalogue created here stands on the disk only once the folder's new entry does:
        // otherwise a power cut could take the file away again, with every record saved into it.
        if (z.nowy)
            if (const platforma::Blad b = platforma::UtrwalFolder(platforma::kFolderRoboczy))
                return BladPliku(b, QStringLiteral("Nie można utrwalić na dysku utworzenia pliku %1"), z.wpis);
        // The buffer of a later rewrite or search is set aside now, while memory can be had: a
        // limit that leaves too little for it then fails no command half-way.
        ZarezerwujBufor();
        plik = std::move(otwarty);
        return Status::Powodzenie();
    }
}

void TylkoDoPrzegladania(PlikKatalogu &plik, Blad powod)
{
    plik.UstawTylkoDoOdczytu(powod);
    // A lock that cannot be changed stays the exclusive one, which keeps out more than needed.
    (void)platforma::Zablokuj(plik.PlikWeWy(), platforma::Blokada::Wspolna);
}

namespace {

// Record n as the file's pages hold it now, without asking a server first.
Status CzytajZPliku(const PlikKatalogu &plik, std::int32_t n, RekordBajty &bajty)
{
    const Status s = CzytajBlok(plik, bajty.data(), bajty.size(), PozycjaRekordu(n));
    if (!s.Udany())
        return Status::Niepowodzenie(QStringLiteral("Nie można odczytać rekordu %2 z pliku %1").arg(kMiejscePliku, QString::number(n)), Katalog(plik),
                                     s.BladSystemu());
    return s;
}

// The first step of the check: the working folder's entry still denotes the open file. The
// one comparison of identities, kept apart so that how a file system tells files apart
// stays in one place.
Status SprawdzTozsamosc(const PlikKatalogu &plik, const platforma::Wlasciwosci &stPliku)
{
    const platforma::Wynik<platforma::Wlasciwosci> stWpisu =
            platforma::WlasciwosciWpisu(platforma::kFolderRoboczy, plik.Nazwa().constData(), true);
    if (stWpisu.blad) {
        if (stWpisu.blad.Rodzaj() == RodzajBledu::Nieistnieje)
            return Status::ObcaZmiana(QStringLiteral("Inny program usunął plik %1 z folderu albo zmienił jego nazwę"),
                                      Katalog(plik));
        return BladPliku(stWpisu.blad, QStringLiteral("Nie można odczytać właściwości pliku %1"), Wpis(plik));
    }
    if (!stPliku.TenSamPlik(stWpisu.wartosc))
        return Status::ObcaZmiana(QStringLiteral("Inny program zastąpił plik %1 innym plikiem"), Katalog(plik));
    return Status::Powodzenie();
}

} // namespace

Status SprawdzKatalog(PlikKatalogu &plik, platforma::Wlasciwosci &st, const RekordPokazany *pokazany)
{
    if (plik.TylkoDoOdczytu())
        return Status::Niepowodzenie(QStringLiteral("Plik %1 jest otwarty tylko do odczytu"), Katalog(plik));
    // What the server holds, not the client's cache: another computer's change must be seen.
    if (plik.Sieciowy())
        platforma::OdswiezZSerwera(plik.PlikWeWy());
    const platforma::Wynik<platforma::Wlasciwosci> stPliku = platforma::WlasciwosciPliku(plik.PlikWeWy());
    if (stPliku.blad)
        return BladPliku(stPliku.blad, QStringLiteral("Nie można odczytać właściwości pliku %1"), Wpis(plik));
    if (Status s = SprawdzTozsamosc(plik, stPliku.wartosc); !s.Udany())
        return s;
    // A length or a change time other than the one our own operations left says only that
    // somebody touched the file: a tag, a mode set again, a backup reading it, a record
    // appended. What a write puts at risk is the record the window shows, and that is
    // compared byte by byte whatever the times say (a file system keeping whole seconds
    // cannot tell two writes in one second apart).
    if (pokazany) {
        const std::int64_t dlugosc = stPliku.wartosc.dlugosc;
        if (plik.Dlugosc() != dlugosc && pokazany->numer > RekordyWPliku(dlugosc))
            return Status::ObcaZmiana(QStringLiteral("Inny program skrócił plik %1: nie ma w nim już rekordu %2, "
                                                     "który edytor pokazuje")
                                              .arg(kMiejscePliku, QString::number(pokazany->numer)),
                                      Katalog(plik));
        RekordBajty naDysku; // the pages were dropped with the refresh above
        if (Status s = CzytajZPliku(plik, pokazany->numer, naDysku); !s.Udany())
            return s;
        if (naDysku != pokazany->bajty)
            return Status::ObcaZmiana(QStringLiteral("Inny program zmienił rekord %2 w pliku %1: nie jest on już "
                                                     "taki, jaki edytor odczytał i pokazuje")
                                              .arg(kMiejscePliku, QString::number(pokazany->numer)),
                                      Katalog(plik));
    }
    // Nothing at risk: the file as it is now is the one the next check starts from.
    plik.UstawDlugosc(stPliku.wartosc.dlugosc);
    plik.UstawCzasZmiany(stPliku.wartosc.zmiana);
    st = stPliku.wartosc;
    return Status::Powodzenie();
}

Status SprawdzKatalog(PlikKatalogu &plik, const RekordPokazany *pokazany)
{
    platforma::Wlasciwosci st;
    return SprawdzKatalog(plik, st, pokazany);
}

Status DlugoscKatalogu(const PlikKatalogu &plik, std::int64_t &dlugosc)
{
    const platforma::Wynik<platforma::Wlasciwosci> st = platforma::WlasciwosciPliku(plik.PlikWeWy());
    if (st.blad)
        return BladPliku(st.blad, QStringLiteral("Nie można odczytać długości pliku %1"), Wpis(plik));
    dlugosc = st.wartosc.dlugosc;
    return Status::Powodzenie();
}

Status PoliczRekordy(const PlikKatalogu &plik, std::int32_t &ilosc)
{
    std::int64_t dlugosc = 0;
    if (Status s = DlugoscKatalogu(plik, dlugosc); !s.Udany())
        return s;
    ilosc = LiczbaRekordow(dlugosc);
    return Status::Powodzenie();
}

Przejecie OtworzPonownie(PlikKatalogu &plik)
{
    std::vector<QByteArray> wpisy;
    if (Status s = ZnajdzWpisy(kNazwaKatalogu, wpisy); !s.Udany())
        return {s};
    if (wpisy.empty())
        return {};
    if (wpisy.size() == 1) {
        const platforma::Wynik<platforma::Wlasciwosci> stPliku = platforma::WlasciwosciPliku(plik.PlikWeWy());
        const platforma::Wynik<platforma::Wlasciwosci> stWpisu =
                platforma::WlasciwosciWpisu(platforma::kFolderRoboczy, wpisy.front().constData(), true);
        if (!stPliku.blad && !stWpisu.blad && stPliku.wartosc.TenSamPlik(stWpisu.wartosc)) {
            plik.UstawNazwe(wpisy.front()); // another program's rewrite may leave the name in another case
            return {};
        }
    }
    PlikKatalogu nowy;
    if (Status s = OtworzKatalog(kNazwaKatalogu, nowy); !s.Udany())
        return {s};
    plik = std::move(nowy);
    return {Status::Powodzenie(), true};
}

Status CzytajSurowy(const PlikKatalogu &plik, std::int32_t n, RekordBajty &bajty)
{
    // One record, read for the window or for a comparison with what it shows: where another
    // computer may have changed it, from the server, not from this client's cached pages.
    if (plik.Sieciowy())
        platforma::OdswiezZSerwera(plik.PlikWeWy());
    return CzytajZPliku(plik, n, bajty);
}

Status CzytajBlok(const PlikKatalogu &plik, unsigned char *bufor, std::int64_t ile, std::int64_t pozycja)
{
    // A handle that let go of its file for a replacement and could not take it again holds
    // none: that, not "bad descriptor", is the reason to give.
    if (!plik.Otwarty())
        return BladPliku(Blad::UtraconyUchwyt(), QStringLiteral("Nie można czytać z pliku %1"),
                         Wpis(plik));
    const platforma::Wynik<std::int64_t> przeczytane = platforma::Czytaj(plik.PlikWeWy(), bufor, ile, pozycja);
    if (przeczytane.blad)
        return BladPliku(przeczytane.blad, QStringLiteral("Nie można czytać z pliku %1"), Wpis(plik));
    std::memset(bufor + przeczytane.wartosc, 0, size_t(ile - przeczytane.wartosc));
    return Status::Powodzenie();
}

platforma::Blad ZapamietajCzasZmiany(PlikKatalogu &plik)
{
    const platforma::Wynik<platforma::Wlasciwosci> st = platforma::WlasciwosciPliku(plik.PlikWeWy());
    plik.UstawCzasZmiany(st.blad ? PlikKatalogu::kCzasNieznany : st.wartosc.zmiana);
    return st.blad;
}

namespace {

// The write of record n after the check; with `dopisz`, n is the count of records the caller
// knows of, and the record goes behind the last one the file holds now.
Status Zapisz(PlikKatalogu &plik, std::int32_t &n, const RekordBajty &bajty, const RekordPokazany *pokazany, bool dopisz)
{
    const std::int64_t zostawiona = plik.Dlugosc();
    platforma::Wlasciwosci st;
    if (Status s = SprawdzKatalog(plik, st, pokazany); !s.Udany())
        return s;
    // Another program's appended records are the file's last ones now; the caller's count,
    // which may include a position an insert opened past the end, holds only while the file
    // keeps the length our own operations left.
    if (dopisz) {
        const std::int32_t ostatni = IloscPoSprawdzeniu(zostawiona, n, st.dlugosc);
        if (ostatni == std::numeric_limits<std::int32_t>::max())
            return Status::Niepowodzenie(QStringLiteral("Katalog ma już największą możliwą liczbę rekordów"));
        n = ostatni + 1;
    }
    const auto niepowodzenie = [n, &plik](Blad blad) {
        return Status::Niepowodzenie(QStringLiteral("Nie można zapisać rekordu %2 w pliku %1").arg(kMiejscePliku, QString::number(n)), Katalog(plik),
                                     blad);
    };
    const std::int64_t pozycja = PozycjaRekordu(n);
    const std::int64_t staraDlugosc = st.dlugosc;
    const std::int64_t nowaDlugosc = std::max<std::int64_t>(staraDlugosc, pozycja + std::int64_t(bajty.size()));
    RekordBajty stare;
    if (const Status s = CzytajBlok(plik, stare.data(), stare.size(), pozycja); !s.Udany())
        return niepowodzenie(s.BladSystemu());

    platforma::Blad blad = platforma::Pisz(plik.PlikWeWy(), bajty.data(), bajty.size(), pozycja);
    if (!blad)
        blad = platforma::UtrwalDane(plik.PlikWeWy());
    if (!blad) {
        plik.UstawDlugosc(nowaDlugosc);
        // Unreadable, the change time is unknown, and the next check relies on the record's bytes.
        [[maybe_unused]] const platforma::Blad czas = ZapamietajCzasZmiany(plik);
        return Status::Powodzenie();
    }

    // Put back what the failed write may have changed: the old bytes inside the old length,
    // and the old length itself where the write went past it. Both are tries: the write's own
    // failure is the one reported. Where the length cannot be put back, it is whatever the
    // file now has, which our own failure left.
    if (pozycja < staraDlugosc)
        (void)platforma::Pisz(plik.PlikWeWy(), stare.data(), std::min<std::int64_t>(stare.size(), staraDlugosc - pozycja),
                              pozycja);
    if (nowaDlugosc > staraDlugosc && platforma::UstawDlugosc(plik.PlikWeWy(), staraDlugosc)) {
        const platforma::Wynik<platforma::Wlasciwosci> teraz = platforma::WlasciwosciPliku(plik.PlikWeWy());
        plik.UstawDlugosc(teraz.blad ? PlikKatalogu::kDlugoscNieznana : teraz.wartosc.dlugosc);
    }
    [[maybe_unused]] const platforma::Blad czas = ZapamietajCzasZmiany(plik); // the putting back wrote as well
    return niepowodzenie(blad);
}

} // namespace

Status ZapiszSurowy(PlikKatalogu &plik, std::int32_t n, const RekordBajty &bajty, const RekordPokazany *pokazany)
{
    return Zapisz(plik, n, bajty, pokazany, false);
}

Status DopiszRekord(PlikKatalogu &plik, std::int32_t ilosc, const RekordBajty &bajty, const RekordPokazany *pokazany,
                    std::int32_t &numer)
{
    numer = ilosc;
    return Zapisz(plik, numer, bajty, pokazany, true);
}

Status ZapiszRekord(PlikKatalogu &plik, std::int32_t n, const Tranzystor &rekord, const RekordPokazany *pokazany)
{
    RekordBajty bajty;
    Koduj(rekord, bajty);
    return ZapiszSurowy(plik, n, bajty, pokazany);
}

bool PlikKatalogu::Sieciowy() const
{
    if (m_sieciowy < 0)
        m_sieciowy = platforma::DyskSieciowy(m_plik) ? 1 : 0;
    return m_sieciowy == 1;
}

void PlikKatalogu::UstawPlikWeWy(platforma::Plik plik)
{
    if (m_plikBlokady.Otwarty())
        (void)m_plik.Zamknij(); // only read and written through: nothing to lose
    else
        m_plikBlokady = std::move(m_plik);
    m_plik = std::move(plik);
}

Status ZamknijKatalog(PlikKatalogu &plik)
{
    if (!plik.Otwarty())
        return Status::Powodzenie();
    platforma::Blad blad = plik.m_plik.Zamknij();
    if (const platforma::Blad b = plik.m_plikBlokady.Zamknij(); !blad)
        blad = b;
    if (blad)
        return BladPliku(blad, QStringLiteral("Błąd przy zamykaniu pliku %1"), Wpis(plik));
    return Status::Powodzenie();
}

namespace {

// Whether the working folder's entries `a` and `b` are one file.
bool TenSamPlik(const char *a, const char *b)
{
    const platforma::Wynik<platforma::Wlasciwosci> stA = platforma::WlasciwosciWpisu(platforma::kFolderRoboczy, a, false);
    if (stA.blad)
        return false;
    const platforma::Wynik<platforma::Wlasciwosci> stB = platforma::WlasciwosciWpisu(platforma::kFolderRoboczy, b, false);
    return !stB.blad && stA.wartosc.TenSamPlik(stB.wartosc);
}

// Whether the working folder's only entry whose name equals `na` ignoring case is `z`: then a
// name `na` that exists can be nothing but `z`, whatever inode numbers the file system gives.
bool JedynyWpis(const char *z, const char *na)
{
    const platforma::Wynik<std::vector<std::string>> nazwy = platforma::CzytajFolder(".");
    if (nazwy.blad)
        return false;
    int rowne = 0;
    bool jestZ = false;
    for (const std::string &n : nazwy.wartosc)
        if (RowneBezWielkosci(n.c_str(), na)) {
            ++rowne;
            jestZ = jestZ || n == z;
        }
    return rowne == 1 && jestZ;
}

} // namespace

platforma::Blad ZmienNazweBezZastepowania(const char *z, const char *na)
{
    const platforma::Blad b = platforma::ZmienNazwe(z, na);
    if (b.Rodzaj() == RodzajBledu::Istnieje && (TenSamPlik(z, na) || JedynyWpis(z, na)))
        return platforma::ZmienWielkoscLiter(z, na);
    return b;
}

} // namespace katalog
