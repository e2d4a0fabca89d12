// SPDX-License-Identifier: GPL-3.0-or-later
// Other programs beside the editor: a second editor on the same catalogue, a program that
// replaces, removes, appends to or truncates the catalogue while the editor has it open, a
// catalogue reached through a symlink or shared with other users, one that is read-only,
// and one with more records than a record number can address.

#include "okno_pomoc.h"
#include "blokada_katalogu.h"
#include "rewrite.h"
#include "platforma.h"
#include "wywolania.h"
#include "teksty_pl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QtEndian>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <grp.h>
#include <pwd.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace katalog;

namespace {

enum class Zmiana { Zastapiony, Usuniety, Dopisany, Obciety, KopiaWMiejscu, RekordWMiejscu, InnyRekordWMiejscu };
enum class Polecenie { Zapisz, Nowy, Wstaw, Usun };
// What a command does after another program's change: it lands, it is refused, or ZAPISZ
// asks first.
enum class Skutek { Laduje, Odmowa, Pyta };

// Another program changes katalog.dat in place, keeping its inode and its length.
enum class WMiejscu { Kopia, Rekord, InnyRekord };
void ZmienWMiejscu(WMiejscu z, int pokazany)
{
    const int fd = ::open("katalog.dat", O_WRONLY | O_CLOEXEC | (z == WMiejscu::Kopia ? O_TRUNC : 0));
    if (fd < 0)
        qFatal("open: %s", std::strerror(errno));
    QByteArray dane;
    off_t pozycja = 0;
    switch (z) {
    case WMiejscu::Kopia: { // cp backup.dat katalog.dat: the backup holds the same records in reverse
        const QByteArray piec = ZestawRekordow(5);
        for (int i = 5; i >= 1; --i)
            dane += RekordZPliku(piec, i);
        break;
    }
    case WMiejscu::Rekord:
        dane = Bajty(Przyklad(QStringLiteral("OBCY"), 9));
        pozycja = off_t(pokazany - 1) * 73;
        break;
    case WMiejscu::InnyRekord:
        dane = Bajty(Przyklad(QStringLiteral("OBCY"), 9));
        pozycja = 0;
        break;
    }
    if (::pwrite(fd, dane.constData(), size_t(dane.size()), pozycja) != dane.size() || ::close(fd) != 0)
        qFatal("pwrite: %s", std::strerror(errno));
}


// What another program does to katalog.dat; the catalogue's bytes afterwards, as that
// program left them, or an empty array when there is no catalogue any more.
QByteArray Zmien(Zmiana z)
{
    switch (z) {
    case Zmiana::Zastapiony:
        ZapiszPlik(QStringLiteral("nowy.dat"), ZestawRekordow(3));
        if (::rename("nowy.dat", "katalog.dat") != 0)
            qFatal("rename: %s", std::strerror(errno));
        break;
    case Zmiana::Usuniety:
        ::unlink("katalog.dat");
        return {};
    case Zmiana::Dopisany: {
        QFile f(QStringLiteral("katalog.dat"));
        if (!f.open(QIODevice::Append) || f.write(Bajty(Przyklad(QStringLiteral("OBCY"), 9))) != 73)
            qFatal("append failed");
        break;
    }
    case Zmiana::Obciety:
        if (::truncate("katalog.dat", 4 * 73) != 0)
            qFatal("truncate: %s", std::strerror(errno));
        break;
    case Zmiana::KopiaWMiejscu:
    case Zmiana::RekordWMiejscu:
    case Zmiana::InnyRekordWMiejscu:
        ZmienWMiejscu(WMiejscu(int(z) - int(Zmiana::KopiaWMiejscu)), 3);
        break;
    }
    return CzytajPlik(QStringLiteral("katalog.dat"));
}

QByteArray Xattr(const char *plik, const char *nazwa)
{
    char wartosc[256];
    const ssize_t n = ::getxattr(plik, nazwa, wartosc, sizeof wartosc);
    return n < 0 ? QByteArray() : QByteArray(wartosc, int(n));
}

// A POSIX access ACL in the kernel's xattr form (version 2, then tag, permissions, id per
// entry, in tag order): the owner rw, user `nobody` rw, the group r, mask rw, others r.
QByteArray PrzykladowaAcl(uid_t uzytkownik)
{
    QByteArray acl;
    const auto dopisz = [&acl](quint32 v, int bajty) {
        for (int i = 0; i < bajty; ++i)
            acl.append(char((v >> (8 * i)) & 0xff));
    };
    dopisz(2, 4);
    const struct { quint16 znacznik, prawa; quint32 id; } wpisy[] = {
        {0x01, 6, quint32(-1)}, {0x02, 6, uzytkownik}, {0x04, 4, quint32(-1)}, {0x10, 6, quint32(-1)}, {0x20, 4, quint32(-1)}};
    for (const auto &w : wpisy)
        dopisz(w.znacznik, 2), dopisz(w.prawa, 2), dopisz(w.id, 4);
    return acl;
}

// Sets or clears the immutable flag, which refuses opening for writing even to root.
bool UstawNiezmiennosc(const char *plik, bool wlacz)
{
    const int fd = ::open(plik, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flagi = 0;
    bool udane = ::ioctl(fd, FS_IOC_GETFLAGS, &flagi) == 0;
    if (udane) {
        flagi = wlacz ? flagi | FS_IMMUTABLE_FL : flagi & ~FS_IMMUTABLE_FL;
        udane = ::ioctl(fd, FS_IOC_SETFLAGS, &flagi) == 0;
    }
    ::close(fd);
    return udane;
}

QString Sciezka(const QString &nazwa) { return QDir::current().canonicalPath() + u'/' + nazwa; }

// Starts the window in `folder`, whose katalog.dat leads through links to a catalogue of
// three records. Refused: one message naming the link `podlozone`, its target `cel` and its
// owner `kto`, and no catalogue open; else the catalogue open with no message. Either way
// the files `nietkniete` keep their bytes. Every check is made, and a failure lists all that
// differed, with the messages the editor gave.
void UruchomPrzezDowiazanie(const QString &folder, bool odmowa, const QString &podlozone, const QString &cel,
                            const QString &kto, const QList<QPair<QString, QByteArray>> &nietkniete)
{
    QVERIFY(QDir::setCurrent(folder));
    OknoTestowe okno;
    const bool uruchomiony = okno.Uruchom();
    QVERIFY(QDir::setCurrent(QStringLiteral("..")));
    QStringList rozne;
    if (uruchomiony == odmowa)
        rozne << (uruchomiony ? QStringLiteral("the editor started") : QStringLiteral("the editor did not start"));
    for (const auto &[plik, bajty] : nietkniete)
        if (CzytajPlik(plik) != bajty)
            rozne << QStringLiteral("%1 changed").arg(plik);
    if (odmowa) {
        if (okno.bledy.size() != 1)
            rozne << QStringLiteral("%1 messages, not one").arg(okno.bledy.size());
        else
            for (const QString &nazwane : {Sciezka(podlozone), cel, kto})
                if (!okno.bledy.front().contains(nazwane))
                    rozne << QStringLiteral("the refusal does not name %1").arg(nazwane);
        // How to put a link of one's own in its place.
        if (okno.bledy.size() == 1 && !okno.bledy.front().contains(QStringLiteral("ln -s %1 %2").arg(cel, Sciezka(podlozone))))
            rozne << QStringLiteral("the refusal does not say how to replace the link");
        if (okno->Otwarty())
            rozne << QStringLiteral("a catalogue is open");
    } else {
        if (!okno.bledy.isEmpty())
            rozne << QStringLiteral("a message was shown");
        if (uruchomiony && okno->PodajIlosc() != 3)
            rozne << QStringLiteral("%1 records, not 3").arg(okno->PodajIlosc());
    }
    QVERIFY2(rozne.isEmpty(), qPrintable(rozne.join(QStringLiteral("; ")) + QStringLiteral("\nMessages: ")
                                        + (okno.bledy.isEmpty() ? QStringLiteral("none") : okno.bledy.join(QStringLiteral("\n---\n")))));
}

// Runs `dzialanie` in a child process as the user and group `uid`; true when it succeeded.
bool JakoUzytkownik(uid_t uid, const std::function<bool()> &dzialanie)
{
    const pid_t dziecko = ::fork();
    if (dziecko == 0) {
        const bool udane = ::setresgid(uid, uid, uid) == 0 && ::setgroups(0, nullptr) == 0
                && ::setresuid(uid, uid, uid) == 0 && dzialanie();
        ::_exit(udane ? 0 : 1);
    }
    int status = 0;
    return dziecko > 0 && ::waitpid(dziecko, &status, 0) == dziecko && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

class tst_obce_zmiany : public TestOkna
{
    Q_OBJECT

private slots:

    // The catalogue held open here stands for another editor's: the lock belongs to the
    // open file, so it keeps out a second opening in this process as in another.
    void drugiEdytorNieStartuje()
    {
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(3));
        PlikKatalogu pierwszy;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, pierwszy).Udany());
        {
            OknoTestowe drugi;
            QVERIFY(!drugi.Uruchom());
            QCOMPARE(drugi.bledy.size(), 1);
            const QString &tekst = drugi.bledy.front();
            QVERIFY2(tekst.contains(Sciezka(QStringLiteral("katalog.dat"))
                                    + QStringLiteral(" jest już otwarty w innym oknie edytora")), qPrintable(tekst));
            QVERIFY(!drugi->Otwarty());
        }
        QCOMPARE(Wpisy(), QStringList{"katalog.dat"});
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), ZestawRekordow(3));
        // The first one still writes, and lets the next editor in once it closes.
        QVERIFY(ZapiszRekord(pierwszy, 1, Przyklad(QStringLiteral("PIERWSZY"))).Udany());
        QVERIFY(ZamknijKatalog(pierwszy).Udany());
        OknoTestowe trzeci;
        QVERIFY(trzeci.Uruchom());
        QCOMPARE(trzeci.Teksty().front(), QStringLiteral("T3"));
    }

    // Where the system has no locks to give (a kernel without open file description locks, a
    // file system without locks, an NFS mount whose lock service does not answer), the editor
    // starts without one and its saves and inserts work; a lock that fails otherwise refuses
    // the start, with the reason.
    void bezBlokad_data()
    {
        QTest::addColumn<int>("blad");
        QTest::addColumn<bool>("startuje");
        QTest::newRow("EINVAL: no such locks in the kernel") << int(EINVAL) << true;
        QTest::newRow("EOPNOTSUPP: no locks on this file system") << int(EOPNOTSUPP) << true;
        QTest::newRow("ENOLCK: the lock service does not answer") << int(ENOLCK) << true;
        QTest::newRow("EIO: the lock failed") << int(EIO) << false;
    }
    void bezBlokad()
    {
        QFETCH(int, blad);
        QFETCH(bool, startuje);
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(3));
        Wywolania wywolania;
        wywolania.ZawiedzNazwane("fcntl", blad, true);
        OknoTestowe okno;
        QCOMPARE(okno.Uruchom(), startuje);
        QVERIFY(wywolania.Ile("fcntl") > 0);
        if (!startuje) {
            QCOMPARE(okno.bledy.size(), 1);
            QVERIFY2(okno.bledy.front().contains(PowodSystemowy(blad)), qPrintable(okno.bledy.front()));
            QCOMPARE(Wpisy(), QStringList{"katalog.dat"});
            QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), ZestawRekordow(3));
            return;
        }
        QCOMPARE(okno.bledy, QStringList{});
        okno.Przycisk("plcEdit")->click();
        okno.Pole("txtTyp")->setText(QStringLiteral("BEZ BLOKAD"));
        okno.Przycisk("plcSave")->click();
        okno.Przycisk("plcIns")->click();
        QCOMPARE(okno.bledy, QStringList{});
        const QByteArray oczekiwany = ZestawRekordow(2) + Bajty(Przyklad(QStringLiteral("BEZ BLOKAD"), 3));
        QCOMPARE(Wpisy(), QStringList{NazwaPoPrzepisaniu()});
        QCOMPARE(CzytajPlik(Wpisy().front()), oczekiwany);
    }

    // Another editor's rewrite lands between this editor's open and its lock: the old file,
    // which nobody locks any more, must not be taken for the catalogue.
    void blokadaPoZastapieniuPrzedBlokada()
    {
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(3));
        ZapiszPlik(QStringLiteral("nowy"), ZestawRekordow(2));
        int inny = -1; // the other editor's new catalogue, locked as its rewrite locks it
        system::UstawPrzechwyt([&inny](const char *w) {
            if (qstrcmp(w, "fcntl") || inny >= 0)
                return 0;
            inny = ::open("nowy", O_RDWR | O_CLOEXEC);
            struct flock blokada = {};
            blokada.l_type = F_WRLCK;
            blokada.l_whence = SEEK_SET;
            blokada.l_start = platforma::kPozycjaBlokady;
            blokada.l_len = 1;
            if (inny < 0 || ::fcntl(inny, F_OFD_SETLK, &blokada) != 0 || ::rename("nowy", "katalog.dat") != 0)
                qFatal("cannot stand in for the other editor: %s", std::strerror(errno));
            return 0;
        });
        PlikKatalogu drugi;
        const Status s = OtworzKatalog(kNazwaKatalogu, drugi);
        system::UstawPrzechwyt(nullptr);
        ::close(inny);
        QVERIFY2(!s.Udany() && s.Komunikat().contains(QStringLiteral("innym oknie edytora")), qPrintable(s.Komunikat()));
        QVERIFY(!drugi.Otwarty());
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), ZestawRekordow(2));

        // A look at the name that fails is reported as such, not as another editor, and
        // leaves nothing locked.
        system::UstawPrzechwyt([](const char *w) { return qstrcmp(w, "fstatat") ? 0 : EIO; });
        const Status znowu = OtworzKatalog(kNazwaKatalogu, drugi);
        system::UstawPrzechwyt(nullptr);
        QVERIFY2(!znowu.Udany() && znowu.KodBledu() == EIO && !znowu.Komunikat().contains(QStringLiteral("innym oknie")),
                 qPrintable(znowu.Komunikat()));
        QVERIFY(OtworzKatalog(kNazwaKatalogu, drugi).Udany());
    }

    // The lock goes over to the copy that a rewrite puts in the catalogue's place.
    void blokadaPrzechodziNaNowyKatalog()
    {
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(3));
        PlikKatalogu pierwszy;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, pierwszy).Udany());
        QVERIFY(UsunRekord(pierwszy, 3, 2).status.Udany());
        PlikKatalogu drugi;
        const Status s = OtworzKatalog(kNazwaKatalogu, drugi);
        QVERIFY(!s.Udany());
        QVERIFY(s.Komunikat().contains(QStringLiteral("innym oknie edytora")));
    }

    // Another program makes a second catalogue whose name differs only in case while the
    // window is open: WSTAW and USUŃ refuse, naming the folder and both names, say once that
    // the catalogue was not changed, and give no advice about disk space or rights that
    // have nothing to do with it.
    void dwieNazwyPrzedPrzepisaniem_data()
    {
        QTest::addColumn<QString>("przycisk");
        QTest::addColumn<QString>("czego");
        QTest::newRow("WSTAW") << "plcIns" << "wstawić rekordu";
        QTest::newRow("USUŃ") << "plcDel" << "usunąć rekordu";
    }
    void dwieNazwyPrzedPrzepisaniem()
    {
        QFETCH(QString, przycisk);
        QFETCH(QString, czego);
        if (!NazwyRozrozniajaWielkosc())
            QSKIP("names that differ only in case are one name here");
        OknoTestowe okno;
        QVERIFY(okno.Uruchom(ZestawRekordow(3)));
        ZapiszPlik(QStringLiteral("Katalog.dat"), ZestawRekordow(1));
        if (przycisk == "plcDel")
            GdyOknoModalne([](QWidget *w) { qobject_cast<QMessageBox *>(w)->button(QMessageBox::Yes)->click(); },
                           QStringLiteral("the delete question"));
        okno.Przycisk(qPrintable(przycisk))->click();
        QVERIFY(!okno.bledy.isEmpty());
        const QString komunikat = okno.bledy.back();
        QVERIFY2(komunikat.contains(QStringLiteral("W folderze %1 jest kilka plików o nazwie katalog.dat")
                                            .arg(FolderRoboczy()))
                         && komunikat.contains(QStringLiteral("Katalog.dat, katalog.dat."))
                         && komunikat.contains(QStringLiteral("Nie udało się %1; katalog nie został zmieniony.").arg(czego))
                         && komunikat.count(QStringLiteral("nie został zmieniony")) == 1
                         && !komunikat.contains(QStringLiteral("wolne miejsce")),
                 qPrintable(komunikat));
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), ZestawRekordow(3));
        QCOMPARE(CzytajPlik(QStringLiteral("Katalog.dat")), ZestawRekordow(1));
        QVERIFY(QFile::remove(QStringLiteral("Katalog.dat")));
        okno.Przycisk("plcKoniec")->click();
        QCOMPARE(okno.kodWyjscia, 0);
    }

    // An editor that browses because another computer's editor holds the lock file still
    // browses after the catalogue program puts a new file in the catalogue's place, also when
    // that editor has closed meanwhile: it was told to start again to make changes, and
    // without the lock file a third editor could write beside it.
    void przegladanieZostajePoZastapieniu_data()
    {
        QTest::addColumn<bool>("posiadaczZamknal");
        QTest::newRow("holder still open") << false;
        QTest::newRow("holder closed before the rename") << true;
    }
    void przegladanieZostajePoZastapieniu()
    {
        QFETCH(bool, posiadaczZamknal);
        const QByteArray cudza = "4321\nzwd-edytor\ninnykomp\n\n";
        const QString blokada = QString::fromLatin1(kNazwaBlokady);
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(3));
        ZapiszPlik(blokada, cudza);
        OknoTestowe okno;
        QVERIFY(okno.Uruchom());
        QVERIFY(okno->TylkoDoOdczytu());
        QCOMPARE(okno.bledy.size(), 1);
        QVERIFY2(okno.bledy.front().contains(QStringLiteral("innykomp")), qPrintable(okno.bledy.front()));
        okno.bledy.clear();
        if (posiadaczZamknal)
            QVERIFY(QFile::remove(blokada));
        ZapiszPlik(QStringLiteral("nowy"), ZestawRekordow(4));
        QVERIFY(::rename("nowy", "katalog.dat") == 0);
        QTRY_COMPARE(okno->PodajIlosc(), 4);
        QVERIFY(okno->TylkoDoOdczytu());
        for (const char *przycisk : {"plcEdit", "plcSave", "plcNew", "plcIns", "plcDel"})
            QVERIFY2(!okno.Przycisk(przycisk)->isEnabled(), przycisk);
        okno->plcSave_Click();
        QCOMPARE(okno.bledy.size(), 1);
        QVERIFY2(okno.bledy.front().contains(QStringLiteral("tylko do odczytu")), qPrintable(okno.bledy.front()));
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), ZestawRekordow(4));
        // Browsing takes no lock file of its own, and leaves the other editor's alone.
        QCOMPARE(QFile::exists(blokada), !posiadaczZamknal);
        if (!posiadaczZamknal)
            QCOMPARE(CzytajPlik(blokada), cudza);
        okno.Przycisk("plcKoniec")->click();
        QCOMPARE(okno.kodWyjscia, 0);
    }

    // Another program changes the catalogue while the editor shows record 3 with typing in
    // it, and a command comes before the window has followed the change: it replaces the
    // file by a rename, removes, appends to or truncates it, or writes into it in place (cp
    // of a backup, a record written). Only what the command puts at risk refuses: every
    // command is refused on a removed file, WSTAW and USUŃ on a changed shown record, and
    // ZAPISZ then asks whether to write the typing over it; all else lands on the file as the
    // other program left it, keeping its records. A refusal asks for no restart: the same
    // session saves, inserts and deletes afterwards.
    void zmianaZZewnatrz_data()
    {
        QTest::addColumn<int>("zmiana");
        QTest::addColumn<int>("polecenie");
        QTest::addColumn<bool>("pusty"); // the editor started on an empty catalogue
        QTest::addColumn<int>("skutek");
        const char *zmiany[] = {"replaced", "removed", "appended", "truncated",
                                "backup copied over", "shown record written", "another record written"};
        const char *polecenia[] = {"save", "new", "insert", "delete"};
        for (int z = 0; z < 7; ++z)
            for (int p = 0; p < 4; ++p) {
                Skutek skutek = Skutek::Laduje;
                if (Zmiana(z) == Zmiana::Usuniety)
                    skutek = Skutek::Odmowa;
                else if (Zmiana(z) == Zmiana::RekordWMiejscu && Polecenie(p) == Polecenie::Zapisz)
                    skutek = Skutek::Pyta;
                else if (Zmiana(z) == Zmiana::RekordWMiejscu && Polecenie(p) != Polecenie::Nowy)
                    skutek = Skutek::Odmowa;
                QTest::addRow("%s, %s", zmiany[z], polecenia[p]) << z << p << false << int(skutek);
            }
        QTest::addRow("empty catalogue appended to, save")
                << int(Zmiana::Dopisany) << int(Polecenie::Zapisz) << true << int(Skutek::Pyta);
        QTest::addRow("empty catalogue appended to, new")
                << int(Zmiana::Dopisany) << int(Polecenie::Nowy) << true << int(Skutek::Laduje);
    }
    void zmianaZZewnatrz()
    {
        QFETCH(int, zmiana);
        QFETCH(int, polecenie);
        QFETCH(bool, pusty);
        QFETCH(int, skutek);
        OknoTestowe okno;
        QVERIFY(okno.Uruchom(pusty ? QByteArray() : ZestawRekordow(5)));
        if (!pusty) {
            okno.Przycisk("plcPrv")->click();
            okno.Przycisk("plcPrv")->click();
        }
        const std::int32_t k = okno->PodajBiezacy();
        okno.Przycisk("plcEdit")->click();
        okno.Pole("txtTyp")->setText(QStringLiteral("WPISANY"));
        const QStringList pola = okno.Teksty();

        const QByteArray obcy = Zmien(Zmiana(zmiana));
        const QStringList wpisy = Wpisy();
        const int n = int(obcy.size() / 73);
        const char *przyciski[] = {"plcSave", "plcNew", "plcIns", "plcDel"};
        const Polecenie p = Polecenie(polecenie);
        if (Skutek(skutek) == Skutek::Pyta)
            GdyOknoModalne([](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                QVERIFY(box && box->objectName() == QStringLiteral("pytanieOZapis"));
                QVERIFY2(box->text().contains(QStringLiteral("Inny program zmienił rekord")), qPrintable(box->text()));
                box->button(QMessageBox::Yes)->click();
            }, QStringLiteral("the question whether to write over the other program's record"));
        if (Skutek(skutek) != Skutek::Odmowa && p == Polecenie::Usun)
            GdyOknoModalne([](QWidget *w) { qobject_cast<QMessageBox *>(w)->button(QMessageBox::Yes)->click(); },
                           QStringLiteral("the delete question"));
        okno.Przycisk(przyciski[polecenie])->click();

        if (Skutek(skutek) == Skutek::Odmowa) {
            QCOMPARE(okno.bledy.size(), 1);
            QVERIFY2(okno.bledy.front().contains(QStringLiteral("Inny program"))
                             && !okno.bledy.front().contains(QStringLiteral("ponownie")),
                     qPrintable(okno.bledy.front()));
            // Not a byte of the other program's file changed, and nothing else was created.
            QCOMPARE(Wpisy(), wpisy);
            if (!obcy.isEmpty())
                QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), obcy);
            if (Zmiana(zmiana) == Zmiana::Usuniety) // no other file to show: the typing stays
                QCOMPARE(okno.Teksty(), pola);
            else // the fields, locked by the command, show the record as it is now
                QCOMPARE(okno.Pole("txtTyp")->text(), QStringLiteral("OBCY"));
            if (Zmiana(zmiana) == Zmiana::Usuniety) {
                // The box says what the user can do; repeating the command would not help.
                QVERIFY2(okno.bledy.front().contains(QStringLiteral("nie ma teraz pliku katalogu"))
                                 && !okno.bledy.front().contains(QStringLiteral("powtórzyć"))
                                 && !okno.bledy.front().contains(QStringLiteral("zapyta")),
                         qPrintable(okno.bledy.front()));
                // The catalogue put back is taken over by itself, and the session goes on.
                okno.bledy.clear();
                ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(6));
                QTRY_COMPARE(okno->PodajIlosc(), 6);
                okno.bledy.clear();
            }
        } else {
            QVERIFY2(okno.bledy.isEmpty(), qPrintable(okno.bledy.join(u'\n')));
            QByteArray oczekiwane = obcy;
            std::int32_t ilosc = n;
            switch (p) {
            case Polecenie::Zapisz: {
                const QByteArray zapisany = RekordZPliku(CzytajPlik(QStringLiteral("katalog.dat")), k);
                QCOMPARE(Dekoduj(*reinterpret_cast<const RekordBajty *>(zapisany.constData())).Typ.trimmed(),
                         QStringLiteral("WPISANY"));
                oczekiwane.replace((k - 1) * 73, 73, zapisany);
                break;
            }
            case Polecenie::Nowy:
                oczekiwane += Bajty(PustyRekord());
                ilosc = n + 1;
                break;
            case Polecenie::Wstaw:
                if (k < n)
                    oczekiwane.insert(k * 73, QByteArray(73, '\0'));
                ilosc = n + 1;
                break;
            case Polecenie::Usun:
                oczekiwane.remove((k - 1) * 73, 73);
                ilosc = n - 1;
                break;
            }
            QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")).size() ? CzytajPlik(QStringLiteral("katalog.dat"))
                                                                          : CzytajPlik(QStringLiteral("KATALOG.DAT")),
                     oczekiwane);
            QCOMPARE(okno->PodajIlosc(), ilosc);
        }

        // The same session goes on: a save, an insert and a delete land.
        okno.bledy.clear();
        okno.Przycisk("plcEdit")->click();
        okno.Pole("txtTyp")->setText(QStringLiteral("DALEJ"));
        okno.Przycisk("plcSave")->click();
        QVERIFY2(okno.bledy.isEmpty(), qPrintable(okno.bledy.join(u'\n')));
        const QString nazwa = Wpisy().front();
        const QByteArray poZapisie = CzytajPlik(nazwa);
        QCOMPARE(Dekoduj(*reinterpret_cast<const RekordBajty *>(RekordZPliku(poZapisie, okno->PodajBiezacy()).constData()))
                         .Typ.trimmed(),
                 QStringLiteral("DALEJ"));
        okno.Przycisk("plcIns")->click();
        GdyOknoModalne([](QWidget *w) { qobject_cast<QMessageBox *>(w)->button(QMessageBox::Yes)->click(); },
                       QStringLiteral("the delete question"));
        okno.Przycisk("plcDel")->click();
        QVERIFY2(okno.bledy.isEmpty(), qPrintable(okno.bledy.join(u'\n')));
        QCOMPARE(Wpisy().size(), 1);
        QCOMPARE(CzytajPlik(Wpisy().front()).size(), poZapisie.size());
    }

    // The window follows another program's changes by itself, through the watch: a new
    // length gives the count (Następny reaches the appended record), a file renamed over the
    // catalogue is taken over, a shown record past the new end gives way to the last, a
    // changed shown record is shown as it is now; typing is never replaced. The user hears
    // once of what happened to the record shown, and nothing of the rest, nor of the
    // editor's own writes.
    void sledzenieZmian_data()
    {
        QTest::addColumn<int>("zmiana");
        QTest::addColumn<bool>("wpisywanie");
        QTest::addColumn<int>("ilosc");    // the count the window follows to
        QTest::addColumn<int>("biezacy");  // the record it shows then
        QTest::addColumn<QString>("typ");  // in txtTyp
        QTest::addColumn<QString>("powiadomienie"); // empty: none
        QTest::newRow("appended") << int(Zmiana::Dopisany) << false << 6 << 3 << "T3" << "";
        QTest::newRow("another record written") << int(Zmiana::InnyRekordWMiejscu) << false << 5 << 3 << "T3" << "";
        QTest::newRow("replaced, shown record kept") << int(Zmiana::Zastapiony) << false << 3 << 3 << "T3" << "";
        QTest::newRow("truncated, shown record kept") << int(Zmiana::Obciety) << false << 4 << 3 << "T3" << "";
        QTest::newRow("shown record written") << int(Zmiana::RekordWMiejscu) << false << 5 << 3 << "OBCY"
                                              << "zmienił rekord 3, który edytor pokazuje";
        QTest::newRow("shown record written while typing") << int(Zmiana::RekordWMiejscu) << true << 5 << 3 << "WPISANY"
                                                           << "zmienił rekord 3, który edytujesz";
        QTest::newRow("appended while typing") << int(Zmiana::Dopisany) << true << 6 << 3 << "WPISANY" << "";
    }
    void sledzenieZmian()
    {
        QFETCH(int, zmiana);
        QFETCH(bool, wpisywanie);
        QFETCH(int, ilosc);
        QFETCH(int, biezacy);
        QFETCH(QString, typ);
        QFETCH(QString, powiadomienie);
        OknoTestowe okno;
        QVERIFY(okno.Uruchom(ZestawRekordow(5)));
        okno.Przycisk("plcPrv")->click();
        okno.Przycisk("plcPrv")->click();
        // The editor's own save and rewrite are no outside change.
        okno.Przycisk("plcSave")->click();
        okno.Przycisk("plcIns")->click();
        GdyOknoModalne([](QWidget *w) { qobject_cast<QMessageBox *>(w)->button(QMessageBox::Yes)->click(); },
                       QStringLiteral("the delete question"));
        okno.Przycisk("plcDel")->click();
        okno.Przycisk("plcPrv")->click();
        QVERIFY(::rename("KATALOG.DAT", "katalog.dat") == 0); // as the other program names it
        QTest::qWait(400);
        QCOMPARE(okno.bledy, QStringList{});
        QCOMPARE(qMakePair(okno->PodajIlosc(), okno->PodajBiezacy()), qMakePair(5, 3));
        if (wpisywanie) {
            okno.Przycisk("plcEdit")->click();
            okno.Pole("txtTyp")->setText(QStringLiteral("WPISANY"));
        }
        Zmien(Zmiana(zmiana));
        QTRY_COMPARE(okno->PodajIlosc(), ilosc);
        QTest::qWait(400); // one pause of the watch more: nothing else follows
        QCOMPARE(okno->PodajBiezacy(), biezacy);
        QCOMPARE(okno.Pole("txtTyp")->text(), typ);
        QCOMPARE(okno.Zablokowane(), !wpisywanie);
        if (powiadomienie.isEmpty()) {
            QCOMPARE(okno.bledy, QStringList{});
        } else {
            QCOMPARE(okno.bledy.size(), 1);
            QVERIFY2(okno.bledy.front().contains(powiadomienie), qPrintable(okno.bledy.front()));
        }
        okno.bledy.clear();
        okno.Przycisk("plcNext")->click();
        okno.Przycisk("plcNext")->click();
        okno.Przycisk("plcNext")->click();
        QCOMPARE(okno->PodajBiezacy(), ilosc);
        // The session goes on in the file as it is now.
        okno.Przycisk("plcEdit")->click();
        okno.Pole("txtTyp")->setText(QStringLiteral("DALEJ"));
        okno.Przycisk("plcSave")->click();
        QCOMPARE(okno.bledy, QStringList{});
        const QByteArray teraz = CzytajPlik(Wpisy().front());
        QCOMPARE(teraz.size(), qsizetype(ilosc) * 73);
        QCOMPARE(Dekoduj(*reinterpret_cast<const RekordBajty *>(RekordZPliku(teraz, ilosc).constData())).Typ.trimmed(),
                 QStringLiteral("DALEJ"));
    }

    // The record being typed into is cut away by another program: ZAPISZ asks, and Tak
    // writes the typing as a new record behind the file's last one, Nie shows the last.
    void wpisywanyRekordUciety_data()
    {
        QTest::addColumn<bool>("tak");
        QTest::newRow("Tak") << true;
        QTest::newRow("Nie") << false;
    }
    void wpisywanyRekordUciety()
    {
        QFETCH(bool, tak);
        OknoTestowe okno;
        QVERIFY(okno.Uruchom(ZestawRekordow(5)));
        okno.Przycisk("plcEdit")->click();
        okno.Pole("txtTyp")->setText(QStringLiteral("WPISANY"));
        QVERIFY(::truncate("katalog.dat", 3 * 73) == 0);
        GdyOknoModalne([tak](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY(box && box->objectName() == QStringLiteral("pytanieOZapis"));
            QVERIFY2(box->text().contains(QStringLiteral("nie ma w nim już rekordu 5")), qPrintable(box->text()));
            box->button(tak ? QMessageBox::Yes : QMessageBox::No)->click();
        }, QStringLiteral("the question whether to write the typing as a new record"));
        okno.Przycisk("plcSave")->click();
        QCOMPARE(okno.bledy, QStringList{});
        const QByteArray teraz = CzytajPlik(QStringLiteral("katalog.dat"));
        if (tak) {
            QCOMPARE(teraz.left(3 * 73), ZestawRekordow(3));
            QCOMPARE(teraz.size(), 4 * 73);
            QCOMPARE(Dekoduj(*reinterpret_cast<const RekordBajty *>(RekordZPliku(teraz, 4).constData())).Typ.trimmed(),
                     QStringLiteral("WPISANY"));
            QCOMPARE(qMakePair(okno->PodajIlosc(), okno->PodajBiezacy()), qMakePair(4, 4));
        } else {
            QCOMPARE(teraz, ZestawRekordow(3));
            QCOMPARE(qMakePair(okno->PodajIlosc(), okno->PodajBiezacy()), qMakePair(3, 3));
            QCOMPARE(okno.Pole("txtTyp")->text(), QStringLiteral("T3"));
        }
    }

    // A file renamed over the catalogue that another editor holds is not taken over: the
    // user hears why, writes into the old file are refused, and once that editor has let go
    // the next save takes the new file over and lands in it.
    void zastapionyPrzezInnyEdytor()
    {
        OknoTestowe okno;
        QVERIFY(okno.Uruchom(ZestawRekordow(5)));
        ZapiszPlik(QStringLiteral("nowy.dat"), ZestawRekordow(5));
        std::optional<PlikKatalogu> inny{std::in_place};
        QVERIFY(OtworzKatalog("nowy.dat", *inny).Udany());
        QVERIFY(::rename("nowy.dat", "katalog.dat") == 0);
        QTRY_COMPARE(okno.bledy.size(), 1);
        QVERIFY2(okno.bledy.front().contains(QStringLiteral("innym oknie edytora")), qPrintable(okno.bledy.front()));
        okno.bledy.clear();
        okno.Przycisk("plcEdit")->click();
        okno.Pole("txtTyp")->setText(QStringLiteral("WPISANY"));
        okno.Przycisk("plcSave")->click();
        QCOMPARE(okno.bledy.size(), 1);
        QVERIFY2(okno.bledy.front().contains(QStringLiteral("zastąpił")), qPrintable(okno.bledy.front()));
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), ZestawRekordow(5));
        okno.bledy.clear();
        inny.reset();
        okno.Przycisk("plcSave")->click();
        QCOMPARE(okno.bledy, QStringList{});
        QCOMPARE(Dekoduj(*reinterpret_cast<const RekordBajty *>(RekordZPliku(CzytajPlik(QStringLiteral("katalog.dat")), 5)
                                                                   .constData())).Typ.trimmed(),
                 QStringLiteral("WPISANY"));
    }

    // At the catalogue layer, whatever count the caller still holds: a record another
    // program appended stays through a delete, an insert and a new record, which goes
    // behind it.
    void dopisanyRekordZostaje()
    {
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(5));
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        const QByteArray obcy = Zmien(Zmiana::Dopisany);
        QVERIFY(SprawdzKatalog(plik).Udany()); // takes the new length as the file's own
        const WynikPrzepisania usun = UsunRekord(plik, 5, 2);
        QVERIFY2(usun.status.Udany(), qPrintable(usun.status.Komunikat()));
        QCOMPARE(usun.ilosc, 5);
        QByteArray oczekiwane = obcy;
        oczekiwane.remove(73, 73);
        QCOMPARE(CzytajPlik(QStringLiteral("KATALOG.DAT")), oczekiwane);
        QVERIFY(::rename("KATALOG.DAT", "katalog.dat") == 0);
        // The rename of a name's case takes nothing over: the same file, now under its new name.
        const Przejecie poZmianieWielkosci = OtworzPonownie(plik);
        QVERIFY(poZmianieWielkosci.status.Udany());
        QVERIFY(!poZmianieWielkosci.przejety);
        QCOMPARE(plik.Nazwa(), QByteArray("katalog.dat"));
        oczekiwane = Zmien(Zmiana::Dopisany);
        const WynikPrzepisania wstaw = RozsunRekordy(plik, 5, 1);
        QVERIFY2(wstaw.status.Udany(), qPrintable(wstaw.status.Komunikat()));
        QCOMPARE(wstaw.ilosc, 7);
        oczekiwane.insert(73, QByteArray(73, '\0'));
        QCOMPARE(CzytajPlik(QStringLiteral("KATALOG.DAT")), oczekiwane);
        QVERIFY(::rename("KATALOG.DAT", "katalog.dat") == 0);
        const Przejecie poDrugiejZmianie = OtworzPonownie(plik);
        QVERIFY(poDrugiejZmianie.status.Udany());
        QVERIFY(!poDrugiejZmianie.przejety);
        oczekiwane = Zmien(Zmiana::Dopisany);
        std::int32_t numer = 0;
        QVERIFY(DopiszRekord(plik, 7, RekordBajty{}, nullptr, numer).Udany());
        QCOMPARE(numer, 9);
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), oczekiwane + QByteArray(73, '\0'));
    }

    // Another program writes through a shared mapping that it dirtied before the editor
    // opened the catalogue. Its further writes there move the change time once the open has
    // flushed those pages (else they stay writable and nothing moves), and the check before
    // a save sees the shown record it wrote.
    void zapisPrzezOdwzorowanie()
    {
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(5));
        int doDziecka[2], odDziecka[2];
        QVERIFY(::pipe2(doDziecka, O_CLOEXEC) == 0 && ::pipe2(odDziecka, O_CLOEXEC) == 0);
        const QByteArray obcy = Bajty(Przyklad(QStringLiteral("OBCY"), 9));
        const pid_t dziecko = ::fork();
        QVERIFY(dziecko >= 0);
        if (dziecko == 0) {
            ::close(doDziecka[1]); // so that the parent's close ends the child's wait
            const int fd = ::open("katalog.dat", O_RDWR | O_CLOEXEC);
            auto *mapa = fd < 0 ? MAP_FAILED : ::mmap(nullptr, 5 * 73, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (mapa == MAP_FAILED)
                ::_exit(1);
            char c = 0;
            static_cast<char *>(mapa)[5] ^= 1; // record 1, dirtied before the editor starts
            if (::write(odDziecka[1], "1", 1) != 1 || ::read(doDziecka[0], &c, 1) != 1)
                ::_exit(2);
            ::usleep(20000); // a later tick of the clock the change time is read from
            std::memcpy(static_cast<char *>(mapa) + 2 * 73, obcy.constData(), 73); // record 3, the one shown
            if (::write(odDziecka[1], "2", 1) != 1 || ::read(doDziecka[0], &c, 1) != 1)
                ::_exit(3);
            ::_exit(0);
        }
        const auto koniec = qScopeGuard([&] {
            ::close(doDziecka[1]); // the child's read ends, and it exits
            int status = 0;
            ::waitpid(dziecko, &status, 0);
            ::close(doDziecka[0]), ::close(odDziecka[0]), ::close(odDziecka[1]);
        });
        char c = 0;
        QVERIFY(::read(odDziecka[0], &c, 1) == 1 && c == '1');
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        RekordPokazany pokazany{3, {}};
        QVERIFY(CzytajSurowy(plik, 3, pokazany.bajty).Udany());
        const std::int64_t czas = plik.CzasZmiany();
        QVERIFY(::write(doDziecka[1], "g", 1) == 1);
        QVERIFY(::read(odDziecka[0], &c, 1) == 1 && c == '2');
        struct stat st = {};
        QVERIFY(::stat("katalog.dat", &st) == 0);
        QVERIFY2(std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec != czas,
                 "the write through the mapping moved no change time");
        QVERIFY(ZapiszRekord(plik, 3, Przyklad(QStringLiteral("NIE")), &pokazany).JestObcaZmiana());
        QCOMPARE(RekordZPliku(CzytajPlik(QStringLiteral("katalog.dat")), 3), obcy);
    }

    // A shown record of zero bytes reads the same past the end of a file that another program
    // cut short: the check must not take it for the record still there, or a save would
    // write it back behind a gap of zero records, and a rewrite would act on a record that
    // is gone.
    void pokazanyZaKoncemSkroconego()
    {
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(4) + QByteArray(73, '\0'));
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        RekordPokazany pokazany{5, {}};
        QVERIFY(::truncate("katalog.dat", 3 * 73) == 0);
        QVERIFY(ZapiszRekord(plik, 5, Przyklad(QStringLiteral("NIE")), &pokazany).JestObcaZmiana());
        QVERIFY(UsunRekord(plik, 5, 5, &pokazany).status.JestObcaZmiana());
        QVERIFY(RozsunRekordy(plik, 5, 5, &pokazany).status.JestObcaZmiana());
        QVERIFY(UsunRekord(plik, 5, 5).status.JestObcaZmiana()); // with no record shown, the rewrite's own check
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), ZestawRekordow(3));
        QCOMPARE(Wpisy(), QStringList{"katalog.dat"});
    }

    // The record changes while the delete question is open: Tak must not delete the record
    // that took its place.
    void zmianaPodczasPytania()
    {
        OknoTestowe okno;
        QVERIFY(okno.Uruchom(ZestawRekordow(5)));
        okno.Przycisk("plcPrv")->click();
        GdyOknoModalne([](QWidget *w) {
            ZmienWMiejscu(WMiejscu::Kopia, 4);
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY(box);
            box->button(QMessageBox::Yes)->click();
        }, QStringLiteral("the delete question"));
        const QByteArray obcy = [] {
            QByteArray d;
            for (int i = 5; i >= 1; --i)
                d += RekordZPliku(ZestawRekordow(5), i);
            return d;
        }();
        okno.Przycisk("plcDel")->click();
        QCOMPARE(okno.bledy.size(), 1);
        QVERIFY2(okno.bledy.front().contains(QStringLiteral("Inny program")), qPrintable(okno.bledy.front()));
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), obcy);
        QCOMPARE(qMakePair(okno->PodajIlosc(), okno->PodajBiezacy()), qMakePair(5, 4));
    }

    // Where the change time our last write left is not known (the look at it failed), or
    // cannot tell (a file system that keeps it in whole seconds, where another program's
    // write lands in the same step as our last save), the shown record's bytes alone must
    // catch another program's write into it: ZAPISZ asks (answered Nie here: nothing is
    // written, and the fields show the record as it is now), WSTAW refuses, and so does USUŃ,
    // before its question (which is then not asked) and at Tak. Any of its 73 bytes counts:
    // here the whole record, or only its Ic while the user changes Pol.
    void zmianaRekorduBezCzasuZmiany_data()
    {
        QTest::addColumn<int>("polecenie"); // Polecenie; past Usun, a delete changed before its question
        QTest::addColumn<bool>("tylkoIc");
        const std::pair<Polecenie, const char *> polecenia[] = {
                {Polecenie::Zapisz, "save"}, {Polecenie::Wstaw, "insert"}, {Polecenie::Usun, "delete, during the question"},
                {Polecenie(int(Polecenie::Usun) + 1), "delete, before the question"}};
        for (const auto &[p, opis] : polecenia)
            for (bool tylkoIc : {false, true})
                QTest::addRow("%s, %s", opis, tylkoIc ? "Ic changed" : "whole record changed") << int(p) << tylkoIc;
    }
    void zmianaRekorduBezCzasuZmiany()
    {
        QFETCH(int, polecenie);
        QFETCH(bool, tylkoIc);
        const bool podczasPytania = Polecenie(polecenie) == Polecenie::Usun;
        OknoTestowe okno;
        QVERIFY(okno.Uruchom(ZestawRekordow(5)));
        okno.Przycisk("plcPrv")->click();
        okno.Przycisk("plcPrv")->click();
        // A save whose look at the change time afterwards fails.
        bool zapisane = false, zawiedzione = false;
        system::UstawPrzechwyt([&](const char *w) {
            if (qstrcmp(w, "pwrite") == 0)
                zapisane = true;
            if (zapisane && !zawiedzione && qstrcmp(w, "fstat") == 0) {
                zawiedzione = true;
                return EIO;
            }
            return 0;
        });
        okno.Przycisk("plcSave")->click();
        system::UstawPrzechwyt(nullptr);
        QVERIFY(zawiedzione);
        QCOMPARE(okno.bledy, QStringList{});
        okno.Przycisk("plcEdit")->click();
        okno.Pole("txtPol")->setText(QStringLiteral("PNP"));
        const QStringList pola = okno.Teksty();

        QByteArray obcy = ZestawRekordow(5);
        if (tylkoIc) {
            const float ic = 7.25f; // record 3's Ic is 1.5
            QByteArray bajty(4, '\0');
            qToLittleEndian(ic, bajty.data()); // as the file stores it
            obcy.replace(2 * 73 + format::kPozycjaIc, 4, bajty);
        } else {
            obcy.replace(2 * 73, 73, Bajty(Przyklad(QStringLiteral("OBCY"), 9)));
        }
        // Written in place: the inode and the length stay.
        const auto zmien = [&obcy] {
            const int fd = ::open("katalog.dat", O_WRONLY | O_CLOEXEC);
            if (fd < 0 || ::pwrite(fd, obcy.constData(), size_t(obcy.size()), 0) != obcy.size() || ::close(fd) != 0)
                qFatal("pwrite: %s", std::strerror(errno));
        };
        if (podczasPytania)
            GdyOknoModalne([&zmien](QWidget *w) {
                zmien();
                auto *box = qobject_cast<QMessageBox *>(w);
                QVERIFY(box);
                box->button(QMessageBox::Yes)->click();
            }, QStringLiteral("the delete question"));
        else
            zmien(); // a question before the delete would be an unexpected box, and fail
        if (Polecenie(polecenie) == Polecenie::Zapisz)
            GdyOknoModalne([](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                QVERIFY(box && box->objectName() == QStringLiteral("pytanieOZapis"));
                box->button(QMessageBox::No)->click();
            }, QStringLiteral("the question whether to write over the other program's record"));
        const char *przyciski[] = {"plcSave", "plcNew", "plcIns", "plcDel", "plcDel"};
        okno.Przycisk(przyciski[polecenie])->click();
        if (Polecenie(polecenie) == Polecenie::Zapisz) {
            QCOMPARE(okno.bledy, QStringList{});
        } else {
            QCOMPARE(okno.bledy.size(), 1);
            QVERIFY2(okno.bledy.front().contains(QStringLiteral("Inny program zmienił rekord 3")), qPrintable(okno.bledy.front()));
        }
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), obcy);
        QCOMPARE(Wpisy(), QStringList{"katalog.dat"});
        // The fields show the record as it is now, locked.
        QVERIFY(okno.Teksty() != pola);
        if (!tylkoIc)
            QCOMPARE(okno.Pole("txtTyp")->text(), QStringLiteral("OBCY"));
        QVERIFY(okno.Zablokowane());
        QCOMPARE(qMakePair(okno->PodajIlosc(), okno->PodajBiezacy()), qMakePair(5, 3));
    }

    // The check's two comparisons at the catalogue layer: a record the caller shows that is
    // not what the disk holds, and the file's change time that our own writes left, which
    // our own saves and rewrites keep up to date.
    void sprawdzeniePokazanegoRekordu()
    {
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(5));
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        RekordPokazany pokazany{2, {}};
        QVERIFY(CzytajSurowy(plik, 2, pokazany.bajty).Udany());
        // A byte of the type, of Ic, and the record's last one.
        for (int bajt : {5, format::kPozycjaIc + 1, format::kDlugoscRekordu - 1}) {
            RekordPokazany inny = pokazany;
            inny.bajty[bajt] ^= 1;
            const RekordPokazany *r = &inny;
            const QByteArray kontekst = "byte " + QByteArray::number(bajt);
            QVERIFY2(SprawdzKatalog(plik, r).JestObcaZmiana(), kontekst);
            QVERIFY2(ZapiszRekord(plik, 2, Przyklad(QStringLiteral("NIE")), r).JestObcaZmiana(), kontekst);
            QVERIFY2(ZapiszRekord(plik, 6, Przyklad(QStringLiteral("NIE")), r).JestObcaZmiana(), kontekst);
            QVERIFY2(RozsunRekordy(plik, 5, 2, r).status.JestObcaZmiana(), kontekst);
            QVERIFY2(UsunRekord(plik, 5, 2, r).status.JestObcaZmiana(), kontekst);
        }
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), ZestawRekordow(5));
        // Our own writes, one after another, pass.
        QVERIFY(ZapiszRekord(plik, 2, Przyklad(QStringLiteral("TAK")), &pokazany).Udany());
        Koduj(Przyklad(QStringLiteral("TAK")), pokazany.bajty);
        QVERIFY(ZapiszRekord(plik, 6, Przyklad(QStringLiteral("NOWY")), &pokazany).Udany());
        QVERIFY(UsunRekord(plik, 6, 2, &pokazany).status.Udany());
        QVERIFY(ZapiszRekord(plik, 1, Przyklad(QStringLiteral("DALEJ"))).Udany());
        QVERIFY(RozsunRekordy(plik, 5, 1).status.Udany());
        QVERIFY(SprawdzKatalog(plik).Udany());
        // A change of the file's attributes moves its change time, and puts nothing at risk:
        // the check takes the new time as its own.
        QVERIFY(::chmod("KATALOG.DAT", 0640) == 0);
        QVERIFY(SprawdzKatalog(plik).Udany());
        struct stat st = {};
        QVERIFY(::stat("KATALOG.DAT", &st) == 0);
        QCOMPARE(plik.CzasZmiany(), std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec);
    }

    // Where the change time cannot tell (unknown, or kept in whole seconds), another
    // program's append or truncation is still no reason to refuse a caller that shows no
    // record, an empty catalogue included: what matters is where the writes go. A new record
    // goes behind the file's own last one, never over the record appended.
    void dlugoscBezCzasuZmiany_data()
    {
        QTest::addColumn<int>("przed"); // records when the editor opened it
        QTest::addColumn<int>("po");    // records after the other program
        QTest::newRow("empty catalogue appended to") << 0 << 1;
        QTest::newRow("appended to") << 3 << 4;
        QTest::newRow("truncated") << 3 << 2;
        QTest::newRow("truncated to nothing") << 3 << 0;
    }
    void dlugoscBezCzasuZmiany()
    {
        QFETCH(int, przed);
        QFETCH(int, po);
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(przed));
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        plik.UstawCzasZmiany(PlikKatalogu::kCzasNieznany);
        const QByteArray obcy = ZestawRekordow(std::max(przed, po)).replace(0, 73, Bajty(Przyklad(QStringLiteral("OBCY"), 9))).left(po * 73);
        ZapiszPlik(QStringLiteral("katalog.dat"), obcy);
        QVERIFY(SprawdzKatalog(plik).Udany());
        plik.UstawDlugosc(przed * 73); // as the editor left it
        std::int32_t numer = 0;
        QVERIFY(DopiszRekord(plik, std::max(przed, 1), RekordBajty{},
                             nullptr, numer).Udany());
        QCOMPARE(numer, std::max(po, 1) + 1);
        const QByteArray teraz = CzytajPlik(QStringLiteral("katalog.dat"));
        QCOMPARE(teraz.left(obcy.size()), obcy);
        QCOMPARE(teraz.size(), qsizetype(numer) * 73);
        QCOMPARE(Wpisy(), QStringList{"katalog.dat"});
    }

    // Editors lock one byte far past the records: a reader's locks of the records do not
    // keep the editor out. A lock over that byte is an editor's only when it is that byte
    // alone; another is named as another program's, with its process where known. A
    // program's whole-file flock keeps the editor out when it is exclusive, not when shared.
    void blokadaCzytelnika_data()
    {
        QTest::addColumn<int>("polecenie"); // F_SETLK (POSIX record lock), F_OFD_SETLK, or -1 for flock
        QTest::addColumn<int>("rodzaj");
        QTest::addColumn<qint64>("od");
        QTest::addColumn<qint64>("ile");
        QTest::addColumn<QString>("odmowa"); // empty: the editor opens
        QTest::newRow("POSIX read lock of the records") << F_SETLK << int(F_RDLCK) << 0ll << 5ll * 73 << "";
        QTest::newRow("OFD read lock of a record") << F_OFD_SETLK << int(F_RDLCK) << 73ll << 73ll << "";
        QTest::newRow("OFD write lock of the records") << F_OFD_SETLK << int(F_WRLCK) << 0ll << 5ll * 73 << "";
        QTest::newRow("POSIX read lock of the whole file") << F_SETLK << int(F_RDLCK) << 0ll << 0ll
                                                         << "jest zablokowany przez inny program";
        QTest::newRow("OFD lock of the whole file") << F_OFD_SETLK << int(F_RDLCK) << 0ll << 0ll
                                                  << "jest zablokowany przez inny program";
        QTest::newRow("another editor") << F_OFD_SETLK << int(F_RDLCK) << qint64(platforma::kPozycjaBlokady) << 1ll
                                        << "jest już otwarty w innym oknie edytora";
        QTest::newRow("flock LOCK_EX") << -1 << int(LOCK_EX) << 0ll << 0ll
                                       << "jest zablokowany przez inny program, który zablokował cały plik";
        QTest::newRow("flock LOCK_SH") << -1 << int(LOCK_SH) << 0ll << 0ll << "";
    }
    void blokadaCzytelnika()
    {
        QFETCH(int, polecenie);
        QFETCH(int, rodzaj);
        QFETCH(qint64, od);
        QFETCH(qint64, ile);
        QFETCH(QString, odmowa);
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(5));
        // A POSIX lock of this process would never conflict with its own locks: a child holds it.
        int potok[2], odpowiedz[2]; // to the child, and back
        QVERIFY(::pipe2(potok, O_CLOEXEC) == 0 && ::pipe2(odpowiedz, O_CLOEXEC) == 0);
        const int czytelnik = ::open("katalog.dat", O_RDWR | O_CLOEXEC);
        QVERIFY(czytelnik >= 0);
        struct flock blokada = {};
        blokada.l_type = short(rodzaj);
        blokada.l_whence = SEEK_SET;
        blokada.l_start = off_t(od);
        blokada.l_len = off_t(ile);
        pid_t dziecko = -1;
        if (polecenie == F_SETLK) {
            dziecko = ::fork();
            if (dziecko == 0) {
                char c = ::fcntl(czytelnik, F_SETLK, &blokada) == 0 ? 1 : 0;
                [[maybe_unused]] ssize_t n = ::write(odpowiedz[1], &c, 1);
                ::close(potok[1]);
                n = ::read(potok[0], &c, 1); // until the parent is done, or gone
                ::_exit(0);
            }
            ::close(odpowiedz[1]);
            char c = 0;
            const bool zalozona = ::read(odpowiedz[0], &c, 1) == 1 && c == 1;
            if (!zalozona) {
                ::kill(dziecko, SIGKILL);
                ::waitpid(dziecko, nullptr, 0);
            }
            QVERIFY(zalozona);
        } else if (polecenie < 0) { // of its own open file, as another program's would be
            QVERIFY(::flock(czytelnik, rodzaj | LOCK_NB) == 0);
        } else {
            QVERIFY(::fcntl(czytelnik, F_OFD_SETLK, &blokada) == 0);
        }
        PlikKatalogu plik;
        const Status s = OtworzKatalog(kNazwaKatalogu, plik);
        if (dziecko > 0) {
            [[maybe_unused]] const ssize_t n = ::write(potok[1], "k", 1);
            ::waitpid(dziecko, nullptr, 0);
        }
        for (int fd : {potok[0], potok[1], odpowiedz[0]})
            ::close(fd);
        if (polecenie != F_SETLK)
            ::close(odpowiedz[1]);
        ::close(czytelnik);
        if (odmowa.isEmpty()) {
            QVERIFY2(s.Udany(), qPrintable(s.Komunikat()));
            QVERIFY(ZapiszRekord(plik, 2, Przyklad(QStringLiteral("ZAPIS"))).Udany());
            // The try of the flock left none behind: another program's exclusive one is granted.
            const int inny = ::open("katalog.dat", O_RDONLY | O_CLOEXEC);
            QVERIFY(inny >= 0);
            const bool wolny = ::flock(inny, LOCK_EX | LOCK_NB) == 0;
            ::close(inny);
            QVERIFY(wolny || polecenie < 0);
            return;
        }
        QVERIFY(!s.Udany());
        QVERIFY2(s.Komunikat().contains(Sciezka(QStringLiteral("katalog.dat")) + u' ' + odmowa), qPrintable(s.Komunikat()));
        // A POSIX lock names its process.
        if (polecenie == F_SETLK)
            QVERIFY2(s.Komunikat().contains(QStringLiteral("proces nr %1").arg(dziecko)), qPrintable(s.Komunikat()));
    }

    // The start-up's refusal names another program's lock by the name its process goes by,
    // which any user may read, also where the process took one of its own (as a Windows
    // program under Wine takes that program's name).
    void blokadaNazwanegoProcesu_data()
    {
        QTest::addColumn<QByteArray>("nazwa"); // the name the holder takes; empty: it keeps its own
        QTest::newRow("its own name") << QByteArray();
        QTest::newRow("a name it took") << QByteArray("KATALOG.EXE");
    }
    void blokadaNazwanegoProcesu()
    {
        QFETCH(QByteArray, nazwa);
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(3));
        int odpowiedz[2], potok[2];
        QVERIFY(::pipe2(odpowiedz, O_CLOEXEC) == 0 && ::pipe2(potok, O_CLOEXEC) == 0);
        const pid_t dziecko = ::fork();
        QVERIFY(dziecko >= 0);
        if (dziecko == 0) {
            struct flock blokada = {};
            blokada.l_type = F_WRLCK;
            blokada.l_whence = SEEK_SET;
            const int fd = ::open("katalog.dat", O_RDWR);
            const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &blokada) == 0
                    && (nazwa.isEmpty() || ::prctl(PR_SET_NAME, nazwa.constData()) == 0);
            [[maybe_unused]] ssize_t n = ::write(odpowiedz[1], &ok, 1);
            ::close(potok[1]);
            char c;
            n = ::read(potok[0], &c, 1); // until the parent is done, or gone
            ::_exit(0);
        }
        ::close(odpowiedz[1]);
        ::close(potok[0]);
        char ok = 0;
        const bool gotowe = ::read(odpowiedz[0], &ok, 1) == 1 && ok;
        PlikKatalogu plik;
        const Status s = gotowe ? OtworzKatalog(kNazwaKatalogu, plik) : Status::Powodzenie();
        const platforma::Program program = platforma::ProgramProcesu(dziecko);
        ::close(potok[1]);
        ::close(odpowiedz[0]);
        ::waitpid(dziecko, nullptr, 0);
        QVERIFY(gotowe);
        const QString wlasny = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        const QString oczekiwana = nazwa.isEmpty() ? wlasny.left(15) : QString::fromLatin1(nazwa);
        QCOMPARE(program.nazwa, oczekiwana);
        QCOMPARE(program.plik, wlasny);
        QVERIFY(!s.Udany());
        QVERIFY2(s.Komunikat().contains(QStringLiteral("proces nr %1 (%2)").arg(dziecko).arg(oczekiwana)),
                 qPrintable(s.Komunikat()));
    }

    // Whether a lock file's holder still runs its program is told by the program's whole file
    // name, which the lock file holds: never by the name the process goes by, cut to 15 bytes
    // or a link's, by which a live editor would look gone; nor is a program replaced on the
    // disk while it runs (an upgrade) another one.
    void programZywegoProcesu_data()
    {
        QTest::addColumn<QString>("uruchomiony"); // the name it is started by
        QTest::addColumn<bool>("zastapiony");     // its file replaced while it runs
        QTest::addColumn<QString>("nazwa");       // the name its process goes by
        const QString plik = QStringLiteral("program-o-bardzo-dlugiej-nazwie");
        QTest::newRow("a name longer than 15 bytes") << plik << false << plik.left(15);
        QTest::newRow("started through a link") << QStringLiteral("zwd-edytor") << false << QStringLiteral("zwd-edytor");
        QTest::newRow("replaced on the disk") << plik << true << plik.left(15);
    }
    void programZywegoProcesu()
    {
        QFETCH(QString, uruchomiony);
        QFETCH(bool, zastapiony);
        QFETCH(QString, nazwa);
        const QString plik = QStringLiteral("program-o-bardzo-dlugiej-nazwie");
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), plik));
        QVERIFY(::chmod(qPrintable(plik), 0755) == 0);
        if (uruchomiony != plik)
            QVERIFY(QFile::link(plik, uruchomiony));
        QProcess proces;
        proces.start(QDir::current().absoluteFilePath(uruchomiony), {QStringLiteral("30")});
        QVERIFY(proces.waitForStarted());
        const qint64 pid = proces.processId();
        if (zastapiony) {
            QVERIFY(QFile::remove(plik));
            QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), plik));
        }
        const platforma::Program program = platforma::ProgramProcesu(pid);
        QCOMPARE(program.plik, plik);
        QCOMPARE(program.nazwa, nazwa);
        QVERIFY(platforma::ProcesDziala(pid, program.plik));
        QVERIFY(platforma::ProcesDziala(pid, QString()));
        // The name the process goes by is not its program: that number is taken as another's.
        QVERIFY(!platforma::ProcesDziala(pid, nazwa));
        proces.kill();
        QVERIFY(proces.waitForFinished());
        QVERIFY(!platforma::ProcesDziala(pid, program.plik));
    }

    // Programs that watch the folder see a save after a rewrite under the catalogue's name,
    // not the unnamed copy's: the I/O goes through a descriptor opened by that name, and the
    // lock stays where it was.
    void zapisPoPrzepisaniuPodNazwa_data()
    {
        QTest::addColumn<bool>("dowiazanie");
        QTest::newRow("katalog.dat") << false;
        QTest::newRow("a link to wspolny/baza.dat") << true;
    }
    void zapisPoPrzepisaniuPodNazwa()
    {
        QFETCH(bool, dowiazanie);
        QString folderKatalogu = QStringLiteral(".");
        if (dowiazanie) {
            QVERIFY(QDir().mkdir(QStringLiteral("wspolny")));
            ZapiszPlik(QStringLiteral("wspolny/baza.dat"), ZestawRekordow(4));
            QVERIFY(::symlink("wspolny/baza.dat", "katalog.dat") == 0);
            folderKatalogu = QStringLiteral("wspolny");
        } else {
            ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(4));
        }
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        const WynikPrzepisania w = UsunRekord(plik, 4, 1);
        QVERIFY2(w.status.Udany(), qPrintable(w.status.Komunikat()));

        const int in = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        QVERIFY(in >= 0);
        const auto zamknij = qScopeGuard([in] { ::close(in); });
        QVERIFY(::inotify_add_watch(in, qPrintable(folderKatalogu), IN_MODIFY) >= 0);
        QVERIFY(ZapiszRekord(plik, 2, Przyklad(QStringLiteral("WIDAC"))).Udany());
        alignas(struct inotify_event) char bufor[4096];
        const ssize_t n = ::read(in, bufor, sizeof bufor);
        QVERIFY2(n > 0, "no IN_MODIFY event");
        QStringList nazwy;
        for (ssize_t i = 0; i < n;) {
            const auto *z = reinterpret_cast<const struct inotify_event *>(bufor + i);
            nazwy << QString::fromLocal8Bit(z->len ? z->name : "");
            i += ssize_t(sizeof(struct inotify_event) + z->len);
        }
        nazwy.removeDuplicates();
        QCOMPARE(nazwy, QStringList{dowiazanie ? QStringLiteral("baza.dat") : QStringLiteral("KATALOG.DAT")});
        // The new catalogue is still locked against a second editor, and still written.
        PlikKatalogu drugi;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, drugi).Komunikat().contains(QStringLiteral("innym oknie edytora")));
        QCOMPARE(RekordZPliku(CzytajPlik(dowiazanie ? QStringLiteral("katalog.dat") : QStringLiteral("KATALOG.DAT")), 2),
                 Bajty(Przyklad(QStringLiteral("WIDAC"))));
        QVERIFY(ZamknijKatalog(plik).Udany());
        QVERIFY(OtworzKatalog(kNazwaKatalogu, drugi).Udany());
    }

    // Right after the commit a backup or sync tool puts a file of its own, of the same length,
    // under the catalogue's name: the editor must not take that file for its catalogue, so the
    // next save writes nothing into it.
    void nazwaPodmienionaPoZatwierdzeniu()
    {
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(5));
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        const QByteArray obcy = ZestawRekordow(4).replace(0, 73, Bajty(Przyklad(QStringLiteral("OBCY"), 9)));
        bool zatwierdzone = false, podmienione = false;
        system::UstawPrzechwyt([&](const system::Wywolanie &w) {
            // The commit is the rename onto the catalogue's name; whatever opens that name
            // afterwards finds the other file.
            if (qstrcmp(w.nazwa, "renameat") == 0 && w.cel && RowneBezWielkosci(w.cel, kNazwaKatalogu))
                zatwierdzone = true;
            else if (zatwierdzone && !podmienione && qstrcmp(w.nazwa, "openat") == 0 && w.sciezka
                     && RowneBezWielkosci(w.sciezka, kNazwaKatalogu)) {
                podmienione = true;
                ZapiszPlik(QStringLiteral("kopia.zapas"), obcy);
                if (::rename("kopia.zapas", w.sciezka) != 0)
                    qFatal("rename: %s", std::strerror(errno));
            }
            return 0;
        });
        const WynikPrzepisania w = UsunRekord(plik, 5, 1);
        system::UstawPrzechwyt(nullptr);
        QVERIFY(w.zatwierdzony);
        QVERIFY(podmienione);
        const QStringList wpisy = Wpisy();
        QCOMPARE(wpisy.size(), 1);
        QCOMPARE(CzytajPlik(wpisy.front()), obcy);
        const Status s = ZapiszRekord(plik, 3, Przyklad(QStringLiteral("NIE")));
        QVERIFY2(!s.Udany(), "the save was reported as done");
        QCOMPARE(Wpisy(), wpisy);
        QCOMPARE(CzytajPlik(wpisy.front()), obcy);
    }

    // A rewrite that fails after its copy got the name KATALOG.TMP removes that name only
    // while it is still the copy's: another editor's rewrite may have taken it meanwhile, and
    // its copy stays. Either at the commit, or, where the copy is named from the start, during
    // the copy.
    void cudzaNazwaKopiiPoAwarii_data()
    {
        QTest::addColumn<bool>("nazwanaOdPoczatku"); // a file system without unnamed files
        QTest::newRow("commit fails") << false;
        QTest::newRow("copy fails, named from the start") << true;
    }
    void cudzaNazwaKopiiPoAwarii()
    {
        QFETCH(bool, nazwanaOdPoczatku);
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(5));
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        const QByteArray cudza = ZestawRekordow(2);
        bool podmieniona = false;
        const auto podmien = [&] {
            podmieniona = true;
            ZapiszPlik(QStringLiteral("cudza"), cudza);
            if (::rename("cudza", "KATALOG.TMP") != 0)
                qFatal("rename: %s", std::strerror(errno));
        };
        system::UstawPrzechwyt([&](const system::Wywolanie &w) {
            if (podmieniona)
                return 0;
            if (nazwanaOdPoczatku) {
                // No unnamed file: the copy is opened as KATALOG.TMP; its first write fails.
                if (OtwarcieBezNazwy(w))
                    return int(EOPNOTSUPP);
                if (qstrcmp(w.nazwa, "pwrite") == 0 && QFileInfo::exists(QStringLiteral("KATALOG.TMP"))) {
                    podmien();
                    return int(EIO);
                }
            } else if (qstrcmp(w.nazwa, "renameat") == 0 && w.sciezka && qstrcmp(w.sciezka, "KATALOG.TMP") == 0) {
                podmien();
                return int(EIO);
            }
            return 0;
        });
        const WynikPrzepisania w = UsunRekord(plik, 5, 1);
        system::UstawPrzechwyt(nullptr);
        QVERIFY(podmieniona);
        QVERIFY(!w.zatwierdzony);
        QVERIFY(!w.status.Udany());
        QCOMPARE(Wpisy(), (QStringList{"KATALOG.TMP", "katalog.dat"}));
        QCOMPARE(CzytajPlik(QStringLiteral("KATALOG.TMP")), cudza);
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), ZestawRekordow(5));
    }

    // A KATALOG.TMP that another editor's rewrite holds is never removed, nor one in a folder
    // without katalog.dat, where it may be that folder's only catalogue (a catalogue links
    // to wspolny/baza.dat, and wspolny holds the copy an interrupted rewrite left).
    void cudzaKopiaZostaje_data()
    {
        QTest::addColumn<bool>("zablokowana");
        QTest::addColumn<bool>("dowiazanie");
        QTest::addColumn<QString>("odmowa");
        QTest::newRow("locked, in the working folder") << true << false << "Inny edytor wstawia lub usuwa";
        QTest::newRow("locked, beside the link's target") << true << true << "Inny edytor wstawia lub usuwa";
        QTest::newRow("lone copy beside the link's target") << false << true << "Uruchom edytor w tamtym folderze";
    }
    void cudzaKopiaZostaje()
    {
        QFETCH(bool, zablokowana);
        QFETCH(bool, dowiazanie);
        QFETCH(QString, odmowa);
        const QString folderKopii = dowiazanie ? QStringLiteral("wspolny/") : QString();
        if (dowiazanie) {
            QVERIFY(QDir().mkdir(QStringLiteral("wspolny")));
            ZapiszPlik(QStringLiteral("wspolny/baza.dat"), ZestawRekordow(4));
            QVERIFY(::symlink("wspolny/baza.dat", "katalog.dat") == 0);
        } else {
            ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(4));
        }
        const QString kopia = folderKopii + QStringLiteral("KATALOG.TMP");
        ZapiszPlik(kopia, ZestawRekordow(2));
        const int inny = ::open(qPrintable(kopia), O_RDWR | O_CLOEXEC);
        QVERIFY(inny >= 0);
        const auto zamknij = qScopeGuard([inny] { ::close(inny); });
        struct flock blokada = {};
        blokada.l_type = F_WRLCK;
        blokada.l_whence = SEEK_SET;
        blokada.l_start = platforma::kPozycjaBlokady;
        blokada.l_len = 1;
        if (zablokowana)
            QVERIFY(::fcntl(inny, F_OFD_SETLK, &blokada) == 0);
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        for (bool rozsun : {false, true}) {
            const WynikPrzepisania w = rozsun ? RozsunRekordy(plik, 4, 1) : UsunRekord(plik, 4, 1);
            QVERIFY(!w.zatwierdzony);
            QVERIFY2(w.status.Komunikat().contains(odmowa) && w.status.Komunikat().contains(Sciezka(kopia)),
                     qPrintable(w.status.Komunikat()));
        }
        QCOMPARE(CzytajPlik(kopia), ZestawRekordow(2));
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), ZestawRekordow(4));
        // Once the other editor is done and the copy gone, the rewrite goes ahead.
        QVERIFY(::unlink(qPrintable(kopia)) == 0);
        QVERIFY(UsunRekord(plik, 4, 1).status.Udany());
    }

    // The name KATALOG.TMP is replaced by another file just before the rename: the rewrite
    // must not rename that file over the catalogue, nor remove it.
    void kopiaPodmienionaPrzedZamiana()
    {
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(4));
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        // Another file takes the name right after the copy got it, whenever that is: on the
        // first call after the link that names the copy, or after the open that creates it
        // named where it cannot be unnamed.
        bool nazwana = false, podmieniona = false;
        system::UstawPrzechwyt([&](const system::Wywolanie &w) {
            if (!nazwana) {
                nazwana = (qstrcmp(w.nazwa, "linkat") == 0 && w.cel && qstrcmp(w.cel, "KATALOG.TMP") == 0)
                        || (qstrcmp(w.nazwa, "openat") == 0 && w.sciezka && qstrcmp(w.sciezka, "KATALOG.TMP") == 0
                            && (w.flagi & O_CREAT));
            } else if (!podmieniona) {
                podmieniona = true;
                ZapiszPlik(QStringLiteral("obcy"), ZestawRekordow(1));
                if (::rename("obcy", "KATALOG.TMP") != 0)
                    qFatal("rename: %s", std::strerror(errno));
            }
            return 0;
        });
        const WynikPrzepisania w = UsunRekord(plik, 4, 1);
        system::UstawPrzechwyt(nullptr);
        QVERIFY(podmieniona);
        QVERIFY(!w.zatwierdzony);
        QVERIFY2(w.status.Komunikat().contains(QStringLiteral("Inny edytor")), qPrintable(w.status.Komunikat()));
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), ZestawRekordow(4));
        QCOMPARE(CzytajPlik(QStringLiteral("KATALOG.TMP")), ZestawRekordow(1));
    }

    // A symlinked katalog.dat is followed only by the rule of the kernel's
    // protected_symlinks, here for every folder that others may write, through its group or
    // an ACL as well: the link planted by another user is refused with its name, owner and
    // target, unless it leads to a file that user may write too (a teammate's link to the
    // team's catalogue); the rest open.
    void dowiazanieInnegoUzytkownika_data()
    {
        QTest::addColumn<int>("tryb");           // the folder's
        QTest::addColumn<bool>("acl");           // the folder's ACL lets the other user write
        QTest::addColumn<bool>("folderInnego");  // the folder belongs to the other user
        QTest::addColumn<bool>("linkInnego");    // the link belongs to the other user
        QTest::addColumn<bool>("celInnego");     // the other user may write the link's target
        QTest::addColumn<bool>("odmowa");
        QTest::newRow("0777, another user's link") << 0777 << false << false << true << false << true;
        QTest::newRow("1777, another user's link") << 01777 << false << false << true << false << true;
        QTest::newRow("0755, another user's link") << 0755 << false << false << true << false << false;
        QTest::newRow("0775, another user's link") << 0775 << false << false << true << false << true;
        QTest::newRow("2775, another user's link") << 02775 << false << false << true << false << true;
        QTest::newRow("0755 with an ACL, another user's link") << 0755 << true << false << true << false << true;
        QTest::newRow("2775, a teammate's link to a file they may write")
                << 02775 << false << false << true << true << false;
        QTest::newRow("0777, another user's link to a file they may write")
                << 0777 << false << false << true << true << false;
        QTest::newRow("0777, the folder owner's link") << 0777 << false << true << true << false << false;
        QTest::newRow("0777, one's own link") << 0777 << false << false << false << false << false;
    }
    void dowiazanieInnegoUzytkownika()
    {
        QFETCH(int, tryb);
        QFETCH(bool, acl);
        QFETCH(bool, folderInnego);
        QFETCH(bool, linkInnego);
        QFETCH(bool, celInnego);
        QFETCH(bool, odmowa);
        const passwd *nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        if (::geteuid() != 0)
            QSKIP("planting a link as a second user needs to change the user id, which needs root");
        const uid_t inny = nobody->pw_uid;
        // The other user must reach the folder.
        QVERIFY(::chmod(".", 0755) == 0);
        QVERIFY(QDir().mkdir(QStringLiteral("prywatny")) && QDir().mkdir(QStringLiteral("wspolny")));
        ZapiszPlik(QStringLiteral("prywatny/dane.dat"), ZestawRekordow(3));
        // Whoever plants the link may write the folder then; the mode under test comes after.
        QVERIFY(::chmod("wspolny", 0777) == 0);
        if (folderInnego)
            QVERIFY(::chown("wspolny", inny, inny) == 0);
        const QString cel = Sciezka(QStringLiteral("prywatny/dane.dat"));
        const auto zaloz = [&] { return ::symlink(qPrintable(cel), "wspolny/katalog.dat") == 0; };
        if (linkInnego) {
            if (!JakoUzytkownik(inny, zaloz))
                QSKIP("cannot act as a second user here");
        } else {
            QVERIFY(zaloz());
        }
        QVERIFY(::chmod("wspolny", mode_t(tryb)) == 0);
        if (acl) {
            const QByteArray a = PrzykladowaAcl(inny);
            if (::setxattr("wspolny", "system.posix_acl_access", a.constData(), size_t(a.size()), 0) != 0)
                QSKIP(qPrintable(QStringLiteral("no ACLs here: %1").arg(std::strerror(errno))));
        }
        if (celInnego)
            QVERIFY(::chmod("prywatny/dane.dat", 0666) == 0);
        struct stat st;
        QVERIFY(::lstat("wspolny/katalog.dat", &st) == 0);
        QCOMPARE(st.st_uid, linkInnego ? inny : ::geteuid());
        UruchomPrzezDowiazanie(QStringLiteral("wspolny"), odmowa, QStringLiteral("wspolny/katalog.dat"), cel,
                               QString::fromLocal8Bit(nobody->pw_name), {{QStringLiteral("prywatny/dane.dat"), ZestawRekordow(3)}});
    }

    // The same rule for every link on the way: the user's own katalog.dat leads into a folder
    // that others may write, where another user has planted the next link, to a file or to a
    // folder; the way is refused, naming the planted link. Links that are safe are followed.
    void dowiazanieNaDrodze_data()
    {
        QTest::addColumn<int>("tryb");        // the shared folder's
        QTest::addColumn<bool>("linkInnego"); // the link in it belongs to the other user
        QTest::addColumn<bool>("doFolderu");  // it leads to the private folder, not the file
        QTest::addColumn<bool>("odmowa");
        QTest::newRow("0777, another user's link to the file") << 0777 << true << false << true;
        QTest::newRow("0777, another user's link to the folder") << 0777 << true << true << true;
        QTest::newRow("1777, another user's link to the folder") << 01777 << true << true << true;
        QTest::newRow("0755, another user's link to the folder") << 0755 << true << true << false;
        QTest::newRow("0777, one's own link to the folder") << 0777 << false << true << false;
    }
    void dowiazanieNaDrodze()
    {
        QFETCH(int, tryb);
        QFETCH(bool, linkInnego);
        QFETCH(bool, doFolderu);
        QFETCH(bool, odmowa);
        const passwd *nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        if (::geteuid() != 0)
            QSKIP("planting a link as a second user needs to change the user id, which needs root");
        QVERIFY(::chmod(".", 0755) == 0);
        QVERIFY(QDir().mkdir(QStringLiteral("prywatny")) && QDir().mkdir(QStringLiteral("wspolny"))
                && QDir().mkdir(QStringLiteral("moj")));
        ZapiszPlik(QStringLiteral("prywatny/katalog.dat"), ZestawRekordow(3));
        ZapiszPlik(QStringLiteral("prywatny/KATALOG.TMP"), ZestawRekordow(1));
        QVERIFY(::chmod("wspolny", 0777) == 0);
        const QString cel = Sciezka(doFolderu ? QStringLiteral("prywatny") : QStringLiteral("prywatny/katalog.dat"));
        const auto zaloz = [&] { return ::symlink(qPrintable(cel), "wspolny/x") == 0; };
        if (linkInnego) {
            if (!JakoUzytkownik(nobody->pw_uid, zaloz))
                QSKIP("cannot act as a second user here");
        } else {
            QVERIFY(zaloz());
        }
        QVERIFY(::chmod("wspolny", mode_t(tryb)) == 0);
        QVERIFY(::symlink(doFolderu ? "../wspolny/x/katalog.dat" : "../wspolny/x", "moj/katalog.dat") == 0);
        UruchomPrzezDowiazanie(QStringLiteral("moj"), odmowa, QStringLiteral("wspolny/x"), cel,
                               QString::fromLocal8Bit(nobody->pw_name),
                               {{QStringLiteral("prywatny/katalog.dat"), ZestawRekordow(3)},
                                {QStringLiteral("prywatny/KATALOG.TMP"), ZestawRekordow(1)}});
    }

    // A link of the user's own, checked, is swapped for another user's between the check and
    // the open: the link that was followed must be the one that was checked. Either
    // katalog.dat itself, or the next link on the way, in a folder that others may write; or,
    // where there was no katalog.dat to check, a link planted just before it is created.
    void dowiazaniePodmienionePoSprawdzeniu_data()
    {
        QTest::addColumn<QByteArrayList>("dowiazania"); // pairs: name, target, in order
        QTest::addColumn<QByteArray>("podmieniane");
        QTest::newRow("katalog.dat") << QByteArrayList{"katalog.dat", "moj.dat"} << QByteArray("katalog.dat");
        QTest::newRow("the next link") << QByteArrayList{"x", "moj.dat", "katalog.dat", "x"} << QByteArray("x");
        QTest::newRow("none yet") << QByteArrayList{} << QByteArray("katalog.dat");
    }
    void dowiazaniePodmienionePoSprawdzeniu()
    {
        QFETCH(QByteArrayList, dowiazania);
        QFETCH(QByteArray, podmieniane);
        const passwd *nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        if (::geteuid() != 0)
            QSKIP("planting a link as a second user needs to change the user id, which needs root");
        QVERIFY(::chmod(".", 0777) == 0);
        ZapiszPlik(QStringLiteral("moj.dat"), ZestawRekordow(2));
        ZapiszPlik(QStringLiteral("prywatny.dat"), ZestawRekordow(3));
        for (qsizetype i = 0; i + 1 < dowiazania.size(); i += 2)
            QVERIFY(::symlink(dowiazania[i + 1].constData(), dowiazania[i].constData()) == 0);
        if (!JakoUzytkownik(nobody->pw_uid, [] { return ::symlink("prywatny.dat", "obcy") == 0; }))
            QSKIP("cannot act as a second user here");
        bool podmienione = false;
        system::UstawPrzechwyt([&](const system::Wywolanie &w) {
            if (!podmienione && qstrcmp(w.nazwa, "openat") == 0 && qstrcmp(w.sciezka, "katalog.dat") == 0) {
                podmienione = true;
                if (::rename("obcy", podmieniane.constData()) != 0)
                    qFatal("rename: %s", std::strerror(errno));
            }
            return 0;
        });
        PlikKatalogu plik;
        const Status s = OtworzKatalog(kNazwaKatalogu, plik);
        system::UstawPrzechwyt(nullptr);
        QVERIFY(podmienione);
        // The message names the planted link, as the refusal of a link found planted does.
        QVERIFY2(!s.Udany() && s.Komunikat().contains(Sciezka(QString::fromLatin1(podmieniane)))
                         && s.Komunikat().contains(QStringLiteral("dowiązaniem symbolicznym")),
                 qPrintable(s.Komunikat()));
        QVERIFY(!plik.Otwarty());
    }

    // Swapped at every attempt so that each check sees the user's own link and each open
    // follows another user's: the open gives up in the end rather than take that file.
    void dowiazaniePodmienianeZaKazdymRazem()
    {
        const passwd *nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        if (::geteuid() != 0)
            QSKIP("planting a link as a second user needs to change the user id, which needs root");
        QVERIFY(::chmod(".", 0777) == 0);
        ZapiszPlik(QStringLiteral("moj.dat"), ZestawRekordow(2));
        ZapiszPlik(QStringLiteral("prywatny.dat"), ZestawRekordow(3));
        QVERIFY(::symlink("moj.dat", "x") == 0);
        QVERIFY(::symlink("x", "katalog.dat") == 0);
        constexpr int kProby = 8;
        for (int i = 0; i < kProby; ++i)
            QVERIFY(::symlink("moj.dat", qPrintable(QStringLiteral("dobry%1").arg(i))) == 0);
        if (!JakoUzytkownik(nobody->pw_uid, [] {
                for (int i = 0; i < kProby; ++i)
                    if (::symlink("prywatny.dat", qPrintable(QStringLiteral("obcy%1").arg(i))) != 0)
                        return false;
                return true;
            }))
            QSKIP("cannot act as a second user here");
        int otwarcia = 0;
        bool przywroc = false;
        system::UstawPrzechwyt([&](const system::Wywolanie &w) {
            if (qstrcmp(w.nazwa, "openat") == 0 && qstrcmp(w.sciezka, "katalog.dat") == 0 && otwarcia < kProby) {
                if (::rename(qPrintable(QStringLiteral("obcy%1").arg(otwarcia)), "x") != 0)
                    qFatal("rename: %s", std::strerror(errno));
                przywroc = true;
            } else if (przywroc && qstrcmp(w.nazwa, "fstat") == 0) {
                // Opened through the planted link: the user's own is back before the re-check.
                if (::rename(qPrintable(QStringLiteral("dobry%1").arg(otwarcia)), "x") != 0)
                    qFatal("rename: %s", std::strerror(errno));
                przywroc = false;
                ++otwarcia;
            }
            return 0;
        });
        PlikKatalogu plik;
        const Status s = OtworzKatalog(kNazwaKatalogu, plik);
        system::UstawPrzechwyt(nullptr);
        QVERIFY(otwarcia > 1);
        QVERIFY2(!s.Udany() && s.Komunikat().contains(Sciezka(QStringLiteral("katalog.dat"))), qPrintable(s.Komunikat()));
        QVERIFY(!plik.Otwarty());
        QCOMPARE(CzytajPlik(QStringLiteral("prywatny.dat")), ZestawRekordow(3));
    }

    // The link stays a link; the file it leads to is rewritten where it lies.
    void dowiazanieSymboliczne()
    {
        QVERIFY(QDir().mkdir(QStringLiteral("wspolny")));
        ZapiszPlik(QStringLiteral("wspolny/baza.dat"), ZestawRekordow(5));
        QVERIFY(::symlink("wspolny/baza.dat", "katalog.dat") == 0);
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        WynikPrzepisania w = UsunRekord(plik, 5, 2);
        QVERIFY2(w.status.Udany(), qPrintable(w.status.Komunikat()));
        w = RozsunRekordy(plik, 4, 4);
        QVERIFY2(w.status.Udany(), qPrintable(w.status.Komunikat()));
        QVERIFY(ZapiszRekord(plik, 5, Przyklad(QStringLiteral("PRZEZ"))).Udany());

        const QByteArray piec = ZestawRekordow(5);
        const QByteArray oczekiwany = piec.left(73) + piec.mid(146) + Bajty(Przyklad(QStringLiteral("PRZEZ")));
        QCOMPARE(QFile::symLinkTarget(QStringLiteral("katalog.dat")), Sciezka(QStringLiteral("wspolny/baza.dat")));
        QCOMPARE(Wpisy(), (QStringList{"katalog.dat", "wspolny"}));
        QCOMPARE(QDir(QStringLiteral("wspolny")).entryList(QDir::Files | QDir::Hidden), QStringList{"baza.dat"});
        QCOMPARE(CzytajPlik(QStringLiteral("wspolny/baza.dat")), oczekiwany);
    }

    // A link whose text the editor cannot read. Where the system has no such call, there is
    // no way to compare the opened file with, and the catalogue opens through the link; where
    // the read fails, where the link leads is not known, and the open gives up rather than
    // take a file it cannot tell to be the one the link led to when it was checked.
    void dowiazanieBezTresci_data()
    {
        QTest::addColumn<int>("blad");
        QTest::addColumn<bool>("otwiera");
        QTest::newRow("ENOSYS: no such call") << int(ENOSYS) << true;
        QTest::newRow("EOPNOTSUPP: no such call") << int(EOPNOTSUPP) << true;
        QTest::newRow("EIO: the read failed") << int(EIO) << false;
        QTest::newRow("EACCES: the read refused") << int(EACCES) << false;
    }
    void dowiazanieBezTresci()
    {
        QFETCH(int, blad);
        QFETCH(bool, otwiera);
        ZapiszPlik(QStringLiteral("baza.dat"), ZestawRekordow(3));
        QVERIFY(::symlink("baza.dat", "katalog.dat") == 0);
        PlikKatalogu plik;
        Status s;
        {
            Wywolania wywolania;
            wywolania.ZawiedzNazwane("readlink", blad, true);
            s = OtworzKatalog(kNazwaKatalogu, plik);
            QCOMPARE(wywolania.Nieudane(), QByteArray("readlink"));
        }
        if (otwiera) {
            QVERIFY2(s.Udany(), qPrintable(s.Komunikat()));
            QVERIFY(ZapiszRekord(plik, 2, Przyklad(QStringLiteral("PRZEZ"))).Udany());
            QCOMPARE(RekordZPliku(CzytajPlik(QStringLiteral("baza.dat")), 2), Bajty(Przyklad(QStringLiteral("PRZEZ"))));
            QCOMPARE(QFile::symLinkTarget(QStringLiteral("katalog.dat")), Sciezka(QStringLiteral("baza.dat")));
            return;
        }
        QVERIFY2(!s.Udany() && s.Komunikat().contains(Sciezka(QStringLiteral("katalog.dat")))
                         && s.Komunikat().contains(QStringLiteral("Dowiązanie symboliczne")),
                 qPrintable(s.Komunikat()));
        QVERIFY(!plik.Otwarty());
        QCOMPARE(CzytajPlik(QStringLiteral("baza.dat")), ZestawRekordow(3));
    }

    // A link to a file named as the copy (restored by hand with ln -s after an older tool's
    // crash): removing the leftover would remove the catalogue itself, and a failed rewrite
    // would then lose it. Refused, the catalogue untouched; the editor goes on.
    void dowiazanieDoKopiiOdmowione()
    {
        ZapiszPlik(QStringLiteral("KATALOG.TMP"), ZestawRekordow(4));
        QVERIFY(::symlink("KATALOG.TMP", "katalog.dat") == 0);
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        system::UstawPrzechwyt([](const char *w) { return qstrcmp(w, "ftruncate") ? 0 : ENOSPC; });
        const WynikPrzepisania w = UsunRekord(plik, 4, 2);
        system::UstawPrzechwyt(nullptr);
        QVERIFY(!w.zatwierdzony);
        QVERIFY2(w.status.Komunikat().contains(Sciezka(QStringLiteral("KATALOG.TMP"))), qPrintable(w.status.Komunikat()));
        QCOMPARE(Wpisy(), (QStringList{"KATALOG.TMP", "katalog.dat"}));
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), ZestawRekordow(4));
        QVERIFY(ZapiszRekord(plik, 4, Przyklad(QStringLiteral("DALEJ"))).Udany());
    }

    // A delete through a symlink, of a catalogue with an extended attribute, with each of its
    // calls failing in turn: the target holds the old or the new catalogue, the link stays,
    // nothing is left behind, and every failure that matters is reported.
    void dowiazanieKazdeWywolanieZawodzi()
    {
        const QByteArray przed = ZestawRekordow(4);
        const QByteArray po = przed.left(73) + przed.mid(146);
        int udane = 0;
        KazdeWywolanieZawodzi(EIO, false, [&](ProbaAwarii &proba) {
            FolderTestowy folder;
            QVERIFY(QDir().mkdir(QStringLiteral("wspolny")));
            ZapiszPlik(QStringLiteral("wspolny/baza.dat"), przed);
            QVERIFY(::symlink("wspolny/baza.dat", "katalog.dat") == 0);
            const bool atrybut = ::setxattr("wspolny/baza.dat", "user.zwd", "znak", 4, 0) == 0;
            PlikKatalogu plik;
            QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
            proba.Wlacz();
            const WynikPrzepisania w = UsunRekord(plik, 4, 2);
            proba.Wylacz();
            const QByteArray kontekst = proba.Opis();
            QVERIFY2(QFileInfo(QStringLiteral("katalog.dat")).isSymLink(), kontekst);
            QCOMPARE(Wpisy(), (QStringList{"katalog.dat", "wspolny"}));
            QCOMPARE(QDir(QStringLiteral("wspolny")).entryList(QDir::Files | QDir::Hidden), QStringList{"baza.dat"});
            QVERIFY2(CzytajPlik(QStringLiteral("wspolny/baza.dat")) == (w.zatwierdzony ? po : przed), kontekst);
            if (atrybut)
                QCOMPARE(Xattr("wspolny/baza.dat", "user.zwd"), QByteArray("znak"));
            if (proba.Nieudane() != "close")
                QVERIFY2(w.status.Udany() == !proba.Trafiona(), kontekst);
            // The copy lies beside the target, not in the folder the editor started in.
            const QString komunikat = w.status.Komunikat();
            QVERIFY2(!komunikat.contains(QStringLiteral("KATALOG.TMP"))
                             || komunikat.contains(Sciezka(QStringLiteral("wspolny/KATALOG.TMP"))),
                     qPrintable(QString::fromLatin1(kontekst) + u' ' + komunikat));
            // The editor goes on: the next delete works through the link.
            QVERIFY(UsunRekord(plik, w.zatwierdzony ? 3 : 4, 1).status.Udany());
            QVERIFY(QFileInfo(QStringLiteral("katalog.dat")).isSymLink());
            udane += proba.Trafiona() && w.zatwierdzony;
        });
        QVERIFY(udane > 0);
    }

    // An extended attribute and an ACL survive a rewrite, and as root the owner and group
    // too; where the system refuses the owner, the rewrite lands and says so.
    void wlasnoscIAtrybuty()
    {
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(3));
        const passwd *nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        const QByteArray acl = PrzykladowaAcl(nobody->pw_uid);
        if (::setxattr("katalog.dat", "user.zwd", "znak", 4, 0) != 0
            || ::setxattr("katalog.dat", "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0) != 0)
            QSKIP(qPrintable(QStringLiteral("this file system refuses xattrs or ACLs: %1").arg(std::strerror(errno))));
        const bool root = ::geteuid() == 0;
        const gid_t grupa = nobody->pw_gid;
        if (root)
            QVERIFY(::chown("katalog.dat", nobody->pw_uid, grupa) == 0);
        struct stat przed;
        QVERIFY(::stat("katalog.dat", &przed) == 0);

        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        WynikPrzepisania w = UsunRekord(plik, 3, 1);
        QVERIFY2(w.status.Udany(), qPrintable(w.status.Komunikat()));
        struct stat po;
        QVERIFY(::stat("KATALOG.DAT", &po) == 0);
        QCOMPARE(po.st_mode, przed.st_mode);
        QCOMPARE(po.st_uid, przed.st_uid);
        QCOMPARE(po.st_gid, przed.st_gid);
        QCOMPARE(Xattr("KATALOG.DAT", "user.zwd"), QByteArray("znak"));
        QCOMPARE(Xattr("KATALOG.DAT", "system.posix_acl_access"), acl);
        if (!root)
            QSKIP("keeping another owner and group needs root; xattrs and the ACL were checked");

        {
            Wywolania wywolania;
            wywolania.ZawiedzNazwane("fchown", EPERM, true);
            w = UsunRekord(plik, 2, 1);
        }
        QVERIFY(w.zatwierdzony);
        QVERIFY2(!w.status.Udany() && w.status.Komunikat().contains(QStringLiteral("właściciela")),
                 qPrintable(w.status.Komunikat()));
        QCOMPARE(CzytajPlik(QStringLiteral("KATALOG.DAT")), ZestawRekordow(3).mid(146));
    }

    // A folder's default ACL, set after the catalogue was made, would give the copy named
    // entries of its own: the rewritten catalogue keeps having no ACL, and its mode.
    void domyslnaAclFolderuNieDochodzi()
    {
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(3));
        QVERIFY(::chmod("katalog.dat", 0640) == 0);
        const passwd *nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        const QByteArray acl = PrzykladowaAcl(nobody->pw_uid);
        if (::setxattr(".", "system.posix_acl_default", acl.constData(), size_t(acl.size()), 0) != 0)
            QSKIP(qPrintable(QStringLiteral("this file system refuses default ACLs: %1").arg(std::strerror(errno))));

        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        const WynikPrzepisania w = UsunRekord(plik, 3, 1);
        QVERIFY2(w.status.Udany(), qPrintable(w.status.Komunikat()));
        QCOMPARE(Xattr("KATALOG.DAT", "system.posix_acl_access"), QByteArray());
        QCOMPARE(errno, ENODATA);
        struct stat po;
        QVERIFY(::stat("KATALOG.DAT", &po) == 0);
        QCOMPARE(po.st_mode & 07777, mode_t(0640));
        QCOMPARE(CzytajPlik(QStringLiteral("KATALOG.DAT")), ZestawRekordow(3).mid(73));
    }

    void dowiazanieTwardeOdmowione()
    {
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(3));
        QVERIFY(::link("katalog.dat", "kopia.dat") == 0);
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        for (bool rozsun : {false, true}) {
            const WynikPrzepisania w = rozsun ? RozsunRekordy(plik, 3, 1) : UsunRekord(plik, 3, 1);
            QVERIFY(!w.zatwierdzony);
            QVERIFY2(w.status.Komunikat().contains(QStringLiteral("dowiązania twarde")), qPrintable(w.status.Komunikat()));
        }
        QCOMPARE(Wpisy(), (QStringList{"katalog.dat", "kopia.dat"}));
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), ZestawRekordow(3));
        // Saving in place reaches every name, so it goes on working.
        QVERIFY(ZapiszRekord(plik, 2, Przyklad(QStringLiteral("OBA"))).Udany());
        QCOMPARE(RekordZPliku(CzytajPlik(QStringLiteral("kopia.dat")), 2), Bajty(Przyklad(QStringLiteral("OBA"))));
    }

    // A sparse catalogue one record longer than the last record number.
    void pozaOstatnimNumerem()
    {
        const std::int64_t dlugosc = (std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) * 73;
        {
            QFile f(QStringLiteral("katalog.dat"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ZestawRekordow(1));
            if (!f.resize(dlugosc))
                QSKIP("this file system cannot hold a sparse file of 157 GB");
        }
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        std::int32_t ilosc = 0;
        QVERIFY(PoliczRekordy(plik, ilosc).Udany());
        QCOMPARE(ilosc, std::numeric_limits<std::int32_t>::max());
        for (bool rozsun : {false, true}) {
            const WynikPrzepisania w = rozsun ? RozsunRekordy(plik, ilosc, 1) : UsunRekord(plik, ilosc, 1);
            QVERIFY(!w.zatwierdzony);
            QVERIFY2(w.status.Komunikat().contains(QStringLiteral("numer rekordu")), qPrintable(w.status.Komunikat()));
        }
        QCOMPARE(Wpisy(), QStringList{"katalog.dat"});
        QVERIFY(ZapiszRekord(plik, ilosc, Przyklad(QStringLiteral("OSTATNI"))).Udany());
        Tranzystor r;
        QVERIFY(CzytajRekord(plik, ilosc, r).Udany());
        QCOMPARE(r.Typ, QStringLiteral("OSTATNI   "));
        QCOMPARE(QFileInfo(QStringLiteral("katalog.dat")).size(), dlugosc);
    }

    // The holes of a sparse catalogue stay holes in its copy: 64 MiB with records only at both
    // ends take no more room on the disk after a delete than before it.
    void dziuryZostajaDziurami()
    {
        const std::int32_t n = std::int32_t((std::int64_t(64) << 20) / 73);
        const QByteArray ostatni = Bajty(Przyklad(QStringLiteral("OSTATNI")));
        {
            QFile f(QStringLiteral("katalog.dat"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ZestawRekordow(3));
            QVERIFY(f.seek(std::int64_t(n - 1) * 73));
            f.write(ostatni);
        }
        constexpr std::int64_t kZajete = 1 << 20; // what the records may take, with room to spare
        struct stat st;
        QVERIFY(::stat("katalog.dat", &st) == 0);
        if (std::int64_t(st.st_blocks) * 512 > kZajete)
            QSKIP("this file system keeps no holes");
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        const WynikPrzepisania w = UsunRekord(plik, n, 2);
        QVERIFY2(w.zatwierdzony && w.status.Udany(), qPrintable(w.status.Komunikat()));
        ZamknijKatalog(plik);
        QVERIFY(::stat("KATALOG.DAT", &st) == 0);
        QCOMPARE(std::int64_t(st.st_size), std::int64_t(n - 1) * 73);
        QVERIFY2(std::int64_t(st.st_blocks) * 512 <= kZajete, qPrintable(QString::number(qint64(st.st_blocks))));
        const QByteArray po = CzytajPlik(QStringLiteral("KATALOG.DAT"));
        QCOMPARE(po.left(2 * 73), RekordZPliku(ZestawRekordow(3), 1) + RekordZPliku(ZestawRekordow(3), 3));
        QCOMPARE(RekordZPliku(po, n - 1), ostatni);
        QCOMPARE(po.mid(2 * 73, 4096), QByteArray(4096, '\0'));
    }

    // A catalogue that cannot be opened for writing is browsed: said once at start-up, and
    // every command that would change it refuses, writing nothing.
    void tylkoDoOdczytu_data()
    {
        QTest::addColumn<int>("blad"); // the open for writing fails with it; 0 and -1: really
        QTest::newRow("read-only mount") << EROFS;
        QTest::newRow("no right to write") << EACCES;
        QTest::newRow("mode 444") << 0;
        QTest::newRow("immutable file") << -1;
    }
    void tylkoDoOdczytu()
    {
        QFETCH(int, blad);
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(5));
        struct Odblokuj {
            bool wlaczona = false;
            ~Odblokuj() { wlaczona && UstawNiezmiennosc("katalog.dat", false); }
        } niezmiennosc;
        if (blad < 0) {
            if (!UstawNiezmiennosc("katalog.dat", true))
                QSKIP(qPrintable(QStringLiteral("cannot make a file immutable here: %1").arg(std::strerror(errno))));
            niezmiennosc.wlaczona = true;
        } else if (blad == 0) {
            if (::geteuid() == 0)
                QSKIP("root may write a mode-444 file; the other rows fail the open for writing");
            QVERIFY(::chmod("katalog.dat", 0444) == 0);
        } else {
            // Every open of the catalogue for writing, as the mount or the rights refuse it.
            system::UstawPrzechwyt([blad](const system::Wywolanie &w) {
                return qstrcmp(w.nazwa, "openat") == 0 && w.sciezka && RowneBezWielkosci(w.sciezka, kNazwaKatalogu)
                                && (w.flagi & O_ACCMODE) != O_RDONLY
                        ? blad
                        : 0;
            });
        }
        OknoTestowe okno;
        QVERIFY(okno.Uruchom());
        system::UstawPrzechwyt(nullptr);
        QVERIFY(okno->TylkoDoOdczytu());
        QCOMPARE(okno.bledy.size(), 1);
        QVERIFY2(okno.bledy.front().contains(Sciezka(QStringLiteral("katalog.dat")))
                         && okno.bledy.front().contains(QStringLiteral("tylko do odczytu")),
                 qPrintable(okno.bledy.front()));

        okno.Przycisk("plcPrv")->click();
        QCOMPARE(okno->PodajBiezacy(), 4);
        OdpowiedzPytaniu(QStringLiteral("t2"));
        okno.Przycisk("plcZnajdz")->click();
        QCOMPARE(okno->PodajBiezacy(), 2);
        OdpowiedzOknu(QMessageBox::Ok);
        okno.Przycisk("PlcAbout")->click();
        QCOMPARE(okno.bledy.size(), 1);

        // The five commands that change the catalogue are disabled; their handlers, reached
        // some other way, still refuse with the reason.
        const std::pair<const char *, void (frmKatalog::*)()> zmieniajace[] = {
                {"plcEdit", &frmKatalog::plcEdit_Click}, {"plcSave", &frmKatalog::plcSave_Click},
                {"plcNew", &frmKatalog::plcNew_Click},   {"plcIns", &frmKatalog::plcIns_Click},
                {"plcDel", &frmKatalog::plcDel_Click}};
        for (const auto &[przycisk, polecenie] : zmieniajace) {
            QVERIFY2(!okno.Przycisk(przycisk)->isEnabled(), przycisk);
            const qsizetype bledy = okno.bledy.size();
            okno.Przycisk(przycisk)->click();
            QCOMPARE(okno.bledy.size(), bledy);
            (okno.get()->*polecenie)();
            QCOMPARE(okno.bledy.size(), bledy + 1);
            QVERIFY2(okno.bledy.back().contains(QStringLiteral("tylko do odczytu")), przycisk);
            QVERIFY(okno.Zablokowane());
        }
        for (const char *przycisk : {"plcZnajdz", "plcPrv", "plcNext", "plcKoniec", "PlcAbout"})
            QVERIFY2(okno.Przycisk(przycisk)->isEnabled(), przycisk);
        QCOMPARE(qMakePair(okno->PodajIlosc(), okno->PodajBiezacy()), qMakePair(5, 2));
        QCOMPARE(Wpisy(), QStringList{"katalog.dat"});
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), ZestawRekordow(5));
        okno.Przycisk("plcKoniec")->click();
        QCOMPARE(okno.kodWyjscia, 0);
    }

    // Every start-up message names the folder's full path.
    void komunikatyStartuZPelnaSciezka_data()
    {
        QTest::addColumn<QString>("przypadek");
        QTest::addColumn<QString>("nazwa"); // what the message names after the folder
        QTest::newRow("cannot create") << "tworzenie" << "katalog.dat";
        QTest::newRow("cannot open") << "otwarcie" << "KATALOG.DAT";
        QTest::newRow("not a file") << "folder" << "katalog.dat";
        // Opened for reading only, a FIFO would wait for a writer: the start must not hang.
        QTest::newRow("a FIFO not to be written") << "fifo" << "katalog.dat";
        QTest::newRow("a socket") << "gniazdo" << "katalog.dat";
        QTest::newRow("two names") << "dwa" << "";
        QTest::newRow("folder unreadable") << "lista" << "";
        QTest::newRow("two leftover copies, no catalogue") << "kopie" << "";
        // Removed while a shell stood in it: the system knows no path, the shell's PWD does.
        QTest::newRow("folder removed") << "usuniety" << "katalog.dat";
    }
    void komunikatyStartuZPelnaSciezka()
    {
        QFETCH(QString, przypadek);
        QFETCH(QString, nazwa);
        QString folderStartu = QDir::current().canonicalPath();
        const QByteArray pwd = qgetenv("PWD");
        const auto przywrocPwd = qScopeGuard([&pwd] { qputenv("PWD", pwd); });
        std::optional<Wywolania> wywolania;
        int gniazdo = -1;
        const auto zamknijGniazdo = qScopeGuard([&gniazdo] { gniazdo >= 0 && ::close(gniazdo); });
        if (przypadek == "usuniety") {
            folderStartu += QStringLiteral("/usuniety");
            QVERIFY(QDir().mkdir(folderStartu) && QDir::setCurrent(folderStartu));
            qputenv("PWD", folderStartu.toLocal8Bit());
            QVERIFY(::rmdir(qPrintable(folderStartu)) == 0);
        } else if (przypadek == "tworzenie" || przypadek == "otwarcie") {
            if (przypadek == "otwarcie")
                ZapiszPlik(QStringLiteral("KATALOG.DAT"), ZestawRekordow(1));
            wywolania.emplace();
            wywolania->ZawiedzNazwane("openat", EIO, true);
        } else if (przypadek == "folder") {
            QVERIFY(QDir().mkdir(QStringLiteral("katalog.dat")));
        } else if (przypadek == "fifo") {
            QVERIFY(::mkfifo("katalog.dat", 0644) == 0);
            // The open for writing is refused, as to a user not its owner.
            wywolania.emplace();
            wywolania->ZawiedzNazwane("openat", EACCES);
        } else if (przypadek == "gniazdo") {
            gniazdo = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un adres = {};
            adres.sun_family = AF_UNIX;
            std::strcpy(adres.sun_path, "katalog.dat");
            QVERIFY(gniazdo >= 0 && ::bind(gniazdo, reinterpret_cast<sockaddr *>(&adres), sizeof adres) == 0);
        } else if (przypadek == "kopie") {
            ZapiszPlik(QStringLiteral("KATALOG.TMP"), ZestawRekordow(1));
            ZapiszPlik(QStringLiteral("katalog.tmp"), ZestawRekordow(1));
        } else if (przypadek == "dwa") {
            ZapiszPlik(QStringLiteral("katalog.dat"), {});
            ZapiszPlik(QStringLiteral("Katalog.dat"), {});
        } else {
            wywolania.emplace();
            wywolania->ZawiedzNazwane("opendir", EACCES, true);
        }
        const QStringList przed = Wpisy();
        OknoTestowe okno;
        QVERIFY(!okno.Uruchom());
        wywolania.reset();
        QCOMPARE(okno.bledy.size(), 1);
        const QString oczekiwana = nazwa.isEmpty() ? folderStartu : folderStartu + u'/' + nazwa;
        QVERIFY2(okno.bledy.front().contains(oczekiwana), qPrintable(okno.bledy.front()));
        if (przypadek == "gniazdo")
            QVERIFY2(okno.bledy.front().contains(QStringLiteral("nie jest zwykłym plikiem"))
                             && okno.bledy.front().contains(QStringLiteral("nie ma takiego urządzenia ani adresu")),
                     qPrintable(okno.bledy.front()));
        QCOMPARE(Wpisy(), przed);
    }

    // An empty catalogue is one of known length too: a record that another program appends
    // before the first save is written over only when the user says so; answered Nie, the
    // fields show it.
    void pustyKatalogDopisanyZZewnatrz()
    {
        OknoTestowe okno;
        QVERIFY(okno.Uruchom(QByteArray()));
        okno.Przycisk("plcEdit")->click();
        okno.Pole("txtTyp")->setText(QStringLiteral("WPISANY"));
        const QByteArray obcy = Zmien(Zmiana::Dopisany);
        QCOMPARE(obcy.size(), 73);
        GdyOknoModalne([](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY(box && box->objectName() == QStringLiteral("pytanieOZapis"));
            box->button(QMessageBox::No)->click();
        }, QStringLiteral("the question whether to write over the other program's record"));
        okno.Przycisk("plcSave")->click();
        QCOMPARE(okno.bledy, QStringList{});
        QCOMPARE(Wpisy(), QStringList{"katalog.dat"});
        QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), obcy);
        QCOMPARE(okno.Pole("txtTyp")->text(), QStringLiteral("OBCY"));
    }

    // The refusal of a link to the copy's name holds in every letter case: the leftover
    // clean-up matches KATALOG.TMP in any case and would remove the catalogue itself.
    // A folder with a catalogue of its own is where the clean-up would go ahead: a lone copy
    // is refused for its own sake.
    void dowiazanieDoKopiiWKazdejWielkosci_data()
    {
        QTest::addColumn<QString>("cel");
        QTest::addColumn<bool>("wlasnyKatalog"); // the target's folder holds a katalog.dat too
        QTest::newRow("lower case") << "katalog.tmp" << false;
        QTest::newRow("mixed case") << "Katalog.Tmp" << false;
        QTest::newRow("lower case, beside a catalogue of that folder") << "katalog.tmp" << true;
        QTest::newRow("mixed case, beside a catalogue of that folder") << "Katalog.Tmp" << true;
    }
    void dowiazanieDoKopiiWKazdejWielkosci()
    {
        QFETCH(QString, cel);
        QFETCH(bool, wlasnyKatalog);
        QVERIFY(QDir().mkdir(QStringLiteral("wspolny")));
        const QString sciezkaCelu = QStringLiteral("wspolny/") + cel;
        ZapiszPlik(sciezkaCelu, ZestawRekordow(4));
        QStringList wFolderze{cel};
        if (wlasnyKatalog) {
            ZapiszPlik(QStringLiteral("wspolny/katalog.dat"), ZestawRekordow(2));
            wFolderze << QStringLiteral("katalog.dat");
        }
        wFolderze.sort();
        QVERIFY(QFile::link(sciezkaCelu, QStringLiteral("katalog.dat")));
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        for (bool rozsun : {false, true}) {
            // A copy that fails after the clean-up: the catalogue would then be gone for good.
            system::UstawPrzechwyt([](const char *w) { return qstrcmp(w, "ftruncate") ? 0 : ENOSPC; });
            const WynikPrzepisania w = rozsun ? RozsunRekordy(plik, 4, 2) : UsunRekord(plik, 4, 2);
            system::UstawPrzechwyt(nullptr);
            QVERIFY(!w.zatwierdzony);
            QVERIFY2(w.status.Komunikat().contains(Sciezka(sciezkaCelu)), qPrintable(w.status.Komunikat()));
            QStringList zostaly = QDir(QStringLiteral("wspolny")).entryList(QDir::Files | QDir::Hidden);
            zostaly.sort();
            QCOMPARE(zostaly, wFolderze);
            QCOMPARE(CzytajPlik(sciezkaCelu), ZestawRekordow(4));
        }
        QVERIFY(ZapiszRekord(plik, 4, Przyklad(QStringLiteral("DALEJ"))).Udany());
    }

    // Another program replaces the link's target after the rewrite has resolved the link and
    // before it copies: the copy would be made of the old file and renamed over the new one.
    void celDowiazaniaPodmienionyPodczasPrzepisania()
    {
        QVERIFY(QDir().mkdir(QStringLiteral("wspolny")));
        ZapiszPlik(QStringLiteral("wspolny/baza.dat"), ZestawRekordow(5));
        ZapiszPlik(QStringLiteral("wspolny/nowa.dat"), ZestawRekordow(3));
        QVERIFY(QFile::link(QStringLiteral("wspolny/baza.dat"), QStringLiteral("katalog.dat")));
        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        bool rozwiazane = false, podmienione = false;
        system::UstawPrzechwyt([&](const char *w) {
            if (qstrcmp(w, "realpath") == 0) {
                rozwiazane = true;
            } else if (rozwiazane && !podmienione) {
                podmienione = true;
                if (::rename("wspolny/nowa.dat", "wspolny/baza.dat") != 0)
                    qFatal("rename: %s", std::strerror(errno));
            }
            return 0;
        });
        const WynikPrzepisania w = UsunRekord(plik, 5, 2);
        system::UstawPrzechwyt(nullptr);
        QVERIFY(podmienione);
        QVERIFY(!w.zatwierdzony);
        QVERIFY2(w.status.JestObcaZmiana(), qPrintable(w.status.Komunikat()));
        QCOMPARE(CzytajPlik(QStringLiteral("wspolny/baza.dat")), ZestawRekordow(3));
        QCOMPARE(QDir(QStringLiteral("wspolny")).entryList(QDir::Files | QDir::Hidden), QStringList{"baza.dat"});
        QVERIFY(QFileInfo(QStringLiteral("katalog.dat")).isSymLink());
    }

    // The copy takes the catalogue's owner, group and every mode bit: a group that alone
    // differs from the editing user's, set-id bits, and, where the owner cannot be given,
    // at least the group.
    void wlasnoscPoPrzepisaniu_data()
    {
        QTest::addColumn<bool>("innyWlasciciel");
        QTest::addColumn<bool>("innaGrupa");
        QTest::addColumn<int>("tryb");
        QTest::addColumn<bool>("wlascicielOdmowiony"); // changing the owner fails with EPERM
        QTest::newRow("group alone differs") << false << true << 0640 << false;
        QTest::newRow("setgid 02664") << false << false << 02664 << false;
        QTest::newRow("setgid 02664, another group") << false << true << 02664 << false;
        QTest::newRow("owner refused, group kept") << true << true << 0664 << true;
    }
    void wlasnoscPoPrzepisaniu()
    {
        QFETCH(bool, innyWlasciciel);
        QFETCH(bool, innaGrupa);
        QFETCH(int, tryb);
        QFETCH(bool, wlascicielOdmowiony);
        const passwd *nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        if ((innyWlasciciel || innaGrupa) && ::geteuid() != 0)
            QSKIP("giving a file another owner or group needs root");
        const gid_t grupa = nobody->pw_gid != ::getegid() ? nobody->pw_gid : nobody->pw_gid + 1;
        ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(3));
        QVERIFY(::chown("katalog.dat", innyWlasciciel ? nobody->pw_uid : uid_t(-1), innaGrupa ? grupa : gid_t(-1)) == 0);
        QVERIFY(::chmod("katalog.dat", mode_t(tryb)) == 0);
        struct stat przed;
        QVERIFY(::stat("katalog.dat", &przed) == 0);
        QCOMPARE(przed.st_mode & 07777, mode_t(tryb));

        PlikKatalogu plik;
        QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
        int zmianyWlasciciela = 0;
        // As the system answers a user who may not give a file away: the owner refused, the
        // group (the user's own) allowed.
        if (wlascicielOdmowiony)
            system::UstawPrzechwyt([&](const char *w) { return qstrcmp(w, "fchown") || zmianyWlasciciela++ ? 0 : EPERM; });
        const WynikPrzepisania w = UsunRekord(plik, 3, 1);
        system::UstawPrzechwyt(nullptr);
        QVERIFY(w.zatwierdzony);
        QCOMPARE(CzytajPlik(QStringLiteral("KATALOG.DAT")), ZestawRekordow(3).mid(73));
        struct stat po;
        QVERIFY(::stat("KATALOG.DAT", &po) == 0);
        QCOMPARE(po.st_gid, przed.st_gid);
        if (wlascicielOdmowiony) {
            QVERIFY2(!w.status.Udany() && w.status.Komunikat().contains(QStringLiteral("właściciela")),
                     qPrintable(w.status.Komunikat()));
            QCOMPARE(po.st_uid, ::geteuid());
            QCOMPARE(po.st_mode & 07777, przed.st_mode & 07777);
        } else {
            QVERIFY2(w.status.Udany(), qPrintable(w.status.Komunikat()));
            QCOMPARE(po.st_uid, przed.st_uid);
            QCOMPARE(po.st_mode, przed.st_mode);
        }
    }
};

QTEST_MAIN(tst_obce_zmiany)
#include "tst_obce_zmiany.moc"
