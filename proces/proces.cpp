// SPDX-License-Identifier: GPL-3.0-or-later
// The part of the process's start that every platform shares.

#include "proces.h"

#include <QApplication>
#include <QByteArray>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace proces {
namespace {

// Qt's messages while the platform starts: held back, so that a failed start shows only our
// message, and passed on once it has succeeded.
struct Wiadomosc {
    QtMsgType typ;
    QByteArray plik, funkcja, kategoria;
    int wiersz;
    QString tekst;
};
std::vector<Wiadomosc> g_wstrzymane;
std::mutex g_straz; // the platform may already log from a thread of its own

void WstrzymajWiadomosc(QtMsgType typ, const QMessageLogContext &kontekst, const QString &tekst)
{
    if (typ == QtFatalMsg) {
        ZglosBrakOkien();
        // Not exit(): the half-started platform must not run its clean-up.
        std::_Exit(1);
    }
    const std::lock_guard strzezone(g_straz);
    g_wstrzymane.push_back({typ, kontekst.file, kontekst.function, kontekst.category, kontekst.line, tekst});
}

} // namespace

std::unique_ptr<QApplication> UtworzAplikacje(int &argc, char **argv)
{
    const QtMessageHandler poprzedni = qInstallMessageHandler(WstrzymajWiadomosc);
    auto aplikacja = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(poprzedni);
    const std::lock_guard strzezone(g_straz);
    for (const Wiadomosc &w : g_wstrzymane) {
        const QMessageLogContext kontekst(w.plik.constData(), w.wiersz, w.funkcja.constData(),
                                          w.kategoria.constData());
        qt_message_output(w.typ, kontekst, w.tekst);
    }
    g_wstrzymane.clear();
    return aplikacja;
}

} // namespace proces
