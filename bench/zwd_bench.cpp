// SPDX-License-Identifier: GPL-3.0-or-later
// The operations whose cost grows with the catalogue, each beside a baseline measured in the
// same run on the same file: the search against reading the file, the rewrites against a
// durable copy, start-up on a large catalogue against an empty one, and the peak memory of a
// search and a rewrite against the process at rest.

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
#include <unistd.h>

namespace {

constexpr std::int32_t kDoSzukania = 4'000'000;
constexpr std::int32_t kDoPrzepisania = 1'000'000;
constexpr size_t kBlok = 1 << 20;

std::string g_folder; // holds the catalogues: szukaj/, przepisz/, pusty/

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
    explicit WFolderze(const char *podfolder) : poprzedni(QDir::currentPath())
    {
        QDir::setCurrent(QString::fromStdString(g_folder + "/" + podfolder));
    }
    ~WFolderze() { QDir::setCurrent(poprzedni); }
    QString poprzedni;
};

void BM_OdczytPliku(benchmark::State &state)
{
    const std::string sciezka = g_folder + "/szukaj/katalog.dat";
    auto bufor = std::make_unique<char[]>(kBlok);
    for (auto _ : state) {
        const int fd = ::open(sciezka.c_str(), O_RDONLY);
        while (::read(fd, bufor.get(), kBlok) > 0)
            benchmark::DoNotOptimize(bufor.get());
        ::close(fd);
    }
}

void BM_SzukanieBezTrafienia(benchmark::State &state)
{
    WFolderze f("szukaj");
    katalog::PlikKatalogu plik;
    katalog::OtworzKatalog(katalog::kNazwaKatalogu, plik);
    const QString szukany = QStringLiteral("BRAK-TYPU").left(10).toUpper();
    for (auto _ : state) {
        std::int32_t znaleziony = -1;
        katalog::ZnajdzTyp(plik, kDoSzukania, szukany, znaleziony);
        if (znaleziony != 0)
            state.SkipWithError("found a type that no record has");
    }
    katalog::ZamknijKatalog(plik);
}

void TrwalaKopia(const std::string &z, const std::string &na, char *bufor)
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

void BM_TrwalaKopia(benchmark::State &state)
{
    const std::string z = g_folder + "/przepisz/KATALOG.DAT", na = g_folder + "/przepisz/kopia";
    auto bufor = std::make_unique<char[]>(kBlok);
    for (auto _ : state) {
        TrwalaKopia(z, na, bufor.get());
        state.PauseTiming();
        ::unlink(na.c_str());
        state.ResumeTiming();
    }
}

// Beyond the table: the same copy put in the file's place, which also frees the replaced
// file's blocks, as every rewrite must.
void BM_TrwalaZamiana(benchmark::State &state)
{
    const std::string folder = g_folder + "/przepisz", z = folder + "/KATALOG.DAT", na = folder + "/kopia";
    auto bufor = std::make_unique<char[]>(kBlok);
    for (auto _ : state) {
        TrwalaKopia(z, na, bufor.get());
        ::rename(na.c_str(), z.c_str());
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        ::fsync(dir);
        ::close(dir);
    }
}

// Delete and insert of record 1: each leaves the catalogue one record shorter or longer,
// which over a run changes its size by far less than a percent.
void Przepisanie(benchmark::State &state, bool rozsun)
{
    WFolderze f("przepisz");
    katalog::PlikKatalogu plik;
    katalog::OtworzKatalog(katalog::kNazwaKatalogu, plik);
    std::int32_t ilosc = 0;
    katalog::PoliczRekordy(plik, ilosc);
    for (auto _ : state) {
        const auto w = rozsun ? katalog::RozsunRekordy(plik, ilosc, 1) : katalog::UsunRekord(plik, ilosc, 1);
        if (!w.status.Udany())
            state.SkipWithError("rewrite failed");
        ilosc += rozsun ? 1 : -1;
    }
    katalog::ZamknijKatalog(plik);
}
void BM_Usuniecie(benchmark::State &state) { Przepisanie(state, false); }
void BM_Wstawienie(benchmark::State &state) { Przepisanie(state, true); }

// The save of one record in place, and beside it the check before every write that it
// includes (one fstat and one fstatat), which keeps it from writing into a catalogue that
// another program replaced or changed.
void BM_Zapis(benchmark::State &state)
{
    WFolderze f("przepisz");
    katalog::PlikKatalogu plik;
    katalog::OtworzKatalog(katalog::kNazwaKatalogu, plik);
    const katalog::Tranzystor pusty = katalog::PustyRekord();
    for (auto _ : state)
        if (!katalog::ZapiszRekord(plik, 1, pusty).Udany())
            state.SkipWithError("save failed");
}
void BM_SprawdzenieKatalogu(benchmark::State &state)
{
    WFolderze f("przepisz");
    katalog::PlikKatalogu plik;
    katalog::OtworzKatalog(katalog::kNazwaKatalogu, plik);
    for (auto _ : state)
        if (!katalog::SprawdzKatalog(plik).Udany())
            state.SkipWithError("check failed");
}

