// SPDX-License-Identifier: GPL-3.0-or-later
#include "katalog_file.h"

#include "bufor.h"
#include "platforma.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace katalog {
namespace {

// A failed call on the file `wpis` of the working folder: `opis` names it with %1.
Status BladPliku(platforma::Blad blad, const QString &opis, const QByteArray &wpis = kNazwaKatalogu)
{
    return Status::Blad(opis, PlikKomunikatu{wpis, {}}, blad.Kod());
}

// The catalogue, as a refusal names it.
const PlikKomunikatu kKatalog{kNazwaKatalogu, {}};
// Keeps the place of the file's path in a description whose other placeholders are filled
// now, all in one QString::arg pass.
constexpr QStringView kMiejscePliku = u"%1";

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
    const platforma::Wynik<std::int64_t> przeczytane = platforma::Czytaj(plik.Deskryptor(), bufor, ile, pozycja);
    if (przeczytane.blad)
        return BladPliku(przeczytane.blad, QStringLiteral("Nie można czytać z pliku %1"));
    std::memset(bufor + przeczytane.wartosc, 0, size_t(ile - przeczytane.wartosc));
    return Status::Powodzenie();
}

} // namespace

std::int32_t LiczbaRekordow(std::int64_t dlugosc)
{
    return std::int32_t(std::clamp<std::int64_t>(RekordyWPliku(dlugosc), 1, std::numeric_limits<std::int32_t>::max()));
}

Status ZnajdzWpisy(const char *nazwa, std::vector<QByteArray> &wpisy, const char *folder)
{
    const platforma::Wynik<std::vector<std::string>> nazwy = platforma::CzytajFolder(folder);
    if (nazwy.blad)
        return Status::Blad(QStringLiteral("Nie można odczytać zawartości folderu %1"),
                            PlikKomunikatu{{}, std::strcmp(folder, ".") == 0 ? QByteArray() : QByteArray(folder)},
                            nazwy.blad.Kod());
    wpisy.clear();
    for (const std::string &n : nazwy.wartosc)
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
    int tylkoDoOdczytu = 0;
    platforma::Wynik<int> fd;
    if (wpisy.empty()) {
        fd = platforma::Otworz(platforma::kFolderRoboczy, nazwa, platforma::Tryb::UtworzLubOtworz);
        if (fd.blad)
            return BladPliku(fd.blad, QStringLiteral("Nie można utworzyć pliku %1"), wpis);
    } else {
        fd = platforma::Otworz(platforma::kFolderRoboczy, wpis.constData(), platforma::Tryb::Zapis);
        // A file we may not write, one on a read-only disk, or one that another program
        // holds open without letting others write (Windows) can still be browsed.
        if (const int b = fd.blad.Kod(); b == EACCES || b == EROFS || b == EPERM || b == ETXTBSY) {
            tylkoDoOdczytu = b;
            fd = platforma::Otworz(platforma::kFolderRoboczy, wpis.constData(), platforma::Tryb::Odczyt);
        }
        if (fd.blad)
            return BladPliku(fd.blad, QStringLiteral("Nie można otworzyć pliku %1"), wpis);
    }
    PlikKatalogu otwarty(fd.wartosc, wpis, 0);
    otwarty.UstawTylkoDoOdczytu(tylkoDoOdczytu);
    const platforma::Wynik<platforma::Wlasciwosci> st = platforma::WlasciwosciPliku(fd.wartosc);
    if (st.blad)
        return BladPliku(st.blad, QStringLiteral("Nie można odczytać właściwości pliku %1"), wpis);
    if (st.wartosc.rodzaj != platforma::Rodzaj::Zwykly)
        return BladPliku({}, QStringLiteral("%1 nie jest zwykłym plikiem"), wpis);
    otwarty.UstawDlugosc(st.wartosc.dlugosc);
    // A read-only descriptor can take only a shared lock; it still keeps out an editor that
    // would write, and lets several read-only ones browse together.
    const platforma::Blokada blokada = tylkoDoOdczytu ? platforma::Blokada::Wspolna : platforma::Blokada::Wylaczna;
    if (const platforma::Blad b = platforma::Zablokuj(fd.wartosc, blokada)) {
        if (b.Kod() == platforma::kZablokowany)
            return BladPliku({}, QStringLiteral("Katalog %1 jest już otwarty w innym oknie edytora"), wpis);
        return BladPliku(b, QStringLiteral("Nie można zablokować pliku %1 przed innymi edytorami"), wpis);
    }
    // Between our open and our lock, another editor's insert or delete may have renamed its
    // new catalogue over this file and let go of the old one, which our lock then holds in
    // vain. Start again on what the name denotes now; that editor's lock refuses us there.
    const platforma::Wynik<platforma::Wlasciwosci> stWpisu =
            platforma::WlasciwosciWpisu(platforma::kFolderRoboczy, wpis.constData(), true);
    const bool jest = !stWpisu.blad;
    if (!jest && stWpisu.blad.Kod() != ENOENT)
        return BladPliku(stWpisu.blad, QStringLiteral("Nie można odczytać właściwości pliku %1"), wpis);
    if (proba < 3 && (!jest || !stWpisu.wartosc.TenSamPlik(st.wartosc))) {
        otwarty = PlikKatalogu(); // its lock would keep out our own next attempt
        return OtworzKatalog(nazwa, plik, proba + 1);
    }
    // A catalogue created here stands on the disk only once the folder's new entry does:
    // otherwise a power cut could take the file away again, with every record saved into it.
    if (wpisy.empty())
        if (const platforma::Blad b = platforma::UtrwalFolder(platforma::kFolderRoboczy))
            return BladPliku(b, QStringLiteral("Nie można utrwalić na dysku utworzenia pliku %1"), wpis);
    plik = std::move(otwarty);
    return Status::Powodzenie();
}

} // namespace

