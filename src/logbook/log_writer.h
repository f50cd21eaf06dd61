#pragma once
// The one writer of log data files. Each request carries the grid as it stood when it
// was asked for (a snapshot costs nothing); requests for the same file coalesce, the
// newest winning, so a burst of adds ends in few writes, each of a complete log. Files
// are replaced atomically, so a reader (or a crash) never sees half a log.
#include "logbook/log_grid.h"

#include <QHash>
#include <QObject>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zel {

class LogWriter : public QObject {
    Q_OBJECT
  public:
    explicit LogWriter(QObject* parent = nullptr);
    ~LogWriter() override;

    // Background write (`Tguardando`). An empty path writes nothing.
    void requestSave(const QString& path, const QList<LogRow>& rows, const QList<int>& widths);
    void requestSave(const QString& path, const LogGrid& grid);
    void requestSave(const QString& path, const LogStore& store, const QList<int>& widths);
    // Waits until every request made so far is on disk.
    void flush();
    // Enqueue and wait; true when this write succeeded.
    bool saveNow(const QString& path, const LogGrid& grid, QString* error = nullptr);

    int writesDone() const;
    // Each request is numbered, in the order made: the number of the newest one so far,
    // and of the newest one for `path` whose snapshot is on disk (0 for none). What was in
    // the log when a request was made is on disk once savedThrough() reaches its number;
    // a write that failed reaches it only when its retry succeeds.
    quint64 lastRequest() const;
    quint64 savedThrough(const QString& path) const;

    // Files whose last write failed; each keeps the snapshot that could not be written,
    // so a retry saves that log even after another one has been opened.
    QStringList failedFiles() const;
    // Writes each failed file's kept snapshot again, unless a newer request for that file
    // is being written or waiting. Returns how many writes were queued.
    // A file replaced by other means since its write failed (a backup restored over it, a
    // log downloaded in its place) holds newer content than the kept snapshot: the snapshot
    // is dropped, never written over it, and the file reported as saved.
    int retryFailed();
    // The same for one file, waiting for the outcome: true when nothing of it is left
    // unsaved.
    bool retryNow(const QString& path, QString* error = nullptr);
    // The snapshot a failed write of `path` kept; false when none is kept.
    bool keptSnapshot(const QString& path, LogStore* store, QList<int>* widths) const;
    // Writes that kept snapshot to another file, leaving `path` failed.
    bool saveKeptAs(const QString& path, const QString& target, QString* error = nullptr);

  signals:
    // From the writer thread; connect with a queued connection to touch widgets.
    void saved(const QString& path, bool ok, const QString& error);

  private:
    struct Job {
        QString path;
        LogStore store{0};
        QList<int> widths;
        // The oldest request this job answers: a newer snapshot that replaced a waiting
        // one answers the older request too.
        quint64 firstTicket = 0;
        // The newest request it answers: its snapshot holds what was asked for up to then.
        quint64 lastTicket = 0;
        // The file on disk as the failed write left it (size, time, inode).
        QByteArray leftOnDisk;
    };
    struct Outcome {
        bool ok = true;
        QString error;
    };
    void run();
    // True while a job answering a request up to `ticket` is waiting or being written.
    bool pendingUpTo(quint64 ticket) const;
    // Queues the kept snapshot of each of `paths` (all failed files when empty) under the
    // lock; returns the paths queued and, in `dropped`, those replaced meanwhile.
    QStringList queueFailed(const QStringList& paths, QStringList* dropped);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Job> queue_;
    quint64 nextTicket_ = 1;
    quint64 inFlightTicket_ = 0; // firstTicket of the job being written; 0 for none
    QString inFlightPath_;       // file of the job being written; empty for none
    bool stopping_ = false;
    int writes_ = 0;
    QHash<QString, Outcome> lastOutcome_; // per file, for saveNow
    QHash<QString, Job> failed_;          // per file, the snapshot a failed write kept
    QHash<QString, quint64> savedThrough_;
    std::thread thread_;
};

} // namespace zel
