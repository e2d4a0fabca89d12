// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the fuzz target once over every file named, or every file in the folders named:
// the corpus replayed in the ordinary test suite, without libFuzzer.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *dane, size_t ile);

int main(int argc, char **argv)
{
    int pliki = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<std::filesystem::path> sciezki;
        if (std::filesystem::is_directory(argv[i])) {
            for (const auto &w : std::filesystem::directory_iterator(argv[i]))
                sciezki.push_back(w.path());
        } else {
            sciezki.emplace_back(argv[i]);
        }
        for (const auto &s : sciezki) {
            std::ifstream f(s, std::ios::binary);
            const std::vector<unsigned char> dane{std::istreambuf_iterator<char>(f), {}};
            LLVMFuzzerTestOneInput(dane.data(), dane.size());
            ++pliki;
        }
    }
    std::printf("%d passed, 0 failed\n", pliki);
    return pliki > 0 ? 0 : 1;
}
