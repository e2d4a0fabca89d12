// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The disks and shares the catalogue is kept on besides a local disk, on this machine's
// user-space drivers: an image file made by the test and mounted by its FUSE driver, or a
// folder served by a private sshd on 127.0.0.1 and mounted through sshfs, or a guest share of
// a private smbd on 127.0.0.1 reached through smbnetfs. Everything lives
// under one folder of the test's and goes when the object goes: the mounts are released
// (lazily where something still holds them), the servers stopped.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class Dysk
{
public:
    // `rodzaj` is a row name of Rodzaje(); `folder` an empty folder of the test's, which gets
    // the image or the served folder, and the mount points mnt, mnt2. With `dlaInnych` the
    // mounts let the other users of this computer in too (allow_other).
    Dysk(const QString &rodzaj, const QString &folder, bool dlaInnych = false);
    ~Dysk();
    Dysk(const Dysk &) = delete;
    Dysk &operator=(const Dysk &) = delete;

    // The drivers this knows, each with the options it is tried with.
    static QStringList Rodzaje();
    // Why this kind cannot be tried on this machine (a program missing, no /dev/fuse); empty
    // when it can.
    static QString Niedostepny(const QString &rodzaj);

    // Whether the first mount stands; else why not.
    bool Gotowy() const { return m_powod.isEmpty(); }
    QString Powod() const { return m_powod; }
    // The mount point: the catalogue's folder.
    QString Sciezka() const;
    // A second mount of the same disk or share, as another computer sees it; only where the
    // driver allows two mounts of one image (sshfs). Empty with `powod` when it failed.
    QString DrugiKomputer(QString *powod = nullptr);
    // The folder that a share serves, as the server itself sees it; empty for a disk.
    QString Serwer() const;
    // Whether the file system tells names apart by letter case.
    bool RozrozniaWielkosc() const { return m_wielkosc; }

private:
    QString Zamontuj(const QString &mnt);
    QString UruchomSshd();
    QString UruchomSmbd();
    bool Smb() const;

    QString m_rodzaj, m_folder, m_mnt, m_powod;
    QString m_petla; // the loop device the image is on, where the driver needs one
    QStringList m_zamontowane;
    std::unique_ptr<QProcess> m_sshd;
    std::unique_ptr<QProcess> m_smbd;
    int m_port445 = -1; // the flock that keeps port 445 to one run at a time
    int m_port = 0;
    bool m_wielkosc = true;
    bool m_dlaInnych = false;
};
