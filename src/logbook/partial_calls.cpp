/*
 * A list model of callsigns for the partial-call box. `showPrefix` makes it read live from a log
 * grid: a half-open range of positions in the grid's call order, each turned into a row's call
 * cell. As soon as the grid resets, gains or loses rows, has a call cell edited or is destroyed,
 * the entries are frozen as plain text and the grid is let go. `setStringList` shows a fixed list
 * with no grid at all.
 */
#include "logbook/partial_calls.h"

namespace zel {

PartialCallList::PartialCallList(QObject* parent) : QAbstractListModel(parent) {}

// The earlier grid's connections go first, so a grid no longer followed can't freeze the list;
// null just stops following.
void PartialCallList::follow(const LogGrid* grid) {
    for (const auto& c : watch_)
        disconnect(c);
    watch_.clear();
    grid_ = grid;
    if (!grid_) return;
    auto changed = [this] { keepAsText(); };
    // Removal is caught before the rows go, while their calls can still be read; after any of
    // these changes the positions may point to other calls.
    watch_ << connect(grid_, &LogGrid::modelReset, this, changed)
           << connect(grid_, &LogGrid::rowsInserted, this, changed)
           << connect(grid_, &LogGrid::rowsAboutToBeRemoved, this, changed)
           << connect(grid_, &LogGrid::cellChanged, this,
                      [this](int col, int) {
                          // Edits in other columns leave the calls unchanged.
                          if (col == colDistintivo) keepAsText();
                      })
           << connect(grid_, &QObject::destroyed, this, [this] {
                  // Nothing can be read from a log that is going away.
                  beginResetModel();
                  // Qt has already dropped the dying sender's connections, so they are only
                  // forgotten, not disconnected.
                  watch_.clear();
                  grid_ = nullptr;
                  range_ = {};
                  fixed_.clear();
                  endResetModel();
              });
}

void PartialCallList::showPrefix(const LogGrid& grid, const QString& prefix) {
    beginResetModel();
    fixed_.clear();
    range_ = grid.callsWithPrefix(prefix);
    follow(&grid);
    endResetModel();
}

void PartialCallList::setStringList(const QStringList& entries) {
    beginResetModel();
    follow(nullptr);
    range_ = {};
    fixed_ = entries;
    endResetModel();
}

void PartialCallList::keepAsText() {
    if (!grid_) return;
    // The entries stay as they were shown; only their source goes.
    QStringList entries = stringList();
    follow(nullptr);
    range_ = {};
    fixed_ = std::move(entries);
}

QStringList PartialCallList::stringList() const {
    if (!grid_) return fixed_;
    QStringList out;
    out.reserve(range_.size());
    // A range of {3, 6} yields the calls at call-order positions 3, 4 and 5.
    for (int pos = range_.first; pos < range_.last; ++pos)
        out.append(grid_->cell(colDistintivo, grid_->rowInCallOrder(pos)));
    return out;
}

int PartialCallList::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return grid_ ? range_.size() : int(fixed_.size());
}

QVariant PartialCallList::data(const QModelIndex& index, int role) const {
    // Rows past the end and roles other than display and edit give an empty value.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole) || index.row() >= rowCount())
        return {};
    if (!grid_) return fixed_.at(index.row());
    return grid_->cell(colDistintivo, grid_->rowInCallOrder(range_.first + index.row()));
}

} // namespace zel
