// SPDX-License-Identifier: GPL-3.0-or-later
// The editor on the disks and shares its users keep the catalogue on, through this machine's
// own user-space drivers (the kernel here has none of vfat, exfat, ntfs3, cifs, nfs): NTFS
// through ntfs-3g and lowntfs-3g, exFAT, FAT32, a folder served over SSH and a Samba share
// through smbnetfs. Each row is
// one driver; the window runs the user's whole sequence several times in one session and
// must meet no refusal, leave the records as the commands made them, and leave no entry of
// its own in the folder. A driver that cannot start here skips its row and says why; the
// whole test then ends with 77. A row the editor cannot pass yet on a driver that started
// skips too, and is named at the end as not yet done.

#include "blokada_katalogu.h"
#include "dyski.h"
#include "okno_pomoc.h"
#include "przechwyt.h"
#include "rewrite.h"
#include "wywolania.h"

#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>
#include <QProcess>
#include <QScopeGuard>
#include <QSysInfo>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace katalog;

namespace {

QStringList g_pominiete; // "kind: why" of the rows skipped because a driver cannot start here
// "kind: why" of the rows the editor cannot pass yet on a driver that did start: named at the
// end, without turning the whole test into a skip, so the rows that run still count.
QStringList g_nieobslugiwane;

// A user of this computer made for one test and removed after it: someone else of the
// household or office, who runs the editor as another account than the one that mounted the
// disk or that the share forces. Only root may make one; without useradd there is none.
class UzytkownikTestowy
{
public:
    UzytkownikTestowy()
    {
        const QString useradd = QStandardPaths::findExecutable(QStringLiteral("useradd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (::geteuid() != 0 || useradd.isEmpty()) {
            m_powod = ::geteuid() != 0 ? QStringLiteral("only root may add a user") : QStringLiteral("useradd is not installed");
            return;
        }
        const QString nazwa = QStringLiteral("zwdtest%1").arg(QCoreApplication::applicationPid());
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(useradd, {QStringLiteral("--system"), QStringLiteral("--no-create-home"), QStringLiteral("--home-dir"),
                          QStringLiteral("/nonexistent"), QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                          QStringLiteral("--user-group"), nazwa});
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            m_powod = QStringLiteral("useradd failed: %1").arg(QString::fromLocal8Bit(p.readAll()).trimmed());
            return;
        }
        m_nazwa = nazwa;
        const passwd *wpis = ::getpwnam(nazwa.toLocal8Bit().constData());
        if (!wpis) {
            m_powod = QStringLiteral("useradd made no entry for %1").arg(nazwa);
            return;
        }
        m_uid = wpis->pw_uid;
        m_gid = wpis->pw_gid;
    }
    ~UzytkownikTestowy()
    {
        if (m_nazwa.isEmpty())
            return;
        QProcess p;
        p.start(QStandardPaths::findExecutable(QStringLiteral("userdel"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")}),
                {m_nazwa});
        p.waitForFinished(60000);
    }
    UzytkownikTestowy(const UzytkownikTestowy &) = delete;
    UzytkownikTestowy &operator=(const UzytkownikTestowy &) = delete;

    bool Jest() const { return m_powod.isEmpty(); }
    QString Powod() const { return m_powod; }
    QString Nazwa() const { return m_nazwa; }
    uid_t Uid() const { return m_uid; }

    // Starts `program` as this user, in no group of root's, with `dom`, a folder made for it,
    // as its home and runtime folder.
    void Uruchom(QProcess &p, const QString &program, const QStringList &argumenty, const QString &dom) const
    {
        QDir().mkpath(dom);
        (void)::chown(QFile::encodeName(dom).constData(), m_uid, m_gid);
        (void)::chmod(QFile::encodeName(dom).constData(), 0700);
        const uid_t uid = m_uid;
        const gid_t gid = m_gid;
        p.setChildProcessModifier([uid, gid] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(127);
        });
        QProcessEnvironment srodowisko = QProcessEnvironment::systemEnvironment();
        srodowisko.insert(QStringLiteral("HOME"), dom);
        srodowisko.insert(QStringLiteral("XDG_RUNTIME_DIR"), dom);
        srodowisko.remove(QStringLiteral("XDG_CONFIG_HOME"));
        p.setProcessEnvironment(srodowisko);
        p.start(program, argumenty);
    }

private:
    QString m_nazwa, m_powod;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

// The first of two editors, in a process of its own (drugi_edytor --trzymaj): holds the
// catalogue of `folder` until Zakoncz, or until it goes.
class PierwszyEdytor
{
public:
    // As `uzytkownik` when one is given, with `dom` as its home, else as the test's own user.
    PierwszyEdytor(const QString &folder, const UzytkownikTestowy *uzytkownik = nullptr, const QString &dom = {})
    {
        m_proces.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proces.setWorkingDirectory(QCoreApplication::applicationDirPath());
        const QStringList argumenty{folder, QStringLiteral("--trzymaj")};
        if (uzytkownik)
            uzytkownik->Uruchom(m_proces, ProgramTestu("drugi_edytor"), argumenty, dom);
        else
            m_proces.start(ProgramTestu("drugi_edytor"), argumenty);
    }
    ~PierwszyEdytor() { Zakoncz(); }

    // What it reported once its window stood.
    const DrugiEdytor &Wynik()
    {
        // Its lines end with the commands' states, or with its end.
        for (int i = 0; i < 600 && !m_wyjscie.contains("polecenia") && m_proces.state() != QProcess::NotRunning; ++i)
            if (m_proces.waitForReadyRead(100))
                m_wyjscie += m_proces.readAllStandardOutput();
        m_wyjscie += m_proces.readAllStandardOutput();
        m_opis = OpisDrugiegoEdytora(m_wyjscie);
        return m_opis;
    }
    // Whether it holds the catalogue for writing.
    bool Trzyma()
    {
        Wynik();
        return m_opis.start && !m_opis.tylkoDoOdczytu && m_opis.bledy.isEmpty();
    }
    QString Opis()
    {
        Wynik();
        return QStringLiteral("start %1, read only %2: %3").arg(m_opis.start).arg(m_opis.tylkoDoOdczytu).arg(m_opis.bledy.join(u'\n'));
    }
    // Ends it as the user does, by closing it.
    bool Zakoncz()
    {
        if (m_proces.state() == QProcess::NotRunning)
            return m_proces.exitStatus() == QProcess::NormalExit && m_proces.exitCode() == 0;
        m_proces.closeWriteChannel();
        if (!m_proces.waitForFinished(30000)) {
            m_proces.kill();
            m_proces.waitForFinished();
            return false;
        }
        return m_proces.exitStatus() == QProcess::NormalExit && m_proces.exitCode() == 0;
    }
    // Ends it as a crash would, leaving its lock file.
    void Zabij()
    {
        m_proces.kill();
        m_proces.waitForFinished();
    }

private:
    QProcess m_proces;
    QByteArray m_wyjscie;
    DrugiEdytor m_opis;
};

// The minute a lock file says it was taken at, as the message shows it.
QString CzasZBlokady(const QByteArray &tresc)
{
    for (const QByteArray &linia : tresc.split('\n'))
        if (linia.startsWith("od="))
            return QDateTime::fromString(QString::fromLatin1(linia.mid(3)), Qt::ISODateWithMs)
                    .toLocalTime()
                    .toString(QStringLiteral("d.MM.yyyy HH:mm"));
    return {};
}

} // namespace

class tst_dyski : public TestOkna
{
    Q_OBJECT

