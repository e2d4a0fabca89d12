// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared by the tests: a fresh working directory per test, and records built in a line.

#include "katalog_file.h"
#include "tranzystor.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>

class QProcess;

// Makes a fresh temporary directory the working directory for as long as it lives.
class FolderTestowy
{
public:
    FolderTestowy();
    ~FolderTestowy();
    QString Sciezka() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_poprzedni;
};

// A record with the given type and polarity, and the other fields filled from `ziarno`, so
// that records of a fixture differ in every field.
katalog::Tranzystor Przyklad(const QString &typ, int ziarno = 1);
QByteArray Bajty(const katalog::Tranzystor &r);
// `n` distinct records, record i made by Przyklad("T<i>", i).
QByteArray ZestawRekordow(int n);
QByteArray RekordZPliku(const QByteArray &plik, int n); // record n (1-based) of a file's bytes

QByteArray CzytajPlik(const QString &nazwa);
void ZapiszPlik(const QString &nazwa, const QByteArray &dane);
// The names in the working directory, sorted.
QStringList Wpisy();
// Those of them that equal `nazwa` ignoring case.
QStringList WpisyBezWielkosci(const char *nazwa);
// A record as decoded from up to 73 bytes, the missing ones read as zeros.
katalog::Tranzystor RekordZBajtow(const QByteArray &rekord);
// Record n of the open catalogue, decoded, read as the window reads it (CzytajSurowy).
katalog::Status CzytajRekord(const katalog::PlikKatalogu &plik, std::int32_t n, katalog::Tranzystor &rekord);

// Whether the working folder tells apart names that differ only in letter case (Linux's
// file systems do; Windows' do not, so two such catalogues cannot exist there).
bool NazwyRozrozniajaWielkosc();

// The catalogue's name after an insert or a delete that found it as `przed`: KATALOG.DAT,
// except in a folder that cannot change the letter case of an existing name (Wine on a
// Linux folder resolves the new name to the old entry), where it keeps `przed`.
QString NazwaPoPrzepisaniu(const QString &przed = QStringLiteral("katalog.dat"));

// Ends a helper process that quits when its input closes: closes its input and waits, and
// kills it when it does not end in 10 s. Whether it ended by itself; nothing when there is no
// process. The process is gone afterwards either way.
bool ZatrzymajProces(std::unique_ptr<QProcess> &proces);

// A helper program built beside the tests (drugi_edytor, czytelnik_win32), by its full path.
QString ProgramTestu(const char *nazwa);

// What a second editor, started by drugi_edytor in a process of its own on the current
// folder, reported; `zakonczony` false when it did not end by itself within 2 minutes.
struct DrugiEdytor {
    bool zakonczony = false;
    bool start = false;
    bool tylkoDoOdczytu = false;
    QByteArray polecenia;
    QStringList bledy;
};
DrugiEdytor UruchomDrugiEdytor();
// Its lines, as far as they came.
DrugiEdytor OpisDrugiegoEdytora(const QByteArray &wyjscie);

// The errors the failure tests inject, with their names for the rows (strerrorname_np is
// glibc's alone).
struct BladTestowy {
    int kod;
    const char *nazwa;
};
inline constexpr BladTestowy kBledyTestowe[] = {{EIO, "EIO"}, {ENOSPC, "ENOSPC"}, {EACCES, "EACCES"}};
