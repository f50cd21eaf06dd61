#pragma once
// The open log book: its header lines and paths. The log dialog edits it; every writer
// of the header changes lines here and writes the whole list back.
#include "logbook/log_files.h"

#include <QString>
#include <QStringList>

namespace zel {

struct LogSession {
    QStringList header; // 101 lines (`TForm4.Memo1`)
    QString headerPath; // `TForm4.Label6`
    QString rutaLog;    // data file path; empty while no log is open

    bool isOpen() const { return !rutaLog.isEmpty(); }
    QString name() const { return line(0); }
    QString stationCall() const { return line(2); }
    QString line(int i) const { return i < header.size() ? header[i] : QStringLiteral("--"); }
    // Lines 4..3+n, n from line 3 (strict integer: not a number gives none).
    QStringList operators() const;
    // Line 14 with every blank removed reads "Si".
    bool isContest() const;
    // Lines 52-72 without "--" when line 52 is neither "--" nor empty; else empty.
    QStringList bandList() const;
    // Line 20: empty when the log has no exchange.
    QString exchange() const;

    bool saveHeader(QString* error = nullptr) const { return writeHeader(headerPath, header, error); }
};

} // namespace zel