Status OtworzKatalog(const char *nazwa, PlikKatalogu &plik) { return OtworzKatalog(nazwa, plik, 0); }

Status SprawdzKatalog(const PlikKatalogu &plik, platforma::Wlasciwosci *st)
{
    if (plik.TylkoDoOdczytu())
        return Status::Blad(QStringLiteral("Plik %1 jest otwarty tylko do odczytu"), kKatalog);
    const platforma::Wynik<platforma::Wlasciwosci> stPliku = platforma::WlasciwosciPliku(plik.Deskryptor());
    if (stPliku.blad)
        return BladPliku(stPliku.blad, QStringLiteral("Nie można odczytać właściwości pliku %1"));
    const platforma::Wynik<platforma::Wlasciwosci> stWpisu =
            platforma::WlasciwosciWpisu(platforma::kFolderRoboczy, plik.Nazwa().constData(), true);
    if (stWpisu.blad) {
        if (stWpisu.blad.Kod() == ENOENT)
            return Status::ObcaZmiana(QStringLiteral("Inny program usunął plik %1 z folderu albo zmienił jego nazwę"),
                                      kKatalog);
        return BladPliku(stWpisu.blad, QStringLiteral("Nie można odczytać właściwości pliku %1"));
    }
    if (!stPliku.wartosc.TenSamPlik(stWpisu.wartosc))
        return Status::ObcaZmiana(QStringLiteral("Inny program zastąpił plik %1 innym plikiem"), kKatalog);
    if (plik.Dlugosc() >= 0 && stPliku.wartosc.dlugosc != plik.Dlugosc())
        return Status::ObcaZmiana(QStringLiteral("Inny program zmienił plik %1: ma on teraz %2 bajtów, a edytor "
                                                 "zostawił go o długości %3 bajtów")
                                          .arg(kMiejscePliku, QString::number(stPliku.wartosc.dlugosc), QString::number(plik.Dlugosc())),
                                  kKatalog);
    if (st)
        *st = stPliku.wartosc;
    return Status::Powodzenie();
}

