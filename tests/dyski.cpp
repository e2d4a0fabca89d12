// SPDX-License-Identifier: GPL-3.0-or-later
#include "dyski.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Opis {
    const char *rodzaj;
    const char *program;    // the driver
    const char *mkfs;       // what makes the image; null for a share
    QStringList mkfsArgs;   // before the image's name
    QStringList opcje;      // the driver's -o options
    bool wielkosc;          // tells names apart by letter case
    bool blokowe = false;   // mounts a block device only: the image goes on a loop device
};

const std::vector<Opis> &Opisy()
{
    static const std::vector<Opis> opisy = {
        {"lokalny", nullptr, nullptr, {}, {}, true},
        {"ntfs-3g", "ntfs-3g", "mkntfs", {"-F", "-f", "-q"}, {}, true},
        {"ntfs-3g windows_names", "ntfs-3g", "mkntfs", {"-F", "-f", "-q"}, {"windows_names"}, true},
        {"lowntfs-3g", "lowntfs-3g", "mkntfs", {"-F", "-f", "-q"}, {}, true},
        {"lowntfs-3g ignore_case", "lowntfs-3g", "mkntfs", {"-F", "-f", "-q"}, {"ignore_case"}, false},
        {"exfat-fuse", "mount.exfat-fuse", "mkfs.exfat", {}, {}, false, true},
        {"fusefat", "fusefat", "mkfs.fat", {"-F", "32", "-S", "512", "-s", "1"}, {"rw+"}, false},
        {"sshfs", "sshfs", nullptr, {}, {}, true},
    };
    return opisy;
}

const Opis *Znajdz(const QString &rodzaj)
{
    for (const Opis &o : Opisy())
        if (rodzaj == QLatin1String(o.rodzaj))
            return &o;
    return nullptr;
}

QString Program(const QString &nazwa)
{
    return QStandardPaths::findExecutable(nazwa, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                                  QStringLiteral("/sbin"), QStringLiteral("/bin")});
}

// Runs a program to its end; its output when it fails, else an empty string.
QString Wykonaj(const QString &program, const QStringList &argumenty, int limitMs = 30000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, argumenty);
    if (!p.waitForStarted(5000))
        return QStringLiteral("%1 does not start").arg(program);
    if (!p.waitForFinished(limitMs)) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("%1 did not end within %2 ms").arg(program).arg(limitMs);
    }
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return {};
    const QString wyjscie = QString::fromLocal8Bit(p.readAll()).trimmed();
    return QStringLiteral("%1 %2 ended with %3: %4")
            .arg(program, argumenty.join(u' '))
            .arg(p.exitCode())
            .arg(wyjscie.isEmpty() ? QStringLiteral("(no output)") : wyjscie.right(600));
}

QString Uzytkownik()
{
    const passwd *wpis = ::getpwuid(::geteuid());
    return wpis ? QString::fromLocal8Bit(wpis->pw_name) : QStringLiteral("root");
}

bool Zamontowany(const QString &mnt)
{
    struct stat a, b;
    return ::stat(QFile::encodeName(mnt).constData(), &a) == 0
            && ::stat(QFile::encodeName(mnt + QStringLiteral("/..")).constData(), &b) == 0 && a.st_dev != b.st_dev;
}

} // namespace

QStringList Dysk::Rodzaje()
{
    QStringList r;
    for (const Opis &o : Opisy())
        r << QString::fromLatin1(o.rodzaj);
    return r;
}

QString Dysk::Niedostepny(const QString &rodzaj)
{
    const Opis *o = Znajdz(rodzaj);
    if (!o)
        return QStringLiteral("unknown kind %1").arg(rodzaj);
    if (!o->program)
        return {};
    const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0)
        return QStringLiteral("/dev/fuse cannot be opened (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fuse);
    QStringList programy{QString::fromLatin1(o->program), QStringLiteral("fusermount")};
    if (o->mkfs)
        programy << QString::fromLatin1(o->mkfs);
    if (o->blokowe)
        programy << QStringLiteral("losetup");
    else
        programy << QStringLiteral("sshd") << QStringLiteral("ssh-keygen");
    for (const QString &p : programy)
        if (Program(p).isEmpty())
            return QStringLiteral("%1 is not installed").arg(p);
    return {};
}

