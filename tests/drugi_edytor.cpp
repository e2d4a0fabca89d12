// SPDX-License-Identifier: GPL-3.0-or-later
// A second editor in a process of its own, for the tests that need one beside the editor
// under test: the locks that keep a second editor off the catalogue are per process, so one
// more window in the test's own process would prove nothing. It starts the window on the
// catalogue of the folder it is given, offscreen, and prints what it got, one fact a line:
//
//   start 1|0            whether the window started
//   tylko_do_odczytu 1|0 whether it opened the catalogue for reading only
//   polecenia a b c d e  the enabled state (1/0) of EDYTUJ, ZAPISZ, NOWY, WSTAW and USUN
//   blad TEXT            each message the window gave, its line breaks as " | "
//
//   drugi_edytor FOLDER [--trzymaj]
//
// With --trzymaj it keeps the window open after those lines, holding the catalogue, until its
// standard input ends (the test closes it, or ends).

#include "okno_pomoc.h"
#include "teksty_pl.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ZainstalujPolskieTeksty(app);
    const bool trzymaj = argc == 3 && std::strcmp(argv[2], "--trzymaj") == 0;
    if ((argc != 2 && !trzymaj) || !QDir::setCurrent(QString::fromLocal8Bit(argv[1]))) {
        std::fputs("użycie: drugi_edytor FOLDER [--trzymaj]\n", stderr);
        return 2;
    }
    int wynik = 0;
    {
        OknoTestowe okno;
        const bool start = okno.Uruchom();
        std::printf("start %d\n", start ? 1 : 0);
        if (start) {
            std::printf("tylko_do_odczytu %d\npolecenia", okno->TylkoDoOdczytu() ? 1 : 0);
            for (const char *nazwa : {"plcEdit", "plcSave", "plcNew", "plcIns", "plcDel"})
                std::printf(" %d", okno.Przycisk(nazwa)->isEnabled() ? 1 : 0);
            std::printf("\n");
        }
        for (const QString &b : okno.bledy)
            std::printf("blad %s\n", QString(b).replace(u'\n', QStringLiteral(" | ")).toUtf8().constData());
        std::fflush(stdout);
        wynik = start ? 0 : 1;
        if (trzymaj)
            while (std::fgetc(stdin) != EOF) {
            }
    }
    return wynik;
}
