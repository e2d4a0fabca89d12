// SPDX-License-Identifier: GPL-3.0-or-later
#include "strona_kodowa.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace katalog {

// Decodes the byte values 0 to 255 in one pass and encodes the text back, accepting the table only
// when both directions succeed and every byte returns as itself. On false `znaki` is left as it
// was.
bool ZnakiStronyKodowej(char16_t (&znaki)[256])
{
    QStringDecoder dekoder("windows-1250");
    QStringEncoder koder("windows-1250");
    if (!dekoder.isValid() || !koder.isValid())
        return false;
    char wszystkie[256];
    for (int i = 0; i < 256; ++i)
        wszystkie[i] = char(i);
    const QString tekst = dekoder.decode(QByteArrayView(wszystkie, 256));
    // Exactly 256 UTF-16 units are needed, since the unit at index i is taken as the character of
    // byte i.
    if (dekoder.hasError() || tekst.size() != 256)
        return false;
    const QByteArray zpowrotem = koder.encode(tekst);
    if (koder.hasError() || zpowrotem != QByteArray(wszystkie, 256))
        return false;
    for (int i = 0; i < 256; ++i)
        znaki[i] = tekst.at(i).unicode();
    return true;
}

} // namespace katalog
