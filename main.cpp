// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmkatalog.h"
#include "proces.h"
#include "teksty_pl.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    if (!proces::PrzygotujProces())
        return 1;
    int kod = 1;
    {
        const std::unique_ptr<QApplication> aplikacja = proces::UtworzAplikacje(argc, argv);
        // The desktop entry, and so the name and icon, that Wayland compositors and task
        // switchers match the window to. No application display name: Qt would append it to
        // the title of every message box ("Szukaj — ..."), whose titles are fixed.
        QGuiApplication::setDesktopFileName(QStringLiteral("zwd-edytor"));
        ZainstalujPolskieTeksty(*aplikacja);
        proces::PrzechwycSygnaly(*aplikacja);
        proces::PilnujOkien(*aplikacja);
        frmKatalog okno;
        if (okno.Form_Load()) {
            okno.show();
            kod = aplikacja->exec();
        }
    }
    proces::ZakonczSygnalem();
    return kod;
}
