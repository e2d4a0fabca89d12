// SPDX-License-Identifier: GPL-3.0-or-later
#include "wywolania.h"

#include "platforma.h"
#include "pomoc.h"
#include "rewrite.h"

#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace {
// Ends the process at once, as a power cut or a kill would: no cleanup of any kind.
[[noreturn]] void ZabijProces()
{
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), 137);
#else
    ::kill(::getpid(), SIGKILL);
#endif
    // Reached only if the kill above returns; the function is declared noreturn, so control must
    // not run off its end.
    std::abort();
}

// Whether the call's descriptor is a folder, and which. The plain calls, not the wrappers:
// this runs inside one.
void OpiszFolder(int fd, Wywolania::Wpis &wpis)
{
#ifdef _WIN32
    // The C library does not describe a folder's handle; the platform layer opens no folder
    // but the working one there, so every folder is that one.
    BY_HANDLE_FILE_INFORMATION info;
    // A negative descriptor has no handle to look up, so it becomes INVALID_HANDLE_VALUE and the
    // attribute query is skipped.
    const HANDLE h = fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : INVALID_HANDLE_VALUE;
    wpis.folder = fd == katalog::system::kFolderRoboczy
            || (h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info)
                && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY));
#else
    struct stat st;
    // The working-folder constant is not an open descriptor, so it is described through "."; any
    // other negative fd yields -1 and leaves the entry's folder fields as they were.
    if ((fd == katalog::system::kFolderRoboczy ? ::stat(".", &st) : fd >= 0 ? ::fstat(fd, &st) : -1) == 0 && S_ISDIR(st.st_mode)) {
        wpis.folder = true;
        wpis.urzadzenie = st.st_dev;
        wpis.wezel = st.st_ino;
    }
#endif
}
} // namespace

// The installed hook captures this, so the object must stay at the same address until the
// destructor takes the hook out.
Wywolania::Wywolania()
{
    katalog::system::UstawPrzechwyt([this](const katalog::system::Wywolanie &w) { return Przechwyc(w); });
}

Wywolania::~Wywolania() { katalog::system::UstawPrzechwyt(nullptr); }

// Counting restarts here, so calls made earlier do not count towards k. With a null nazwa every
// call counts, otherwise only calls of that name; k = 0 turns the failures off.
void Wywolania::ZawiedzNr(int k, katalog::Blad blad, bool kazde, const char *nazwa)
{
    m_nr = k, m_blad = blad, m_kazde = kazde;
    m_nazwa = nazwa;
    m_liczone = 0;
}

int Wywolania::Ile(const char *nazwa) const
{
    return int(std::count_if(m_lista.begin(), m_lista.end(), [nazwa](const Wpis &w) { return w.nazwa == nazwa; }));
}

// Unlike ZawiedzNr, this k is compared with the count of all recorded calls, whatever their name.
void Wywolania::ZabijNr(int k) { m_zabij = k; }

katalog::system::Odpowiedz Wywolania::Przechwyc(const katalog::system::Wywolanie &w)
{
    Wpis wpis;
    wpis.nazwa = w.nazwa;
    wpis.fd = w.fd;
    wpis.sciezka = w.sciezka;
    wpis.cel = w.cel;
    OpiszFolder(w.fd, wpis);
    // Recorded before any decision is taken, so a call that is then made to fail is in the list
    // too.
    m_lista.push_back(std::move(wpis));
    const int k = Ile();

    if (k == m_zabij)
        ZabijProces();
    if (m_nr == 0 || (!m_nazwa.isNull() && m_nazwa != w.nazwa))
        return 0;
    ++m_liczone;
    // With m_nr = 3, matching calls 1 and 2 pass and call 3 fails; call 4 and later fail only when
    // m_kazde is set.
    if (m_liczone < m_nr || (m_liczone > m_nr && !m_kazde))
        return 0;
    if (m_nieudane.isEmpty())
        m_nieudane = w.nazwa;
    return m_blad;
}

bool ZmianaNazwy(const char *nazwa) { return qstrcmp(nazwa, "renameat") == 0 || qstrcmp(nazwa, "renameat2") == 0; }

bool OtwarcieBezNazwy(const katalog::system::Wywolanie &w)
{
#ifdef O_TMPFILE
    // O_TMPFILE contains the O_DIRECTORY bit, so the whole mask is compared; a plain non-zero test
    // would also match the opening of a folder.
    return qstrcmp(w.nazwa, "openat") == 0 && (w.flagi & O_TMPFILE) == O_TMPFILE;
#else
    Q_UNUSED(w);
    return false;
#endif
}

void ProbaAwarii::Wlacz()
{
    m_wywolania.emplace();
    m_wywolania->ZawiedzNr(m_k, m_blad, m_kazde);
}

void ProbaAwarii::Wylacz()
{
    // A repeated call must keep the results already saved, so it does nothing once the recorder is
    // gone.
    if (!m_wywolania)
        return;
    // Both results are copied out first, because reset() destroys the recorder along with its
    // list.
    m_ile = m_wywolania->Ile();
    m_nieudane = m_wywolania->Nieudane();
    m_wywolania.reset();
}

