// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up on a catalogue left only as KATALOG.TMP: the question whether to restore it.

#include "frmkatalog.h"
#include "pozostala_kopia.h"

#include <QMessageBox>

#include <optional>

// Decides whether start-up may go on: Form_Load calls it before OtworzKatalog and gives up when it
// returns false. A search for a leftover copy comes first, then the user's consent, then the
// restoring itself, with one status carried through to the closing message. True means the
// catalogue can now be tried, not that a copy was found.
bool frmKatalog::PrzywrocPozostalaKopie()
{
    std::optional<katalog::PozostalaKopia> kopia;
    QString pominieta;
    katalog::Status s = katalog::ZnajdzPozostalaKopie(kopia, &pominieta);
    if (s.Udany() && !kopia) {
        // This message does not stop start-up: the result is still true.
        if (!pominieta.isEmpty())
            PokazBlad(pominieta);
        return true;
    }
    if (s.Udany()) {
        const QString nazwa = QString::fromLocal8Bit(kopia->nazwa);
        // The last arg call fills %3 and %4 in one pass, so a folder whose name contains "%4" is
        // shown as it is.
        QMessageBox pytanie(QMessageBox::Question, QStringLiteral("Pytanie"),
                            QStringLiteral("W folderze %3 nie ma pliku katalog.dat, jest natomiast plik %1, "
                                           "który zostaje, gdy wstawianie lub usuwanie rekordu zostało przerwane. "
                                           "Liczba rekordów w tym pliku: %2.%4\n\n"
                                           "Czy odtworzyć z niego katalog?\n\n"
                                           "Tak: plik %1 otrzyma nazwę katalog.dat i zostanie otwarty.\n"
                                           "Nie: program zakończy działanie; żaden plik nie zostanie "
                                           "utworzony ani usunięty.").arg(nazwa)
                                    .arg(kopia->ilosc)
                                    .arg(katalog::FolderRoboczy(),
                                         kopia->niepelnyRekord
                                                 ? QStringLiteral("\nOstatni rekord tego pliku jest niepełny (jego "
                                                                  "zapis został przerwany); brakujące bajty zostaną "
                                                                  "odczytane jako zera, a niepełna końcówka krótsza "
                                                                  "niż pół rekordu zostanie pominięta.")
                                                 : QString()),
                            QMessageBox::Yes | QMessageBox::No, this);
        pytanie.setObjectName(QStringLiteral("pytanieOPrzywrocenie"));
        pytanie.setDefaultButton(QMessageBox::Yes);
        NaciskajNatychmiast(pytanie);
        // Esc and the close button answer No, which changes nothing.
        if (pytanie.exec() != QMessageBox::Yes)
            return false;
        const katalog::Przywrocenie przywrocenie = katalog::PrzywrocKopie(*kopia);
        s = przywrocenie.status;
        // Tested before the status, since a restored catalogue may still come with an error: that
        // is shown and start-up goes on.
        if (przywrocenie.przywrocona) {
            if (!s.Udany())
                PokazBlad(s);
            return true;
        }
    }
    // Reached when the search or the restoring failed; s holds the reason of whichever it was.
    PokazBlad(s.Komunikat() + QStringLiteral("\n\nProgram zostanie zamknięty."));
    return false;
}