    // Why the row that Zamontuj just refused does not run.
    QString m_powod;
    QString Powod() const { return m_powod.isEmpty() ? QStringLiteral("no mount") : m_powod; }

    // Mounts the row's driver in the test's folder and makes its mount the working folder;
    // skips the row when the driver cannot start here, or when `nieobslugiwane` says why the
    // editor cannot pass the row yet on this driver. With `dlaInnych` the other users of this
    // computer may use the mount too.
    std::unique_ptr<Dysk> Zamontuj(const QString &rodzaj, const QString &nieobslugiwane = {}, bool dlaInnych = false)
    {
        m_powod.clear();
        if (!nieobslugiwane.isEmpty()) {
            m_powod = rodzaj + QStringLiteral(": ") + nieobslugiwane;
            g_nieobslugiwane << m_powod;
            return nullptr;
        }
        if (const QString brak = Dysk::Niedostepny(rodzaj); !brak.isEmpty()) {
            m_powod = rodzaj + QStringLiteral(": ") + brak;
            g_pominiete << m_powod;
            return nullptr;
        }
        auto dysk = std::make_unique<Dysk>(rodzaj, folder->Sciezka(), dlaInnych);
        if (!dysk->Gotowy()) {
            m_powod = rodzaj + QStringLiteral(": ") + dysk->Powod();
            g_pominiete << m_powod;
            return nullptr;
        }
        if (!QDir::setCurrent(dysk->Sciezka()))
            return nullptr;
        return dysk;
    }

    QByteArray Plik() const
    {
        const QStringList wpisy = Wpisy();
        return wpisy.isEmpty() ? QByteArray() : CzytajPlik(wpisy.front());
    }

