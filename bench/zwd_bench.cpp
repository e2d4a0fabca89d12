// SPDX-License-Identifier: GPL-3.0-or-later
// The operations whose cost grows with the catalogue, each beside a baseline measured in the
// same run on the same file, at several sizes: the search against reading the file, the
// rewrites against a durable replacement of the file, start-up on a large catalogue against
// an empty one, and the peak memory of a search and a rewrite against the process at rest.

#include "bufor.h"
#include "frmkatalog.h"
#include "katalog_file.h"
#include "rewrite.h"
#include "szukanie.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemWatcher>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// Catalogue sizes, each in a folder of its own, so that the figures show how the cost grows.
constexpr std::int32_t kRozmiary[] = {10'000, 100'000, 1'000'000, 4'000'000};
constexpr std::int32_t kNajwiekszy = 4'000'000;
constexpr std::int32_t kDoZapisu = 1'000'000; // the catalogue a single save writes into
// Nine characters, like most types: the first test's cost grows with the answer's length.
constexpr char kBrakujacyTyp[] = "BRAK-TYPU";
constexpr std::size_t kBlok = katalog::kRozmiarBufora;

// With --przepisania, only the rewrites of the two largest catalogues and their baselines:
// what bench.sh runs on the XFS and btrfs images.
constexpr std::int32_t kRozmiaryPrzepisan[] = {1'000'000, 4'000'000};
bool tylkoPrzepisania = false;
// With --rekordy N beside --przepisania, the rewrites of one catalogue of N records instead:
// what bench.sh runs on an NTFS image through ntfs-3g, where the larger ones take minutes.
std::int32_t rekordyPrzepisan = 0;
bool MierzonePrzepisanie(std::int32_t n)
{
    if (!tylkoPrzepisania)
        return true;
    if (rekordyPrzepisan > 0)
        return n == rekordyPrzepisan;
    return std::find(std::begin(kRozmiaryPrzepisan), std::end(kRozmiaryPrzepisan), n) != std::end(kRozmiaryPrzepisan);
}
// The worst cases of the search, each a catalogue of its own of these sizes: every type with a
// Polish letter, every type behind a leading space, every record zero bytes.
constexpr std::int32_t kRozmiaryNajgorsze[] = {1'000'000, 4'000'000};
enum Rodzaj { kZwykly, kPolskie, kSpacja, kZera };
const char *const kNazwyRodzajow[] = {"n", "polskie", "spacja", "zera"};

std::string folderPomiarow; // holds n<records>/KATALOG.DAT for each size, and pusty/
// Whether the measurements' file system shares extents (FICLONERANGE).
bool wspoldzielenie = false;

std::string Folder(std::int64_t rekordow, Rodzaj rodzaj = kZwykly)
{
    return folderPomiarow + "/" + kNazwyRodzajow[rodzaj] + std::to_string(rekordow);
}

