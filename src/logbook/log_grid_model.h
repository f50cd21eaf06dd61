#pragma once
// Shows the log grid in a QTableView: view row i is grid row i + 1 (row 0 of the grid
// holds the titles, which become the header).
#include "logbook/log_grid.h"

#include <QAbstractTableModel>

namespace zel {

class LogGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit LogGridModel(LogGrid* grid, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static int gridRow(int viewRow) { return viewRow + 1; }
    static int viewRow(int gridRow) { return gridRow - 1; }

  private:
    LogGrid* grid_;
};

} // namespace zel
