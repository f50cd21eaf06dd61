#include "interchange/import_preview_model.h"

namespace zel {

void ImportPreviewModel::setTitles(const QStringList& titles) {
    beginResetModel();
    titles_ = titles;
    endResetModel();
}

void ImportPreviewModel::setRows(QList<PreviewRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void ImportPreviewModel::markAll(bool import) {
    const QString mark = import ? QStringLiteral("SI") : QStringLiteral("NO");
    for (PreviewRow& r : rows_)
        r[pvImportar] = mark;
    if (!rows_.isEmpty()) emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, 0));
}

void ImportPreviewModel::toggle(int row) {
    if (row < 0 || row >= rows_.size()) return;
    QString& mark = rows_[row][pvImportar];
    mark = mark == QLatin1String("SI") ? QStringLiteral("NO") : QStringLiteral("SI");
    emit dataChanged(index(row, 0), index(row, 0));
}

QVariant ImportPreviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rows_.size()) return {};
    return rows_[index.row()].value(index.column());
}

QVariant ImportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    return titles_.value(section);
}

} // namespace zel