void Uruchomienie(benchmark::State &state, const char *podfolder)
{
    WFolderze f(podfolder);
    for (auto _ : state) {
        frmKatalog okno;
        okno.PrzechwycBledy([&](const QString &) { state.SkipWithError("start-up failed"); });
        if (!okno.Form_Load())
            state.SkipWithError("start-up failed");
        benchmark::DoNotOptimize(okno.PodajBiezacy());
    }
}
void BM_StartDuzy(benchmark::State &state) { Uruchomienie(state, "szukaj"); }
void BM_StartPusty(benchmark::State &state) { Uruchomienie(state, "pusty"); }

void BM_Pamiec(benchmark::State &state)
{
    WFolderze f("szukaj");
    for (auto _ : state) {
        ZerujSzczyt();
        const long spoczynek = SzczytPamieci();
        katalog::PlikKatalogu plik;
        katalog::OtworzKatalog(katalog::kNazwaKatalogu, plik);
        std::int32_t znaleziony = 0;
        katalog::ZnajdzTyp(plik, kDoSzukania, QStringLiteral("BRAK"), znaleziony);
        const long poSzukaniu = SzczytPamieci();
        ZerujSzczyt();
        katalog::UsunRekord(plik, kDoSzukania, kDoSzukania / 2);
        katalog::RozsunRekordy(plik, kDoSzukania - 1, kDoSzukania / 2 - 1);
        const long poPrzepisaniu = SzczytPamieci();
        katalog::ZamknijKatalog(plik);
        state.counters["spoczynek_KiB"] = double(spoczynek);
        state.counters["szukanie_KiB"] = double(poSzukaniu);
        state.counters["przepisanie_KiB"] = double(poPrzepisaniu);
    }
}

// Prints, after Google Benchmark's own lines, each figure beside its baseline and the ratio.
class Porownanie : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            czasy[r.run_name.function_name] = r.GetAdjustedRealTime();
            jednostki[r.run_name.function_name] = benchmark::GetTimeUnitString(r.time_unit);
            for (const auto &[nazwa, licznik] : r.counters)
                liczniki[nazwa] = licznik.value;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-34s %14s %14s %8s\n", "figure (baseline)", "figure", "baseline", "ratio");
        const auto wiersz = [&](const char *opis, const std::string &a, const std::string &b) {
            std::printf("%-34s %11.1f %-2s %11.1f %-2s %7.2fx\n", opis, czasy[a], jednostki[a].c_str(), czasy[b],
                        jednostki[b].c_str(), czasy[a] / czasy[b]);
        };
        wiersz("search miss (read 1 MiB blocks)", "BM_SzukanieBezTrafienia", "BM_OdczytPliku");
        wiersz("delete (durable copy)", "BM_Usuniecie", "BM_TrwalaKopia");
        wiersz("insert (durable copy)", "BM_Wstawienie", "BM_TrwalaKopia");
        wiersz("delete (durable replacement)", "BM_Usuniecie", "BM_TrwalaZamiana");
        wiersz("insert (durable replacement)", "BM_Wstawienie", "BM_TrwalaZamiana");
        wiersz("start-up, 4M records (empty)", "BM_StartDuzy", "BM_StartPusty");
        wiersz("check before a write (save)", "BM_SprawdzenieKatalogu", "BM_Zapis");
        const double spoczynek = liczniki["spoczynek_KiB"];
        std::printf("%-34s %11.0f KiB %8.0f KiB  +%.0f KiB\n", "peak memory, search (at rest)",
                    liczniki["szukanie_KiB"], spoczynek, liczniki["szukanie_KiB"] - spoczynek);
        std::printf("%-34s %11.0f KiB %8.0f KiB  +%.0f KiB\n", "peak memory, rewrite (at rest)",
                    liczniki["przepisanie_KiB"], spoczynek, liczniki["przepisanie_KiB"] - spoczynek);
        std::printf("cores: %ld\n", ::sysconf(_SC_NPROCESSORS_ONLN));
    }

private:
    std::map<std::string, double> czasy, liczniki;
    std::map<std::string, std::string> jednostki;
};

} // namespace

BENCHMARK(BM_OdczytPliku)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SzukanieBezTrafienia)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Usuniecie)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TrwalaKopia)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Wstawienie)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TrwalaZamiana)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Zapis)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_SprawdzenieKatalogu)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_StartDuzy)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_StartPusty)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_Pamiec)->Iterations(1);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplikacja(argc, argv);
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/zwd-bench-XXXXXX"));
    g_folder = folder.path().toStdString();
    for (const char *p : {"szukaj", "przepisz", "pusty"})
        QDir(folder.path()).mkdir(QString::fromLatin1(p));
    std::fprintf(stderr, "generating %d and %d records in %s\n", kDoSzukania, kDoPrzepisania, g_folder.c_str());
    Napisz(g_folder + "/szukaj/katalog.dat", kDoSzukania);
    Napisz(g_folder + "/przepisz/KATALOG.DAT", kDoPrzepisania);
    Napisz(g_folder + "/pusty/katalog.dat", 0);

    benchmark::Initialize(&argc, argv);
    Porownanie raport;
    benchmark::RunSpecifiedBenchmarks(&raport);
    benchmark::Shutdown();
    return 0;
}
