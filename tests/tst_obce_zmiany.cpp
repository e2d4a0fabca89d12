// SPDX-License-Identifier: GPL-3.0-or-later
// Other programs beside the editor: a second editor on the same catalogue, a program that
// replaces, removes, appends to or truncates the catalogue while the editor has it open, a
// catalogue reached through a symlink or shared with other users, one that is read-only,
// and one with more records than a record number can address.

#include "okno_pomoc.h"
#include "rewrite.h"
#include "we_wy.h"
#include "wywolania.h"
#include "teksty_pl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <optional>
#include <grp.h>
#include <pwd.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace katalog;

namespace {

enum class Zmiana { Zastapiony, Usuniety, Dopisany, Obciety };
enum class Polecenie { Zapisz, Nowy, Wstaw, Usun };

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

} // namespace

class tst_obce_zmiany : public QObject
{
    Q_OBJECT
    std::unique_ptr<FolderTestowy> folder;

private slots:
    void initTestCase() { ZainstalujPolskieTeksty(*QCoreApplication::instance()); }
    void init() { folder = std::make_unique<FolderTestowy>(); }
    void cleanup()
    {
        system::UstawPrzechwyt(nullptr);
        folder.reset();
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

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
            blokada.l_start = kPozycjaBlokady;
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

    void zmianaZZewnatrz_data()
    {
        QTest::addColumn<int>("zmiana");
        QTest::addColumn<int>("polecenie");
        const char *zmiany[] = {"replaced", "removed", "appended", "truncated"};
        const char *polecenia[] = {"save", "new", "insert", "delete"};
        for (int z = 0; z < 4; ++z)
            for (int p = 0; p < 4; ++p)
                QTest::addRow("%s, %s", zmiany[z], polecenia[p]) << z << p;
    }
    void zmianaZZewnatrz()
    {
        QFETCH(int, zmiana);
        QFETCH(int, polecenie);
        const auto p = Polecenie(polecenie);
        OknoTestowe okno;
        QVERIFY(okno.Uruchom(ZestawRekordow(5)));
        okno.Przycisk("plcPrv")->click();
        okno.Przycisk("plcPrv")->click();
        okno.Przycisk("plcEdit")->click();
        okno.Pole("txtTyp")->setText(QStringLiteral("WPISANY"));
        const QStringList pola = okno.Teksty();

        const QByteArray obcy = Zmien(Zmiana(zmiana));
        const QStringList wpisy = Wpisy();
        // A delete checks before its question, which is then not asked.
        const char *przyciski[] = {"plcSave", "plcNew", "plcIns", "plcDel"};
        okno.Przycisk(przyciski[polecenie])->click();

        QCOMPARE(okno.bledy.size(), 1);
        QVERIFY2(okno.bledy.front().contains(QStringLiteral("Inny program"))
                         && okno.bledy.front().contains(QStringLiteral("Uruchom edytor ponownie")),
                 qPrintable(okno.bledy.front()));
        // Not a byte of the other program's file changed, and nothing else was created.
        QCOMPARE(Wpisy(), wpisy);
        if (!obcy.isEmpty())
            QCOMPARE(CzytajPlik(QStringLiteral("katalog.dat")), obcy);
        QCOMPARE(okno.Teksty(), pola);
        QCOMPARE(qMakePair(okno->PodajIlosc(), okno->PodajBiezacy()), qMakePair(5, 3));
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
        for (int k = 1;; ++k) {
            FolderTestowy folder;
            QVERIFY(QDir().mkdir(QStringLiteral("wspolny")));
            ZapiszPlik(QStringLiteral("wspolny/baza.dat"), przed);
            QVERIFY(::symlink("wspolny/baza.dat", "katalog.dat") == 0);
            const bool atrybut = ::setxattr("wspolny/baza.dat", "user.zwd", "znak", 4, 0) == 0;
            PlikKatalogu plik;
            QVERIFY(OtworzKatalog(kNazwaKatalogu, plik).Udany());
            auto wywolania = std::make_optional<Wywolania>();
            wywolania->ZawiedzNr(k, EIO);
            const WynikPrzepisania w = UsunRekord(plik, 4, 2);
            const int wywolanie = wywolania->Ile();
            const QByteArray nieudane = wywolania->Nieudane();
            wywolania.reset();
            const QString kontekst = QStringLiteral("call %1 (%2)").arg(k).arg(QString::fromLatin1(nieudane));
            QVERIFY2(QFileInfo(QStringLiteral("katalog.dat")).isSymLink(), qPrintable(kontekst));
            QCOMPARE(Wpisy(), (QStringList{"katalog.dat", "wspolny"}));
            QCOMPARE(QDir(QStringLiteral("wspolny")).entryList(QDir::Files | QDir::Hidden), QStringList{"baza.dat"});
            QCOMPARE(CzytajPlik(QStringLiteral("wspolny/baza.dat")), w.zatwierdzony ? po : przed);
            if (atrybut)
                QCOMPARE(Xattr("wspolny/baza.dat", "user.zwd"), QByteArray("znak"));
            if (nieudane != "close")
                QVERIFY2(w.status.Udany() == (wywolanie < k), qPrintable(kontekst));
            // The copy lies beside the target, not in the folder the editor started in.
            const QString komunikat = w.status.Komunikat();
            QVERIFY2(!komunikat.contains(QStringLiteral("KATALOG.TMP"))
                             || komunikat.contains(Sciezka(QStringLiteral("wspolny/KATALOG.TMP"))),
                     qPrintable(kontekst + u' ' + komunikat));
            // The editor goes on: the next delete works through the link.
            QVERIFY(UsunRekord(plik, w.zatwierdzony ? 3 : 4, 1).status.Udany());
            QVERIFY(QFileInfo(QStringLiteral("katalog.dat")).isSymLink());
            if (wywolanie < k)
                break;
            udane += w.zatwierdzony;
        }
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
        std::optional<Wywolania> wywolania;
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
            wywolania.emplace();
            wywolania->ZawiedzNazwane("openat", blad); // the first openat is the one for writing
        }
        OknoTestowe okno;
        QVERIFY(okno.Uruchom());
        wywolania.reset();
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

        for (const char *przycisk : {"plcEdit", "plcSave", "plcNew", "plcIns", "plcDel"}) {
            const qsizetype bledy = okno.bledy.size();
            okno.Przycisk(przycisk)->click();
            QCOMPARE(okno.bledy.size(), bledy + 1);
            QVERIFY2(okno.bledy.back().contains(QStringLiteral("tylko do odczytu")), przycisk);
            QVERIFY(okno.Zablokowane());
        }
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
        } else if (przypadek == "kopie") {
            ZapiszPlik(QStringLiteral("KATALOG.TMP"), ZestawRekordow(1));
            ZapiszPlik(QStringLiteral("katalog.tmp"), ZestawRekordow(1));
        } else if (przypadek == "dwa") {
            ZapiszPlik(QStringLiteral("katalog.dat"), {});
            ZapiszPlik(QStringLiteral("Katalog.dat"), {});
        } else {
            wywolania.emplace();
            wywolania->ZawiedzNazwane("CzytajFolder", EACCES, true);
        }
        const QStringList przed = Wpisy();
        OknoTestowe okno;
        QVERIFY(!okno.Uruchom());
        wywolania.reset();
        QCOMPARE(okno.bledy.size(), 1);
        const QString oczekiwana = nazwa.isEmpty() ? folderStartu : folderStartu + u'/' + nazwa;
        QVERIFY2(okno.bledy.front().contains(oczekiwana), qPrintable(okno.bledy.front()));
        QCOMPARE(Wpisy(), przed);
    }
};

QTEST_MAIN(tst_obce_zmiany)
#include "tst_obce_zmiany.moc"
