#pragma once
// The partial-call list beside the entry panel: one entry per logged QSO whose call
// starts with what is typed, in call order. On a large log a two-letter prefix matches
// tens of thousands of QSOs, so the list holds only the stretch of the grid's call
// order that matches and makes an entry's text when the view paints it.
#include "logbook/log_grid.h"

#include <QAbstractListModel>
#include <QStringList>

namespace zel {

class PartialCallList : public QAbstractListModel {
    Q_OBJECT
  public:
    explicit PartialCallList(QObject* parent = nullptr);

    // Shows every QSO of `grid` whose call starts with `prefix` (case-sensitive).
    void showPrefix(const LogGrid& grid, const QString& prefix);
    // Shows fixed entries (an empty list clears it).
    void setStringList(const QStringList& entries);
    // The entries as shown.
    QStringList stringList() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    // When the grid changes under a shown stretch, the entries are kept as text.
    void keepAsText();
    void follow(const LogGrid* grid);

    const LogGrid* grid_ = nullptr;
    LogGrid::CallRange range_;
    QStringList fixed_;
    QList<QMetaObject::Connection> watch_;
};

} // namespace zel
