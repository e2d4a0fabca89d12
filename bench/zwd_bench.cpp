// SPDX-License-Identifier: GPL-3.0-or-later
// The operations whose cost grows with the catalogue, each beside a baseline measured in the
// same run on the same file, at several sizes: the search against reading the file, the
// rewrites against a durable replacement of the file, start-up on a large catalogue against
// an empty one, and the peak memory of a search and a rewrite against the process at rest.

#include "bufor.h"
#include "frmkatalog.h"
#include "katalog_file.h"
#include "rewrite.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <fcntl.h>
#include <linux/magic.h>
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

std::string folderPomiarow; // holds n<records>/KATALOG.DAT for each size, and pusty/

std::string Folder(std::int64_t rekordow) { return folderPomiarow + "/n" + std::to_string(rekordow); }

void Napisz(const std::string &sciezka, std::int32_t ile)
{
    const int fd = ::open(sciezka.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string blok;
    for (std::int32_t i = 1; i <= ile; ++i) {
        katalog::Tranzystor r;
        r.Typ = QStringLiteral("BC%1").arg(i);
        r.Pol = QStringLiteral("NPN");
        r.TO = QStringLiteral("TO92");
        r.Ic = 0.1f * float(i % 50);
        r.HFE = std::int16_t(i % 500);
        katalog::RekordBajty b;
        katalog::Koduj(r, b);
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
void OdczytPliku(benchmark::State &state)
{
    const std::string sciezka = Folder(state.range(0)) + "/KATALOG.DAT";
    const katalog::BuforWyrownany bufor = katalog::PrzydzielBufor(kBlok);
    for (auto _ : state) {
        const int fd = ::open(sciezka.c_str(), O_RDONLY);
        while (::read(fd, bufor.get(), kBlok) > 0)
            benchmark::DoNotOptimize(bufor.get());
        ::close(fd);
    }
}

void SzukanieBezTrafienia(benchmark::State &state)
{
    WFolderze f(Folder(state.range(0)));
    katalog::PlikKatalogu plik;
    katalog::OtworzKatalog(katalog::kNazwaKatalogu, plik);
    std::int32_t ilosc = 0;
    katalog::PoliczRekordy(plik, ilosc);
    const QString szukany = QString::fromLatin1(kBrakujacyTyp);
    for (auto _ : state) {
        std::int32_t znaleziony = -1;
        katalog::ZnajdzTyp(plik, ilosc, szukany, znaleziony);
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

// The same copy put in the file's place and the folder flushed: the least a durable rewrite
// does, freeing the replaced file's blocks included.
void TrwalaZamiana(benchmark::State &state)
{
    const std::string folder = Folder(state.range(0)), z = folder + "/KATALOG.DAT", na = folder + "/kopia";
    const katalog::BuforWyrownany bufor = katalog::PrzydzielBufor(kBlok);
    for (auto _ : state) {
        TrwalaKopia(z, na, bufor.get());
        ::rename(na.c_str(), z.c_str());
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        ::fsync(dir);
        ::close(dir);
    }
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
    for (auto _ : state)
        if (!katalog::ZapiszSurowy(plik, 1, pokazany.bajty, &pokazany).Udany())
            state.SkipWithError("save failed");
}
void SprawdzenieZRekordem(benchmark::State &state)
{
    WFolderze f(Folder(kDoZapisu));
    katalog::PlikKatalogu plik;
    katalog::OtworzKatalog(katalog::kNazwaKatalogu, plik);
    katalog::RekordPokazany pokazany{1, {}};
    katalog::CzytajSurowy(plik, 1, pokazany.bajty);
    for (auto _ : state)
        if (!katalog::SprawdzKatalog(plik, nullptr, &pokazany).Udany())
            state.SkipWithError("check failed");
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
        std::printf("\n%-9s %-44s %12s %12s %7s %7s\n", "records", "figure (baseline)", "figure", "baseline",
                    "wall", "CPU");
        const auto wiersz = [&](std::int64_t n, const std::string &opis, const std::string &a, const std::string &b) {
            const std::string ka = a + "/" + std::to_string(n), kb = b + "/" + std::to_string(n);
            const auto [sa, ca] = m_czasy[ka];
            const auto [sb, cb] = m_czasy[kb];
            std::printf("%-9lld %-44s %9.2f %-2s %9.2f %-2s %6.2fx %6.2fx\n", static_cast<long long>(n), opis.c_str(),
                        sa, m_jednostki[ka].c_str(), sb, m_jednostki[kb].c_str(), sa / sb, ca / cb);
        };
        char szukanie[64];
        std::snprintf(szukanie, sizeof szukanie, "search miss \"%s\" (read 1 MiB blocks)", kBrakujacyTyp);
        for (const std::int32_t n : kRozmiary) {
            wiersz(n, szukanie, "SzukanieBezTrafienia", "OdczytPliku");
            wiersz(n, "delete record 1 (durable replacement)", "UsunieciePierwszego", "TrwalaZamiana");
            wiersz(n, "delete last (durable replacement)", "UsuniecieOstatniego", "TrwalaZamiana");
            wiersz(n, "insert at record 1 (durable replacement)", "WstawieniePierwszego", "TrwalaZamiana");
            wiersz(n, "insert in the middle (durable replacement)", "WstawienieWSrodku", "TrwalaZamiana");
            wiersz(n, "delete last (delete record 1)", "UsuniecieOstatniego", "UsunieciePierwszego");
            wiersz(n, "durable copy (durable replacement)", "TrwalaKopia", "TrwalaZamiana");
        }
        std::printf("%-9d %-44s %9.0f µs %9.0f µs %6.2fx\n", kNajwiekszy, "start-up on the last record (empty)",
                    m_czasy["StartDuzy/"].first, m_czasy["StartPusty/"].first,
                    m_czasy["StartDuzy/"].first / m_czasy["StartPusty/"].first);
        std::printf("%-9d %-44s %9.1f µs %9.1f µs %6.2fx\n", kDoZapisu, "check before a write (save)",
                    m_czasy["SprawdzenieKatalogu/"].first, m_czasy["Zapis/"].first,
                    m_czasy["SprawdzenieKatalogu/"].first / m_czasy["Zapis/"].first);
        std::printf("%-9d %-44s %9.1f µs %9.1f µs %6.2fx\n", kDoZapisu, "check with the shown record (its save)",
                    m_czasy["SprawdzenieZRekordem/"].first, m_czasy["ZapisZRekordem/"].first,
                    m_czasy["SprawdzenieZRekordem/"].first / m_czasy["ZapisZRekordem/"].first);
        const double spoczynek = m_liczniki["spoczynek_KiB"];
        std::printf("%-9d %-44s %8.0f KiB %8.0f KiB  +%.0f KiB\n", kNajwiekszy, "peak memory, search (at rest)",
                    m_liczniki["szukanie_KiB"], spoczynek, m_liczniki["szukanie_KiB"] - spoczynek);
        std::printf("%-9d %-44s %8.0f KiB %8.0f KiB  +%.0f KiB\n", kNajwiekszy, "peak memory, rewrite (at rest)",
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
    for (const std::int32_t n : kRozmiary) {
        RegisterBenchmark("OdczytPliku", OdczytPliku)->Arg(n)->Unit(benchmark::kMillisecond)->MinTime(2.0);
        RegisterBenchmark("SzukanieBezTrafienia", SzukanieBezTrafienia)->Arg(n)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    }
    for (const std::int32_t n : kRozmiary) {
        const auto przepisanie = [n](const char *nazwa, void (*pomiar)(benchmark::State &)) {
            RegisterBenchmark(nazwa, pomiar)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(20);
        };
        przepisanie("TrwalaZamiana", TrwalaZamiana);
        przepisanie("UsunieciePierwszego", Przepisanie<false, Pierwszy>);
        przepisanie("UsuniecieOstatniego", Przepisanie<false, Ostatni>);
        przepisanie("WstawieniePierwszego", Przepisanie<true, Pierwszy>);
        przepisanie("WstawienieWSrodku", Przepisanie<true, Srodkowy>);
        przepisanie("TrwalaKopia", TrwalaKopia);
    }
    RegisterBenchmark("Zapis", Zapis)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
    RegisterBenchmark("SprawdzenieKatalogu", SprawdzenieKatalogu)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
    RegisterBenchmark("ZapisZRekordem", ZapisZRekordem)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
    RegisterBenchmark("SprawdzenieZRekordem", SprawdzenieZRekordem)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
    RegisterBenchmark("StartDuzy", StartDuzy)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
    RegisterBenchmark("StartPusty", StartPusty)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
    RegisterBenchmark("Pamiec", Pamiec)->Iterations(1);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplikacja(argc, argv);
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/zwd-bench-XXXXXX"));
    folderPomiarow = folder.path().toStdString();
    struct statfs fs;
    if (::statfs(folderPomiarow.c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC)
        std::fprintf(stderr, "warning: %s is on tmpfs, not a disk; set TMPDIR to a folder on one\n",
                     folderPomiarow.c_str());
    QDir(folder.path()).mkdir(QStringLiteral("pusty"));
    Napisz(folderPomiarow + "/pusty/katalog.dat", 0);
    for (const std::int32_t n : kRozmiary) {
        std::fprintf(stderr, "generating %d records in %s\n", n, Folder(n).c_str());
        QDir().mkpath(QString::fromStdString(Folder(n)));
        Napisz(Folder(n) + "/KATALOG.DAT", n);
    }

    ZarejestrujPomiary();
    benchmark::Initialize(&argc, argv);
    Porownanie raport;
    benchmark::RunSpecifiedBenchmarks(&raport);
    benchmark::Shutdown();
    return 0;
}