QByteArray ProbaAwarii::Opis() const
{
    return "call " + QByteArray::number(m_k) + " (" + (m_nieudane.isEmpty() ? QByteArray("none failed") : m_nieudane) + ")";
}

// Repeats the run with k = 1, 2, 3... until one ends without the failure being hit, and returns
// how many were hit. If five calls can fail, runs 1 to 5 count, run 6 ends the loop and the result
// is 5.
int KazdeWywolanieZawodzi(int blad, bool kazde, const std::function<void(ProbaAwarii &proba)> &przebieg)
{
    int trafione = 0;
    for (int k = 1;; ++k) {
        ProbaAwarii proba(k, blad, kazde);
        przebieg(proba);
        proba.Wylacz();
        if (QTest::currentTestFailed()) {
            qWarning("The failure above came in the run where %s failed with errno %d%s", proba.Opis().constData(), blad,
                     kazde ? " and so did every call after it" : "");
            return trafione;
        }
        if (!proba.Trafiona())
            return trafione;
        ++trafione;
    }
}

#ifndef _WIN32
// Forks a child for each k, kills it at its k-th call and checks in the parent what is left on
// disk. przygotuj must restore the starting state, since every round changes the catalogue.
// Returns the number of rounds that ended in a kill.
int ZabijanyPrzyKazdymWywolaniu(const QByteArray &przed, std::int32_t numer, bool rozsun,
                                const std::function<void()> &przygotuj,
                                const std::function<void(const QByteArray &rekordy)> &zostalo)
{
    using namespace katalog;
    const std::int32_t n = std::int32_t(przed.size() / 73);
    const qsizetype k = numer;
    // Records are 73 bytes and numbered from 1. For numer = 50000, an insert puts 73 zero bytes
    // after byte 3650000, while a delete drops bytes 3649927 to 3649999.
    const QByteArray po = rozsun ? przed.left(k * 73) + QByteArray(73, '\0') + przed.mid(k * 73)
                                 : przed.left((k - 1) * 73) + przed.mid(k * 73);
    int punkty = 0;
    for (int zabij = 1;; ++zabij) {
        przygotuj();
        if (QTest::currentTestFailed())
            return punkty;
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The child writes nothing of its own: under a file-size limit even a log would fail.
            Wywolania wywolania;
            wywolania.ZabijNr(zabij);
            PlikKatalogu plik;
            // Exit codes 1 and 2 both fail the parent's check, which accepts only a SIGKILL or a
            // clean 0.
            if (!OtworzKatalog(kNazwaKatalogu, plik).Udany())
                ::_exit(2);
            const WynikPrzepisania w = rozsun ? RozsunRekordy(plik, n, numer) : UsunRekord(plik, n, numer);
            ::_exit(w.status.Udany() ? 0 : 1);
        }
        int status = 0;
        const bool czekal = ::waitpid(pid, &status, 0) == pid;
        const QString gdzie = QStringLiteral("killed at call %1, status %2").arg(zabij).arg(status);
        const bool zabity = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        // QVERIFY and QCOMPARE leave by a bare return, which this int function cannot have, so the
        // checks sit in a void lambda and currentTestFailed() is asked afterwards.
        [&] {
            QVERIFY(czekal);
            QVERIFY2(zabity || (WIFEXITED(status) && WEXITSTATUS(status) == 0), qPrintable(gdzie));
            const QStringList katalogi = WpisyBezWielkosci("katalog.dat");
            QVERIFY2(katalogi.size() == 1, qPrintable(gdzie + u' ' + Wpisy().join(u' ')));
            const QByteArray teraz = CzytajPlik(katalogi.front());
            QVERIFY2(teraz == przed || teraz == po, qPrintable(gdzie));
            // A child that finished must have done the rewrite; the old content is acceptable only
            // after a kill.
            if (!zabity)
                QCOMPARE(teraz, po);
            // The next start opens it, and the next rewrite succeeds and leaves no copy.
            PlikKatalogu plik;
            QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
            std::int32_t ilosc = 0;
            QVERIFY(PoliczRekordy(plik, ilosc).Udany());
            QCOMPARE(qint64(ilosc) * 73, qint64(teraz.size()));
            // Removing record 1 is why zostalo receives the content without its first 73 bytes.
            const WynikPrzepisania nastepny = UsunRekord(plik, ilosc, 1);
            QVERIFY2(nastepny.status.Udany(), qPrintable(gdzie + u' ' + nastepny.status.Komunikat()));
            ZamknijKatalog(plik);
            zostalo(teraz.mid(73));
        }();
        if (QTest::currentTestFailed()) {
            qWarning("The failure above came in the run %s", qPrintable(gdzie));
            return punkty;
        }
        // The child outlived its kill point, so the rewrite makes fewer than zabij calls and every
        // point has been tried.
        if (!zabity)
            return punkty;
        ++punkty;
    }
}
#endif
