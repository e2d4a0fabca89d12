#include "frmkatalog.h"
#include "teksty_pl.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication aplikacja(argc, argv);
    // The desktop entry, and so the name and icon, that Wayland compositors and task
    // switchers match the window to. No application display name: Qt would append it to
    // the title of every message box ("Szukaj — ..."), whose titles are fixed.
    QGuiApplication::setDesktopFileName(QStringLiteral("zwd-edytor"));
    ZainstalujPolskieTeksty(aplikacja);
    frmKatalog okno;
    if (!okno.Form_Load())
        return 1;
    okno.show();
    return aplikacja.exec();
}