void Napisz(const std::string &sciezka, std::int32_t ile, Rodzaj rodzaj = kZwykly)
{
    const int fd = ::open(sciezka.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string blok;
    for (std::int32_t i = 1; i <= ile; ++i) {
        katalog::Tranzystor r;
        r.Typ = rodzaj == kPolskie ? QStringLiteral("ŻĄ%1").arg(i).left(10)
              : rodzaj == kSpacja  ? QStringLiteral(" BC%1").arg(i).left(10)
                                   : QStringLiteral("BC%1").arg(i);
        r.Pol = QStringLiteral("NPN");
        r.TO = QStringLiteral("TO92");
        r.Ic = 0.1f * float(i % 50);
        r.HFE = std::int16_t(i % 500);
        katalog::RekordBajty b;
        katalog::Koduj(r, b);
        if (rodzaj == kZera)
            b.fill(0);
        blok.append(reinterpret_cast<const char *>(b.data()), b.size());
        if (blok.size() >= kBlok || i == ile) {
            if (::write(fd, blok.data(), blok.size()) != ssize_t(blok.size()))
                std::abort();
            blok.clear();
        }
    }
    ::fsync(fd);
    ::close(fd);
}

// Peak resident memory since the last reset, in KiB.
long SzczytPamieci()
{
    std::ifstream status("/proc/self/status");
    std::string linia;
    while (std::getline(status, linia))
        if (linia.rfind("VmHWM:", 0) == 0)
            return std::stol(linia.substr(6));
    return -1;
}

void ZerujSzczyt()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct WFolderze {
    explicit WFolderze(const std::string &folder) : poprzedni(QDir::currentPath())
    {
        QDir::setCurrent(QString::fromStdString(folder));
    }
    ~WFolderze() { QDir::setCurrent(poprzedni); }
    QString poprzedni;
};

// The baselines read and write through a page-aligned buffer, as the editor does: with one
// from the heap, the kernel's copy could be several times slower by chance of its address.
void Odczyt(const std::string &sciezka, unsigned char *bufor)
{
    const int fd = ::open(sciezka.c_str(), O_RDONLY);
    while (::read(fd, bufor, kBlok) > 0)
        benchmark::DoNotOptimize(bufor);
    ::close(fd);
}

// range(1): the kind of catalogue (Rodzaj).
void OdczytPliku(benchmark::State &state)
{
    const std::string sciezka = Folder(state.range(0), Rodzaj(state.range(1))) + "/KATALOG.DAT";
    const katalog::BuforWyrownany bufor = katalog::PrzydzielBufor(kBlok);
    for (auto _ : state)
        Odczyt(sciezka, bufor.get());
}

// A search that finds nothing, in the catalogue of the working folder.
bool Szukaj(const QString &szukany)
{
    katalog::PlikKatalogu plik;
    katalog::OtworzKatalog(katalog::kNazwaKatalogu, plik);
    std::int32_t ilosc = 0, znaleziony = -1;
    katalog::PoliczRekordy(plik, ilosc);
    katalog::ZnajdzTyp(plik, ilosc, szukany, znaleziony);
    katalog::ZamknijKatalog(plik);
    return znaleziony == 0;
}

// A type no record has, of the catalogue's own kind, so that the first test cannot reject it
// by its first letter: a Polish one, or one behind a space.
QString BrakujacyTyp(Rodzaj rodzaj)
{
    return rodzaj == kPolskie ? QStringLiteral("ŻĄ-BRAK") : QString::fromLatin1(kBrakujacyTyp);
}

void SzukanieBezTrafienia(benchmark::State &state)
{
    const Rodzaj rodzaj = Rodzaj(state.range(1));
    WFolderze f(Folder(state.range(0), rodzaj));
    katalog::PlikKatalogu plik;
    katalog::OtworzKatalog(katalog::kNazwaKatalogu, plik);
    std::int32_t ilosc = 0;
    katalog::PoliczRekordy(plik, ilosc);
    const QString szukany = BrakujacyTyp(rodzaj);
    for (auto _ : state) {
        std::int32_t znaleziony = -1;
        katalog::ZnajdzTyp(plik, ilosc, szukany, znaleziony);
        if (znaleziony != 0)
            state.SkipWithError("found a type that no record has");
    }
    katalog::ZamknijKatalog(plik);
}

// F3 from record 1 and Shift+F3 from the last, for a type no record has: each reads the
// whole catalogue, as Znajdź's miss does, Shift+F3 in stretches towards the first record.
void KolejnyBezTrafienia(benchmark::State &state)
{
    WFolderze f(Folder(state.range(0), kZwykly));
    katalog::PlikKatalogu plik;
    katalog::OtworzKatalog(katalog::kNazwaKatalogu, plik);
    std::int32_t ilosc = 0;
    katalog::PoliczRekordy(plik, ilosc);
    const QString szukany = BrakujacyTyp(kZwykly);
    const bool wstecz = state.range(1) != 0;
    for (auto _ : state) {
        std::int32_t znaleziony = -1;
        if (wstecz)
            katalog::ZnajdzPoprzedniTyp(plik, ilosc, szukany, znaleziony);
        else
            katalog::ZnajdzNastepnyTyp(plik, 1, ilosc, szukany, znaleziony);
        if (znaleziony != 0)
            state.SkipWithError("found a type that no record has");
    }
    katalog::ZamknijKatalog(plik);
}

void TrwalaKopia(const std::string &z, const std::string &na, unsigned char *bufor)
{
    const int we = ::open(z.c_str(), O_RDONLY);
    const int wy = ::open(na.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ssize_t n;
    while ((n = ::read(we, bufor, kBlok)) > 0)
        if (::write(wy, bufor, size_t(n)) != n)
            std::abort();
    ::fsync(wy);
    ::close(wy);
    ::close(we);
}

// The file copied through 1 MiB reads and writes and flushed, beside the file.
void TrwalaKopia(benchmark::State &state)
{
    const std::string folder = Folder(state.range(0)), z = folder + "/KATALOG.DAT", na = folder + "/kopia";
    const katalog::BuforWyrownany bufor = katalog::PrzydzielBufor(kBlok);
    for (auto _ : state) {
        TrwalaKopia(z, na, bufor.get());
        state.PauseTiming();
        ::unlink(na.c_str());
        state.ResumeTiming();
    }
}

void UtrwalFolder(const std::string &folder)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
}

// The same copy put in the file's place and the folder flushed: the least a durable rewrite
// does, freeing the replaced file's blocks included.
void TrwalaZamianaRaz(const std::string &folder, unsigned char *bufor)
{
    const std::string z = folder + "/KATALOG.DAT", na = folder + "/kopia";
    TrwalaKopia(z, na, bufor);
    ::rename(na.c_str(), z.c_str());
    UtrwalFolder(folder);
}
void TrwalaZamiana(benchmark::State &state)
{
    const katalog::BuforWyrownany bufor = katalog::PrzydzielBufor(kBlok);
    for (auto _ : state)
        TrwalaZamianaRaz(Folder(state.range(0)), bufor.get());
}

// The same replacement with the first `procent` percent of the file (in whole MiB) shared
// with the file instead of copied, and the rest copied through 1 MiB reads and writes: the
// least a rewrite does that shares what lies before its change point. Only where the file
// system shares extents; false where it refused.
bool WspolnaZamianaRaz(const std::string &folder, int procent, unsigned char *bufor)
{
    const std::string z = folder + "/KATALOG.DAT", na = folder + "/kopia";
    const int we = ::open(z.c_str(), O_RDONLY);
    const int wy = ::open(na.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    struct stat st;
    ::fstat(we, &st);
    const off_t wspolne = off_t(st.st_size * procent / 100 / off_t(kBlok) * off_t(kBlok));
    const file_clone_range zakres{we, 0, std::uint64_t(wspolne), 0};
    const bool udane = ::ioctl(wy, FICLONERANGE, &zakres) == 0;
    ssize_t n;
    for (off_t od = udane ? wspolne : 0; (n = ::pread(we, bufor, kBlok, od)) > 0; od += n)
        if (::pwrite(wy, bufor, size_t(n), od) != n)
            std::abort();
    ::fsync(wy);
    ::close(wy);
    ::close(we);
    ::rename(na.c_str(), z.c_str());
    UtrwalFolder(folder);
    return udane;
}
void WspolnaZamiana(benchmark::State &state)
{
    const katalog::BuforWyrownany bufor = katalog::PrzydzielBufor(kBlok);
    for (auto _ : state)
        if (!WspolnaZamianaRaz(Folder(state.range(0)), int(state.range(1)), bufor.get()))
            state.SkipWithError("FICLONERANGE refused");
}

// Each rewrite leaves the catalogue one record shorter or longer, which over a run changes
// its size by far less than a percent. `Miejsce` picks the record from the current count.
template <bool Rozsun, std::int32_t (*Miejsce)(std::int32_t)>
void Przepisanie(benchmark::State &state)
{
    WFolderze f(Folder(state.range(0)));
    katalog::PlikKatalogu plik;
    katalog::OtworzKatalog(katalog::kNazwaKatalogu, plik);
    std::int32_t ilosc = 0;
    katalog::PoliczRekordy(plik, ilosc);
    for (auto _ : state) {
        const std::int32_t k = Miejsce(ilosc);
        const auto w = Rozsun ? katalog::RozsunRekordy(plik, ilosc, k) : katalog::UsunRekord(plik, ilosc, k);
        if (!w.status.Udany())
            state.SkipWithError("rewrite failed");
        ilosc += Rozsun ? 1 : -1;
    }
    katalog::ZamknijKatalog(plik);
}
std::int32_t Pierwszy(std::int32_t) { return 1; }
std::int32_t Ostatni(std::int32_t ilosc) { return ilosc; }
std::int32_t Srodkowy(std::int32_t ilosc) { return ilosc / 2; }

// One rewrite as the editor makes it, from opening the catalogue.
template <bool Rozsun, std::int32_t (*Miejsce)(std::int32_t)>
bool PrzepisanieRaz(const std::string &folder)
{
    WFolderze f(folder);
    katalog::PlikKatalogu plik;
    katalog::OtworzKatalog(katalog::kNazwaKatalogu, plik);
    std::int32_t ilosc = 0;
    katalog::PoliczRekordy(plik, ilosc);
    const std::int32_t k = Miejsce(ilosc);
    const bool udane = (Rozsun ? katalog::RozsunRekordy(plik, ilosc, k) : katalog::UsunRekord(plik, ilosc, k)).status.Udany();
    katalog::ZamknijKatalog(plik);
    return udane;
}

// The save of one record in place, and beside it the check before every write that it
// includes (one fstat and one fstatat; the save adds an fstat for the change time it left),
// which keeps it from writing into a catalogue that another program replaced or changed.
void Zapis(benchmark::State &state)
{
    WFolderze f(Folder(kDoZapisu));
    katalog::PlikKatalogu plik;
    katalog::OtworzKatalog(katalog::kNazwaKatalogu, plik);
    const katalog::Tranzystor pusty = katalog::PustyRekord();
    for (auto _ : state)
        if (!katalog::ZapiszRekord(plik, 1, pusty).Udany())
            state.SkipWithError("save failed");
}
void SprawdzenieKatalogu(benchmark::State &state)
{
    WFolderze f(Folder(kDoZapisu));
    katalog::PlikKatalogu plik;
    katalog::OtworzKatalog(katalog::kNazwaKatalogu, plik);
    for (auto _ : state)
        if (!katalog::SprawdzKatalog(plik).Udany())
            state.SkipWithError("check failed");
}
// The window's save, which also compares the shown record's 73 bytes on disk, and that check
// alone: one fstat, one fstatat and one read of 73 bytes.
void ZapisZRekordem(benchmark::State &state)
{
    WFolderze f(Folder(kDoZapisu));
    katalog::PlikKatalogu plik;
    katalog::OtworzKatalog(katalog::kNazwaKatalogu, plik);
    katalog::RekordPokazany pokazany{1, {}};
    katalog::Koduj(katalog::PustyRekord(), pokazany.bajty);
    // The record it saves is the one shown, as the window's save writes over what it read;
    // set here, so that the figure does not rest on an earlier benchmark having written it.
    if (!katalog::ZapiszSurowy(plik, 1, pokazany.bajty).Udany())
        state.SkipWithError("save failed");
    for (auto _ : state)
        if (!katalog::ZapiszSurowy(plik, 1, pokazany.bajty, &pokazany).Udany())
            state.SkipWithError("save failed");
}
// The system calls of that check alone, as it made them before it asked the file system's
// kind (a network or FUSE one is asked for fresh attributes and data): fstat, fstatat, and a
// read of the 73 bytes, each checked as the check does. The figure beside it is what that
// question costs a local disk.
void WywolaniaSprawdzenia(benchmark::State &state)
{
    WFolderze f(Folder(kDoZapisu));
    const int fd = ::open("KATALOG.DAT", O_RDWR | O_CLOEXEC);
    unsigned char rekord[73];
    struct stat a, b;
    for (auto _ : state)
        if (::fstat(fd, &a) != 0 || ::fstatat(AT_FDCWD, "KATALOG.DAT", &b, 0) != 0 || a.st_ino != b.st_ino
            || ::pread(fd, rekord, sizeof rekord, 0) != ssize_t(sizeof rekord))
            state.SkipWithError("check's calls failed");
    ::close(fd);
}
void SprawdzenieZRekordem(benchmark::State &state)
{
    WFolderze f(Folder(kDoZapisu));
    katalog::PlikKatalogu plik;
    katalog::OtworzKatalog(katalog::kNazwaKatalogu, plik);
    katalog::RekordPokazany pokazany{1, {}};
    katalog::CzytajSurowy(plik, 1, pokazany.bajty);
    for (auto _ : state)
        if (!katalog::SprawdzKatalog(plik, &pokazany).Udany())
            state.SkipWithError("check failed");
}

// The same check after another program's harmless touch (a mode set again, a tag): the
// remembered change time is stale every time, so each check looks closer and takes the new
// one as its own.
void SprawdzeniePoDotyku(benchmark::State &state)
{
    WFolderze f(Folder(kDoZapisu));
    katalog::PlikKatalogu plik;
    katalog::OtworzKatalog(katalog::kNazwaKatalogu, plik);
    katalog::RekordPokazany pokazany{1, {}};
    katalog::CzytajSurowy(plik, 1, pokazany.bajty);
    for (auto _ : state) {
        plik.UstawCzasZmiany(plik.CzasZmiany() - 1);
        if (!katalog::SprawdzKatalog(plik, &pokazany).Udany())
            state.SkipWithError("check failed");
    }
}
// The window's save while the window watches the catalogue and its folder: what the watch
// adds to every write is the kernel's queueing of its events.
void ZapisPodObserwacja(benchmark::State &state)
{
    WFolderze f(Folder(kDoZapisu));
    QFileSystemWatcher obserwator;
    obserwator.addPath(QDir::current().absoluteFilePath(QString::fromLatin1(katalog::kNazwaKatalogu)));
    obserwator.addPath(QDir::currentPath());
    katalog::PlikKatalogu plik;
    katalog::OtworzKatalog(katalog::kNazwaKatalogu, plik);
    katalog::RekordPokazany pokazany{1, {}};
    katalog::Koduj(katalog::PustyRekord(), pokazany.bajty);
    if (!katalog::ZapiszSurowy(plik, 1, pokazany.bajty).Udany()) // the shown record, as above
        state.SkipWithError("save failed");
    for (auto _ : state) {
        if (!katalog::ZapiszSurowy(plik, 1, pokazany.bajty, &pokazany).Udany())
            state.SkipWithError("save failed");
        QCoreApplication::processEvents(); // the events read and dropped, as the window's pause does
    }
}
// The window's look at the disk once a burst of the watch's events is over: whether the
// name still denotes the open file (the folder listed), its length, the shown record.
void Sledzenie(benchmark::State &state)
{
    WFolderze f(Folder(kDoZapisu));
    katalog::PlikKatalogu plik;
    katalog::OtworzKatalog(katalog::kNazwaKatalogu, plik);
    katalog::RekordBajty bajty;
    for (auto _ : state) {
        std::int64_t dlugosc = 0;
        if (const katalog::Przejecie p = katalog::OtworzPonownie(plik);
            !p.status.Udany() || p.przejety || !katalog::DlugoscKatalogu(plik, dlugosc).Udany()
            || !katalog::CzytajSurowy(plik, 1, bajty).Udany())
            state.SkipWithError("look failed");
    }
}

void Uruchomienie(benchmark::State &state, const std::string &folder)
{
    WFolderze f(folder);
    for (auto _ : state) {
        frmKatalog okno;
        okno.PrzechwycBledy([&](const QString &) { state.SkipWithError("start-up failed"); });
        if (!okno.Form_Load())
            state.SkipWithError("start-up failed");
        benchmark::DoNotOptimize(okno.PodajBiezacy());
    }
}
void StartDuzy(benchmark::State &state) { Uruchomienie(state, Folder(kNajwiekszy)); }
void StartPusty(benchmark::State &state) { Uruchomienie(state, folderPomiarow + "/pusty"); }

void Pamiec(benchmark::State &state)
{
    WFolderze f(Folder(kNajwiekszy));
    for (auto _ : state) {
        ZerujSzczyt();
        const long spoczynek = SzczytPamieci();
        katalog::PlikKatalogu plik;
        katalog::OtworzKatalog(katalog::kNazwaKatalogu, plik);
        std::int32_t ilosc = 0, znaleziony = 0;
        katalog::PoliczRekordy(plik, ilosc);
        katalog::ZnajdzTyp(plik, ilosc, QStringLiteral("BRAK"), znaleziony);
        const long poSzukaniu = SzczytPamieci();
        ZerujSzczyt();
        katalog::UsunRekord(plik, ilosc, ilosc / 2);
        katalog::RozsunRekordy(plik, ilosc - 1, ilosc / 2 - 1);
        const long poPrzepisaniu = SzczytPamieci();
        katalog::ZamknijKatalog(plik);
        state.counters["spoczynek_KiB"] = double(spoczynek);
        state.counters["szukanie_KiB"] = double(poSzukaniu);
        state.counters["przepisanie_KiB"] = double(poPrzepisaniu);
    }
}

// Prints, after Google Benchmark's own lines, each figure beside its baseline and the
// ratios of their wall and CPU times. On a busy machine, run with
// --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true: the repetitions of
// all figures and baselines are then mixed in time, and the table compares their medians.
class Porownanie : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            // With --benchmark_repetitions, the median of the repetitions, reported after them.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median")
                continue;
            const std::string nazwa = r.run_name.function_name + "/" + r.run_name.args;
            m_czasy[nazwa] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
            m_jednostki[nazwa] = benchmark::GetTimeUnitString(r.time_unit);
            for (const auto &[licznik, wartosc] : r.counters)
                m_liczniki[licznik] = wartosc.value;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-9s %-52s %12s %12s %7s %7s\n", "records", "figure (baseline)", "figure", "baseline",
                    "wall", "CPU");
        // `a` and `b` are a figure's and its baseline's names with their arguments after
        // the record count; a pair not measured in this run is left out.
        const auto wiersz = [&](std::int64_t n, const std::string &opis, const std::string &a, const std::string &b) {
            const auto klucz = [n](const std::string &nazwa) {
                const std::size_t ukosnik = nazwa.find('/');
                return ukosnik == std::string::npos ? nazwa + "/" + std::to_string(n)
                                                    : nazwa.substr(0, ukosnik) + "/" + std::to_string(n) + nazwa.substr(ukosnik);
            };
            const std::string ka = klucz(a), kb = klucz(b);
            if (!m_czasy.count(ka) || !m_czasy.count(kb))
                return;
            const auto [sa, ca] = m_czasy[ka];
            const auto [sb, cb] = m_czasy[kb];
            std::printf("%-9lld %-52s %9.2f %-2s %9.2f %-2s %6.2fx %6.2fx\n", static_cast<long long>(n), opis.c_str(),
                        sa, m_jednostki[ka].c_str(), sb, m_jednostki[kb].c_str(), sa / sb, ca / cb);
        };
        char szukanie[64];
        std::snprintf(szukanie, sizeof szukanie, "search miss \"%s\" (read 1 MiB blocks)", kBrakujacyTyp);
        std::vector<std::int32_t> rozmiary(std::begin(kRozmiary), std::end(kRozmiary));
        if (rekordyPrzepisan > 0)
            rozmiary = {rekordyPrzepisan};
        for (const std::int32_t n : rozmiary) {
            wiersz(n, szukanie, "SzukanieBezTrafienia/0", "OdczytPliku/0");
            wiersz(n, "search miss, every type Polish (read)", "SzukanieBezTrafienia/1", "OdczytPliku/1");
            wiersz(n, "search miss, every type behind a space (read)", "SzukanieBezTrafienia/2", "OdczytPliku/2");
            wiersz(n, "search miss, every record zero bytes (read)", "SzukanieBezTrafienia/3", "OdczytPliku/3");
            wiersz(n, "F3 miss from record 1 (search miss)", "KolejnyBezTrafienia/0", "SzukanieBezTrafienia/0");
            wiersz(n, "Shift+F3 miss from the last (search miss)", "KolejnyBezTrafienia/1", "SzukanieBezTrafienia/0");
            wiersz(n, "delete record 1 (durable replacement)", "UsunieciePierwszego", "TrwalaZamiana");
            wiersz(n, "delete last (durable replacement)", "UsuniecieOstatniego", "TrwalaZamiana");
            wiersz(n, "insert at record 1 (durable replacement)", "WstawieniePierwszego", "TrwalaZamiana");
            wiersz(n, "insert in the middle (durable replacement)", "WstawienieWSrodku", "TrwalaZamiana");
            wiersz(n, "delete last (delete record 1)", "UsuniecieOstatniego", "UsunieciePierwszego");
            wiersz(n, "durable copy (durable replacement)", "TrwalaKopia", "TrwalaZamiana");
            wiersz(n, "delete last (replacement sharing all)", "UsuniecieOstatniego", "WspolnaZamiana/100");
            wiersz(n, "insert in the middle (replacement sharing half)", "WstawienieWSrodku", "WspolnaZamiana/50");
            wiersz(n, "replacement sharing all (durable replacement)", "WspolnaZamiana/100", "TrwalaZamiana");
        }
        if (tylkoPrzepisania) {
            std::printf("cores: %ld\n", ::sysconf(_SC_NPROCESSORS_ONLN));
            return;
        }
        std::printf("%-9d %-52s %9.0f µs %9.0f µs %6.2fx\n", kNajwiekszy, "start-up on the last record (empty)",
                    m_czasy["StartDuzy/"].first, m_czasy["StartPusty/"].first,
                    m_czasy["StartDuzy/"].first / m_czasy["StartPusty/"].first);
        std::printf("%-9d %-52s %9.1f µs %9.1f µs %6.2fx\n", kDoZapisu, "check before a write (save)",
                    m_czasy["SprawdzenieKatalogu/"].first, m_czasy["Zapis/"].first,
                    m_czasy["SprawdzenieKatalogu/"].first / m_czasy["Zapis/"].first);
        std::printf("%-9d %-44s %9.1f µs %9.1f µs %6.2fx\n", kDoZapisu, "check with the shown record (its save)",
                    m_czasy["SprawdzenieZRekordem/"].first, m_czasy["ZapisZRekordem/"].first,
                    m_czasy["SprawdzenieZRekordem/"].first / m_czasy["ZapisZRekordem/"].first);
        std::printf("%-9d %-44s %9.2f µs %9.2f µs %6.2fx\n", kDoZapisu, "check with the shown record (its bare calls)",
                    m_czasy["SprawdzenieZRekordem/"].first, m_czasy["WywolaniaSprawdzenia/"].first,
                    m_czasy["SprawdzenieZRekordem/"].first / m_czasy["WywolaniaSprawdzenia/"].first);
        std::printf("%-9d %-52s %9.1f µs %9.1f µs %6.2fx\n", kDoZapisu, "check after a harmless touch (check)",
                    m_czasy["SprawdzeniePoDotyku/"].first, m_czasy["SprawdzenieZRekordem/"].first,
                    m_czasy["SprawdzeniePoDotyku/"].first / m_czasy["SprawdzenieZRekordem/"].first);
        std::printf("%-9d %-52s %9.1f µs %9.1f µs %6.2fx\n", kDoZapisu, "save, catalogue watched (save)",
                    m_czasy["ZapisPodObserwacja/"].first, m_czasy["ZapisZRekordem/"].first,
                    m_czasy["ZapisPodObserwacja/"].first / m_czasy["ZapisZRekordem/"].first);
        std::printf("%-9d %-52s %9.1f µs %9.1f µs %6.2fx\n", kDoZapisu, "following a change (save)",
                    m_czasy["Sledzenie/"].first, m_czasy["ZapisZRekordem/"].first,
                    m_czasy["Sledzenie/"].first / m_czasy["ZapisZRekordem/"].first);
        const double spoczynek = m_liczniki["spoczynek_KiB"];
        std::printf("%-9d %-52s %8.0f KiB %8.0f KiB  +%.0f KiB\n", kNajwiekszy, "peak memory, search (at rest)",
                    m_liczniki["szukanie_KiB"], spoczynek, m_liczniki["szukanie_KiB"] - spoczynek);
        std::printf("%-9d %-52s %8.0f KiB %8.0f KiB  +%.0f KiB\n", kNajwiekszy, "peak memory, rewrite (at rest)",
                    m_liczniki["przepisanie_KiB"], spoczynek, m_liczniki["przepisanie_KiB"] - spoczynek);
        std::printf("cores: %ld\n", ::sysconf(_SC_NPROCESSORS_ONLN));
    }

