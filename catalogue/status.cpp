#include "status.h"

#include <cstring>

namespace katalog {

Status Status::Blad(const QString &opis, int blad)
{
    Status s;
    s.m_opis = opis.isEmpty() ? QStringLiteral("Nieznany błąd") : opis;
    s.m_blad = blad;
    return s;
}

QString Status::komunikat() const
{
    if (m_blad == 0)
        return m_opis;
    return m_opis + QStringLiteral(".\nPowód: ") + powodSystemowy(m_blad);
}

QString powodSystemowy(int blad)
{
    return QString::fromLocal8Bit(std::strerror(blad));
}

} // namespace katalog
