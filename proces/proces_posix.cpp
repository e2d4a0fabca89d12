// SPDX-License-Identifier: GPL-3.0-or-later
// The process on POSIX systems: standard descriptors, signals, and the X11 window.

#include "proces.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QSocketNotifier>
#include <QWindow>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace proces {
namespace {

constexpr int kSygnalyKonca[] = {SIGTERM, SIGINT, SIGHUP};

// The termination signals that whoever started us did not ignore (nohup, a background job
// ignore some): blocked in every thread from the first line of main on, so that each of them
// waits for the one thread of our own that takes them with sigwaitinfo, one at a time and
// the lowest-numbered first. A handler would run in whichever thread the kernel picked, and
// two signals coming together would race in two threads for which one was the first.
sigset_t g_konca;
// The waiting thread's end of the pipe is [1]; the first signal it took.
int g_potok[2] = {-1, -1};
std::atomic<int> g_sygnal{0};

void CzekajNaSygnaly()
{
    for (;;) {
        const int numer = ::sigwaitinfo(&g_konca, nullptr);
        if (numer <= 0)
            continue; // EINTR: a stop and continue
        int zaden = 0;
        g_sygnal.compare_exchange_strong(zaden, numer);
        const char bajt = 1;
        // Non-blocking: a full pipe has woken the loop already.
        [[maybe_unused]] const ssize_t n = ::write(g_potok[1], &bajt, 1);
    }
}

// Watches the X events for the destruction of a window that Qt still has open. Qt destroys
// its own windows only after dropping their handles, so such an event comes from outside.
class StrazOkien : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &typ, void *wiadomosc, qintptr *) override
    {
        if (typ != "xcb_generic_event_t")
            return false;
        const auto *zdarzenie = static_cast<const xcb_generic_event_t *>(wiadomosc);
        if ((zdarzenie->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
            return false;
        const xcb_window_t zniszczone = reinterpret_cast<const xcb_destroy_notify_event_t *>(zdarzenie)->window;
        for (QWindow *okno : QGuiApplication::allWindows())
            if (okno->handle() && okno->winId() == WId(zniszczone)) {
                QCoreApplication::exit(1);
                break;
            }
        return false;
    }
};

// The descriptors the program needs at once: measured, the window holds 16 under a bare X
// server (the display, Qt's and GLib's wake-ups, the signal pipe, the catalogue) and a rewrite
// adds up to five; a desktop session adds its own. Below this, Qt's start fails with
// unrelated messages (no display) or GLib aborts, or a rewrite fails half-way.
constexpr rlim_t kNajmniejDeskryptorow = 32;

// Raises a lower soft limit of open files as far as the hard limit lets it; when even that
// is too low, says so in Polish on stderr and returns false.
bool LimitPlikowWystarczy()
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= kNajmniejDeskryptorow)
        return true;
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= kNajmniejDeskryptorow) {
        limit.rlim_cur = kNajmniejDeskryptorow;
        if (::setrlimit(RLIMIT_NOFILE, &limit) == 0)
            return true;
    }
    std::fprintf(stderr,
                 "zwd-edytor: limit otwartych plików jest za niski (%llu, ulimit -n); edytor potrzebuje "
                 "co najmniej %llu. Uruchom go z wyższym limitem.\n",
                 static_cast<unsigned long long>(limit.rlim_cur), static_cast<unsigned long long>(kNajmniejDeskryptorow));
    std::fflush(stderr);
    return false;
}

// Qt's Wayland client draws the window's frame itself, and its only frame in Qt 6.4 has a
// maximize button for every window and centres the title over the whole width: on a window
// of 257 pixels the title is cut, and a fixed-size window offers a maximize that does
// nothing. Where the session has X besides (XWayland, as every Wayland desktop starts for X
// programs), the window goes there, and the compositor draws a frame that honours the
// fixed size. Pure Wayland stays Qt's own choice; so does a platform that the user asked
// for.
void WybierzPlatformeOkien()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}

} // namespace

void ZglosBrakOkien()
{
    std::fputs("zwd-edytor: nie można otworzyć okna, bo nie jest dostępny żaden ekran graficzny "
               "(sprawdź zmienną DISPLAY lub WAYLAND_DISPLAY).\n", stderr);
    std::fflush(stderr);
}

bool PrzygotujProces()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor: the closed one itself.
        const int nowy = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (nowy < 0)
            return false;
        if (nowy != fd) {
            ::dup2(nowy, fd);
            ::close(nowy);
        }
    }
    ::signal(SIGXFSZ, SIG_IGN);
    sigemptyset(&g_konca);
    for (int s : kSygnalyKonca) {
        struct sigaction dotad;
        if (::sigaction(s, nullptr, &dotad) == 0 && dotad.sa_handler != SIG_IGN)
            sigaddset(&g_konca, s);
    }
    // Before any thread exists, so that Qt's threads, started later, inherit the block.
    ::pthread_sigmask(SIG_BLOCK, &g_konca, nullptr);
    WybierzPlatformeOkien();
    return LimitPlikowWystarczy();
}

void PrzechwycSygnaly(QApplication &aplikacja)
{
    // Without the pipe or the thread the signals keep their default action, in the main
    // thread: they end the program at once, as before; a rewrite is then left unfinished but
    // never half applied.
    const auto bezPrzechwytu = [] { ::pthread_sigmask(SIG_UNBLOCK, &g_konca, nullptr); };
    if (::pipe2(g_potok, O_CLOEXEC | O_NONBLOCK) != 0)
        return bezPrzechwytu();
    try {
        std::thread(CzekajNaSygnaly).detach();
    } catch (const std::system_error &) {
        ::close(g_potok[0]);
        ::close(g_potok[1]);
        g_potok[0] = g_potok[1] = -1;
        return bezPrzechwytu();
    }
    auto *powiadamiacz = new QSocketNotifier(g_potok[0], QSocketNotifier::Read, &aplikacja);
    QObject::connect(powiadamiacz, &QSocketNotifier::activated, &aplikacja, [] {
        char bufor[64];
        while (::read(g_potok[0], bufor, sizeof bufor) > 0) {
        }
        // Every event loop, a modal box's too, so that an open question ends unanswered.
        QCoreApplication::exit(1);
    });
}

void PilnujOkien(QApplication &aplikacja)
{
    static StrazOkien straz;
    aplikacja.installNativeEventFilter(&straz);
}

void ZakonczSygnalem()
{
    const int numer = g_sygnal.load();
    if (numer == 0)
        return;
    ::signal(numer, SIG_DFL);
    sigset_t maska;
    sigemptyset(&maska);
    sigaddset(&maska, numer);
    // raise() sends it to this thread alone, which the waiting thread cannot take it from.
    ::pthread_sigmask(SIG_UNBLOCK, &maska, nullptr);
    ::raise(numer);
}

} // namespace proces
