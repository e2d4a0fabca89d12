// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a small sample catalogue, or one of N generated records, as katalog.dat in the
// working directory. scripts/zrzut_ekranu.sh takes the window's picture on the sample; N
// records make a large catalogue to try the editor on by hand.

#include "katalog_file.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    using katalog::Tranzystor;
    const auto rekord = [](const char *typ, const char *pol, const char *obud, float ic, float vcb, float vce,
                           float veb, float tj, float ft, float cob, const char *zam, float ptot, int hfe,
                           const char *rys) {
        Tranzystor r;
        r.Typ = QString::fromUtf8(typ), r.Pol = QString::fromUtf8(pol), r.TO = QString::fromUtf8(obud);
        r.Ic = ic, r.VCB = vcb, r.VCE = vce, r.VEB = veb, r.Temp = tj, r.Ft = ft, r.Cob = cob;
        r.Zam = QString::fromUtf8(zam), r.Power = ptot, r.HFE = std::int16_t(hfe), r.TypObud = QString::fromUtf8(rys);
        return r;
    };
    const Tranzystor probki[] = {
        rekord("BC107", "NPN", "TO18", 0.1f, 50, 45, 6, 175, 300, 4.5f, "BC547", 0.3f, 250, "T18"),
        rekord("BC177", "PNP", "TO18", 0.1f, 50, 45, 5, 175, 200, 6, "BC557", 0.3f, 180, "T18"),
        rekord("BD139", "NPN", "TO126", 1.5f, 80, 80, 5, 150, 190, 0, "BD137", 12.5f, 40, "126"),
        rekord("2N3055", "NPN", "TO3", 15, 100, 60, 7, 200, 2.5f, 0, "KD503", 115, 20, "T03"),
    };
    const long ile = argc > 1 ? std::strtol(argv[1], nullptr, 10) : long(std::size(probki));
    if (ile < 0 || ile > 100'000'000) {
        std::fprintf(stderr, "użycie: przyklad_katalogu [liczba rekordów]\n");
        return 2;
    }
    std::remove("katalog.dat");
    QFile plik(QString::fromLatin1(katalog::kNazwaKatalogu));
    if (!plik.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return 1;
    // Written in blocks, not through ZapiszRekord, which flushes every record.
    QByteArray blok;
    for (long i = 0; i < ile; ++i) {
        Tranzystor r = probki[i % std::size(probki)];
        if (argc > 1)
            r.Typ = QStringLiteral("T%1").arg(i + 1);
        katalog::RekordBajty b;
        katalog::Koduj(r, b);
        blok.append(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
        if (blok.size() >= (1 << 20) || i + 1 == ile) {
            if (plik.write(blok) != blok.size())
                return 1;
            blok.clear();
        }
    }
    plik.close(); // flushes, and says whether the last of it failed
    return plik.error() == QFileDevice::NoError ? 0 : 1;
}
