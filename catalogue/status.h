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

// What kind of failure a system call met, in the catalogue's own terms: what the catalogue
// code and the window decide on, whichever system reported it.
enum class RodzajBledu : unsigned char {
    Brak,           // no failure
    WUzyciu,        // another program holds the file open without letting it be written or replaced
    UtraconyUchwyt, // the editor's own handle of the catalogue, lost in a refused replacement
    BrakMiejsca,    // the disk, the quota or the largest file size is used up
    BrakPraw,       // refused for want of rights, or on a read-only file system
    Zablokowany,    // another open of the file holds a conflicting lock
    Nieistnieje,    // no such file or folder
    Istnieje,       // the name is taken already
    Dowiazanie,     // a symbolic link where a file was asked for without following one
    NieZwyklyPlik,  // a socket, or a device whose driver is missing, which cannot be opened
    NieObslugiwane, // the system or the file system has no such call or feature
    Inny,
};

// The outcome of a system call that gives nothing back: nothing, or the system's own code
// with its kind. The code is the system's own: errno on POSIX, read at once after the call
// that failed; on Windows the Win32 error (GetLastError), never an errno value. Its kind is
// what the platform layer says that code means on its system (platforma::RodzajKodu), or is
// given where the code does not tell it. The code is kept for the message's reason, which
// the platform layer finds from it (PowodSystemowy); what to do about a failure is decided
// on its kind.
class [[nodiscard]] Blad {
public:
    constexpr Blad() = default;
    // A failure with the system's code `kod`, of the kind that code means; 0 is no failure.
    explicit Blad(int kod);
    // A failure of a kind the system's code does not tell, with that code (0 when there is none).
    constexpr Blad(int kod, RodzajBledu rodzaj) : m_kod(kod), m_rodzaj(rodzaj) {}
    static constexpr Blad UtraconyUchwyt() { return Blad(0, RodzajBledu::UtraconyUchwyt); }
    // The failure with which a POSIX call fails with the errno value `kod` (0: none), as this
    // system reports it: that code itself on POSIX; on Windows the Win32 error that a call
    // meets there for it (platforma::KodZErrno), so that it reads and is decided on as the
    // same failure met for real. For what the catalogue code finds by itself (no memory for a
    // buffer, a lock file held) and for the test hook's answers (przechwyt.h).
    static Blad ZErrno(int kod);

    constexpr int Kod() const { return m_kod; }
    constexpr RodzajBledu Rodzaj() const { return m_rodzaj; }
    // True when the call failed.
    constexpr explicit operator bool() const { return m_rodzaj != RodzajBledu::Brak; }

private:
    int m_kod = 0;
    RodzajBledu m_rodzaj = RodzajBledu::Brak;
};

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
    // `opis` says what failed ("Nie można otworzyć folderu X"); `blad` is the system call's
    // failure behind it, or none when the failure is not a system call's.
    static Status Niepowodzenie(const QString &opis, Blad blad = {});
    // The same for a failure on the file `plik`: `opis` names it with %1, its one
    // placeholder, which becomes the file's full path in Komunikat.
    static Status Niepowodzenie(const QString &opis, PlikKomunikatu plik, Blad blad = {});
    // A refusal because another program changed, replaced or removed the catalogue since
    // this editor last wrote it. The window adds how to go on.
    static Status ObcaZmiana(const QString &opis);
    static Status ObcaZmiana(const QString &opis, PlikKomunikatu plik);

    bool Udany() const { return m_opis.isEmpty(); }
    // The system's code behind the failure (Blad::Kod), 0 when there is none.
    int KodBledu() const { return m_blad.Kod(); }
    // What kind of system failure lies behind it; Brak when none does.
    RodzajBledu Rodzaj() const { return m_blad.Rodzaj(); }
    // The system call's failure behind it, for a failure that passes it on.
    Blad BladSystemu() const { return m_blad; }
    bool JestObcaZmiana() const { return m_obcaZmiana; }
    // The whole message: the description with the file's full path, then the system's
    // reason on a line of its own.
    QString Komunikat() const;

private:
    QString m_opis;
    std::optional<PlikKomunikatu> m_plik;
    Blad m_blad;
    bool m_obcaZmiana = false;
};

// The reason a message gives for a system call's failure: for the kinds the system's code
// does not tell, the catalogue's own sentence; otherwise the text of the errno value whose
// reason the platform layer says the code gives (platforma::ErrnoKomunikatu), else the
// system's own words for the code.
QString PowodSystemowy(Blad blad);
// The text of an errno value, whichever the system: in Polish for the ones a catalogue
// operation meets, the rest as the C library words them.
QString PowodSystemowy(int kod);

// The working folder's full path, for a message; "bieżący folder" when it cannot be found.
QString FolderRoboczy();
// `nazwa`, an entry of the working folder, with the folder's full path before it, as the
// user should see it in a message; the bare name when the folder's path cannot be found.
QString PelnaSciezka(const QByteArray &nazwa);
// The full path of the file a message names.
QString PelnaSciezka(const PlikKomunikatu &plik);

} // namespace katalog
