#pragma once
// Award tracking over the open log: which bands and mode groups an entity has been
// worked and confirmed on, and which 11-metre divisions have been worked.
#include "entities/entity_tables.h"
#include "logbook/log_grid.h"

#include <QString>
#include <QStringList>

#include <array>

namespace zel {

// The 16 log band texts of the panel's columns, their column labels, and the 5 mode
// groups of its rows.
const QStringList& dxccPanelBands();
const QStringList& dxccPanelBandLabels();
const QStringList& dxccPanelModeGroups();

// Column of a log band text; -1 for a band the panel has no column for.
int dxccPanelBandIndex(const QString& band);
// "AM", "FM", "SSB" and "CW" by their exact text; every other mode (digital modes, an
// empty mode) is "MGM".
int dxccPanelModeGroup(const QString& mode);

// QSL or eQSL received is exactly "Y".
bool isConfirmedQso(const LogRow& row);

enum class SquareState { NotWorked, Worked, Confirmed };
inline constexpr int kDxccSquares = 80;
// Square of band b and mode group g at 5 * b + g.
using DxccMatrix = std::array<SquareState, kDxccSquares>;
inline int dxccSquare(int band, int group) {
    return 5 * band + group;
}

// The matrix of the entity whose main prefix is `prefix` (the log's DXCC column equals it
// exactly).
DxccMatrix dxccMatrix(const LogGrid& grid, const QString& prefix);

// One item per entity, main prefix + " - " + name, in table order without repeats (case
// ignored).
QStringList dxccEntityItems(const EntityTables& tables);
// The prefix of an item: its text up to the first blank.
QString prefixOfEntityItem(const QString& item);

struct CbDivisionState {
    QString number;
    QString name;
    QString state; // "", "Trabajada" or "Confirmada"
};
struct CbStatistics {
    QList<CbDivisionState> rows; // one per division of the table, in table order
    int worked = 0;
    int confirmed = 0;
};

// Every QSO whose call starts with a division number marks that division's first row of
// the table; a number the table lacks is left out.
CbStatistics cbStatistics(const LogGrid& grid, const EntityTables& tables);
QString cbStatisticsMessage(const CbStatistics& stats);

} // namespace zel
