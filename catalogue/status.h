// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

namespace katalog {

// The outcome of a catalogue operation: success, or a Polish sentence saying what could not
// be done, with the operating system's reason when there is one. The data layer only reports;
// the window decides how to show it.
class Status {
public:
    static Status Powodzenie() { return Status(); }
    // `opis` says what failed ("Nie można otworzyć pliku katalog.dat"); `blad` is the errno
    // value behind it, or 0 when the failure is not a system call's.
    static Status Blad(const QString &opis, int blad = 0);
    // A refusal because another program changed, replaced or removed the catalogue since
    // this editor last wrote it. The window adds how to go on.
    static Status ObcaZmiana(const QString &opis);

    bool Udany() const { return m_opis.isEmpty(); }
    int KodBledu() const { return m_blad; }
    bool JestObcaZmiana() const { return m_obcaZmiana; }
    // The whole message: the description, then the system's reason on a line of its own.
    QString Komunikat() const;

private:
    QString m_opis;
    int m_blad = 0;
    bool m_obcaZmiana = false;
};

// The system's own text for an errno value, in the user's language where the C library has it.
QString PowodSystemowy(int blad);

} // namespace katalog
