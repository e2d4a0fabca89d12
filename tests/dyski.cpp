// SPDX-License-Identifier: GPL-3.0-or-later
#include "dyski.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Mounts a file system of a chosen kind under a folder, so that code can be run against NTFS,
// exFAT, FAT, sshfs or SMB through FUSE drivers, or against the local disk. One table drives it: a
// row with a mkfs program gets an image file, a row with only a driver gets a private server to
// connect to, and a row with neither is a plain folder. The constructor prepares the image or
// server and then mounts it; the destructor undoes this in reverse, mounts before servers. Steps
// report failure as text, an empty string meaning success, and the constructor keeps that text in
// m_powod instead of throwing.
struct Opis {
    const char *rodzaj;
    const char *program;    // the driver
    const char *mkfs;       // what makes the image; null for a share
    QStringList mkfsArgs;   // before the image's name
    QStringList opcje;      // the driver's -o options
    bool wielkosc;          // tells names apart by letter case
    bool blokowe = false;   // mounts a block device only: the image goes on a loop device
};

// Built on the first call and never changed afterwards, so the pointers Znajdz hands out stay
// valid until the program ends.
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
        // Samba treats names as Windows does unless told otherwise: case-blind, case kept.
        {"smbnetfs", "smbnetfs", nullptr, {}, {}, false},
    };
    return opisy;
}

// The name must match exactly, options included: "ntfs-3g" and "ntfs-3g windows_names" are
// separate rows. An unknown name gives null, which callers must check before using the row.
const Opis *Znajdz(const QString &rodzaj)
{
    for (const Opis &o : Opisy())
        if (rodzaj == QLatin1String(o.rodzaj))
            return &o;
    return nullptr;
}

// Looks in these four folders and not in PATH, since an ordinary user's PATH often lacks the sbin
// ones. The result is an absolute path, which sshd insists on being started with, or an empty
// string when the program is not found.
QString Program(const QString &nazwa)
{
    return QStandardPaths::findExecutable(nazwa, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                                  QStringLiteral("/sbin"), QStringLiteral("/bin")});
}

// Runs a program to its end; its output when it fails, else an empty string.
QString Wykonaj(const QString &program, const QStringList &argumenty, int limitMs = 30000,
                const QProcessEnvironment &srodowisko = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(srodowisko);
    // Error output is merged in, so that the message built below can quote it.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, argumenty);
    if (!p.waitForStarted(5000))
        return QStringLiteral("%1 does not start").arg(program);
    if (!p.waitForFinished(limitMs)) {
        p.kill();
        // Waits again after the kill so that the child is reaped before its QProcess is destroyed.
        p.waitForFinished();
        return QStringLiteral("%1 did not end within %2 ms").arg(program).arg(limitMs);
    }
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return {};
    // A crash comes here too, as only a normal exit with code 0 counts as success. Just the last
    // 600 characters are quoted, where the final error usually stands.
    const QString wyjscie = QString::fromLocal8Bit(p.readAll()).trimmed();
    return QStringLiteral("%1 %2 ended with %3: %4")
            .arg(program, argumenty.join(u' '))
            .arg(p.exitCode())
            .arg(wyjscie.isEmpty() ? QStringLiteral("(no output)") : wyjscie.right(600));
}

// The effective user's name, used for the ssh login and as Samba's guest and forced user, so that
// files made through a share belong to the user running the test. A uid without a passwd entry
// falls back to root.
QString Uzytkownik()
{
    const passwd *wpis = ::getpwuid(::geteuid());
    return wpis ? QString::fromLocal8Bit(wpis->pw_name) : QStringLiteral("root");
}

// Compares the device of the folder with that of its parent. Before mounting both lie on one file
// system and the numbers agree; a mount gives the folder a device of its own. If either stat
// fails, the answer is false.
bool Zamontowany(const QString &mnt)
{
    struct stat a, b;
    return ::stat(QFile::encodeName(mnt).constData(), &a) == 0
            && ::stat(QFile::encodeName(mnt + QStringLiteral("/..")).constData(), &b) == 0 && a.st_dev != b.st_dev;
}

// Whether something answers on 127.0.0.1:`port`.
bool Slucha(int port)
{
    // Close-on-exec keeps the socket out of programs started meanwhile.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    sockaddr_in adres{};
    adres.sin_family = AF_INET;
    adres.sin_port = htons(std::uint16_t(port));
    adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool jest = ::connect(s, reinterpret_cast<const sockaddr *>(&adres), sizeof adres) == 0;
    ::close(s);
    return jest;
}

} // namespace