Status PoliczRekordy(const PlikKatalogu &plik, std::int32_t &ilosc)
{
    const platforma::Wynik<platforma::Wlasciwosci> st = platforma::WlasciwosciPliku(plik.Deskryptor());
    if (st.blad)
        return BladPliku(st.blad, QStringLiteral("Nie można odczytać długości pliku %1"));
    ilosc = LiczbaRekordow(st.wartosc.dlugosc);
    return Status::Powodzenie();
}

Status CzytajSurowy(const PlikKatalogu &plik, std::int32_t n, RekordBajty &bajty)
{
    const Status s = CzytajBlok(plik, bajty.data(), bajty.size(), PozycjaRekordu(n));
    if (!s.Udany())
        return Status::Blad(QStringLiteral("Nie można odczytać rekordu %2 z pliku %1").arg(kMiejscePliku, QString::number(n)), kKatalog,
                            s.KodBledu());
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
    platforma::Wlasciwosci st;
    if (Status s = SprawdzKatalog(plik, &st); !s.Udany())
        return s;
    const auto niepowodzenie = [n](int blad) {
        return Status::Blad(QStringLiteral("Nie można zapisać rekordu %2 w pliku %1").arg(kMiejscePliku, QString::number(n)), kKatalog,
                            blad);
    };
    const std::int64_t pozycja = PozycjaRekordu(n);
    const std::int64_t staraDlugosc = st.dlugosc;
    const std::int64_t nowaDlugosc = std::max<std::int64_t>(staraDlugosc, pozycja + std::int64_t(bajty.size()));
    RekordBajty stare;
    if (const Status s = CzytajBlok(plik, stare.data(), stare.size(), pozycja); !s.Udany())
        return niepowodzenie(s.KodBledu());

    platforma::Blad blad = platforma::Pisz(plik.Deskryptor(), bajty.data(), bajty.size(), pozycja);
    if (!blad)
        blad = platforma::UtrwalDane(plik.Deskryptor());
    if (!blad) {
        plik.UstawDlugosc(nowaDlugosc);
        return Status::Powodzenie();
    }

    // Put back what the failed write may have changed: the old bytes inside the old length,
    // and the old length itself where the write went past it. Both are tries: the write's own
    // failure is the one reported. Where the length cannot be put back, it is whatever the
    // file now has, which our own failure left.
    if (pozycja < staraDlugosc)
        (void)platforma::Pisz(plik.Deskryptor(), stare.data(), std::min<std::int64_t>(stare.size(), staraDlugosc - pozycja),
                              pozycja);
    if (nowaDlugosc > staraDlugosc && platforma::UstawDlugosc(plik.Deskryptor(), staraDlugosc)) {
        const platforma::Wynik<platforma::Wlasciwosci> teraz = platforma::WlasciwosciPliku(plik.Deskryptor());
        plik.UstawDlugosc(teraz.blad ? PlikKatalogu::kDlugoscNieznana : teraz.wartosc.dlugosc);
    }
    return niepowodzenie(blad.Kod());
}

Status ZapiszRekord(PlikKatalogu &plik, std::int32_t n, const Tranzystor &rekord)
{
    RekordBajty bajty;
    Koduj(rekord, bajty);
    return ZapiszSurowy(plik, n, bajty);
}

// Quiet: a close that fails here has no one to tell; ZamknijKatalog is the one that reports.
PlikKatalogu::~PlikKatalogu()
{
    if (m_fd >= 0)
        (void)platforma::Zamknij(m_fd);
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
            (void)platforma::Zamknij(m_fd);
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
    if (const platforma::Blad b = platforma::Zamknij(fd))
        return BladPliku(b, QStringLiteral("Błąd przy zamykaniu pliku %1"));
    return Status::Powodzenie();
}

} // namespace katalog
