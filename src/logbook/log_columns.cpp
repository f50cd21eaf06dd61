#include "logbook/log_columns.h"

#include <algorithm>
#include <charconv>

namespace zel {

const QStringList& logColumnTitles() {
    static const QStringList titles = {
        QStringLiteral("Numeral"),     QStringLiteral("Distintivo"), QStringLiteral("UTC"),
        QStringLiteral("Fecha"),       QStringLiteral("Banda"),      QStringLiteral("Modo"),
        QStringLiteral("RST E."),      QStringLiteral("RST R."),     QStringLiteral("DXCC"),
        QStringLiteral("Cont."),       QStringLiteral("CQ"),         QStringLiteral("ITU"),
        QStringLiteral("Operador"),    QStringLiteral("UNIX"),       QStringLiteral("QSL Env"),
        QStringLiteral("QSL Rec"),     QStringLiteral("QSL Vía"),    QStringLiteral("eQSL En."),
        QStringLiteral("eQSL Rc."),    QStringLiteral("Nombre"),     QStringLiteral("Dirección 1"),
        QStringLiteral("Dirección 2"), QStringLiteral("C.P."),       QStringLiteral("País"),
        QStringLiteral("Locator"),     QStringLiteral("Email"),      QStringLiteral("QSL info"),
        QStringLiteral("Comentarios"), QStringLiteral("Diplomas"),   QStringLiteral("Frecuencia")};
    return titles;
}

const QStringList& formModeList() {
    static const QStringList modes = {"SSB", "CW",   "AM",  "FM",  "RTTY",   "PSK",
                                      "ROS", "SSTV", "FT4", "FT8", "DVOICE", "OTRO"};
    return modes;
}

const QStringList& logModeList() {
    static const QStringList modes = {"SSB", "CW",   "AM",  "FM",  "RTTY",         "PSK",
                                      "ROS", "SSTV", "FT4", "FT8", "DIGITALVOICE", "OTRO"};
    return modes;
}

QString formatQsoNumber(qint64 number) {
    if (number < 0) return QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0'));
    // Written straight into its string: an import numbers every row it takes.
    char digits[24];
    const int n = int(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
    QString out(std::max(n, 5), u'0');
    for (int i = 0; i < n; ++i)
        out[out.size() - n + i] = QLatin1Char(digits[i]);
    return out;
}

} // namespace zel