Dysk::Dysk(const QString &rodzaj, const QString &folder) : m_rodzaj(rodzaj), m_folder(QDir(folder).absolutePath())
{
    m_mnt = m_folder + QStringLiteral("/mnt");
    const Opis *o = Znajdz(rodzaj);
    if (!o) {
        m_powod = QStringLiteral("unknown kind %1").arg(rodzaj);
        return;
    }
    m_wielkosc = o->wielkosc;
    QDir().mkpath(m_mnt);
    if (!o->program)
        return; // the test's own folder, on the local disk
    if (o->mkfs) {
        const QString obraz = m_folder + QStringLiteral("/obraz.img");
        QFile plik(obraz);
        // FAT32 needs 65525 clusters; the others are content with 16 MiB.
        const qint64 rozmiar = std::strcmp(o->mkfs, "mkfs.fat") == 0 ? 36 * 1024 * 1024 : 16 * 1024 * 1024;
        if (!plik.open(QIODevice::WriteOnly) || !plik.resize(rozmiar)) {
            m_powod = QStringLiteral("cannot make %1: %2").arg(obraz, plik.errorString());
            return;
        }
        plik.close();
        if (QString b = Wykonaj(Program(QString::fromLatin1(o->mkfs)), o->mkfsArgs + QStringList{obraz}); !b.isEmpty()) {
            m_powod = b;
            return;
        }
        if (o->blokowe) {
            QProcess losetup;
            losetup.start(Program(QStringLiteral("losetup")), {QStringLiteral("--find"), QStringLiteral("--show"), obraz});
            if (!losetup.waitForFinished(30000) || losetup.exitCode() != 0) {
                m_powod = QStringLiteral("no loop device for %1: %2")
                                  .arg(obraz, QString::fromLocal8Bit(losetup.readAllStandardError()).trimmed());
                return;
            }
            m_petla = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
        }
    } else {
        QDir().mkpath(m_folder + QStringLiteral("/udzial"));
        if (QString b = UruchomSshd(); !b.isEmpty()) {
            m_powod = b;
            return;
        }
    }
    m_powod = Zamontuj(m_mnt);
}

QString Dysk::Zamontuj(const QString &mnt)
{
    const Opis *o = Znajdz(m_rodzaj);
    QStringList argumenty;
    QStringList opcje = o->opcje;
    if (o->mkfs) {
        argumenty << (m_petla.isEmpty() ? m_folder + QStringLiteral("/obraz.img") : m_petla) << mnt;
    } else {
        const QString ssh = m_folder + QStringLiteral("/ssh");
        opcje << QStringLiteral("IdentityFile=%1/klucz").arg(ssh) << QStringLiteral("StrictHostKeyChecking=no")
              << QStringLiteral("UserKnownHostsFile=/dev/null") << QStringLiteral("BatchMode=yes")
              << QStringLiteral("LogLevel=ERROR");
        argumenty << QStringLiteral("-p") << QString::number(m_port)
                  << QStringLiteral("%1@127.0.0.1:%2/udzial").arg(Uzytkownik(), m_folder)
                  << mnt;
    }
    if (!opcje.isEmpty())
        argumenty << QStringLiteral("-o") << opcje.join(u',');
    // Each driver goes to the background once its mount stands, and ends when the mount is
    // released.
    if (QString b = Wykonaj(Program(QString::fromLatin1(o->program)), argumenty); !b.isEmpty())
        return b;
    for (int i = 0; i < 100 && !Zamontowany(mnt); ++i)
        QThread::msleep(50);
    if (!Zamontowany(mnt))
        return QStringLiteral("%1 reported success but nothing is mounted on %2").arg(o->program, mnt);
    m_zamontowane << mnt;
    return {};
}