bool Dysk::Smb() const
{
    return m_rodzaj == QLatin1String("smbnetfs");
}

QString Dysk::Sciezka() const
{
    // smbnetfs shows the whole network: the share lies under its server's name.
    return Smb() ? m_mnt + QStringLiteral("/127.0.0.1/udzial") : m_mnt;
}

// Lists the kinds in table order, whether or not this machine can run them; Niedostepny answers
// that for one kind.
QStringList Dysk::Rodzaje()
{
    QStringList r;
    for (const Opis &o : Opisy())
        r << QString::fromLatin1(o.rodzaj);
    return r;
}

// Gives the reason why a kind cannot be used here, or an empty string. It mounts and starts
// nothing, so it can be asked before a Dysk is made.
QString Dysk::Niedostepny(const QString &rodzaj)
{
    const Opis *o = Znajdz(rodzaj);
    if (!o)
        return QStringLiteral("unknown kind %1").arg(rodzaj);
    if (!o->program)
        return {};
    // Opening the device for reading and writing checks the permission as well as the presence,
    // which a test for existence would miss.
    const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0)
        return QStringLiteral("/dev/fuse cannot be opened (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fuse);
    QStringList programy{QString::fromLatin1(o->program), QStringLiteral("fusermount")};
    if (o->mkfs)
        programy << QString::fromLatin1(o->mkfs);
    if (o->blokowe)
        programy << QStringLiteral("losetup");
    else if (rodzaj == QLatin1String("smbnetfs"))
        programy << QStringLiteral("smbd");
    else
        programy << QStringLiteral("sshd") << QStringLiteral("ssh-keygen");
    for (const QString &p : programy)
        if (Program(p).isEmpty())
            return QStringLiteral("%1 is not installed").arg(p);
    if (rodzaj == QLatin1String("smbnetfs") && ::geteuid() != 0)
        return QStringLiteral("smbnetfs connects to port 445 only, and only root may serve it");
    return {};
}

// Failure leaves m_powod set and returns early. The object is still fully constructed then, so the
// destructor runs and takes down whatever had been started. The folder is made absolute because
// the working folder may change later and the driver and server are given paths built from it.
Dysk::Dysk(const QString &rodzaj, const QString &folder, bool dlaInnych)
    : m_rodzaj(rodzaj), m_folder(QDir(folder).absolutePath()), m_dlaInnych(dlaInnych)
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
        // With the table's 512-byte sectors and one sector a cluster, 36 MiB makes 73728 sectors,
        // enough for 65525 clusters with room for the tables. 16 MiB would make only 32768.
        if (!plik.open(QIODevice::WriteOnly) || !plik.resize(rozmiar)) {
            m_powod = QStringLiteral("cannot make %1: %2").arg(obraz, plik.errorString());
            return;
        }
        plik.close();
        // The image's name goes last, after the options from the table.
        if (QString b = Wykonaj(Program(QString::fromLatin1(o->mkfs)), o->mkfsArgs + QStringList{obraz}); !b.isEmpty()) {
            m_powod = b;
            return;
        }
        if (o->blokowe) {
            QProcess losetup;
            // Finding a free device and attaching the image happen in one command, so no other
            // program can take the device in between. Wykonaj does not fit here: it gives no
            // output on success, and the device's name is printed there.
            losetup.start(Program(QStringLiteral("losetup")), {QStringLiteral("--find"), QStringLiteral("--show"), obraz});
            if (!losetup.waitForFinished(30000) || losetup.exitCode() != 0) {
                m_powod = QStringLiteral("no loop device for %1: %2")
                                  .arg(obraz, QString::fromLocal8Bit(losetup.readAllStandardError()).trimmed());
                return;
            }
            // Kept for Zamontuj, which mounts the device in place of the image, and for the
            // destructor, which detaches it. It stays empty for kinds that mount the image
            // directly.
            m_petla = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
        }
    } else {
        // The folder the server will share; it must exist before anything mounts it.
        QDir().mkpath(m_folder + QStringLiteral("/udzial"));
        if (QString b = Smb() ? UruchomSmbd() : UruchomSshd(); !b.isEmpty()) {
            m_powod = b;
            return;
        }
    }
    m_powod = Zamontuj(m_mnt);
}