    // Once the window has ended, the folder holds the catalogue alone, with `rekordy`, as
    // KATALOG.DAT; a case-blind driver may show that name in its own case (lowntfs-3g's
    // ignore_case lists every name in lower case).
    static void ZostalSamKatalog(const Dysk &dysk, const QByteArray &rekordy)
    {
        const QStringList wpisy = QDir(QStringLiteral(".")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                                      | QDir::NoDotAndDotDot);
        QCOMPARE(wpisy.size(), 1);
        QVERIFY2(wpisy.front().compare(QStringLiteral("KATALOG.DAT"),
                                       dysk.RozrozniaWielkosc() ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0,
                 qPrintable(wpisy.front()));
        QCOMPARE(CzytajPlik(wpisy.front()), rekordy);
    }

    // Whether the window only browses: the commands that write are off, the others on.
    static bool TylkoPrzegladanie(const OknoTestowe &o)
    {
        if (!o->TylkoDoOdczytu())
            return false;
        for (const char *p : {"plcEdit", "plcSave", "plcNew", "plcIns", "plcDel"})
            if (o.Przycisk(p)->isEnabled())
                return false;
        return o.Przycisk("plcZnajdz")->isEnabled() && o.Przycisk("plcPrv")->isEnabled();
    }

    // The window's records, one by one, against the model of what the commands did.
    static QByteArray Zlacz(const QList<QByteArray> &rekordy) { return rekordy.join(); }

    // A row per driver, named after it, in the column "rodzaj"; `bez` left out, where its
    // driver has a fault of its own.
    static void WierszNaDysk(const QString &bez = {})
    {
        QTest::addColumn<QString>("rodzaj");
        for (const QString &rodzaj : Dysk::Rodzaje())
            if (rodzaj != bez)
                QTest::newRow(qPrintable(rodzaj)) << rodzaj;
    }

private slots:
    void sekwencja_data()
    {
        QTest::addColumn<QString>("rodzaj");
        QTest::addColumn<QString>("nazwa"); // the catalogue's entry at the start
        // With the saves in place: fusefat puts a write at an offset of a file it has read
        // from elsewhere (73 bytes at byte 292 land at byte 146), which is its own fault, so
        // there only the rewrites run, whose copy is written from its start onwards.
        QTest::addColumn<bool>("zapisy");
        for (const QString &rodzaj : Dysk::Rodzaje())
            for (const char *nazwa : {"katalog.dat", "KATALOG.DAT"})
                QTest::addRow("%s, %s", qPrintable(rodzaj), nazwa)
                        << rodzaj << QString::fromLatin1(nazwa) << (rodzaj != QLatin1String("fusefat"));
    }
    // Start, then three rounds of EDYTUJ + ZAPISZ, WSTAW + ZAPISZ, USUŃ, NOWY + ZAPISZ and
    // Znajdź; the window then ends and the folder holds the catalogue alone.
    void sekwencja()
    {
        QFETCH(QString, rodzaj);
        QFETCH(QString, nazwa);
        QFETCH(bool, zapisy);
        const std::unique_ptr<Dysk> dysk = Zamontuj(rodzaj);
        if (!dysk)
            QSKIP(qPrintable(Powod()));
        QList<QByteArray> model;
        for (int i = 1; i <= 6; ++i)
            model << RekordZPliku(ZestawRekordow(6), i);
        ZapiszPlik(nazwa, Zlacz(model));
        QVERIFY(okno->Uruchom());
        QVERIFY2(okno->bledy.isEmpty(), qPrintable(okno->bledy.join(u'\n')));
        const auto sprawdz = [&](const char *krok, int runda) {
            if (!okno->bledy.isEmpty())
                return QStringLiteral("round %1, %2: %3").arg(runda).arg(QLatin1String(krok), okno->bledy.join(u'\n'));
            if (Plik() != Zlacz(model))
                return QStringLiteral("round %1, %2: the file is not what the commands made:\n%3\n%4")
                        .arg(runda).arg(QLatin1String(krok), QString::fromLatin1(Plik().toHex()), QString::fromLatin1(Zlacz(model).toHex()));
            if (w()->PodajIlosc() != model.size())
                return QStringLiteral("round %1, %2: the window counts %3 records, not %4")
                        .arg(runda).arg(QLatin1String(krok)).arg(w()->PodajIlosc()).arg(model.size());
            return QString();
        };
        for (int runda = 1; runda <= 3; ++runda) {
            const QString znacznik = QString::number(runda);
            // EDYTUJ and ZAPISZ of the record before the shown one.
            okno->Przycisk("plcPrv")->click();
            if (zapisy) {
                okno->Przycisk("plcEdit")->click();
                okno->Pole("txtTyp")->setText(QStringLiteral("ZMIANA") + znacznik);
                okno->Przycisk("plcSave")->click();
                model[w()->PodajBiezacy() - 1] = Bajty(w()->PodajRekord());
                if (QString b = sprawdz("save", runda); !b.isEmpty())
                    QFAIL(qPrintable(b));
            }
            // WSTAW behind it, and ZAPISZ of the new record.
            const int przed = w()->PodajBiezacy();
            okno->Przycisk("plcIns")->click();
            if (przed < model.size())
                model.insert(przed, QByteArray(73, '\0'));
            if (QString b = sprawdz("insert", runda); !b.isEmpty())
                QFAIL(qPrintable(b));
            if (zapisy) {
                okno->Pole("txtTyp")->setText(QStringLiteral("WSTAWIONY") + znacznik);
                okno->Przycisk("plcSave")->click();
                if (w()->PodajBiezacy() > model.size())
                    model << QByteArray();
                model[w()->PodajBiezacy() - 1] = Bajty(w()->PodajRekord());
                if (QString b = sprawdz("save of the inserted record", runda); !b.isEmpty())
                    QFAIL(qPrintable(b));
            }
            // USUŃ of the first record, which the inserted one, behind another, never is.
            while (w()->PodajBiezacy() > 1)
                okno->Przycisk("plcPrv")->click();
            OdpowiedzOknu(QMessageBox::Yes);
            okno->Przycisk("plcDel")->click();
            model.removeFirst();
            if (QString b = sprawdz("delete", runda); !b.isEmpty())
                QFAIL(qPrintable(b));
            if (zapisy) {
                // NOWY at the end, and ZAPISZ of it.
                okno->Przycisk("plcNew")->click();
                model << Bajty(PustyRekord());
                if (QString b = sprawdz("new", runda); !b.isEmpty())
                    QFAIL(qPrintable(b));
                okno->Pole("txtTyp")->setText(QStringLiteral("NOWY") + znacznik);
                okno->Przycisk("plcSave")->click();
                model.last() = Bajty(w()->PodajRekord());
                if (QString b = sprawdz("save of the new record", runda); !b.isEmpty())
                    QFAIL(qPrintable(b));
            }
            // Znajdź the record inserted in this round (without saves, the last of the start).
            const QString szukany = zapisy ? QStringLiteral("WSTAWIONY") + znacznik : QStringLiteral("T6");
            OdpowiedzPytaniu(szukany.toLower());
            okno->Przycisk("plcZnajdz")->click();
            QCOMPARE(okno->Pole("txtTyp")->text(), szukany);
            if (QString b = sprawdz("search", runda); !b.isEmpty())
                QFAIL(qPrintable(b));
        }
        okno.reset();
        ZostalSamKatalog(*dysk, Zlacz(model));
    }

    // Extended attributes that the file system cannot list (a share through smbnetfs answers
    // flistxattr with EIO): on a FUSE disk driver, WSTAW and USUŃ go through with one warning
    // each and leave no KATALOG.TMP; a share through a FUSE client is not asked for them at
    // all; on a local disk, where the catalogue's ACL would be lost, the command is refused
    // and says which command it was.
    void atrybutyNieczytelne_data() { WierszNaDysk(QStringLiteral("fusefat")); }
    void atrybutyNieczytelne()
    {
        QFETCH(QString, rodzaj);
        const std::unique_ptr<Dysk> dysk = Zamontuj(rodzaj);
        if (!dysk)
            QSKIP(qPrintable(Powod()));
        const bool lokalny = rodzaj == QLatin1String("lokalny");
        // A share through a FUSE client is not asked at all.
        const bool udzial = !dysk->Serwer().isEmpty();
        const QByteArray rekordy = ZestawRekordow(4);
        ZapiszPlik(QStringLiteral("katalog.dat"), rekordy);
        QVERIFY(okno->Uruchom());
        int odmowy = 0;
        system::UstawPrzechwyt([&](const system::Wywolanie &w) {
            return std::strcmp(w.nazwa, "flistxattr") == 0 ? (++odmowy, int(EIO)) : 0;
        });
        okno->Przycisk("plcPrv")->click();
        okno->Przycisk("plcIns")->click();
        QCOMPARE(odmowy > 0, !udzial);
        QCOMPARE(okno->bledy.size(), udzial ? 0 : 1);
        if (lokalny) {
            QVERIFY2(okno->bledy.front().contains(QStringLiteral("atrybutów rozszerzonych"))
                             && okno->bledy.front().contains(QStringLiteral("Nie udało się wstawić rekordu; katalog nie został zmieniony.")),
                     qPrintable(okno->bledy.front()));
            QCOMPARE(Wpisy(), QStringList{QStringLiteral("katalog.dat")});
            QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), rekordy);
            QCOMPARE(w()->PodajIlosc(), 4);
            return;
        }
        if (!udzial)
            QVERIFY2(okno->bledy.front().contains(QStringLiteral("atrybutów rozszerzonych")), qPrintable(okno->bledy.front()));
        QCOMPARE(w()->PodajIlosc(), 5);
        OdpowiedzOknu(QMessageBox::Yes);
        okno->Przycisk("plcDel")->click();
        QCOMPARE(okno->bledy.size(), udzial ? 0 : 2);
        system::UstawPrzechwyt(nullptr);
        okno.reset();
        ZostalSamKatalog(*dysk, rekordy);
    }

    // Two computers on one share, as two mounts of one folder (where the lock byte of one
    // kernel binds neither): the second editor is told who holds the catalogue, where and
    // since when, and only browses it; the lock file goes with the first editor, not with
    // the second, and then the catalogue opens for writing again.
    void dwaKomputery()
    {
        const std::unique_ptr<Dysk> dysk = Zamontuj(QStringLiteral("sshfs"));
        if (!dysk)
            QSKIP(qPrintable(Powod()));
        QString powod;
        const QString drugi = dysk->DrugiKomputer(&powod);
        QVERIFY2(!drugi.isEmpty(), qPrintable(powod));
        const QString pierwszy = dysk->Sciezka();
        const QByteArray rekordy = ZestawRekordow(4);
        ZapiszPlik(QStringLiteral("katalog.dat"), rekordy);
        QVERIFY(okno->Uruchom());
        QVERIFY(okno->bledy.isEmpty());
        QVERIFY(QFile::exists(QString::fromLatin1(kNazwaBlokady)));

        QVERIFY(QDir::setCurrent(drugi));
        auto b = std::make_unique<OknoTestowe>();
        QVERIFY(b->Uruchom());
        QCOMPARE(b->bledy.size(), 1);
        const QString komunikat = b->bledy.front();
        for (const QString &czesc : {QStringLiteral("zmienia właśnie inny edytor"), QSysInfo::machineHostName(),
                                     QStringLiteral("proces nr %1").arg(QCoreApplication::applicationPid()),
                                     QStringLiteral("tylko do odczytu")})
            QVERIFY2(komunikat.contains(czesc), qPrintable(czesc + QStringLiteral(" not in: ") + komunikat));
        QVERIFY(TylkoPrzegladanie(*b));
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), rekordy);
        b.reset();
        QVERIFY2(QFile::exists(QString::fromLatin1(kNazwaBlokady)), "the browsing editor removed the other's lock file");

