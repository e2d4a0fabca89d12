// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QString>

#include <cerrno>
#include <optional>

// The quota error of the messages; MinGW's C library has no number for it.
#if defined(_WIN32) && !defined(EDQUOT)
#define EDQUOT 1133
#endif

namespace katalog {

// A file that a message names, by its entry: in the working folder, or in `folder` (a full
// path) for one that lies elsewhere, as a symlinked catalogue's copy does; with no `nazwa`,
// the folder itself. Its full path is found when the message is shown, not while the
// failure is being handled.
struct PlikKomunikatu {
    QByteArray nazwa;
    QByteArray folder; // empty: the working folder
};

// The outcome of a catalogue operation: success, or a Polish sentence saying what could not
// be done, with the operating system's reason when there is one. The data layer only reports;
// the window decides how to show it.
class Status {
public:
    static Status Powodzenie() { return Status(); }
    // `opis` says what failed ("Nie można otworzyć folderu X"); `blad` is the errno value
    // behind it, or 0 when the failure is not a system call's.
    static Status Niepowodzenie(const QString &opis, int blad = 0);
    // The same for a failure on the file `plik`: `opis` names it with %1, its one
    // placeholder, which becomes the file's full path in Komunikat.
    static Status Niepowodzenie(const QString &opis, PlikKomunikatu plik, int blad = 0);
    // A refusal because another program changed, replaced or removed the catalogue since
    // this editor last wrote it. The window adds how to go on.
    static Status ObcaZmiana(const QString &opis);
    static Status ObcaZmiana(const QString &opis, PlikKomunikatu plik);

    bool Udany() const { return m_opis.isEmpty(); }
    int KodBledu() const { return m_blad; }
    bool JestObcaZmiana() const { return m_obcaZmiana; }
    // The whole message: the description with the file's full path, then the system's
    // reason on a line of its own.
    QString Komunikat() const;

private:
    QString m_opis;
    std::optional<PlikKomunikatu> m_plik;
    int m_blad = 0;
    bool m_obcaZmiana = false;
};

// The system's own text for an errno value, in the user's language where the C library has it.
QString PowodSystemowy(int blad);

// The working folder's full path, for a message; "bieżący folder" when it cannot be found.
QString FolderRoboczy();
// `nazwa`, an entry of the working folder, with the folder's full path before it, as the
// user should see it in a message; the bare name when the folder's path cannot be found.
QString PelnaSciezka(const QByteArray &nazwa);
// The full path of the file a message names.
QString PelnaSciezka(const PlikKomunikatu &plik);

} // namespace katalog
