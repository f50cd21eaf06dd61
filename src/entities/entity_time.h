#pragma once
// Clock texts of the log window: UTC time and date, and the local time at an entity.
#include <QDateTime>
#include <QString>

namespace zel {

class Clock;

// Local time at an entity whose offset (hours to add to UTC, east positive, may be
// fractional: "5.5", "-3.5", "5.75") is `offset`: "hh:mm". The offset is applied in
// minutes, so half-hour zones show their own minutes. Empty when `offset` is not a number.
QString damehoralocal(const QString& offset, const QDateTime& utc);
QString damehoralocal(const QString& offset, const Clock& clock);

// "hh:mm" and "yyyy/mm/dd" of the current UTC time.
QString damehorautc(const QDateTime& utc);
QString damehorautc(const Clock& clock);
QString damefechautc(const QDateTime& utc);
QString damefechautc(const Clock& clock);

} // namespace zel
