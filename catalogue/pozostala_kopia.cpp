// SPDX-License-Identifier: GPL-3.0-or-later
#include "pozostala_kopia.h"

#include "katalog_file.h"
#include "platforma.h"
#include "rewrite.h"

namespace katalog {

Status ZnajdzPozostalaKopie(std::optional<PozostalaKopia> &kopia)
{
    kopia.reset();
    std::vector<QByteArray> wpisy;
    if (Status s = ZnajdzWpisy(kNazwaKatalogu, wpisy); !s.Udany() || !wpisy.empty())
        return s;
    if (Status s = ZnajdzWpisy(kNazwaTymczasowa, wpisy); !s.Udany() || wpisy.empty())
        return s;
    if (wpisy.size() > 1)
        return Status::Blad(QStringLiteral("W folderze %1 nie ma pliku katalog.dat, są natomiast "
                                           "pliki %2 różniące się tylko wielkością liter. Nie wiadomo, "
                                           "który z nich jest katalogiem; zostaw jeden z nich i nazwij "
                                           "go katalog.dat").arg(FolderRoboczy(), QString::fromLatin1(kNazwaTymczasowa)));
    const platforma::Wynik<platforma::Wlasciwosci> st =
            platforma::WlasciwosciWpisu(platforma::kFolderRoboczy, wpisy.front().constData(), false);
    if (st.blad)
        return Status::Blad(QStringLiteral("Nie można odczytać właściwości pliku %1")
                                    .arg(QString::fromLocal8Bit(wpisy.front())), st.blad.Kod());
    if (st.wartosc.rodzaj != platforma::Rodzaj::Zwykly)
        return Status::Powodzenie(); // not a copy of ours; the next rewrite removes it
    const std::int64_t dlugosc = st.wartosc.dlugosc;
    kopia = PozostalaKopia{wpisy.front(), RekordyWPliku(dlugosc) > 0 ? LiczbaRekordow(dlugosc) : 0,
                           dlugosc % format::kDlugoscRekordu != 0};
    return Status::Powodzenie();
}

Status PrzywrocKopie(const PozostalaKopia &kopia, bool &przywrocona)
{
    przywrocona = false;
    const PlikKomunikatu plikKopii{kopia.nazwa, {}};
    const platforma::Wynik<int> fd =
            platforma::Otworz(platforma::kFolderRoboczy, kopia.nazwa.constData(), platforma::Tryb::OdczytBezDowiazan);
    if (fd.blad)
        return Status::Blad(QStringLiteral("Nie można otworzyć pliku %1"), plikKopii, fd.blad.Kod());
    PlikKatalogu plik(fd.wartosc); // closed on every path
    if (const platforma::Blad b = platforma::Utrwal(fd.wartosc))
        return Status::Blad(QStringLiteral("Nie można utrwalić pliku %1 na dysku"), plikKopii, b.Kod());
    if (const platforma::Blad b = platforma::ZmienNazweBezZastepowania(kopia.nazwa.constData(), kNazwaKatalogu))
        return Status::Blad(QStringLiteral("Nie można zmienić nazwy pliku %1 na katalog.dat"), plikKopii, b.Kod());
    przywrocona = true;
    if (const platforma::Blad b = platforma::UtrwalFolder(platforma::kFolderRoboczy))
        return Status::Blad(QStringLiteral("Plik %1 nosi już nazwę katalog.dat, ale nie udało się utrwalić "
                                           "tej zmiany w folderze; po awarii zasilania może wrócić jego "
                                           "poprzednia nazwa"), plikKopii, b.Kod());
    return Status::Powodzenie();
}

} // namespace katalog
