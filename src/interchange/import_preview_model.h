#pragma once
// The preview rows for a table view: titles as the header, "SI"/"NO" in column 0.
#include "interchange/import_preview.h"

#include <QAbstractTableModel>

namespace zel {

class ImportPreviewModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit ImportPreviewModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void setTitles(const QStringList& titles);
    void setRows(QList<PreviewRow> rows);
    const QList<PreviewRow>& rows() const { return rows_; }
    // Every row "SI" or every row "NO".
    void markAll(bool import);
    // "SI" becomes "NO", anything else "SI".
    void toggle(int row);

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(titles_.size());
    }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    QStringList titles_;
    QList<PreviewRow> rows_;
};

} // namespace zel
