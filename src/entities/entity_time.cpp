#include "entities/entity_time.h"

#include "entities/geometry.h"
#include "platform/clock.h"

#include <cmath>

namespace zel {

namespace {
QString twoDigits(int v) {
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}
} // namespace

QString damehoralocal(const QString& offset, const QDateTime& utc) {
    const auto hours = parseDecimal(offset);
    if (!hours || std::abs(*hours) > 48.0) return {};
    const QTime t = utc.toUTC().time();
    const int minutesOfDay = t.hour() * 60 + t.minute() + int(roundHalfEven(*hours * 60.0));
    const int wrapped = ((minutesOfDay % 1440) + 1440) % 1440;
    return twoDigits(wrapped / 60) + QLatin1Char(':') + twoDigits(wrapped % 60);
}

QString damehoralocal(const QString& offset, const Clock& clock) {
    return damehoralocal(offset, clock.nowUtc());
}

QString damehorautc(const QDateTime& utc) {
    const QTime t = utc.toUTC().time();
    return twoDigits(t.hour()) + QLatin1Char(':') + twoDigits(t.minute());
}

QString damehorautc(const Clock& clock) {
    return damehorautc(clock.nowUtc());
}

QString damefechautc(const QDateTime& utc) {
    const QDate d = utc.toUTC().date();
    return QStringLiteral("%1/%2/%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(twoDigits(d.month()), twoDigits(d.day()));
}

QString damefechautc(const Clock& clock) {
    return damefechautc(clock.nowUtc());
}

} // namespace zel
