// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmkatalog.h"
#include "teksty_pl.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication aplikacja(argc, argv);
    ZainstalujPolskieTeksty(aplikacja);
    frmKatalog okno;
    if (!okno.Form_Load())
        return 1;
    okno.show();
    return aplikacja.exec();
}
