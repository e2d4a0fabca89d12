// SPDX-License-Identifier: GPL-3.0-or-later
#include "teksty_pl.h"

#include <QCoreApplication>
#include <QTranslator>

#include <cstring>

namespace {

// Answers Qt's lookups of its own interface texts from in-memory tables instead of .qm files: each
// installed table gets its own translator, which Qt queries whenever it translates a text.
constexpr Tlumaczenie kTlumaczenia[] = {
    {"QPlatformTheme", "OK", "OK"},
    {"QPlatformTheme", "Cancel", "Anuluj"},
    {"QPlatformTheme", "&Yes", "&Tak"},
    {"QPlatformTheme", "&No", "&Nie"},
    {"QPlatformTheme", "Close", "Zamknij"},
    {"QLineEdit", "&Undo", "&Cofnij"},
    {"QLineEdit", "&Redo", "&Ponów"},
    {"QLineEdit", "Cu&t", "W&ytnij"},
    {"QLineEdit", "&Copy", "&Kopiuj"},
    {"QLineEdit", "&Paste", "&Wklej"},
    {"QLineEdit", "Delete", "Usuń"},
    {"QLineEdit", "Select All", "Zaznacz wszystko"},
};

class PolskieTeksty : public QTranslator
{
public:
    PolskieTeksty(std::span<const Tlumaczenie> tlumaczenia, QObject *rodzic)
        : QTranslator(rodzic), m_tlumaczenia(tlumaczenia)
    {
    }

    // Both context and source must match exactly, ampersand included: QLineEdit with "&Copy" gives
    // "&Kopiuj", while "Copy" finds nothing.
    QString translate(const char *kontekst, const char *tekst, const char *, int) const override
    {
        for (const Tlumaczenie &t : m_tlumaczenia)
            if (std::strcmp(t.kontekst, kontekst) == 0 && std::strcmp(t.tekst, tekst) == 0)
                return QString::fromUtf8(t.polski);
        // A null string, unlike an empty one, tells Qt to go on to the next translator and finally
        // to the source text.
        return QString();
    }
    // With no .qm file loaded the base class would report empty, and installTranslator would then
    // send no LanguageChange event.
    bool isEmpty() const override { return false; }

private:
    std::span<const Tlumaczenie> m_tlumaczenia;
};

} // namespace

void ZainstalujPolskieTeksty(QCoreApplication &aplikacja)
{
    ZainstalujTlumaczenia(aplikacja, kTlumaczenia);
}

void ZainstalujTlumaczenia(QCoreApplication &aplikacja, std::span<const Tlumaczenie> tlumaczenia)
{
    // Qt asks the latest installed translator first, so a later table overrides an earlier one;
    // the application, as parent, deletes it.
    aplikacja.installTranslator(new PolskieTeksty(tlumaczenia, &aplikacja));
}
