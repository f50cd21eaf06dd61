#pragma once
// Deterministic synthetic logs for benchmarks: realistic calls drawn from a weighted
// entity table (stations worked again on other bands and days), bands, modes, reports,
// dates and times in order, entity columns filled the way the entry panel fills them.
// The same options and seed always give the same log.
#include "logbook/log_grid.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

namespace zel::bench {

struct SyntheticLogOptions {
    int qsoCount = 100000;
    quint32 seed = 20240302;
    QDateTime firstQso = QDateTime(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC);
    qint64 spanMinutes = 10LL * 365 * 24 * 60; // from the first QSO to the last
    QStringList bands = {"160M", "80M", "40M", "30M", "20M", "17M", "15M", "12M", "10M", "6M", "2M"};
    QStringList modes = {"SSB", "CW", "FT8", "RTTY", "FM", "PSK"};
    // Distinct stations worked; 0 picks a quarter of the QSO count.
    int stations = 0;
    // Contest exchange in the report cells: Spanish stations send a province code,
    // others a serial number; the report sent carries the QSO's own number.
    bool contestExchange = false;
};

// Title row, the QSOs and an entry row showing ">>", ready for LogGrid::replaceAll.
QList<LogRow> generateSyntheticLog(const SyntheticLogOptions& options = {});

// A contest weekend: two days, the usual contest bands, SSB and CW, with exchanges.
SyntheticLogOptions contestWeekendOptions(int qsoCount, quint32 seed = 20240302);

} // namespace zel::bench