// A private sshd on 127.0.0.1: its own host key, its own configuration, the test's key as
// the only one it accepts, on a port of its own, in the foreground as our child.
QString Dysk::UruchomSshd()
{
    const QString ssh = m_folder + QStringLiteral("/ssh");
    QDir().mkpath(ssh);
    const QString keygen = Program(QStringLiteral("ssh-keygen"));
    for (const char *klucz : {"klucz", "host"})
        if (QString b = Wykonaj(keygen, {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                         QStringLiteral("-N"), QString(), QStringLiteral("-f"),
                                         ssh + u'/' + QLatin1String(klucz)});
            !b.isEmpty())
            return b;
    // sshd insists on its privilege separation folder, even with our own configuration.
    if (::geteuid() == 0)
        QDir().mkpath(QStringLiteral("/run/sshd"));
    for (int proba = 0; proba < 10; ++proba) {
        m_port = 20000 + int((::getpid() * 7 + proba * 1009) % 30000);
        QFile konfiguracja(ssh + QStringLiteral("/sshd_config"));
        if (!konfiguracja.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("cannot write %1").arg(konfiguracja.fileName());
        konfiguracja.write(QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2/host\n"
                                          "AuthorizedKeysFile %2/klucz.pub\nPidFile %2/sshd.pid\nStrictModes no\n"
                                          "PasswordAuthentication no\nKbdInteractiveAuthentication no\nUsePAM no\n"
                                          "PermitRootLogin prohibit-password\nSubsystem sftp internal-sftp\n")
                                   .arg(m_port)
                                   .arg(ssh)
                                   .toLocal8Bit());
        konfiguracja.close();
        m_sshd = std::make_unique<QProcess>();
        m_sshd->setProcessChannelMode(QProcess::MergedChannels);
        m_sshd->start(Program(QStringLiteral("sshd")),
                      {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), konfiguracja.fileName()});
        if (!m_sshd->waitForStarted(5000))
            return QStringLiteral("sshd does not start");
        // Listening once it says so; a port in use ends it at once.
        for (int i = 0; i < 100; ++i) {
            if (m_sshd->waitForReadyRead(50) || m_sshd->state() != QProcess::Running)
                break;
        }
        QThread::msleep(100);
        if (m_sshd->state() == QProcess::Running)
            return {};
        const QString wyjscie = QString::fromLocal8Bit(m_sshd->readAll());
        m_sshd.reset();
        if (!wyjscie.contains(QStringLiteral("Address already in use")))
            return QStringLiteral("sshd ended: %1").arg(wyjscie.trimmed());
    }
    return QStringLiteral("no free port for sshd");
}

QString Dysk::Serwer() const
{
    const Opis *o = Znajdz(m_rodzaj);
    return o && o->program && !o->mkfs ? m_folder + QStringLiteral("/udzial") : QString();
}

QString Dysk::DrugiKomputer(QString *powod)
{
    const QString mnt = m_folder + QStringLiteral("/mnt2");
    QDir().mkpath(mnt);
    const Opis *o = Znajdz(m_rodzaj);
    QString b = o && !o->mkfs ? Zamontuj(mnt) : QStringLiteral("%1 cannot mount one image twice").arg(m_rodzaj);
    if (powod)
        *powod = b;
    return b.isEmpty() ? mnt : QString();
}

Dysk::~Dysk()
{
    // Out of the mounts first, so that a working folder inside one keeps nothing busy.
    if (QDir::currentPath().startsWith(m_folder))
        QDir::setCurrent(m_folder);
    const QString fusermount = Program(QStringLiteral("fusermount"));
    for (const QString &mnt : m_zamontowane) {
        if (!Wykonaj(fusermount, {QStringLiteral("-u"), mnt}).isEmpty())
            (void)Wykonaj(fusermount, {QStringLiteral("-uz"), mnt});
    }
    if (!m_petla.isEmpty()) {
        // The driver lets the device go once the mount is released.
        for (int i = 0; i < 100; ++i) {
            if (Wykonaj(Program(QStringLiteral("losetup")), {QStringLiteral("-d"), m_petla}).isEmpty())
                break;
            QThread::msleep(50);
        }
    }
    if (m_sshd) {
        m_sshd->terminate();
        if (!m_sshd->waitForFinished(5000)) {
            m_sshd->kill();
            m_sshd->waitForFinished();
        }
    }
}
