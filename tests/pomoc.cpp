// SPDX-License-Identifier: GPL-3.0-or-later
#include "pomoc.h"

#include "blokada_katalogu.h"
#include "katalog_wewnetrzny.h"
#include "platforma.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

// Gives each test a working directory of its own and the means to fill and inspect it: sample
// records are built from a number, encoded to bytes, written as files and read back for
// comparison. File names are relative, so the helpers act on whatever directory is current,
// normally the one a FolderTestowy has entered. Two probes try out how that directory treats
// letter case, and the rest starts helper processes, ends them and parses what they print.
FolderTestowy::FolderTestowy() : m_poprzedni(QDir::currentPath())
{
    QDir::setCurrent(m_dir.path());
}

FolderTestowy::~FolderTestowy()
{
    // Leaves the folder before m_dir, destroyed after this body, removes it; Windows does not
    // remove a process's current directory.
    QDir::setCurrent(m_poprzedni);
}

// The same `typ` and `z` give the same record, so a test can rebuild the expected one. For z = 3:
// NPN, TO3, Ic 1.5, VCB 13, HFE 9.
katalog::Tranzystor Przyklad(const QString &typ, int z)
{
    katalog::Tranzystor r;
    r.Typ = typ;
    r.Pol = z % 2 ? QStringLiteral("NPN") : QStringLiteral("PNP");
    r.TO = QStringLiteral("TO%1").arg(z % 100);
    r.Ic = 0.5f * z;
    r.VCB = 10.0f + z;
    r.VCE = 20.0f + z;
    r.VEB = 5.0f + z;
    r.Temp = 150.0f;
    r.Ft = 100.0f + z;
    r.Cob = 2.5f;
    r.Zam = QStringLiteral("Z%1").arg(z);
    r.Power = 0.25f * z;
    r.HFE = std::int16_t(z * 3);
    r.TypObud = QStringLiteral("%1").arg(z % 1000);
    return r;
}

QByteArray Bajty(const katalog::Tranzystor &r)
{
    katalog::RekordBajty b;
    katalog::Koduj(r, b);
    return QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size()));
}

QByteArray ZestawRekordow(int n)
{
    QByteArray dane;
    for (int i = 1; i <= n; ++i)
        dane += Bajty(Przyklad(QStringLiteral("T%1").arg(i), i));
    return dane;
}

QByteArray RekordZPliku(const QByteArray &plik, int n)
{
    // Record 3 of 73-byte records starts at 2 * 73 = 146. The product is taken in qsizetype so
    // that a large n does not overflow int; past the end the result is short or empty.
    return plik.mid(qsizetype(n - 1) * katalog::format::kDlugoscRekordu, katalog::format::kDlugoscRekordu);
}

QByteArray CzytajPlik(const QString &nazwa)
{
    QFile f(nazwa);
    // A file that cannot be opened reads the same as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void ZapiszPlik(const QString &nazwa, const QByteArray &dane)
{
    QFile f(nazwa);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(dane);
}

QStringList Wpisy()
{
    QStringList l = QDir::current().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // The lock file an open window keeps beside the catalogue.
    l.removeAll(QString::fromLatin1(katalog::kNazwaBlokady));
    l.sort();
    return l;
}

QStringList WpisyBezWielkosci(const char *nazwa)
{
    QStringList l;
    for (const QString &w : Wpisy())
        if (w.compare(QLatin1String(nazwa), Qt::CaseInsensitive) == 0)
            l << w;
    return l;
}

katalog::Tranzystor RekordZBajtow(const QByteArray &rekord)
{
    // Zeroed first, so a short `rekord` leaves zeros in the tail; surplus bytes are ignored.
    katalog::RekordBajty b{};
    std::copy_n(rekord.begin(), std::min<qsizetype>(rekord.size(), qsizetype(b.size())), b.begin());
    return katalog::Dekoduj(b);
}

katalog::Status CzytajRekord(const katalog::PlikKatalogu &plik, std::int32_t n, katalog::Tranzystor &rekord)
{
    katalog::RekordBajty bajty;
    const katalog::Status s = katalog::CzytajSurowy(plik, n, bajty);
    // After a failed read `rekord` keeps its former value.
    if (s.Udany())
        rekord = katalog::Dekoduj(bajty);
    return s;
}

bool NazwyRozrozniajaWielkosc()
{
    const QString proba = QStringLiteral("proba-wielkosci-liter");
    ZapiszPlik(proba, QByteArray());
    // Only the lower-case name was created, so finding the upper-case one means both name the same
    // file.
    const bool rozroznia = !QFile::exists(proba.toUpper());
    QFile::remove(proba);
    return rozroznia;
}

QString NazwaPoPrzepisaniu(const QString &przed)
{
    const QString proba = QStringLiteral("proba-zmiany-wielkosci");
    ZapiszPlik(proba, QByteArray());
    const QByteArray duza = proba.toUpper().toLatin1();
    // The rename the rewrite makes last; whether it worked shows in the entries.
    (void)katalog::ZmienNazweBezZastepowania(proba.toLatin1().constData(), duza.constData());
    const bool zmienia = Wpisy().contains(QString::fromLatin1(duza));
    // Either name may be left, depending on whether the rename worked, so both are removed.
    QFile::remove(QString::fromLatin1(duza));
    QFile::remove(proba);
    return zmienia ? QStringLiteral("KATALOG.DAT") : przed;
}

bool ZatrzymajProces(std::unique_ptr<QProcess> &proces)
{
    if (!proces)
        return true;
    // End of input is the helper's signal to quit, so it must come before the wait.
    proces->closeWriteChannel();
    const bool sam = proces->waitForFinished(10000);
    if (!sam) {
        proces->kill();
        proces->waitForFinished(10000);
    }
    proces.reset();
    return sam;
}

QString ProgramTestu(const char *nazwa)
{
#ifdef _WIN32
    return QCoreApplication::applicationDirPath() + u'/' + QLatin1String(nazwa) + QStringLiteral(".exe");
#else
    return QCoreApplication::applicationDirPath() + u'/' + QLatin1String(nazwa);
#endif
}

DrugiEdytor UruchomDrugiEdytor()
{
    DrugiEdytor d;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Not in the test's folder: a process's working folder cannot be removed on Windows.
    p.setWorkingDirectory(QCoreApplication::applicationDirPath());
    p.start(ProgramTestu("drugi_edytor"), {QDir::currentPath()});
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(10000);
        return d;
    }
    // Replaces the whole struct, so `zakonczony` has to be set after it.
    d = OpisDrugiegoEdytora(p.readAllStandardOutput());
    d.zakonczony = p.exitStatus() == QProcess::NormalExit;
    return d;
}

DrugiEdytor OpisDrugiegoEdytora(const QByteArray &wyjscie)
{
    DrugiEdytor d;
    for (const QByteArray &linia : wyjscie.split('\n')) {
        // Also drops the '\r' of Windows line ends, which would defeat the endsWith('1') tests.
        const QByteArray l = linia.trimmed();
        if (l.startsWith("start "))
            d.start = l.endsWith('1');
        else if (l.startsWith("tylko_do_odczytu "))
            d.tylkoDoOdczytu = l.endsWith('1');
        else if (l.startsWith("polecenia "))
            d.polecenia = l.mid(10);
        else if (l.startsWith("blad "))
            d.bledy << QString::fromUtf8(l.mid(5));
    }
    return d;
}