// Runs the driver on `mnt` and waits until the mount is really there. The constructor uses it for
// the main mount and DrugiKomputer for the second one. The kind must be in the table, as the row
// is not checked here.
QString Dysk::Zamontuj(const QString &mnt)
{
    const Opis *o = Znajdz(m_rodzaj);
    QStringList argumenty;
    QStringList opcje = o->opcje;
    // FUSE lets only the user who mounted a file system into it, root included among those kept
    // out, unless this option is given.
    if (m_dlaInnych)
        opcje << QStringLiteral("allow_other");
    QProcessEnvironment srodowisko = QProcessEnvironment::systemEnvironment();
    if (o->mkfs) {
        argumenty << (m_petla.isEmpty() ? m_folder + QStringLiteral("/obraz.img") : m_petla) << mnt;
    } else if (Smb()) {
        // Its own configuration and libsmbclient's, both under HOME/.smb; no keyring.
        srodowisko.insert(QStringLiteral("HOME"), m_folder + QStringLiteral("/smb/dom"));
        argumenty << mnt;
        opcje << QStringLiteral("config=%1/smb/dom/.smb/smbnetfs.conf").arg(m_folder)
              << QStringLiteral("use_libsecret=false");
    } else {
        const QString ssh = m_folder + QStringLiteral("/ssh");
        // The host key is new, so ssh must neither ask about it nor record it in the user's
        // known_hosts. Batch mode turns a password prompt, which nobody would answer, into an
        // error.
        opcje << QStringLiteral("IdentityFile=%1/klucz").arg(ssh) << QStringLiteral("StrictHostKeyChecking=no")
              << QStringLiteral("UserKnownHostsFile=/dev/null") << QStringLiteral("BatchMode=yes")
              << QStringLiteral("LogLevel=ERROR");
        argumenty << QStringLiteral("-p") << QString::number(m_port)
                  << QStringLiteral("%1@127.0.0.1:%2/udzial").arg(Uzytkownik(), m_folder)
                  << mnt;
    }
    // The options become one argument, such as "rw+,allow_other" for fusefat opened to others.
    // Without options, -o is left out altogether, as it needs a value.
    if (!opcje.isEmpty())
        argumenty << QStringLiteral("-o") << opcje.join(u',');
    // Each driver goes to the background once its mount stands, and ends when the mount is
    // released.
    if (QString b = Wykonaj(Program(QString::fromLatin1(o->program)), argumenty, 30000, srodowisko); !b.isEmpty())
        return b;
    // Waits at most 100 times 50 ms, 5 seconds.
    for (int i = 0; i < 100 && !Zamontowany(mnt); ++i)
        QThread::msleep(50);
    if (!Zamontowany(mnt))
        return QStringLiteral("%1 reported success but nothing is mounted on %2").arg(o->program, mnt);
    // Noted before the share is looked for, so that the destructor releases the mount even if the
    // share never shows.
    m_zamontowane << mnt;
    if (Smb()) {
        const QString udzial = mnt + QStringLiteral("/127.0.0.1/udzial");
        // The mount stands before the server has been reached through it, so the share gets up to
        // 10 seconds more to appear.
        for (int i = 0; i < 200 && !QFileInfo(udzial).isDir(); ++i)
            QThread::msleep(50);
        if (!QFileInfo(udzial).isDir())
            return QStringLiteral("smbnetfs is mounted on %1, but the share %2 does not show").arg(mnt, udzial);
    }
    return {};
}

// A private sshd on 127.0.0.1: its own host key, its own configuration, the test's key as
// the only one it accepts, on a port of its own, in the foreground as our child.
QString Dysk::UruchomSshd()
{
    const QString ssh = m_folder + QStringLiteral("/ssh");
    QDir().mkpath(ssh);
    const QString keygen = Program(QStringLiteral("ssh-keygen"));
    // "klucz" is the key the client logs in with, its public half being the server's list of
    // accepted keys; "host" is the server's own.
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
        // The process number spreads parallel runs over ports 20000 to 49999, and each try moves
        // on by 1009. Process 5000 tries 25000 first (35000 modulo 30000 is 5000), then 26009.
        m_port = 20000 + int((::getpid() * 7 + proba * 1009) % 30000);
        QFile konfiguracja(ssh + QStringLiteral("/sshd_config"));
        if (!konfiguracja.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("cannot write %1").arg(konfiguracja.fileName());
        // StrictModes is off because sshd would otherwise refuse the key file if a folder above it
        // were writable by others. Root may log in with a key, as the test may itself run as root.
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
            // The wait also notices the child's end, so a server that dies early does not cost the
            // full 5 seconds.
            if (m_sshd->waitForReadyRead(50) || m_sshd->state() != QProcess::Running)
                break;
        }
        QThread::msleep(100);
        if (m_sshd->state() == QProcess::Running)
            return {};
        // Read before the reset below, which destroys the process and its output.
        const QString wyjscie = QString::fromLocal8Bit(m_sshd->readAll());
        m_sshd.reset();
        // Another port helps only when this one was taken; any other error would come back on
        // every try.
        if (!wyjscie.contains(QStringLiteral("Address already in use")))
            return QStringLiteral("sshd ended: %1").arg(wyjscie.trimmed());
    }
    return QStringLiteral("no free port for sshd");
}

