#pragma once
// The label print queue: QSOs waiting for a paper-QSL label, their print marks, the count
// of marked QSOs per callsign, and the grouping of marked QSOs into labels of one to seven.
// The queue keeps the grid shape of the window (the last row is the empty append position)
// so that a queue file is the same dump as the window's grid.
#include "logbook/log_grid.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zel {

enum LabelQueueColumn {
    lqMark = 0,
    lqCall,
    lqVia,
    lqDate,
    lqTime,
    lqBand,
    lqMode,
    lqRst,
    lqQsl,
    lqStation,
    kLabelQueueColumns
};

inline constexpr int kMaxQsosPerLabel = 7;

// The queue grid's column widths, also written into queue files.
const QList<int>& labelQueueWidths();

// How a builder fills the station column (col 9).
enum class QueueStation {
    Empty,         // a single row sent from the grid's menu
    Operator,      // the whole log
    OperatorIfPse, // "Mostrar Todos" and a callsign's QSOs: only rows still asking for a QSL
};

struct CallCount {
    QString call;
    int count = 0;
};

// One label: a callsign and the queue rows (0-based) of its QSOs, in queue order.
struct LabelGroup {
    QString call;
    QList<int> rows;
};

class LabelQueue {
  public:
    LabelQueue() { clear(); }

    // One empty row: the append position.
    void clear();
    int rowCount() const { return int(rows_.size()); }
    // QSO rows: every row but the empty last one.
    int qsoCount() const { return rowCount() - 1; }
    const QStringList& row(int r) const { return rows_.at(r); }
    QString cell(int col, int r) const { return rows_.value(r).value(col); }
    const QList<QStringList>& rows() const { return rows_; }

    // The queue row a log row makes: mark "SI", columns 1-8 from the log, station as asked.
    static QStringList rowFromLog(const LogRow& log, QueueStation station);
    // Appends into the empty last row and adds a new empty row.
    void append(const QStringList& row);
    // Builder 1: the selected log row (the entry row too: empty fields, "PSE").
    void appendLogRow(const LogRow& log);
    // Builders 2 and 3: every QSO row of `grid` (only those of `call` when given) into an
    // emptied queue.
    void fillFromLog(const LogGrid& grid, QueueStation station, const QString& call = {});
    // A callsign's QSOs from a copy of the queue (all columns, mark "SI").
    void fillFromCopy(const LabelQueue& copy, const QString& call);

    // "Todos" / "Manual": every row but the last gets "SI" / "NO".
    void setAllMarks(bool print);
    // Double click: "SI" becomes "NO", anything else "SI".
    void toggleMark(int r);

    // Marked QSOs per callsign, callsigns sorted without regard to case. Rows without a
    // callsign are left out: there is no one to send their label to.
    QList<CallCount> countsPerCall() const;
    // Groups of up to `perLabel` QSOs per callsign from the rows marked "SI", newest group
    // first (the order labels are printed in).
    QList<LabelGroup> groups(int perLabel) const;

    // Queue files: the grid dump layout of the log data file.
    QByteArray encode() const;
    // The whole file or nothing: a damaged file leaves `*this` untouched and says why.
    bool decode(const QByteArray& bytes, QString* error);
    bool save(const QString& path, QString* error) const;
    bool load(const QString& path, QString* error);

  private:
    QList<QStringList> rows_;
};

// Modes and bands right-aligned to 4 characters, RSTs to 3, as the labels print them.
QString padLabelValue(const QString& text, int width);

} // namespace zel
