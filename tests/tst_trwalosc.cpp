// SPDX-License-Identifier: GPL-3.0-or-later
// The order in which the commands make their changes durable, seen through the system calls
// they make: a record reaches the disk before a save reports success, a copy is on the disk
// before it replaces the catalogue, and the folder is flushed after every change of a name.

#include "blokada_katalogu.h"
#include "pozostala_kopia.h"
#include "okno_pomoc.h"
#include "teksty_pl.h"
#include "wywolania.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QtTest>

#include <optional>
#include <set>

namespace {

using Lista = std::vector<Wywolania::Wpis>;

bool Jest(const Wywolania::Wpis &w, const char *nazwa) { return w.nazwa == nazwa; }

// Index of the last call named one of `nazwy` on descriptor `fd` before `koniec`, or -1.
int Ostatnie(const Lista &l, int fd, std::initializer_list<const char *> nazwy, int koniec)
{
    for (int i = koniec - 1; i >= 0; --i)
        for (const char *n : nazwy)
            if (l[i].fd == fd && Jest(l[i], n))
                return i;
    return -1;
}

// What went wrong with the order of `l`, or an empty text. `zapis`: the command writes in
// place; otherwise it replaces the catalogue by a copy.
QString BladKolejnosci(const Lista &l, bool zapis)
{
    std::set<int> piszace;
    for (const auto &w : l)
        if (Jest(w, "pwrite"))
            piszace.insert(w.fd);
    if (piszace.size() != 1)
        return QStringLiteral("%1 descriptors written to, not one").arg(piszace.size());
    const int fd = *piszace.begin();
    const int koniec = int(l.size());

    if (zapis) {
        // The record is flushed after its last byte is written.
        const int pisanie = Ostatnie(l, fd, {"pwrite"}, koniec);
        if (Ostatnie(l, fd, {"fdatasync", "fsync"}, koniec) < pisanie)
            return QStringLiteral("no fdatasync of the catalogue after its last pwrite");
        return QString();
    }

    // The commit: the rename that puts the copy in the catalogue's place.
    int zatwierdzenie = -1;
    for (int i = 0; i < koniec && zatwierdzenie < 0; ++i)
        if (ZmianaNazwy(l[i].nazwa.constData()) && l[i].sciezka.compare("katalog.tmp", Qt::CaseInsensitive) == 0)
            zatwierdzenie = i;
    if (zatwierdzenie < 0)
        return QStringLiteral("no rename of the copy");
    const int zmiana = Ostatnie(l, fd, {"pwrite", "ftruncate"}, zatwierdzenie);
    if (Ostatnie(l, fd, {"fsync"}, zatwierdzenie) < zmiana)
        return QStringLiteral("the copy is not fsynced after its last change and before the commit");

    // Each rename is flushed to its own folder before the next name changes, or the command
    // ends; a link at least to some folder before the command ends. The same rename once more
    // is its second attempt (Windows' after letting go, a plain one where the file system has
    // no renameat2): the first changed no name, as its source would be gone.
    const auto nowaProba = [&l](int i, int j) { return l[j].sciezka == l[i].sciezka && l[j].cel == l[i].cel; };
    for (int i = 0; i < koniec; ++i) {
        const bool rename = ZmianaNazwy(l[i].nazwa.constData());
        if (!rename && !Jest(l[i], "linkat"))
            continue;
        int j = i + 1;
        for (; j < koniec && !(Jest(l[j], "fsync") && (rename ? l[j].TenSamFolder(l[i]) : l[j].folder)); ++j)
            if (rename && ((ZmianaNazwy(l[j].nazwa.constData()) && !nowaProba(i, j)) || Jest(l[j], "linkat")))
                return QStringLiteral("%1 -> %2 not flushed to the folder before the next one")
                        .arg(QString::fromLocal8Bit(l[i].sciezka), QString::fromLocal8Bit(l[i].cel));
        if (j == koniec)
            return QStringLiteral("%1 of %2 -> %3 never flushed to the folder")
                    .arg(QString::fromLatin1(l[i].nazwa), QString::fromLocal8Bit(l[i].sciezka),
                         QString::fromLocal8Bit(l[i].cel));
    }
    return QString();
}

QString Opisz(const Lista &l)
{
    QStringList s;
    for (const auto &w : l)
        s << QStringLiteral("%1(%2%3%4)%5")
                     .arg(QString::fromLatin1(w.nazwa))
                     .arg(w.fd)
                     .arg(w.sciezka.isNull() ? QString() : QStringLiteral(", ") + QString::fromLocal8Bit(w.sciezka),
                          w.cel.isNull() ? QString() : QStringLiteral(", ") + QString::fromLocal8Bit(w.cel),
                          w.folder ? QStringLiteral("[folder %1]").arg(w.wezel) : QString());
    return s.join(u' ');
}

} // namespace

class tst_trwalosc : public TestOkna
{
    Q_OBJECT

private slots:

