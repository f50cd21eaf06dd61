#include "entities/table_view_model.h"

namespace zel {

TextTableModel::TextTableModel(int columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(columns) {}

void TextTableModel::setSource(int rows, CellFunction cell) {
    beginResetModel();
    rows_ = rows;
    cell_ = std::move(cell);
    endResetModel();
}

int TextTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int TextTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QString TextTableModel::cell(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_ || !cell_) return {};
    return cell_(row, column);
}

QVariant TextTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return cell(index.row(), index.column());
}

} // namespace zel
