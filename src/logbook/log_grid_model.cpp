#include "logbook/log_grid_model.h"

namespace zel {

LogGridModel::LogGridModel(LogGrid* grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {
    connect(grid_, &LogGrid::modelReset, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(grid_, &LogGrid::cellChanged, this, [this](int col, int row) {
        if (row == 0) {
            emit headerDataChanged(Qt::Horizontal, col, col);
            return;
        }
        const QModelIndex i = index(viewRow(row), col);
        emit dataChanged(i, i, {Qt::DisplayRole});
    });
    // The grid has already changed when it tells us, so the view is reset around the
    // new rows rather than told of an insert it can no longer see coming.
    connect(grid_, &LogGrid::rowsInserted, this, [this](int first, int last) {
        beginInsertRows({}, viewRow(first), viewRow(last));
        endInsertRows();
    });
    connect(grid_, &LogGrid::rowsAboutToBeRemoved, this,
            [this](int first, int last) { beginRemoveRows({}, viewRow(first), viewRow(last)); });
    connect(grid_, &LogGrid::rowsRemoved, this, [this](int, int) { endRemoveRows(); });
}

int LogGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : grid_->rowCount() - 1;
}

int LogGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kLogColumnCount;
}

QVariant LogGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return grid_->cell(index.column(), gridRow(index.row()));
}

QVariant LogGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return grid_->cell(section, 0);
    return {};
}

} // namespace zel