private:
    std::map<std::string, std::pair<double, double>> m_czasy;
    std::map<std::string, double> m_liczniki;
    std::map<std::string, std::string> m_jednostki;
};

// Registered size by size, each figure right after its baseline, so that a busy spell of the
// machine falls on both alike.
void ZarejestrujPomiary()
{
    using benchmark::RegisterBenchmark;
    if (!tylkoPrzepisania)
        for (const std::int32_t n : kRozmiary)
            for (const Rodzaj rodzaj : {kZwykly, kPolskie, kSpacja, kZera}) {
                if (rodzaj != kZwykly && std::find(std::begin(kRozmiaryNajgorsze), std::end(kRozmiaryNajgorsze), n) == std::end(kRozmiaryNajgorsze))
                    continue;
                RegisterBenchmark("OdczytPliku", OdczytPliku)->Args({n, rodzaj})->Unit(benchmark::kMillisecond)->MinTime(2.0);
                RegisterBenchmark("SzukanieBezTrafienia", SzukanieBezTrafienia)->Args({n, rodzaj})->Unit(benchmark::kMillisecond)->MinTime(2.0);
                if (rodzaj == kZwykly)
                    for (const int wstecz : {0, 1})
                        RegisterBenchmark("KolejnyBezTrafienia", KolejnyBezTrafienia)->Args({n, wstecz})->Unit(benchmark::kMillisecond)->MinTime(2.0);
            }
    std::vector<std::int32_t> rozmiary(std::begin(kRozmiary), std::end(kRozmiary));
    if (rekordyPrzepisan > 0)
        rozmiary = {rekordyPrzepisan};
    for (const std::int32_t n : rozmiary) {
        if (!MierzonePrzepisanie(n))
            continue;
        const auto przepisanie = [n](const char *nazwa, void (*pomiar)(benchmark::State &)) {
            RegisterBenchmark(nazwa, pomiar)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(20);
        };
        przepisanie("TrwalaZamiana", TrwalaZamiana);
        if (wspoldzielenie) {
            RegisterBenchmark("WspolnaZamiana", WspolnaZamiana)->Args({n, 100})->Unit(benchmark::kMillisecond)->Iterations(20);
            RegisterBenchmark("WspolnaZamiana", WspolnaZamiana)->Args({n, 50})->Unit(benchmark::kMillisecond)->Iterations(20);
        }
        przepisanie("UsunieciePierwszego", Przepisanie<false, Pierwszy>);
        przepisanie("UsuniecieOstatniego", Przepisanie<false, Ostatni>);
        przepisanie("WstawieniePierwszego", Przepisanie<true, Pierwszy>);
        przepisanie("WstawienieWSrodku", Przepisanie<true, Srodkowy>);
        przepisanie("TrwalaKopia", TrwalaKopia);
    }
    if (tylkoPrzepisania)
        return;
    RegisterBenchmark("Zapis", Zapis)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
    RegisterBenchmark("SprawdzenieKatalogu", SprawdzenieKatalogu)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
    RegisterBenchmark("ZapisZRekordem", ZapisZRekordem)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
    RegisterBenchmark("WywolaniaSprawdzenia", WywolaniaSprawdzenia)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
    RegisterBenchmark("SprawdzenieZRekordem", SprawdzenieZRekordem)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
    RegisterBenchmark("SprawdzeniePoDotyku", SprawdzeniePoDotyku)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
    RegisterBenchmark("ZapisPodObserwacja", ZapisPodObserwacja)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
    RegisterBenchmark("Sledzenie", Sledzenie)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
    RegisterBenchmark("StartDuzy", StartDuzy)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
    RegisterBenchmark("StartPusty", StartPusty)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
    RegisterBenchmark("Pamiec", Pamiec)->Iterations(1);
}

