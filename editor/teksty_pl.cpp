// SPDX-License-Identifier: GPL-3.0-or-later
#include "teksty_pl.h"

#include <QCoreApplication>
#include <QTranslator>

#include <cstring>

namespace {

// Answers Qt's requests for translated texts from a small fixed table, matched by context and
// source text together.
struct Tlumaczenie {
    const char *kontekst;
    const char *tekst;
    const char *polski;
};

// Source texts must equal Qt's own to the byte, ampersand included: "Cu&t" is found, "Cut" would
// not be.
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
    using QTranslator::QTranslator;

    QString translate(const char *kontekst, const char *tekst, const char *, int) const override
    {
        for (const Tlumaczenie &t : kTlumaczenia)
            if (std::strcmp(t.kontekst, kontekst) == 0 && std::strcmp(t.tekst, tekst) == 0)
                return QString::fromUtf8(t.polski);
        // A null string means no translation here, so Qt tries the other installed translators,
        // then shows the source text.
        return QString();
    }
    // The base class counts as empty until a file is loaded, and installTranslator sends no
    // LanguageChange event for an empty translator.
    bool isEmpty() const override { return false; }
};

} // namespace

void ZainstalujPolskieTeksty(QCoreApplication &aplikacja)
{
    // Installing does not pass ownership; the application, as parent, deletes it.
    aplikacja.installTranslator(new PolskieTeksty(&aplikacja));
}
