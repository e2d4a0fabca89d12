// SPDX-License-Identifier: GPL-3.0-or-later
#include "blokada_katalogu.h"

#include "platforma.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace katalog {

BlokadaKatalogu::BlokadaKatalogu() = default;

BlokadaKatalogu::~BlokadaKatalogu() { Zwolnij(); }

Status BlokadaKatalogu::Zajmij(bool &zajeta, PosiadaczBlokady &kto)
{
    zajeta = false;
    kto = {};
    if (Trzymana())
        return Status::Powodzenie();
    auto plik = std::make_unique<QLockFile>(QString::fromLatin1(kNazwaBlokady));
    // Never stale by its age: another computer's editor may hold it for days.
    plik->setStaleLockTime(0);
    QString komputer, program;
    qint64 pid = 0;
    for (int proba = 0;; ++proba) {
        if (plik->tryLock(0)) {
            m_plik = std::move(plik);
            return Status::Powodzenie();
        }
        if (plik->error() != QLockFile::LockFailedError || plik->getLockInfo(&pid, &komputer, &program) || proba == 2)
            break;
        // A lock file that cannot be read may be gone already: a network or FUSE client
        // keeps a name it has seen for a while, and refuses to create it again, until an
        // open asks the server and hears that the name is free.
        QFile(QString::fromLatin1(kNazwaBlokady)).open(QIODevice::ReadOnly);
    }
    switch (plik->error()) {
    case QLockFile::LockFailedError: {
        zajeta = true;
        kto.pid = pid;
        kto.komputer = komputer;
        kto.program = program;
        const QFileInfo info(QString::fromLatin1(kNazwaBlokady));
        kto.od = info.lastModified();
        const platforma::Wynik<platforma::Wlasciwosci> st =
                platforma::WlasciwosciWpisu(platforma::kFolderRoboczy, kNazwaBlokady, false);
        if (!st.blad)
            kto.uzytkownik = QString::fromLocal8Bit(platforma::NazwaUzytkownika(st.wartosc.wlasciciel));
        return Status::Powodzenie();
    }
    case QLockFile::PermissionError:
        return Status::Blad(QStringLiteral("Nie można utworzyć pliku blokady %1"), PlikKomunikatu{kNazwaBlokady, {}},
                            EACCES);
    default:
        return Status::Blad(QStringLiteral("Nie można utworzyć pliku blokady %1"), PlikKomunikatu{kNazwaBlokady, {}});
    }
}

void BlokadaKatalogu::Zwolnij()
{
    if (m_plik)
        m_plik->unlock();
    m_plik.reset();
}

bool BlokadaKatalogu::Trzymana() const { return m_plik && m_plik->isLocked(); }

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