// Single calls, as a user makes them: each figure and each baseline called once in turn,
// all of them one after another in every round, so that no call follows one of its own and
// none runs on caches and branch predictors that its own repetitions trained. Google
// Benchmark's figures above repeat one call many times over.
class Pojedyncze
{
public:
    void Dodaj(const std::string &nazwa, std::function<void()> wywolanie) { m_wywolania.emplace_back(nazwa, std::move(wywolanie)); }
    void Mierz(int rundy)
    {
        for (int r = 0; r < rundy; ++r)
            for (const auto &[nazwa, wywolanie] : m_wywolania) {
                const auto poczatek = std::chrono::steady_clock::now();
                wywolanie();
                m_czasy[nazwa].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - poczatek).count());
            }
    }
    // The median of the rounds, in ms.
    double Mediana(const std::string &nazwa)
    {
        std::vector<double> t = m_czasy[nazwa];
        if (t.empty())
            return 0;
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    }
    void Wiersz(const std::string &opis, const std::string &a, const std::string &b)
    {
        if (!m_czasy.count(a) || !m_czasy.count(b))
            return;
        std::printf("%-62s %9.2f ms %9.2f ms %6.2fx\n", opis.c_str(), Mediana(a), Mediana(b), Mediana(a) / Mediana(b));
    }