// A private smbd with a guest share of the test's folder, on 127.0.0.1:445 (the only port
// smbnetfs's client connects to). Two runs cannot both serve that port: a flock keeps the
// second waiting until the first has stopped its server.
QString Dysk::UruchomSmbd()
{
    const QString smb = m_folder + QStringLiteral("/smb");
    for (const char *f : {"lock", "state", "cache", "pid", "private", "ncalrpc", "log", "dom/.smb"})
        QDir().mkpath(smb + u'/' + QLatin1String(f));
    // The name is fixed and lies outside the test's folder, because separate runs must meet on the
    // same file for the lock to work.
    const QByteArray zamek = QFileInfo(QStringLiteral("/run/lock")).isDir() ? "/run/lock/zwd-edytor-smbd-445.lock"
                                                                            : "/tmp/zwd-edytor-smbd-445.lock";
    // The lock lasts as long as this descriptor, which stays open until the destructor.
    // Close-on-exec matters: an smbd that inherited it would keep the lock after we had closed
    // ours.
    m_port445 = ::open(zamek.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_port445 < 0)
        return QStringLiteral("cannot open %1: %2").arg(QString::fromLatin1(zamek), QString::fromLocal8Bit(std::strerror(errno)));
    int czekanie = 0;
    for (; ::flock(m_port445, LOCK_EX | LOCK_NB) != 0; ++czekanie) {
        // 1200 waits of 100 ms make the 2 minutes.
        if (czekanie == 1200)
            return QStringLiteral("port 445 stayed taken by another run of the test for 2 minutes (%1)")
                    .arg(QString::fromLatin1(zamek));
        QThread::msleep(100);
    }
    // With the lock held, whatever answers here is not another run's server. Going on would mean
    // testing against a stranger's shares.
    if (Slucha(445))
        return QStringLiteral("another program serves 127.0.0.1:445 already");
    // Returns an empty string on success, so the calls below chain: each file is written only if
    // the one before it was, and `b` keeps the first error.
    const auto zapisz = [](const QString &nazwa, const QString &tresc, QFile::Permissions prawa) {
        QFile f(nazwa);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(tresc.toLocal8Bit()) < 0)
            return QStringLiteral("cannot write %1: %2").arg(nazwa, f.errorString());
        f.setPermissions(prawa);
        return QString();
    };
    const QString konfiguracja = smb + QStringLiteral("/smb.conf");
    QString b = zapisz(konfiguracja,
                       QStringLiteral("[global]\nworkgroup = WORKGROUP\nnetbios name = ZWDTEST\n"
                                      "interfaces = 127.0.0.1\nbind interfaces only = yes\nsmb ports = 445\n"
                                      "disable netbios = yes\nserver role = standalone server\n"
                                      "lock directory = %1/lock\nstate directory = %1/state\n"
                                      "cache directory = %1/cache\npid directory = %1/pid\n"
                                      "private dir = %1/private\nncalrpc dir = %1/ncalrpc\n"
                                      "log file = %1/log/log.%m\nmap to guest = Bad User\nguest account = %2\n"
                                      "load printers = no\nprinting = bsd\nprintcap name = /dev/null\n"
                                      "disable spoolss = yes\n"
                                      "[udzial]\npath = %3/udzial\nread only = no\nguest ok = yes\nguest only = yes\n"
                                      "force user = %2\n")
                               .arg(smb, Uzytkownik(), m_folder),
                       QFile::ReadOwner | QFile::WriteOwner);
    if (b.isEmpty())
        b = zapisz(smb + QStringLiteral("/dom/.smb/smb.conf"), QStringLiteral("[global]\nworkgroup = WORKGROUP\n"),
                   QFile::ReadOwner | QFile::WriteOwner);
    // smbnetfs refuses a configuration that others may read.
    if (b.isEmpty())
        b = zapisz(smb + QStringLiteral("/dom/.smb/smbnetfs.conf"), QStringLiteral("smb_query_browsers false\n"),
                   QFile::ReadOwner | QFile::WriteOwner);
    if (!b.isEmpty())
        return b;
    m_smbd = std::make_unique<QProcess>();
    // In a process group of its own (no --no-process-group): on its way out smbd signals its
    // whole group, which would otherwise be the test.
    m_smbd->setProcessChannelMode(QProcess::MergedChannels);
    m_smbd->start(Program(QStringLiteral("smbd")), {QStringLiteral("--foreground"),
                                                    QStringLiteral("--debug-stdout"), QStringLiteral("-d1"),
                                                    QStringLiteral("-s"), konfiguracja});
    if (!m_smbd->waitForStarted(5000))
        return QStringLiteral("smbd does not start");
    for (int i = 0; i < 200 && m_smbd->state() == QProcess::Running && !Slucha(445); ++i)
        QThread::msleep(50);
    // Both conditions count: the port was silent before the start, so an answer while our child
    // runs is taken as its own.
    if (m_smbd->state() == QProcess::Running && Slucha(445))
        return {};
    const QString wyjscie = QString::fromLocal8Bit(m_smbd->readAll()).trimmed();
    return QStringLiteral("smbd does not serve 127.0.0.1:445: %1").arg(wyjscie.right(600));
}

