#pragma once
// A read-only table of text cells for a view, fed by functions, so a large table that
// already lives in a core object is shown without copying it into items.
#include <QAbstractTableModel>

#include <functional>

namespace zel {

class TextTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    using CellFunction = std::function<QString(int row, int column)>;

    TextTableModel(int columns, QObject* parent = nullptr);

    // Replaces the content: `rows` rows whose cells `cell` gives.
    void setSource(int rows, CellFunction cell);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QString cell(int row, int column) const;

  private:
    int columns_;
    int rows_ = 0;
    CellFunction cell_;
};

} // namespace zel
