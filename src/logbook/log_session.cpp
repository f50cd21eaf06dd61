#include "logbook/log_session.h"

namespace zel {

QStringList LogSession::operators() const {
    bool ok = false;
    const int n = line(3).trimmed().toInt(&ok);
    QStringList out;
    if (!ok) return out;
    for (int i = 0; i < n && i < 10; ++i)
        out << line(4 + i);
    return out;
}

bool LogSession::isContest() const {
    QString v = line(14);
    v.remove(QLatin1Char(' '));
    return v == QLatin1String("Si");
}

QStringList LogSession::bandList() const {
    const QString first = line(52);
    if (first.isEmpty() || first == QLatin1String("--")) return {};
    QStringList out;
    for (int i = 52; i <= 72; ++i) {
        const QString b = line(i);
        if (b != QLatin1String("--") && !b.isEmpty()) out << b;
    }
    return out;
}

QString LogSession::exchange() const {
    const QString v = line(20);
    return v == QLatin1String("--") ? QString() : v;
}

} // namespace zel
