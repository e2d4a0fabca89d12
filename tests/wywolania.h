// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tests' one hook on the catalogue layer's system calls: records every call, and makes
// a chosen one fail or kills the process there. Set while the object lives.

#include "przechwyt.h"

#include <QByteArray>

#include <functional>
#include <optional>
#include <vector>

#include <sys/types.h>

class Wywolania
{
public:
    struct Wpis {
        QByteArray nazwa;
        int fd = -1;
        QByteArray sciezka, cel;
        // Whether `fd` denotes a directory (AT_FDCWD: the working one), and which, as looked
        // at just before the call.
        bool folder = false;
        dev_t urzadzenie = 0;
        ino_t wezel = 0;
        bool TenSamFolder(const Wpis &inny) const
        {
            return folder && inny.folder && urzadzenie == inny.urzadzenie && wezel == inny.wezel;
        }
    };

    Wywolania();
    ~Wywolania();
    Wywolania(const Wywolania &) = delete;
    Wywolania &operator=(const Wywolania &) = delete;

    // Call k (counted from 1 since construction) fails with `blad` (an errno value, as the
    // hook takes one, or a failure no system code means); with `kazde`, so does every call
    // after it. With `nazwa`, only the calls of that name count and fail.
    void ZawiedzNr(int k, katalog::system::Odpowiedz blad, bool kazde = false, const char *nazwa = nullptr);
    // The first call named `nazwa` fails with `blad`; with `kazde`, every call of that name.
    void ZawiedzNazwane(const char *nazwa, katalog::system::Odpowiedz blad, bool kazde = false)
    {
        ZawiedzNr(1, blad, kazde, nazwa);
    }
    // Call k kills the process with SIGKILL, before it is made.
    void ZabijNr(int k);

    int Ile() const { return int(m_lista.size()); }
    int Ile(const char *nazwa) const; // the calls of that name so far
    const std::vector<Wpis> &Lista() const { return m_lista; }
    // The name of the first call made to fail; empty while none has been.
    const QByteArray &Nieudane() const { return m_nieudane; }

private:
    katalog::system::Odpowiedz Przechwyc(const katalog::system::Wywolanie &w);

    std::vector<Wpis> m_lista;
    katalog::system::Odpowiedz m_blad;
    int m_nr = 0, m_zabij = 0;
    int m_liczone = 0; // the calls counted towards m_nr
    bool m_kazde = false;
    QByteArray m_nazwa, m_nieudane;
};

// Whether the call is a rename: renameat, which may replace its target, or renameat2, which
// here may not.
bool ZmianaNazwy(const char *nazwa);

// Whether the call creates a file that has no name (O_TMPFILE on Linux): the open of a
// rewrite's unnamed copy, whatever its path and wherever it comes among the calls.
bool OtwarcieBezNazwy(const katalog::system::Wywolanie &w);

// One run of a command with its call k made to fail, for the drivers that try every k.
class ProbaAwarii
{
public:
    ProbaAwarii(int k, int blad, bool kazde) : m_k(k), m_blad(blad), m_kazde(kazde) {}
    int K() const { return m_k; }
    // From now on the calls are counted, and call k fails (with `kazde`, every one from k on).
    void Wlacz();
    // The hook off, before the checks make calls of their own; what it saw is kept.
    void Wylacz();
    // Whether the run reached call k, and which call failed there (empty when none did).
    bool Trafiona() const { return m_ile >= m_k; }
    const QByteArray &Nieudane() const { return m_nieudane; }
    int Ile() const { return m_ile; }
    // "call 7 (fsync)", for the messages of the run's checks.
    QByteArray Opis() const;

private:
    int m_k, m_blad;
    bool m_kazde;
    std::optional<Wywolania> m_wywolania;
    int m_ile = 0;
    QByteArray m_nieudane;
};

// The driver of the tests that make every call of a command fail in turn: runs `przebieg`
// for k = 1, 2, ... until a run that made fewer than k calls, that is one that ran to its
// end; `przebieg` sets up its own fresh start, calls Wlacz() where the command begins and
// Wylacz() before its checks. A run whose check fails ends the loop, and the failure is
// followed by a line naming k and the call that failed. Gives the number of runs that
// reached call k, which is the number of failure points tried.
int KazdeWywolanieZawodzi(int blad, bool kazde, const std::function<void(ProbaAwarii &proba)> &przebieg);

#ifndef _WIN32
// The driver of the tests that kill a rewrite at each of its system calls in turn: for
// k = 1, 2, ... `przygotuj` lays the catalogue `przed` in the working folder afresh, and a
// child process opens it and deletes record `numer` (opens a position behind it with
// `rozsun`), killed by SIGKILL at its k-th call, until a run that ends by itself. After each
// run exactly one catalogue is left, the old or the new one whole (the new one after the run
// that ended); the next start opens it, counts it by its length, and the next delete of
// record 1 succeeds; `zostalo` then checks the folder against the records it should hold.
// A failed check ends the loop. Gives the number of calls killed at.
int ZabijanyPrzyKazdymWywolaniu(const QByteArray &przed, std::int32_t numer, bool rozsun,
                                const std::function<void()> &przygotuj,
                                const std::function<void(const QByteArray &rekordy)> &zostalo);
#endif