// The shared folder as the server sees it, for reaching the files behind the mount's back. Empty
// for the local disk and for images, which have no server.
QString Dysk::Serwer() const
{
    const Opis *o = Znajdz(m_rodzaj);
    return o && o->program && !o->mkfs ? m_folder + QStringLiteral("/udzial") : QString();
}

// Mounts the same share a second time through a driver process of its own, as another computer
// would. An image cannot be shared so, because two drivers writing to it would not know of each
// other's changes. On failure the path is empty and `powod`, if given, holds the reason; on
// success it is set to an empty string.
QString Dysk::DrugiKomputer(QString *powod)
{
    const QString mnt = m_folder + QStringLiteral("/mnt2");
    QDir().mkpath(mnt);
    const Opis *o = Znajdz(m_rodzaj);
    QString b = o && !o->mkfs ? Zamontuj(mnt) : QStringLiteral("%1 cannot mount one image twice").arg(m_rodzaj);
    if (powod)
        *powod = b;
    if (!b.isEmpty())
        return {};
    return Smb() ? mnt + QStringLiteral("/127.0.0.1/udzial") : mnt;
}

// The order matters: mounts go first, while their servers still answer, then the loop device under
// them, then the servers, and the port lock last. The folder and its files are left for the caller
// to remove.
Dysk::~Dysk()
{
    // Out of the mounts first, so that a working folder inside one keeps nothing busy.
    if (QDir::currentPath().startsWith(m_folder))
        QDir::setCurrent(m_folder);
    const QString fusermount = Program(QStringLiteral("fusermount"));
    for (const QString &mnt : m_zamontowane) {
        // A plain unmount fails while something still uses the mount; the lazy one detaches it at
        // once and finishes when the last user lets go.
        if (!Wykonaj(fusermount, {QStringLiteral("-u"), mnt}).isEmpty())
            (void)Wykonaj(fusermount, {QStringLiteral("-uz"), mnt});
    }
    if (!m_petla.isEmpty()) {
        // The driver lets the device go once the mount is released.
        for (int i = 0; i < 100; ++i) {
            // Tries for about 5 seconds, as the device stays busy until the driver has ended.
            if (Wykonaj(Program(QStringLiteral("losetup")), {QStringLiteral("-d"), m_petla}).isEmpty())
                break;
            QThread::msleep(50);
        }
    }
    for (const std::unique_ptr<QProcess> *serwer : {&m_sshd, &m_smbd})
        if (*serwer) {
            (*serwer)->terminate();
            // Asked to end first, so that the server can stop its own children, and killed only
            // after 5 seconds.
            if (!(*serwer)->waitForFinished(5000)) {
                (*serwer)->kill();
                (*serwer)->waitForFinished();
            }
        }
    // smbd's children let the port go with it; only then may the next run take it.
    for (int i = 0; m_smbd && i < 100 && Slucha(445); ++i)
        QThread::msleep(50);
    // Closing the descriptor drops the lock and lets a waiting run go on, so it comes after the
    // port has been given time to fall silent.
    if (m_port445 >= 0)
        ::close(m_port445);
}
