// SPDX-License-Identifier: GPL-3.0-or-later
#include "blokada_katalogu.h"

#include "katalog_file.h"
#include "platforma.h"
#include "przechwyt.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>

namespace katalog {

namespace {

constexpr char kUzytkownik[] = "uzytkownik=";
constexpr char kOd[] = "od=";

// A lock file is a few lines; anything longer is no lock file of ours or Qt's, and its
// first lines are all that is read.
constexpr std::int64_t kNajwiecej = 4096;

// How long another computer's editor that created the lock file together with this one may
// take to write its lines: a round trip or two to the server.
constexpr unsigned long kPotwierdzenieMs = 250;

// How many looks, 100 ms apart, a lock file that names no holder gets before it is judged:
// long past the moment between a holder's creating it and writing its lines.
constexpr int kNiepelnaProby = 10;

// The lock file `nazwa` of `folder` as the disk or server holds it now; ENOENT when it is
// gone. A link in its place is not followed.
platforma::Wynik<QByteArray> CzytajBlokade(const platforma::Folder &folder, const char *nazwa)
{
    platforma::Wynik<platforma::Plik> plik = platforma::Otworz(folder, nazwa, platforma::Tryb::OdczytBezDowiazan);
    if (plik.blad)
        return {{}, plik.blad};
    // Another computer wrote it: not from this client's cache.
    platforma::OdswiezZSerwera(plik.wartosc);
    QByteArray tresc(qsizetype(kNajwiecej), '\0');
    const platforma::Wynik<std::int64_t> ile = platforma::Czytaj(
            plik.wartosc, reinterpret_cast<unsigned char *>(tresc.data()), kNajwiecej, 0);
    (void)plik.wartosc.Zamknij(); // read only: nothing to lose
    if (ile.blad)
        return {{}, ile.blad};
    tresc.truncate(qsizetype(ile.wartosc));
    return {tresc, {}};
}

QByteArray JednaLinia(const QString &tekst)
{
    QByteArray linia = tekst.toUtf8();
    linia.replace('\n', ' ').replace('\r', ' ');
    return linia;
}

// The folder the lock file goes in: the working folder, or for a symbolic link the folder of
// the file it finally leads to, which must be the open catalogue. The open followed that link
// only where the catalogue layer judged it safe, and a rewrite builds its copy in that same
// folder after the same check; the lock file's own name is never followed as a link.
Status FolderBlokady(const PlikKatalogu &plik, platforma::Folder &folder, QByteArray &sciezka)
{
    folder = platforma::Folder();
    sciezka.clear();
    const platforma::Wynik<platforma::Wlasciwosci> st =
            platforma::WlasciwosciWpisu(platforma::kFolderRoboczy, plik.Nazwa().constData(), false);
    if (st.blad)
        return Status::Niepowodzenie(QStringLiteral("Nie można odczytać właściwości pliku %1"), PlikKomunikatu{plik.Nazwa(), {}},
                                     st.blad);
    if (st.wartosc.rodzaj != platforma::Rodzaj::Dowiazanie)
        return Status::Powodzenie();
    const platforma::Wynik<std::string> cel = platforma::CelDowiazania(plik.Nazwa().constData());
    if (cel.blad)
        return Status::Niepowodzenie(QStringLiteral("Nie można ustalić, dokąd prowadzi dowiązanie %1"),
                                     PlikKomunikatu{plik.Nazwa(), {}}, cel.blad);
    const QByteArray pelna = QByteArray::fromStdString(cel.wartosc);
    const qsizetype ukosnik = pelna.lastIndexOf('/');
    const QByteArray folderCelu = ukosnik <= 0 ? QByteArray("/") : pelna.left(ukosnik);
    const QByteArray nazwaCelu = pelna.mid(ukosnik + 1);
    platforma::Wynik<platforma::Folder> otwarty = platforma::OtworzFolder(folderCelu.constData());
    if (otwarty.blad)
        return Status::Niepowodzenie(QStringLiteral("Nie można otworzyć folderu %1, w którym leży katalog")
                                             .arg(QString::fromLocal8Bit(folderCelu)), otwarty.blad);
    const platforma::Wynik<platforma::Wlasciwosci> stCelu =
            platforma::WlasciwosciWpisu(otwarty.wartosc, nazwaCelu.constData(), false);
    const platforma::Wynik<platforma::Wlasciwosci> stOtwartego = platforma::WlasciwosciPliku(plik.PlikWeWy());
    if (stCelu.blad || stOtwartego.blad || stCelu.wartosc.rodzaj != platforma::Rodzaj::Zwykly
        || !stCelu.wartosc.TenSamPlik(stOtwartego.wartosc)) {
        (void)otwarty.wartosc.Zamknij();
        return Status::ObcaZmiana(QStringLiteral("Inny program zastąpił plik %1 innym plikiem"),
                                  PlikKomunikatu{plik.Nazwa(), {}});
    }
    folder = std::move(otwarty.wartosc);
    sciezka = folderCelu;
    return Status::Powodzenie();
}

} // namespace

TrescBlokady TrescBlokady::Czytaj(const QByteArray &tresc)
{
    TrescBlokady t;
    QList<QByteArray> linie = tresc.split('\n');
    // A line not ended yet may still be being written.
    if (!tresc.endsWith('\n'))
        linie.removeLast();
    for (QByteArray &linia : linie)
        if (linia.endsWith('\r'))
            linia.chop(1);
    if (linie.isEmpty())
        return t;
    bool liczba = false;
    t.pid = linie[0].toLongLong(&liczba);
    t.poprawna = liczba && t.pid > 0;
    const auto linia = [&](int i) { return i < linie.size() ? linie[i] : QByteArray(); };
    t.program = QString::fromUtf8(linia(1));
    t.komputer = QString::fromUtf8(linia(2));
    t.idKomputera = linia(3);
    t.idUruchomienia = linia(4);
    for (qsizetype i = 5; i < linie.size(); ++i) {
        if (linie[i].startsWith(kUzytkownik))
            t.uzytkownik = QString::fromUtf8(linie[i].mid(qsizetype(sizeof kUzytkownik) - 1));
        else if (linie[i].startsWith(kOd))
            t.od = QDateTime::fromString(QString::fromLatin1(linie[i].mid(qsizetype(sizeof kOd) - 1)), Qt::ISODateWithMs);
    }
    return t;
}

TrescBlokady TrescBlokady::Wlasna()
{
    TrescBlokady t;
    t.poprawna = true;
    t.pid = QCoreApplication::applicationPid();
    t.program = platforma::ProgramProcesu(t.pid).plik;
    t.komputer = QSysInfo::machineHostName();
    t.idKomputera = QSysInfo::machineUniqueId();
    t.idUruchomienia = QSysInfo::bootUniqueId();
    t.uzytkownik = platforma::NazwaBiezacegoUzytkownika();
    t.od = QDateTime::currentDateTimeUtc();
    return t;
}

QByteArray TrescBlokady::Zapis() const
{
    QByteArray z = QByteArray::number(pid) + '\n' + JednaLinia(program) + '\n' + JednaLinia(komputer) + '\n'
            + JednaLinia(QString::fromLatin1(idKomputera)) + '\n' + JednaLinia(QString::fromLatin1(idUruchomienia)) + '\n';
    if (!uzytkownik.isEmpty())
        z += kUzytkownik + JednaLinia(uzytkownik) + '\n';
    if (od.isValid())
        z += kOd + od.toUTC().toString(Qt::ISODateWithMs).toLatin1() + '\n';
    return z;
}

bool TrescBlokady::Porzucona() const
{
    if (!poprawna)
        return false;
    const bool tenKomputer = !idKomputera.isEmpty()
            ? idKomputera == QSysInfo::machineUniqueId()
            : komputer.isEmpty() || komputer == QSysInfo::machineHostName();
    if (!tenKomputer)
        return false;
    if (!idUruchomienia.isEmpty() && idUruchomienia != QSysInfo::bootUniqueId())
        return true;
    return !platforma::ProcesDziala(pid, program);
}

BlokadaKatalogu::BlokadaKatalogu() = default;

BlokadaKatalogu::~BlokadaKatalogu() { Zwolnij(); }

// A stale lock file of this computer is taken over without being removed while anyone holds
// it open (SMB refuses that, EBUSY) and without a lock on it (which SMB through a FUSE client
// and some FUSE drivers do not keep): it is first renamed to a name of this process's own,
// which of two editors taking it over at once only one can do, and removed only once that
// name is found to hold what was judged stale. An editor that renamed a fresh lock file
// instead (another took the stale one over between its read and its rename) puts it back.
// What is left is a window of that one rename and its return: a third editor that finds the
// name free just then and creates its own would hold the catalogue beside the second.
Zajecie BlokadaKatalogu::Zajmij(const PlikKatalogu &plik)
{
    if (Trzymana())
        return {Status::Powodzenie(), {}};
    Zwolnij();
    const system::BezPrzechwytu bezPrzechwytu;
    QByteArray sciezkaFolderu;
    if (Status s = FolderBlokady(plik, m_folder, sciezkaFolderu); !s.Udany())
        return {std::move(s), {}};
    const PlikKomunikatu plikBlokady{kNazwaBlokady, sciezkaFolderu};
    const TrescBlokady wlasna = TrescBlokady::Wlasna();
    platforma::Blad odmowa; // why the last stale lock file could not be moved aside
    int niepelne = 0;
    QByteArray niepelna; // the incomplete content being waited on
    for (int proba = 0; proba < 40; ++proba) {
        platforma::Wynik<platforma::Plik> utworzony = platforma::UtworzPlikBlokady(m_folder, kNazwaBlokady);
        if (!utworzony.blad) {
            const QByteArray tresc = wlasna.Zapis();
            const platforma::Blad b = platforma::Pisz(
                    utworzony.wartosc, reinterpret_cast<const unsigned char *>(tresc.constData()), tresc.size(), 0);
            if (b) {
                (void)utworzony.wartosc.Zamknij();
                (void)platforma::UsunWpis(m_folder, kNazwaBlokady);
                Zwolnij();
                return {Status::Niepowodzenie(QStringLiteral("Nie można zapisać pliku blokady %1"), plikBlokady, b), {}};
            }
            // On the disk where the file system can; where it cannot, the next reader asks
            // the same server.
            (void)platforma::UtrwalDane(utworzony.wartosc);
            // One kernel creates a name only where none is, whoever else asks at once; a
            // client of a share may not pass that on (smbnetfs creates by truncating), so
            // that an editor of another computer that found the name free just then has
            // truncated this file and written its own lines. The later one stays: the earlier
            // sees its lines once they are written, and goes on as the second editor.
            if (platforma::DyskSieciowy(utworzony.wartosc)) {
                QThread::msleep(kPotwierdzenieMs);
                const platforma::Wynik<QByteArray> potem = CzytajBlokade(m_folder, kNazwaBlokady);
                if (potem.blad || potem.wartosc != tresc) {
                    (void)utworzony.wartosc.Zamknij();
                    continue;
                }
            }
            m_plik = std::move(utworzony.wartosc);
            m_tresc = tresc;
            return {Status::Powodzenie(), {}};
        }
        // A network or FUSE client may keep a name it has seen for a while and refuse to
        // create it again, until an open asks the server and hears that it is gone; sshfs
        // refuses with EPERM the creation of a name that another computer has just created.
        const platforma::Wynik<QByteArray> przeczytana = CzytajBlokade(m_folder, kNazwaBlokady);
        if (utworzony.blad.Rodzaj() != RodzajBledu::Istnieje && przeczytana.blad) {
            Zwolnij();
            return {Status::Niepowodzenie(QStringLiteral("Nie można utworzyć pliku blokady %1"), plikBlokady,
                                          utworzony.blad),
                    {}};
        }
        if (przeczytana.blad.Rodzaj() == RodzajBledu::Nieistnieje)
            continue;
        const TrescBlokady t = przeczytana.blad ? TrescBlokady() : TrescBlokady::Czytaj(przeczytana.wartosc);
        // Being written by its holder just now, or unreadable: a few moments, then it is
        // taken as held by someone it does not name. A holder writes its lines at once after
        // creating the file, so one that stays empty or cut short, unchanged, for a second
        // was left by an editor that ended in between (a crash, a power cut): it is stale.
        // A holder on a share that was only slow checks its lines after writing them, and
        // gives way when it finds ours (above).
        bool pozostawiona = false;
        if (!t.poprawna && !przeczytana.blad) {
            if (niepelne == 0 || przeczytana.wartosc != niepelna)
                niepelne = 0, niepelna = przeczytana.wartosc;
            if (++niepelne <= kNiepelnaProby) {
                QThread::msleep(100);
                continue;
            }
            pozostawiona = true;
        } else if (!t.poprawna && ++niepelne <= kNiepelnaProby) {
            QThread::msleep(100);
            continue;
        }
        if (!pozostawiona && !t.Porzucona()) {
            PosiadaczBlokady kto;
            kto.pid = t.pid;
            kto.program = t.program;
            kto.komputer = t.komputer;
            kto.uzytkownik = t.uzytkownik;
            kto.od = t.od.toLocalTime();
            // An older editor's lock file: its owner and its time are all there is.
            if (kto.uzytkownik.isEmpty()) {
                const platforma::Wynik<platforma::Wlasciwosci> st =
                        platforma::WlasciwosciWpisu(m_folder, kNazwaBlokady, false);
                if (!st.blad)
                    kto.uzytkownik = QString::fromLocal8Bit(platforma::NazwaUzytkownika(st.wartosc.wlasciciel).c_str());
            }
            if (!kto.od.isValid())
                kto.od = QFileInfo(PelnaSciezka(plikBlokady)).lastModified();
            Zwolnij();
            return {Status::Powodzenie(), std::move(kto)};
        }
        const QByteArray odsunieta = QByteArray(kNazwaBlokady) + '.' + QByteArray::number(wlasna.pid) + '.'
                + QByteArray::number(QRandomGenerator::system()->generate(), 16);
        if (const platforma::Blad b = platforma::ZmienNazwe(m_folder, kNazwaBlokady, odsunieta.constData())) {
            // Gone (another editor took it over), or held open just now (SMB): read again.
            if (b.Rodzaj() != RodzajBledu::Nieistnieje)
                odmowa = b;
            QThread::msleep(20);
            continue;
        }
        const platforma::Wynik<QByteArray> potem = CzytajBlokade(m_folder, odsunieta.constData());
        if (!potem.blad && potem.wartosc == przeczytana.wartosc)
            (void)platforma::UsunWpis(m_folder, odsunieta.constData());
        else
            (void)platforma::ZmienNazwe(m_folder, odsunieta.constData(), kNazwaBlokady);
    }
    Zwolnij();
    return {Status::Niepowodzenie(QStringLiteral("Nie można usunąć pozostałego pliku blokady %1"), plikBlokady,
                                  odmowa ? odmowa : Blad::ZErrno(EBUSY)),
            {}};
}

void BlokadaKatalogu::Zwolnij()
{
    const system::BezPrzechwytu bezPrzechwytu;
    if (m_plik.Otwarty()) {
        // Closed first: SMB removes no open file, and a FUSE driver would keep an open one
        // under a hidden name. Then removed only while it still holds what this editor wrote.
        (void)m_plik.Zamknij();
        const platforma::Wynik<QByteArray> tresc = CzytajBlokade(m_folder, kNazwaBlokady);
        if (!tresc.blad && tresc.wartosc == m_tresc)
            (void)platforma::UsunWpis(m_folder, kNazwaBlokady);
        m_tresc.clear();
    }
    (void)m_folder.Zamknij(); // read only: nothing to lose
}

QString OpisPosiadacza(const PosiadaczBlokady &kto)
{
    QStringList czesci;
    if (!kto.uzytkownik.isEmpty())
        czesci << QStringLiteral("użytkownik %1").arg(kto.uzytkownik);
    czesci << QStringLiteral("na komputerze %1").arg(kto.komputer.isEmpty() ? QStringLiteral("(nieznanym)") : kto.komputer);
    QStringList szczegoly;
    if (kto.pid > 0)
        szczegoly << QStringLiteral("proces nr %1%2")
                             .arg(kto.pid)
                             .arg(kto.program.isEmpty() ? QString() : QStringLiteral(", %1").arg(kto.program));
    if (kto.od.isValid())
        szczegoly << QStringLiteral("od %1").arg(kto.od.toString(QStringLiteral("d.MM.yyyy HH:mm")));
    QString tekst = czesci.join(u' ');
    if (!szczegoly.isEmpty())
        tekst += QStringLiteral(" (%1)").arg(szczegoly.join(QStringLiteral(", ")));
    return tekst;
}

} // namespace katalog
