#pragma once
// The program interface's two datagrams: the API datagram other programs send to UDP
// 2333 (an ADIF record, as the common FT8 programs broadcast each logged contact), and
// the QSO datagram this program sends to UDP 2334 for each QSO it logs.
#include "logbook/log_grid.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zel {

// The values of one API datagram, converted as the add wants them.
struct ApiQso {
    QString call;
    std::optional<QString> band, frequency, mode, dateText, timeText, rstSent, rstReceived, gridsquare,
        comment;
};

struct ApiDatagramResult {
    bool ok = false;
    ApiQso qso;
    QString error; // status text when refused
};

// Text is UTF-8 when it is valid UTF-8, else Windows-1252. Only the first record counts.
ApiDatagramResult parseApiDatagram(const QByteArray& datagram);

// "Datos API no válidos (...)".
QString refusedDatagramText(const QString& reason);

// The QSO datagram of a row as it was written.
QString qsoDatagramText(const LogRow& cells);
QByteArray qsoDatagram(const LogRow& cells);

} // namespace zel