private:
    std::vector<std::pair<std::string, std::function<void()>>> m_wywolania;
    std::map<std::string, std::vector<double>> m_czasy;
};

void PojedynczeWywolania()
{
    constexpr int kRundy = 5;
    static const katalog::BuforWyrownany bufor = katalog::PrzydzielBufor(kBlok);
    Pojedyncze p;
    // The catalogues made for the rewrites: with --rekordy, only that one.
    std::vector<std::int32_t> przepisania(std::begin(kRozmiaryPrzepisan), std::end(kRozmiaryPrzepisan));
    if (rekordyPrzepisan > 0)
        przepisania = {rekordyPrzepisan};
    const auto nazwa = [](const char *co, std::int32_t n, int rodzaj) { return std::string(co) + std::to_string(n) + "/" + std::to_string(rodzaj); };
    if (!tylkoPrzepisania)
        for (const std::int32_t n : kRozmiaryNajgorsze)
            for (const Rodzaj rodzaj : {kZwykly, kPolskie, kSpacja, kZera}) {
                const std::string folder = Folder(n, rodzaj);
                p.Dodaj(nazwa("odczyt", n, rodzaj), [folder] { Odczyt(folder + "/KATALOG.DAT", bufor.get()); });
                p.Dodaj(nazwa("szukanie", n, rodzaj), [folder, rodzaj] {
                    WFolderze f(folder);
                    if (!Szukaj(BrakujacyTyp(rodzaj)))
                        std::abort();
                });
            }
    for (const std::int32_t n : przepisania) {
        const std::string folder = Folder(n);
        p.Dodaj(nazwa("zamiana", n, 0), [folder] { TrwalaZamianaRaz(folder, bufor.get()); });
        if (wspoldzielenie) {
            p.Dodaj(nazwa("wspolna", n, 100), [folder] { WspolnaZamianaRaz(folder, 100, bufor.get()); });
            p.Dodaj(nazwa("wspolna", n, 50), [folder] { WspolnaZamianaRaz(folder, 50, bufor.get()); });
        }
        // An insert after each delete, so the catalogue keeps its size.
        p.Dodaj(nazwa("usuniecie", n, 0), [folder] { PrzepisanieRaz<false, Ostatni>(folder); });
        p.Dodaj(nazwa("wstawienie", n, 0), [folder] { PrzepisanieRaz<true, Srodkowy>(folder); });
    }
    p.Mierz(kRundy);
    std::printf("\nsingle calls, interleaved, median of %d rounds        figure     baseline  ratio\n", kRundy);
    const char *const opisy[] = {"search miss \"BRAK-TYPU\" (read)", "search miss, every type Polish (read)",
                                 "search miss, every type behind a space (read)", "search miss, every record zero bytes (read)"};
    for (const std::int32_t n : kRozmiaryNajgorsze)
        for (const Rodzaj rodzaj : {kZwykly, kPolskie, kSpacja, kZera})
            p.Wiersz(std::to_string(n) + " " + opisy[rodzaj], nazwa("szukanie", n, rodzaj), nazwa("odczyt", n, rodzaj));
    for (const std::int32_t n : przepisania) {
        const std::string r = std::to_string(n) + " ";
        p.Wiersz(r + "delete last (durable replacement)", nazwa("usuniecie", n, 0), nazwa("zamiana", n, 0));
        p.Wiersz(r + "insert in the middle (durable replacement)", nazwa("wstawienie", n, 0), nazwa("zamiana", n, 0));
        p.Wiersz(r + "delete last (replacement sharing all)", nazwa("usuniecie", n, 0), nazwa("wspolna", n, 100));
        p.Wiersz(r + "insert in the middle (replacement sharing half)", nazwa("wstawienie", n, 0), nazwa("wspolna", n, 50));
    }
}