    void kolejnoscUtrwalania_data()
    {
        QTest::addColumn<QString>("polecenie");
        // The catalogue's name at start-up; for "link", katalog.dat links to a file in
        // another folder, where the rewrite then renames.
        QTest::addColumn<QString>("nazwa");
        for (const char *p : {"plcSave", "plcNew", "plcIns", "plcDel"})
            for (const char *n : {"katalog.dat", "KATALOG.DAT", "link"})
                QTest::addRow("%s, %s", p, n) << QString::fromLatin1(p) << QString::fromLatin1(n);
    }
    void kolejnoscUtrwalania()
    {
        QFETCH(QString, polecenie);
        QFETCH(QString, nazwa);
        FolderTestowy folder;
        const bool dowiazanie = nazwa == QLatin1String("link");
        if (dowiazanie) {
            QVERIFY(QDir().mkdir(QStringLiteral("wspolny")));
            ZapiszPlik(QStringLiteral("wspolny/baza.dat"), ZestawRekordow(5));
            QVERIFY(QFile::link(QStringLiteral("wspolny/baza.dat"), QStringLiteral("katalog.dat")));
        } else {
            ZapiszPlik(nazwa, ZestawRekordow(5));
        }
        OknoTestowe okno;
        QVERIFY(okno.Uruchom());
        okno.Przycisk("plcPrv")->click();
        okno.Przycisk("plcPrv")->click();
        const bool zapis = polecenie == QLatin1String("plcSave") || polecenie == QLatin1String("plcNew");
        if (polecenie == QLatin1String("plcSave")) {
            okno.Przycisk("plcEdit")->click();
            okno.Pole("txtTyp")->setText(QStringLiteral("ZMIENIONY"));
        }
        if (polecenie == QLatin1String("plcDel"))
            OdpowiedzOknu(QMessageBox::Yes);
        Lista lista;
        {
            Wywolania wywolania;
            okno.Przycisk(qPrintable(polecenie))->click();
            lista = wywolania.Lista();
        }
        QVERIFY2(okno.bledy.isEmpty(), qPrintable(okno.bledy.join(u'\n')));
        if (dowiazanie) {
            QCOMPARE(Wpisy(), (QStringList{"katalog.dat", "wspolny"}));
#ifdef _WIN32
            // No link is followed to its target's folder here: the lock file stays beside it.
            QCOMPARE(QDir(QStringLiteral("wspolny")).entryList(QDir::Files | QDir::Hidden), QStringList{"baza.dat"});
#else
            // The lock file lies beside the catalogue the link leads to.
            QCOMPARE(QDir(QStringLiteral("wspolny")).entryList(QDir::Files | QDir::Hidden),
                     (QStringList{QString::fromLatin1(katalog::kNazwaBlokady), "baza.dat"}));
#endif
        } else {
            QCOMPARE(Wpisy(), QStringList{zapis ? nazwa : NazwaPoPrzepisaniu(nazwa)});
        }
        const QString blad = BladKolejnosci(lista, zapis);
        QVERIFY2(blad.isEmpty(), qPrintable(blad + QStringLiteral("\ncalls: ") + Opisz(lista)));
    }

    // A catalogue that start-up creates is flushed into its folder before the editor uses
    // it; one that exists is opened without touching the folder.
    void utworzenieKataloguUtrwalone_data()
    {
        QTest::addColumn<bool>("istnieje");
        QTest::newRow("created") << false;
        QTest::newRow("existing") << true;
    }
    void utworzenieKataloguUtrwalone()
    {
        QFETCH(bool, istnieje);
        FolderTestowy folder;
        if (istnieje)
            ZapiszPlik(QStringLiteral("katalog.dat"), ZestawRekordow(2));
        Lista lista;
        {
            Wywolania wywolania;
            katalog::PlikKatalogu plik;
            QVERIFY(katalog::OtworzKatalog(katalog::kNazwaKatalogu, plik).Udany());
            lista = wywolania.Lista();
        }
        int utworzenie = -1, utrwalenie = -1;
        for (int i = 0; i < int(lista.size()); ++i) {
            if (Jest(lista[i], "openat") && lista[i].sciezka == "katalog.dat" && utworzenie < 0)
                utworzenie = i;
            if (Jest(lista[i], "fsync") && lista[i].folder && utworzenie >= 0)
                utrwalenie = i;
        }
        QVERIFY2(utworzenie >= 0, qPrintable(Opisz(lista)));
        QVERIFY2((utrwalenie > utworzenie) == !istnieje, qPrintable(Opisz(lista)));
    }

    // The restore of a lone copy: the file reaches the disk before it takes the catalogue's
    // name, and the folder holding the new name after that.
    void przywrocenieUtrwalone()
    {
        FolderTestowy folder;
        ZapiszPlik(QStringLiteral("KATALOG.TMP"), ZestawRekordow(3));
        std::optional<katalog::PozostalaKopia> kopia;
        QVERIFY(katalog::ZnajdzPozostalaKopie(kopia).Udany() && kopia);
        Lista lista;
        bool przywrocona = false;
        {
            Wywolania wywolania;
            const katalog::Przywrocenie p = katalog::PrzywrocKopie(*kopia);
            QVERIFY(p.status.Udany());
            przywrocona = p.przywrocona;
            lista = wywolania.Lista();
        }
        QVERIFY(przywrocona);
        QCOMPARE(Wpisy(), QStringList{"katalog.dat"});
        int zmiana = -1;
        for (int i = 0; i < int(lista.size()) && zmiana < 0; ++i)
            if ((ZmianaNazwy(lista[i].nazwa.constData()) || Jest(lista[i], "linkat")) && lista[i].cel == "katalog.dat")
                zmiana = i;
        QVERIFY2(zmiana >= 0, qPrintable(Opisz(lista)));
        bool plikPrzed = false, folderPo = false;
        for (int i = 0; i < zmiana; ++i)
            plikPrzed |= Jest(lista[i], "fsync") && !lista[i].folder;
        for (int i = zmiana + 1; i < int(lista.size()); ++i)
            folderPo |= Jest(lista[i], "fsync") && lista[i].TenSamFolder(lista[zmiana]);
        QVERIFY2(plikPrzed, qPrintable(QStringLiteral("the copy is not flushed before its rename: ") + Opisz(lista)));
        QVERIFY2(folderPo, qPrintable(QStringLiteral("the folder is not flushed after the rename: ") + Opisz(lista)));
    }
};

QTEST_MAIN(tst_trwalosc)
#include "tst_trwalosc.moc"
