/*
 * Derives the DXCC panel's data from the log grid: a band by mode-group square grid for one
 * entity, where a confirmation outranks a plain QSO, and the worked and confirmed counts per
 * division with a text for the message box. Only "Y" in the paper QSL or eQSL column counts as
 * confirmed.
 */
#include "services/dxcc_panel/award_tracking.h"

#include "logbook/band_plan.h"

#include <QHash>
#include <QSet>

namespace zel {

const QStringList& dxccPanelBands() {
    return dxccPanelBandList();
}

const QStringList& dxccPanelBandLabels() {
    static const QStringList labels = {"160", "80", "60", "40", "30", "20", "17", "15",
                                       "12",  "10", "6",  "4",  "2",  "70", "23", "13"};
    return labels;
}

const QStringList& dxccPanelModeGroups() {
    static const QStringList groups = {"AM", "FM", "SSB", "CW", "MGM"};
    return groups;
}

int dxccPanelBandIndex(const QString& band) {
    return int(dxccPanelBands().indexOf(band));
}

int dxccPanelModeGroup(const QString& mode) {
    const qsizetype g = dxccPanelModeGroups().indexOf(mode);
    // Any mode outside the first four, such as "FT8", goes to group 4, "MGM"; "CW" gives 3.
    return g < 0 || g == 4 ? 4 : int(g);
}

bool isConfirmedQso(const LogRow& row) {
    return row.value(colQSLRecibida) == QLatin1String("Y") ||
           row.value(colEQSLRecibida) == QLatin1String("Y");
}

DxccMatrix dxccMatrix(const LogGrid& grid, const QString& prefix) {
    DxccMatrix m;
    m.fill(SquareState::NotWorked);
    // Reads rows 1 to rowCount-2: the first and the last grid row are never counted.
    const int last = grid.rowCount() - 2;
    for (int r = 1; r <= last; ++r) {
        const LogRow& row = grid.row(r);
        if (row.value(colDXCC) != prefix) continue;
        const int b = dxccPanelBandIndex(row.value(colBanda));
        if (b < 0) continue;
        SquareState& s = m[size_t(dxccSquare(b, dxccPanelModeGroup(row.value(colModo))))];
        // Confirmed overrides any state and Worked only replaces NotWorked, so a square never
        // falls back from Confirmed, whatever the row order.
        if (isConfirmedQso(row))
            s = SquareState::Confirmed;
        else if (s == SquareState::NotWorked)
            s = SquareState::Worked;
    }
    return m;
}

QStringList dxccEntityItems(const EntityTables& tables) {
    QStringList items;
    QSet<QString> seen;
    for (int r = 0; r < tables.entityRowCount(); ++r) {
        const EntityRow& row = tables.entityRow(r);
        const QString item = row[entDxcc] + QStringLiteral(" - ") + row[entNombre];
        // Duplicates are matched case-insensitively; the first spelling is kept.
        if (seen.contains(item.toLower())) continue;
        seen.insert(item.toLower());
        items << item;
    }
    return items;
}

QString prefixOfEntityItem(const QString& item) {
    const qsizetype blank = item.indexOf(QLatin1Char(' '));
    // "EA - Spain" gives "EA"; an item without a blank comes back whole.
    return blank < 0 ? item : item.left(blank);
}

CbStatistics cbStatistics(const LogGrid& grid, const EntityTables& tables) {
    CbStatistics out;
    QHash<QString, int> firstRowOf;
    for (int r = 0; r < tables.divisionRowCount(); ++r) {
        const DivisionRow& d = tables.divisionRow(r);
        out.rows.append({d[0], d[1], QString()});
        // When several division rows share an id, only the first one receives the state.
        if (!firstRowOf.contains(d[0])) firstRowOf.insert(d[0], r);
    }
    const QString worked = QStringLiteral("Trabajada");
    const QString confirmed = QStringLiteral("Confirmada");
    const int last = grid.rowCount() - 2;
    for (int r = 1; r <= last; ++r) {
        const LogRow& row = grid.row(r);
        const int division = damedivision(row.value(colDistintivo));
        if (division == 0) continue;
        const auto it = firstRowOf.constFind(QString::number(division));
        if (it == firstRowOf.cend()) continue;
        QString& state = out.rows[*it].state;
        // Two QSOs of one division, unconfirmed then confirmed, leave worked 1 and confirmed 1: a
        // division counts once in each, and a confirmed one also counts as worked.
        if (state == confirmed) continue;
        if (state.isEmpty()) {
            state = worked;
            ++out.worked;
        }
        if (isConfirmedQso(row)) {
            state = confirmed;
            ++out.confirmed;
        }
    }
    return out;
}

QString cbStatisticsMessage(const CbStatistics& stats) {
    // Three lines in the message box.
    return QStringLiteral("Estadísticas del log:\nEntidades Trabajadas:  ") + QString::number(stats.worked) +
           QStringLiteral("\nEntidades Confirmadas: ") + QString::number(stats.confirmed);
}

} // namespace zel