// A catalogue of 10 GB that is a hole but for 1,000 records at its start, 1,000 in its
// middle and the one sought, its last: the search reads only those, against reading the
// file's data stretches through the same 1 MiB buffer.
void RzadkiKatalog()
{
    constexpr std::int64_t kDlugosc = 10'000'000'000;
    constexpr std::int32_t kOstatni = std::int32_t(kDlugosc / 73);
    const std::string folder = folderPomiarow + "/rzadki", sciezka = folder + "/KATALOG.DAT";
    QDir().mkpath(QString::fromStdString(folder));
    const int fd = ::open(sciezka.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    std::string tysiac;
    for (int i = 1; i <= 1000; ++i) {
        katalog::Tranzystor r;
        r.Typ = QStringLiteral("BC%1").arg(i);
        katalog::RekordBajty b;
        katalog::Koduj(r, b);
        tysiac.append(reinterpret_cast<const char *>(b.data()), b.size());
    }
    katalog::Tranzystor ostatni;
    ostatni.Typ = QStringLiteral("OSTATNI");
    katalog::RekordBajty b;
    katalog::Koduj(ostatni, b);
    if (::pwrite(fd, tysiac.data(), tysiac.size(), 0) != ssize_t(tysiac.size())
        || ::pwrite(fd, tysiac.data(), tysiac.size(), katalog::PozycjaRekordu(kOstatni / 2)) != ssize_t(tysiac.size())
        || ::pwrite(fd, b.data(), b.size(), katalog::PozycjaRekordu(kOstatni)) != ssize_t(b.size()))
        std::abort();
    ::fsync(fd);
    static const katalog::BuforWyrownany bufor = katalog::PrzydzielBufor(kBlok);
    Pojedyncze p;
    p.Dodaj("szukanie", [&] {
        WFolderze f(folder);
        katalog::PlikKatalogu plik;
        katalog::OtworzKatalog(katalog::kNazwaKatalogu, plik);
        std::int32_t ilosc = 0, znaleziony = 0;
        katalog::PoliczRekordy(plik, ilosc);
        katalog::ZnajdzTyp(plik, ilosc, QStringLiteral("OSTATNI"), znaleziony);
        if (znaleziony != kOstatni)
            std::abort();
        katalog::ZamknijKatalog(plik);
    });
    p.Dodaj("odczyt", [&] {
        for (off_t od = 0, dane; (dane = ::lseek(fd, od, SEEK_DATA)) >= 0;) {
            const off_t dziura = ::lseek(fd, dane, SEEK_HOLE);
            for (od = dane; od < dziura;) {
                const ssize_t n = ::pread(fd, bufor.get(), size_t(std::min<off_t>(dziura - od, off_t(kBlok))), od);
                if (n <= 0)
                    std::abort();
                od += n;
            }
        }
    });
    p.Mierz(3);
    std::printf("\n10 GB sparse catalogue, median of 3 single calls         figure     baseline  ratio\n");
    p.Wiersz("search finding its last record (reading its data stretches)", "szukanie", "odczyt");
    std::printf("%-62s %9.2f ms %9.2f ms\n", "search finding its last record (limit: 1 s)", p.Mediana("szukanie"), 1000.0);
    ::close(fd);
    ::unlink(sciezka.c_str());
}

const char *NazwaSystemuPlikow(long typ)
{
    switch (typ) {
    case EXT4_SUPER_MAGIC: return "ext4";
    case XFS_SUPER_MAGIC: return "xfs";
    case BTRFS_SUPER_MAGIC: return "btrfs";
    case TMPFS_MAGIC: return "tmpfs";
    default: return "another";
    }
}

// Whether the file system of `folder` shares extents between files.
bool Wspoldzieli(const std::string &folder)
{
    const std::string a = folder + "/proba-a", b = folder + "/proba-b";
    const int we = ::open(a.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644), wy = ::open(b.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    const std::string blok(kBlok, 'x');
    bool tak = ::write(we, blok.data(), blok.size()) == ssize_t(blok.size()) && ::fsync(we) == 0;
    const file_clone_range zakres{we, 0, kBlok, 0};
    tak = tak && ::ioctl(wy, FICLONERANGE, &zakres) == 0;
    ::close(we);
    ::close(wy);
    ::unlink(a.c_str());
    ::unlink(b.c_str());
    return tak;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplikacja(argc, argv);
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/zwd-bench-XXXXXX"));
    folderPomiarow = folder.path().toStdString();
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--przepisania") == 0) {
            tylkoPrzepisania = true;
            std::copy(argv + i + 1, argv + argc + 1, argv + i);
            --argc;
            --i;
        } else if (std::strcmp(argv[i], "--rekordy") == 0 && i + 1 < argc) {
            rekordyPrzepisan = std::max(1, std::atoi(argv[i + 1]));
            std::copy(argv + i + 2, argv + argc + 1, argv + i);
            argc -= 2;
            --i;
        }
    struct statfs fs;
    if (::statfs(folderPomiarow.c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC)
        std::fprintf(stderr, "warning: %s is on tmpfs, not a disk; set TMPDIR to a folder on one\n",
                     folderPomiarow.c_str());
    wspoldzielenie = Wspoldzieli(folderPomiarow);
    std::printf("measured in %s: file system %s, extents shared between files: %s\n", folderPomiarow.c_str(),
                NazwaSystemuPlikow(long(fs.f_type)), wspoldzielenie ? "yes" : "no");
    std::fflush(stdout);
    if (!tylkoPrzepisania) {
        QDir(folder.path()).mkdir(QStringLiteral("pusty"));
        Napisz(folderPomiarow + "/pusty/katalog.dat", 0);
    }
    std::vector<std::int32_t> rozmiary(std::begin(kRozmiary), std::end(kRozmiary));
    if (rekordyPrzepisan > 0)
        rozmiary = {rekordyPrzepisan};
    for (const std::int32_t n : rozmiary) {
        if (!MierzonePrzepisanie(n))
            continue;
        std::fprintf(stderr, "generating %d records in %s\n", n, Folder(n).c_str());
        QDir().mkpath(QString::fromStdString(Folder(n)));
        Napisz(Folder(n) + "/KATALOG.DAT", n);
    }
    if (!tylkoPrzepisania)
        for (const std::int32_t n : kRozmiaryNajgorsze)
            for (const Rodzaj rodzaj : {kPolskie, kSpacja, kZera}) {
                QDir().mkpath(QString::fromStdString(Folder(n, rodzaj)));
                Napisz(Folder(n, rodzaj) + "/KATALOG.DAT", n, rodzaj);
            }

    ZarejestrujPomiary();
    benchmark::Initialize(&argc, argv);
    Porownanie raport;
    benchmark::RunSpecifiedBenchmarks(&raport);
    benchmark::Shutdown();
    PojedynczeWywolania();
    if (!tylkoPrzepisania)
        RzadkiKatalog();
    return 0;
}
