// SPDX-License-Identifier: GPL-3.0-or-later
#include "pozostala_kopia.h"

#include "katalog_file.h"
#include "katalog_wewnetrzny.h"
#include "platforma.h"
#include "rewrite.h"

namespace katalog {

namespace {

// Why a lone KATALOG.TMP that is no regular file is not restored.
QString OpisPominietej(const QByteArray &wpis, platforma::Rodzaj rodzaj)
{
    const QString sciezka = PelnaSciezka(wpis);
    QString co;
    switch (rodzaj) {
    case platforma::Rodzaj::Dowiazanie: {
        const platforma::Wynik<std::string> cel = platforma::CelDowiazania(wpis.constData());
        const QString dokad = !cel.blad ? QString::fromLocal8Bit(cel.wartosc) : QStringLiteral("nieistniejącego pliku");
        co = QStringLiteral("jest dowiązaniem symbolicznym do %1, a nie zwykłym plikiem. Edytor nie odtwarza "
                            "katalogu przez dowiązanie: nie wiadomo, czy prowadzi ono do kopii katalogu, a w "
                            "folderze, który mogą zmieniać inni, mógł je podłożyć ktoś inny. Jeśli to kopia "
                            "katalogu, skopiuj ją jako katalog.dat").arg(dokad);
        break;
    }
    case platforma::Rodzaj::Folder:
        co = QStringLiteral("jest folderem, a nie plikiem, więc nie może być kopią katalogu");
        break;
    case platforma::Rodzaj::Lacze:
        co = QStringLiteral("jest łączem nazwanym (FIFO), a nie zwykłym plikiem, więc nie może być kopią katalogu");
        break;
    // Takes the remaining kinds. It would also catch a regular file, but the caller asks only
    // about entries that are not one.
    default:
        co = QStringLiteral("jest plikiem specjalnym, a nie zwykłym plikiem, więc nie może być kopią katalogu");
    }
    // Each `co` continues the clause after "który" and so has no full stop of its own. The
    // three-argument arg() fills the markers in one pass, so a "%1" inside a path is not taken for
    // a marker.
    return QStringLiteral("W folderze %1 nie ma pliku katalog.dat, jest natomiast %2, który %3.\n\n"
                          "Edytor zostawia go bez zmian i tworzy nowy, pusty katalog katalog.dat.")
            .arg(FolderRoboczy(), sciezka, co);
}

} // namespace

// The status tells whether the search itself worked, and `kopia` whether it found something:
// success with an empty `kopia` means there is nothing to restore.
Status ZnajdzPozostalaKopie(std::optional<PozostalaKopia> &kopia, QString *pominieta)
{
    // Both results are cleared first, so no early return leaves an answer from a previous call.
    kopia.reset();
    if (pominieta)
        pominieta->clear();
    std::vector<QByteArray> wpisy;
    // Two exits share this return: a failed listing, and a successful `s` when a catalogue entry
    // exists. The next search likewise ends in success when it finds nothing.
    if (Status s = ZnajdzWpisy(kNazwaKatalogu, wpisy); !s.Udany() || !wpisy.empty())
        return s;
    if (Status s = ZnajdzWpisy(kNazwaTymczasowa, wpisy); !s.Udany() || wpisy.empty())
        return s;
    if (wpisy.size() > 1)
        return Status::Niepowodzenie(QStringLiteral("W folderze %1 nie ma pliku katalog.dat, są natomiast "
                                                    "pliki %2 różniące się tylko wielkością liter. Nie wiadomo, "
                                                    "który z nich jest katalogiem; zostaw jeden z nich i nazwij "
                                                    "go katalog.dat").arg(FolderRoboczy(), QString::fromLatin1(kNazwaTymczasowa)));
    // The final false asks about the entry itself, not a link's target; otherwise a link to a
    // regular file would pass the check below as a copy.
    const platforma::Wynik<platforma::Wlasciwosci> st =
            platforma::WlasciwosciWpisu(platforma::kFolderRoboczy, wpisy.front().constData(), false);
    if (st.blad)
        return Status::Niepowodzenie(QStringLiteral("Nie można odczytać właściwości pliku %1")
                                             .arg(QString::fromLocal8Bit(wpisy.front())), st.blad);
    if (st.wartosc.rodzaj != platforma::Rodzaj::Zwykly) {
        if (pominieta)
            *pominieta = OpisPominietej(wpisy.front(), st.wartosc.rodzaj);
        return Status::Powodzenie(); // not a copy of ours
    }
    const std::int64_t dlugosc = st.wartosc.dlugosc;
    // With 73-byte records, a length of 150 leaves 150 % 73 = 4, so the last record is marked as
    // cut off; 146 leaves 0. An empty file gives 0 records and no cut-off record.
    kopia = PozostalaKopia{wpisy.front(), RekordyWPliku(dlugosc) > 0 ? LiczbaRekordow(dlugosc) : 0,
                           dlugosc % format::kDlugoscRekordu != 0};
    return Status::Powodzenie();
}

// Returns at the first failure. The contents are flushed before the rename, so that after a power
// cut the name katalog.dat does not stand for data that never reached the disk. Results returned
// before the rename leave `przywrocona` at its default, false.
Przywrocenie PrzywrocKopie(const PozostalaKopia &kopia)
{
    const PlikKomunikatu plikKopii{kopia.nazwa, {}};
    // The entry may have changed since the search, so a link that has taken its place is refused
    // here rather than followed.
    platforma::Wynik<platforma::Plik> plik =
            platforma::Otworz(platforma::kFolderRoboczy, kopia.nazwa.constData(), platforma::Tryb::OdczytBezDowiazan);
    if (plik.blad)
        return {Status::Niepowodzenie(QStringLiteral("Nie można otworzyć pliku %1"), plikKopii, plik.blad)};
    if (const platforma::Blad b = platforma::Utrwal(plik.wartosc))
        return {Status::Niepowodzenie(QStringLiteral("Nie można utrwalić pliku %1 na dysku"), plikKopii, b)};
    // Closed before the rename: a share renames no file that is open (EBUSY). Only read, so
    // a failure of the close loses nothing.
    (void)plik.wartosc.Zamknij();
    // A katalog.dat that appeared since the search makes this fail instead of being overwritten.
    if (const platforma::Blad b = ZmienNazweBezZastepowania(kopia.nazwa.constData(), kNazwaKatalogu))
        return {Status::Niepowodzenie(QStringLiteral("Nie można zmienić nazwy pliku %1 na katalog.dat"), plikKopii, b)};
    if (const platforma::Blad b = platforma::UtrwalFolder(platforma::kFolderRoboczy))
        return {Status::Niepowodzenie(QStringLiteral("Plik %1 nosi już nazwę katalog.dat, ale nie udało się utrwalić "
                                                     "tej zmiany w folderze; po awarii zasilania może wrócić jego "
                                                     "poprzednia nazwa"), plikKopii, b), true};
    return {Status::Powodzenie(), true};
}

} // namespace katalog