        // The first one writes on, and lets go when it ends.
        QVERIFY(QDir::setCurrent(pierwszy));
        OdpowiedzOknu(QMessageBox::Yes);
        okno->Przycisk("plcDel")->click();
        QVERIFY2(okno->bledy.isEmpty(), qPrintable(okno->bledy.join(u'\n')));
        okno.reset();
        QVERIFY(!QFile::exists(QString::fromLatin1(kNazwaBlokady)));

        QVERIFY(QDir::setCurrent(drugi));
        b = std::make_unique<OknoTestowe>();
        QVERIFY2(b->Uruchom(), qPrintable(b->bledy.join(u'\n')));
        QVERIFY2(b->bledy.isEmpty(), qPrintable(b->bledy.join(u'\n')));
        OdpowiedzOknu(QMessageBox::Yes);
        b->Przycisk("plcDel")->click();
        QVERIFY2(b->bledy.isEmpty(), qPrintable(b->bledy.join(u'\n')));
        b.reset();
        ZostalSamKatalog(*dysk, rekordy.left(2 * 73));
        QVERIFY(QDir::setCurrent(pierwszy));
    }

    // A program on the server changes the catalogue in place just after the window read all
    // of it (Znajdź): the change is never lost. A ZAPISZ of a record it changed is refused;
    // a USUŃ is refused, or its copy carries the server's records.
    void zmianaNaSerwerze_data()
    {
        QTest::addColumn<QString>("polecenie");
        QTest::newRow("save of the changed record") << QStringLiteral("plcSave");
        QTest::newRow("delete of another record") << QStringLiteral("plcDel");
        QTest::newRow("insert behind another record") << QStringLiteral("plcIns");
    }
    void zmianaNaSerwerze()
    {
        QFETCH(QString, polecenie);
        const std::unique_ptr<Dysk> dysk = Zamontuj(QStringLiteral("sshfs"));
        if (!dysk)
            QSKIP(qPrintable(Powod()));
        const int n = 300;
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(n));
        QVERIFY(okno->Uruchom());
        OdpowiedzPytaniu(QStringLiteral("t1"));
        okno->Przycisk("plcZnajdz")->click(); // reads the whole file; record 1 is shown
        QCOMPARE(w()->PodajBiezacy(), 1);
        // Record 1 for the save, record 200 for the rewrites.
        const int zmieniony = polecenie == QLatin1String("plcSave") ? 1 : 200;
        const QByteArray nowy = Bajty(Przyklad(QStringLiteral("SERWER"), 77));
        {
            QFile plik(dysk->Serwer() + QStringLiteral("/katalog.dat"));
            QVERIFY(plik.open(QIODevice::ReadWrite));
            QVERIFY(plik.seek(qint64(zmieniony - 1) * 73));
            QCOMPARE(plik.write(nowy), qint64(73));
        }
        QByteArray naSerwerze = CzytajPlik(dysk->Serwer() + QStringLiteral("/katalog.dat"));
        if (polecenie == QLatin1String("plcSave")) {
            okno->Przycisk("plcEdit")->click();
            okno->Pole("txtTyp")->setText(QStringLiteral("NADPISANY"));
            // The server's record is seen as changed: the typing goes over it only if the user
            // says so, and Nie shows the record as the server holds it.
            GdyOknoModalne([](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                QVERIFY(box && box->objectName() == QStringLiteral("pytanieOZapis"));
                box->button(QMessageBox::No)->click();
            }, QStringLiteral("the question whether to write over the server's record"));
        } else if (polecenie == QLatin1String("plcDel")) {
            OdpowiedzOknu(QMessageBox::Yes);
        }
        okno->Przycisk(qPrintable(polecenie))->click();
        const QByteArray potem = CzytajPlik(dysk->Serwer() + QStringLiteral("/") + QDir(dysk->Serwer()).entryList(QDir::Files).value(0));
        if (polecenie == QLatin1String("plcSave")) {
            QCOMPARE(potem, naSerwerze);
            QCOMPARE(okno->Pole("txtTyp")->text(), QStringLiteral("SERWER"));
            return;
        }
        if (okno->bledy.isEmpty()) {
            QVERIFY2(polecenie != QLatin1String("plcSave"), "a save over the server's record was not refused");
            QByteArray oczekiwane = naSerwerze;
            if (polecenie == QLatin1String("plcDel"))
                oczekiwane.remove(0, 73);
            else
                oczekiwane.insert(73, QByteArray(73, '\0'));
            QVERIFY2(potem == oczekiwane, "the rewrite's copy lost the server's record");
        } else {
            QCOMPARE(potem, naSerwerze);
        }
    }

    // After a rewrite the catalogue is KATALOG.DAT, and a refusal names that entry: on a disk
    // that tells case apart, katalog.dat is no file at all.
    void komunikatNazywaWpis()
    {
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(3));
        QVERIFY(okno->Uruchom());
        okno->Przycisk("plcIns")->click();
        QVERIFY(okno->bledy.isEmpty());
        QCOMPARE(Wpisy(), QStringList{QStringLiteral("KATALOG.DAT")});
        // Another program puts a copy of its own in the catalogue's place.
        ZapiszPlik(QStringLiteral("nowy.dat"), ZestawRekordow(4));
        QVERIFY(::rename("nowy.dat", "KATALOG.DAT") == 0);
        okno->Przycisk("plcSave")->click();
        QCOMPARE(okno->bledy.size(), 1);
        const QString oczekiwana = QDir::current().absoluteFilePath(QStringLiteral("KATALOG.DAT"));
        QVERIFY2(okno->bledy.front().contains(oczekiwana), qPrintable(okno->bledy.front()));
        QVERIFY2(!okno->bledy.front().contains(QStringLiteral("katalog.dat")), qPrintable(okno->bledy.front()));
    }

    // A lock file left behind: by a process of this computer that has ended it is stale, and
    // the editor takes it over; by another computer's editor it is that editor's, whatever
    // its age, and the catalogue is only browsed, the file left as it was.
    void pozostalaBlokada_data()
    {
        QTest::addColumn<QString>("rodzaj");
        QTest::addColumn<bool>("tenKomputer");
        for (const QString &rodzaj : Dysk::Rodzaje()) {
            QTest::addRow("%s, this computer, process gone", qPrintable(rodzaj)) << rodzaj << true;
            QTest::addRow("%s, another computer", qPrintable(rodzaj)) << rodzaj << false;
        }
    }
    void pozostalaBlokada()
    {
        QFETCH(QString, rodzaj);
        QFETCH(bool, tenKomputer);
        const std::unique_ptr<Dysk> dysk = Zamontuj(rodzaj);
        if (!dysk)
            QSKIP(qPrintable(Powod()));
        qint64 pid = 424242;
        if (tenKomputer) {
            QProcess skonczony;
            skonczony.start(QStringLiteral("true"), QStringList{});
            QVERIFY(skonczony.waitForFinished());
            pid = skonczony.processId() > 0 ? skonczony.processId() : pid;
        }
        const QString komputer = tenKomputer ? QSysInfo::machineHostName() : QStringLiteral("PC-W-BIURZE");
        const QByteArray blokada = QStringLiteral("%1\nzwd-edytor\n%2\n").arg(pid).arg(komputer).toUtf8();
        ZapiszPlik(QString::fromLatin1(kNazwaBlokady), blokada);
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(3));
        QVERIFY(okno->Uruchom());
        if (tenKomputer) {
            QVERIFY2(okno->bledy.isEmpty(), qPrintable(okno->bledy.join(u'\n')));
            QVERIFY(CzytajPlik(QString::fromLatin1(kNazwaBlokady)).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
            OdpowiedzOknu(QMessageBox::Yes);
            okno->Przycisk("plcDel")->click();
            QVERIFY2(okno->bledy.isEmpty(), qPrintable(okno->bledy.join(u'\n')));
            okno.reset();
            ZostalSamKatalog(*dysk, ZestawRekordow(2));
            return;
        }
        QCOMPARE(okno->bledy.size(), 1);
        QVERIFY2(okno->bledy.front().contains(QStringLiteral("na komputerze PC-W-BIURZE (proces nr 424242, zwd-edytor, od ")),
                 qPrintable(okno->bledy.front()));
        QVERIFY(TylkoPrzegladanie(*okno));
        okno.reset();
        QCOMPARE(CzytajPlik(QString::fromLatin1(kNazwaBlokady)), blokada);
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), ZestawRekordow(3));
    }

    // The second editor names the first one's user as that user runs it, on the disks whose
    // files all belong to the account that mounted them (FAT, exFAT, NTFS through ntfs-3g)
    // and on the shares that force one account: the lock file's owner names the wrong person
    // there. The first editor is a real process of a user made for the test; the second, a
    // real process too, sees it on a second mount where the driver allows one (a share, as
    // another computer does). On a disk, where one kernel's lock byte would keep the second
    // out first, the first is killed after taking the lock file, which then names another
    // computer: the user and the time are still the first editor's own words.
    void uzytkownikZBlokady_data() { WierszNaDysk(); }
    void uzytkownikZBlokady()
    {
        QFETCH(QString, rodzaj);
        const UzytkownikTestowy uzytkownik;
        if (!uzytkownik.Jest())
            QSKIP(qPrintable(uzytkownik.Powod()));
        const std::unique_ptr<Dysk> dysk = Zamontuj(rodzaj, {}, true);
        if (!dysk)
            QSKIP(qPrintable(Powod()));
        // The way to the mount goes through the test's own folder and the folders it lies in
        // (a private temporary folder of the run), which only root may enter: the others
        // may pass through them while the row runs.
        std::vector<std::pair<QByteArray, mode_t>> przejscia;
        const auto przywroc = qScopeGuard([&] {
            for (const auto &[sciezka, tryb] : przejscia)
                (void)::chmod(sciezka.constData(), tryb);
        });
        for (QDir d(folder->Sciezka()); !d.isRoot(); d.cdUp()) {
            const QByteArray sciezka = QFile::encodeName(d.absolutePath());
            struct stat st;
            if (::stat(sciezka.constData(), &st) == 0 && !(st.st_mode & S_IXOTH)) {
                przejscia.emplace_back(sciezka, st.st_mode & 07777);
                QVERIFY(::chmod(sciezka.constData(), (st.st_mode & 07777) | S_IXOTH) == 0);
            }
        }
        if (rodzaj == QLatin1String("lokalny"))
            QVERIFY(::chmod(".", 0777) == 0);
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(3));
        (void)::chmod("katalog.dat", 0666);
        QString powod;
        const QString drugi = dysk->Serwer().isEmpty() ? QString() : dysk->DrugiKomputer(&powod);
        QVERIFY2(dysk->Serwer().isEmpty() || !drugi.isEmpty(), qPrintable(powod));

        PierwszyEdytor pierwszy(dysk->Sciezka(), &uzytkownik, folder->Sciezka() + QStringLiteral("/dom"));
        QVERIFY2(pierwszy.Trzyma(), qPrintable(pierwszy.Opis()));
        QByteArray blokada = CzytajPlik(QString::fromLatin1(kNazwaBlokady));
        // The row shows the fault: the file system names another owner than the holder.
        struct stat st;
        QVERIFY(::stat(kNazwaBlokady, &st) == 0);
        if (rodzaj != QLatin1String("lokalny"))
            QVERIFY2(st.st_uid != uzytkownik.Uid(), "the file system names the lock file's owner rightly here");
        if (drugi.isEmpty()) {
            pierwszy.Zabij();
            QList<QByteArray> linie = blokada.split('\n');
            QVERIFY(linie.size() > 3);
            linie[2] = "PC-W-BIURZE";
            linie[3] = "0123456789abcdef0123456789abcdef";
            blokada = linie.join('\n');
            ZapiszPlik(QString::fromLatin1(kNazwaBlokady), blokada);
        } else {
            QVERIFY(QDir::setCurrent(drugi));
        }
        const DrugiEdytor d = UruchomDrugiEdytor();
        QVERIFY(d.zakonczony && d.start);
        QVERIFY(d.tylkoDoOdczytu);
        QCOMPARE(d.polecenia, QByteArray("0 0 0 0 0"));
        QCOMPARE(d.bledy.size(), 1);
        const QString komputer = drugi.isEmpty() ? QStringLiteral("PC-W-BIURZE") : QSysInfo::machineHostName();
        for (const QString &czesc : {QStringLiteral("zmienia właśnie inny edytor: użytkownik %1 na komputerze %2 (proces nr ")
                                             .arg(uzytkownik.Nazwa(), komputer),
                                     QStringLiteral("od %1)").arg(CzasZBlokady(blokada))})
            QVERIFY2(d.bledy.front().contains(czesc), qPrintable(czesc + QStringLiteral(" not in: ") + d.bledy.front()));
        QVERIFY(QDir::setCurrent(dysk->Sciezka()));
        if (!drugi.isEmpty()) {
            QVERIFY(pierwszy.Zakoncz());
            QVERIFY2(!QFile::exists(QString::fromLatin1(kNazwaBlokady)), "the first editor left its lock file");
        }
    }

    // Two symbolic links in two folders, one on each of two computers, to one catalogue on a
    // share that each mounts (two mounts of it): both meet one lock file, beside the catalogue
    // itself, and the second editor only browses.
    void dwaDowiazania()
    {
        const std::unique_ptr<Dysk> dysk = Zamontuj(QStringLiteral("sshfs"));
        if (!dysk)
            QSKIP(qPrintable(Powod()));
        QString powod;
        const QString drugi = dysk->DrugiKomputer(&powod);
        QVERIFY2(!drugi.isEmpty(), qPrintable(powod));
        QVERIFY(QDir().mkdir(QStringLiteral("dane")));
        ZapiszPlik(QStringLiteral("dane/katalog.dat"), ZestawRekordow(3));
        const QString kuchnia = folder->Sciezka() + QStringLiteral("/kuchnia");
        const QString biuro = folder->Sciezka() + QStringLiteral("/biuro");
        QVERIFY(QDir().mkdir(kuchnia) && QDir().mkdir(biuro));
        QVERIFY(QFile::link(dysk->Sciezka() + QStringLiteral("/dane/katalog.dat"), kuchnia + QStringLiteral("/katalog.dat")));
        QVERIFY(QFile::link(drugi + QStringLiteral("/dane/katalog.dat"), biuro + QStringLiteral("/katalog.dat")));
        QVERIFY(QDir::setCurrent(kuchnia));
        QVERIFY2(okno->Uruchom(), qPrintable(okno->bledy.join(u'\n')));
        QVERIFY2(okno->bledy.isEmpty(), qPrintable(okno->bledy.join(u'\n')));
        QVERIFY(!w()->TylkoDoOdczytu());

        QVERIFY(QDir::setCurrent(biuro));
        const DrugiEdytor d = UruchomDrugiEdytor();
        QVERIFY(d.zakonczony && d.start);
        QVERIFY(d.tylkoDoOdczytu);
        QCOMPARE(d.polecenia, QByteArray("0 0 0 0 0"));
        QCOMPARE(d.bledy.size(), 1);
        QVERIFY2(d.bledy.front().contains(QStringLiteral("proces nr %1").arg(QCoreApplication::applicationPid())),
                 qPrintable(d.bledy.front()));
        QVERIFY(QFile::exists(dysk->Serwer() + QStringLiteral("/dane/") + QLatin1String(kNazwaBlokady)));
        for (const QString &f : {kuchnia, biuro})
            QVERIFY(!QFile::exists(f + u'/' + QLatin1String(kNazwaBlokady)));

        // The first one's insert goes through its link, and the lock file goes with it.
        QVERIFY(QDir::setCurrent(kuchnia));
        okno->Przycisk("plcPrv")->click();
        okno->Przycisk("plcIns")->click();
        QVERIFY2(okno->bledy.isEmpty(), qPrintable(okno->bledy.join(u'\n')));
        okno.reset();
        QVERIFY(QFileInfo(QStringLiteral("katalog.dat")).isSymLink());
        QCOMPARE(QDir(dysk->Serwer() + QStringLiteral("/dane")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("katalog.dat")});
        QCOMPARE(CzytajPlik(dysk->Serwer() + QStringLiteral("/dane/katalog.dat")).size(), 4 * 73);
        QVERIFY(QDir::setCurrent(dysk->Sciezka()));
    }

    // Two editors on two computers start together on a stale lock file of this computer:
    // one takes it over and writes, the other browses, whichever comes first; nothing of the
    // takeover is left in the folder once both end.
    void pozostalaBlokadaNaraz_data()
    {
        QTest::addColumn<QString>("rodzaj");
        QTest::newRow("sshfs") << QStringLiteral("sshfs");
        QTest::newRow("smbnetfs") << QStringLiteral("smbnetfs");
    }
    void pozostalaBlokadaNaraz()
    {
        QFETCH(QString, rodzaj);
        const std::unique_ptr<Dysk> dysk = Zamontuj(rodzaj);
        if (!dysk)
            QSKIP(qPrintable(Powod()));
        QString powod;
        const QString drugi = dysk->DrugiKomputer(&powod);
        QVERIFY2(!drugi.isEmpty(), qPrintable(powod));
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(3));
        QProcess skonczony;
        skonczony.start(QStringLiteral("true"), QStringList{});
        QVERIFY(skonczony.waitForFinished());
        const QByteArray blokada = QStringLiteral("%1\nzwd-edytor\n%2\n%3\n%4\n")
                                           .arg(skonczony.processId() > 0 ? skonczony.processId() : 424242)
                                           .arg(QSysInfo::machineHostName(), QString::fromLatin1(QSysInfo::machineUniqueId()),
                                                QString::fromLatin1(QSysInfo::bootUniqueId()))
                                           .toUtf8();
        for (int runda = 0; runda < 4; ++runda) {
            ZapiszPlik(QString::fromLatin1(kNazwaBlokady), blokada);
            PierwszyEdytor a(dysk->Sciezka());
            PierwszyEdytor b(drugi);
            const DrugiEdytor wa = a.Wynik(), wb = b.Wynik();
            QVERIFY(wa.start && wb.start);
            QVERIFY2(wa.tylkoDoOdczytu != wb.tylkoDoOdczytu,
                     qPrintable(QStringLiteral("round %1: read only %2 and %3; %4 | %5")
                                        .arg(runda).arg(wa.tylkoDoOdczytu).arg(wb.tylkoDoOdczytu)
                                        .arg(wa.bledy.join(u' '), wb.bledy.join(u' '))));
            QVERIFY(a.Zakoncz() && b.Zakoncz());
            QCOMPARE(QDir(dysk->Serwer()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{QStringLiteral("katalog.dat")});
        }
    }

    // The moment of an insert's rename, on a share that replaces no open file and on a local
    // disk: on the share the editor has let go of every descriptor of the catalogue and its
    // copy, and with them of its lock byte, on the local disk it holds them all; either way a
    // second editor that starts then is refused and only browses, kept out on the share by the
    // lock file alone. Afterwards the first editor writes on.
    void drugiEdytorPrzyZastapieniu_data()
    {
        QTest::addColumn<QString>("rodzaj");
        QTest::addColumn<bool>("puszcza"); // whether the descriptors are let go for the rename
        QTest::newRow("lokalny") << QStringLiteral("lokalny") << false;
        QTest::newRow("smbnetfs") << QStringLiteral("smbnetfs") << true;
    }
    void drugiEdytorPrzyZastapieniu()
    {
        QFETCH(QString, rodzaj);
        QFETCH(bool, puszcza);
        const std::unique_ptr<Dysk> dysk = Zamontuj(rodzaj);
        if (!dysk)
            QSKIP(qPrintable(Powod()));
        const QByteArray rekordy = ZestawRekordow(4);
        ZapiszPlik(QStringLiteral("katalog.dat"), rekordy);
        QVERIFY(okno->Uruchom());
        QVERIFY2(okno->bledy.isEmpty(), qPrintable(okno->bledy.join(u'\n')));
        int otwarte = -1;
        DrugiEdytor drugi;
        system::UstawPrzechwyt([&](const system::Wywolanie &w) {
            if (std::strcmp(w.nazwa, "renameat") != 0 || !w.sciezka || std::strcmp(w.sciezka, kNazwaTymczasowa) != 0
                || otwarte >= 0)
                return 0;
            otwarte = 0;
            for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
                otwarte += QFileInfo(fd.symLinkTarget()).fileName().startsWith(QStringLiteral("katalog."), Qt::CaseInsensitive);
            drugi = UruchomDrugiEdytor();
            return 0;
        });
        okno->Przycisk("plcIns")->click();
        system::UstawPrzechwyt(nullptr);
        QVERIFY2(okno->bledy.isEmpty(), qPrintable(okno->bledy.join(u'\n')));
        QCOMPARE(otwarte == 0, puszcza);
        // Holding its lock byte, the first editor keeps the second from starting at all; with
        // the lock byte let go, the lock file sends the second one to browse.
        QVERIFY(drugi.zakonczony);
        QCOMPARE(drugi.start, puszcza);
        QCOMPARE(drugi.bledy.size(), 1);
        QVERIFY2(drugi.bledy.front().contains(puszcza ? QStringLiteral("zmienia właśnie inny edytor")
                                                      : QStringLiteral("jest już otwarty w innym oknie edytora")),
                 qPrintable(drugi.bledy.front()));
        if (puszcza) {
            QVERIFY(drugi.tylkoDoOdczytu);
            QCOMPARE(drugi.polecenia, QByteArray("0 0 0 0 0"));
        }
        QVERIFY2(QFile::exists(QString::fromLatin1(kNazwaBlokady)), "the second editor removed the first one's lock file");
        QCOMPARE(w()->PodajIlosc(), 5);
        OdpowiedzOknu(QMessageBox::Yes);
        okno->Przycisk("plcDel")->click();
        QVERIFY2(okno->bledy.isEmpty(), qPrintable(okno->bledy.join(u'\n')));
        okno.reset();
        ZostalSamKatalog(*dysk, rekordy);
    }

    // Where the descriptors were let go for the rename (a share), each step after it fails:
    // a refused rename leaves the old catalogue open again for writing and no copy; one that
    // removed the catalogue before it failed (as a client that removes, then renames, would)
    // is tried again onto the free name and goes through, or, refused for good, leaves the new
    // catalogue as KATALOG.TMP for the next start's restore; a refused reopen or relock leaves
    // the new catalogue whole under its name and the window only browsing. Every case says
    // what happened, and nothing is lost.
    void puszczoneNiepowodzenia_data()
    {
        QTest::addColumn<QString>("krok");
        QTest::addColumn<bool>("razem"); // whether the failure repeats at every try
        QTest::newRow("rename refused") << QStringLiteral("renameat") << false;
        QTest::newRow("rename removed the catalogue, once") << QStringLiteral("unlink") << false;
        QTest::newRow("rename removed the catalogue, then refused") << QStringLiteral("unlink") << true;
        QTest::newRow("reopen refused") << QStringLiteral("openat") << false;
        QTest::newRow("relock refused") << QStringLiteral("fcntl") << false;
        QTest::newRow("another file under the name at the reopen") << QStringLiteral("obcy") << false;
    }
    void puszczoneNiepowodzenia()
    {
        QFETCH(QString, krok);
        QFETCH(bool, razem);
        const std::unique_ptr<Dysk> dysk = Zamontuj(QStringLiteral("smbnetfs"));
        if (!dysk)
            QSKIP(qPrintable(Powod()));
        const QByteArray rekordy = ZestawRekordow(4);
        ZapiszPlik(QStringLiteral("katalog.dat"), rekordy);
        QVERIFY(okno->Uruchom());
        QVERIFY2(okno->bledy.isEmpty(), qPrintable(okno->bledy.join(u'\n')));
        okno->Przycisk("plcPrv")->click();
        const int za = w()->PodajBiezacy();
        const QByteArray wstawione = rekordy.left(za * 73) + QByteArray(73, '\0') + rekordy.mid(za * 73);
        bool zastapiony = false, odmowiony = false;
        system::UstawPrzechwyt([&](const system::Wywolanie &w) {
            const bool zamiana =
                    std::strcmp(w.nazwa, "renameat") == 0 && w.sciezka && std::strcmp(w.sciezka, kNazwaTymczasowa) == 0;
            if (zamiana && razem && odmowiony)
                return int(EBUSY);
            if (odmowiony)
                return 0;
            if (zamiana) {
                if (krok == QLatin1String("renameat"))
                    return odmowiony = true, int(EIO);
                if (krok == QLatin1String("unlink"))
                    return odmowiony = true, ::unlink(w.cel) == 0 ? int(EBUSY) : int(errno);
                zastapiony = true;
                return 0;
            }
            const bool katalog = w.sciezka && RowneBezWielkosci(w.sciezka, "katalog.dat");
            // Another program puts its own file in the catalogue's place just before the reopen.
            if (zastapiony && krok == QLatin1String("obcy") && katalog && std::strcmp(w.nazwa, "openat") == 0) {
                ZapiszPlik(QStringLiteral("obcy"), ZestawRekordow(2));
                return odmowiony = true, ::rename("obcy", w.sciezka) == 0 ? 0 : int(errno);
            }
            if (zastapiony && w.nazwa == krok && (krok == QLatin1String("fcntl") || katalog))
                return odmowiony = true, int(EIO);
            return 0;
        });
        okno->Przycisk("plcIns")->click();
        system::UstawPrzechwyt(nullptr);
        QVERIFY(odmowiony);
        if (krok == QLatin1String("unlink") && !razem) {
            QVERIFY2(okno->bledy.isEmpty(), qPrintable(okno->bledy.join(u'\n')));
            QVERIFY(!(*okno)->TylkoDoOdczytu());
            okno.reset();
            ZostalSamKatalog(*dysk, wstawione);
            return;
        }
        // One box, even where no file is left to read: it says why.
        QVERIFY2(okno->bledy.size() == 1, qPrintable(okno->bledy.join(u'\n')));
        const QString blad = okno->bledy.front();
        if (krok == QLatin1String("renameat")) {
            QVERIFY2(blad.contains(QStringLiteral("Nie można zastąpić katalogu jego nową wersją")), qPrintable(blad));
            QCOMPARE(Wpisy(), QStringList{QStringLiteral("katalog.dat")});
            QCOMPARE(w()->PodajIlosc(), 4);
            // Open and locked again: the commands write on.
            while (w()->PodajBiezacy() > za)
                okno->Przycisk("plcPrv")->click();
            okno->Przycisk("plcIns")->click();
            QVERIFY2(okno->bledy.size() == 1, qPrintable(okno->bledy.join(u'\n')));
            okno.reset();
            ZostalSamKatalog(*dysk, wstawione);
            return;
        }
        QVERIFY(TylkoPrzegladanie(*okno));
        // Browsing a handle that holds no file says so in Polish, and how to go on.
        if (!(*okno)->Otwarty()) {
            QVERIFY(w()->PodajBiezacy() > 1);
            okno->Przycisk("plcPrv")->click();
            QVERIFY2(okno->bledy.size() == 2 && okno->bledy.back().contains(QStringLiteral("uruchom edytor ponownie")),
                     qPrintable(okno->bledy.join(u'\n')));
        }
        if (krok == QLatin1String("unlink")) {
            // The catalogue did change: its new version waits for the restore.
            QVERIFY2(blad.contains(QStringLiteral("zaproponuje jej przywrócenie"))
                             && !blad.contains(QStringLiteral("nie został zmieniony")),
                     qPrintable(blad));
            QCOMPARE(Wpisy(), QStringList{QString::fromLatin1(kNazwaTymczasowa)});
            QCOMPARE(CzytajPlik(QString::fromLatin1(kNazwaTymczasowa)), wstawione);
            okno.reset();
            OdpowiedzOknu(QMessageBox::Yes);
            okno = std::make_unique<OknoTestowe>();
            QVERIFY(okno->Uruchom());
            QVERIFY2(okno->bledy.isEmpty(), qPrintable(okno->bledy.join(u'\n')));
            QCOMPARE(w()->PodajIlosc(), 5);
            while (w()->PodajBiezacy() > za + 1)
                okno->Przycisk("plcPrv")->click();
            OdpowiedzOknu(QMessageBox::Yes);
            okno->Przycisk("plcDel")->click();
            QVERIFY2(okno->bledy.isEmpty(), qPrintable(okno->bledy.join(u'\n')));
            okno.reset();
            ZostalSamKatalog(*dysk, rekordy);
            return;
        }
        QVERIFY2(blad.contains(QStringLiteral("Katalog został zmieniony, ale"))
                         && blad.contains(QStringLiteral("uruchom go ponownie")),
                 qPrintable(blad));
        const bool obcy = krok == QLatin1String("obcy");
        QVERIFY2(!obcy || blad.contains(QStringLiteral("zastał inny plik")), qPrintable(blad));
        okno.reset();
        // The other program's file is left as it put it.
        ZostalSamKatalog(*dysk, obcy ? ZestawRekordow(2) : wstawione);
    }

    // A process killed at each system call of an insert or a delete: the catalogue is the old
    // or the new one, under one name, and the next start opens it and rewrites it, leaving
    // nothing else in the folder.
    void zabicie_data()
    {
        QTest::addColumn<QString>("rodzaj");
        QTest::addColumn<bool>("rozsun");
        // fusefat spins at full load after a writer was killed in its middle: its own fault.
        for (const QString &rodzaj : Dysk::Rodzaje()) {
            if (rodzaj == QLatin1String("fusefat"))
                continue;
            QTest::addRow("%s, delete", qPrintable(rodzaj)) << rodzaj << false;
            QTest::addRow("%s, insert", qPrintable(rodzaj)) << rodzaj << true;
        }
    }
    void zabicie()
    {
        QFETCH(QString, rodzaj);
        QFETCH(bool, rozsun);
        const std::unique_ptr<Dysk> dysk = Zamontuj(rodzaj);
        if (!dysk)
            QSKIP(qPrintable(Powod()));
        const int n = 300;
        const QByteArray przed = ZestawRekordow(n);
        const int punkty = ZabijanyPrzyKazdymWywolaniu(
                przed, n / 2, rozsun,
                [&] {
                    for (const QString &w : QDir(QStringLiteral(".")).entryList(QDir::Files | QDir::Hidden | QDir::System))
                        QVERIFY(QFile::remove(w));
                    ZapiszPlik(QStringLiteral("katalog.dat"), przed);
                },
                [&](const QByteArray &rekordy) { ZostalSamKatalog(*dysk, rekordy); });
        if (QTest::currentTestFailed())
            return;
        QVERIFY(punkty > 5);
    }

    // The start-up's restore of a KATALOG.TMP that an interrupted rewrite left without a
    // catalogue: on exFAT and FAT there are no hard links to rename it by.
    void przywrocenie_data() { WierszNaDysk(); }
    void przywrocenie()
    {
        QFETCH(QString, rodzaj);
        const std::unique_ptr<Dysk> dysk = Zamontuj(rodzaj);
        if (!dysk)
            QSKIP(qPrintable(Powod()));
        ZapiszPlik(QStringLiteral("KATALOG.TMP"), ZestawRekordow(5));
        OdpowiedzOknu(QMessageBox::Yes);
        QVERIFY(okno->Uruchom());
        QVERIFY2(okno->bledy.isEmpty(), qPrintable(okno->bledy.join(u'\n')));
        QCOMPARE(w()->PodajIlosc(), 5);
        OdpowiedzOknu(QMessageBox::Yes);
        okno->Przycisk("plcDel")->click();
        QVERIFY2(okno->bledy.isEmpty(), qPrintable(okno->bledy.join(u'\n')));
        okno.reset();
        ZostalSamKatalog(*dysk, ZestawRekordow(5).left(4 * 73));
    }
};

int main(int argc, char *argv[])
{
    QApplication aplikacja(argc, argv);
    tst_dyski test;
    const int wynik = QTest::qExec(&test, argc, argv);
    g_pominiete.removeDuplicates();
    g_nieobslugiwane.removeDuplicates();
    for (const QString &p : std::as_const(g_pominiete))
        std::printf("SKIP: %s\n", qPrintable(p));
    for (const QString &p : std::as_const(g_nieobslugiwane))
        std::printf("NOT YET: %s\n", qPrintable(p));
    return wynik == 0 && !g_pominiete.isEmpty() ? 77 : wynik;
}

#include "tst_dyski.moc"
