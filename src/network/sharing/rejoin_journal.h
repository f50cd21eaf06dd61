#pragma once
// What a slave logged while it was not connected to its master, kept with the log so a
// crash or a restart does not forget it. A rejoin sends these QSOs again and nothing
// else: a row of the old log that the master deleted or changed meanwhile is not this
// station's to bring back.
//
// The journal is a file beside the log's data file, NAME.zlj in the data-file layout
// (titles, the QSO rows, an empty entry row). It exists once the log has been joined:
// a log without one was never in step with a master. Each change it records rewrites it
// whole through the atomic write, at once, while the log itself is saved in the
// background, so the journal never knows less than the log file does.
#include "logbook/log_grid.h"

#include <QObject>

#include <functional>

namespace zel {

class Logbook;

class RejoinJournal : public QObject {
    Q_OBJECT
  public:
    // `away`: true while what this station logs does not reach its master.
    RejoinJournal(Logbook& book, std::function<bool()> away, QObject* parent = nullptr);

    // The journal of the log whose data file is `dataPath`.
    static QString pathForLog(const QString& dataPath);
    // The journal file's rows as a whole dump (titles first, entry row last); false when
    // there is no journal or it cannot be read.
    static bool read(const QString& path, QList<LogRow>* rows);

    // The log of `dataPath` is the open one now: its journal, when it has one, is kept up.
    void follow(const QString& dataPath);
    // The open log is in step with its master from now on: an empty journal.
    bool restart(QString* error = nullptr);
    // The open log is the reference now (this station became the master): no journal.
    void drop();
    bool active() const { return active_; }
    int size() const { return int(rows_.size()); }
    // A QSO of the open log that its master never got: its message went with the link.
    void record(const LogRow& cells);

  private:
    bool following() const;
    void added(const LogRow& cells);
    void imported(int firstRow, int lastRow);
    void changed(bool deleted, int row);
    int indexOf(const LogRow& cells) const;
    bool save(QString* error = nullptr);

    Logbook& book_;
    std::function<bool()> away_;
    QString path_;
    bool active_ = false;
    QList<LogRow> rows_; // QSO rows only
    LogRow before_;      // the row announced as about to change
};

} // namespace zel
