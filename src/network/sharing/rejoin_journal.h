#pragma once
// What this station did to a shared log that the station it shares with may not have:
// the QSOs it logged, edited and deleted away from its master (or, as the master, with
// no slave to hear it), and those it sent in the last moments, which a link that died
// may not have delivered. A rejoin weighs each against the master's log (see
// log_reconcile.h) and makes again only what the master never got; nothing the others
// deleted or changed meanwhile comes back.
//
// The journal is a file beside the log's data file, NAME.zlj, in the data-file layout:
// one row per change with the QSO's cells and three more (what kind of change, whether
// it was sent, when). An edit is two rows, the QSO before and after. An older journal
// holds QSO rows only (titles first, entry row last): QSOs logged away. It exists once
// the log has been joined or shared as master: a log without one was never in step with
// a master. Each change rewrites it whole through the atomic write, at once, while the
// log itself is saved in the background, so the journal never knows less than the log.
//
// Beside it, NAME.zle keeps, for the life of the log, which QSOs were deleted or moved to
// another call, time, band or mode, on this station or by others: it travels with the
// log, so a rejoining station can tell a QSO the master deleted from one it never got.
// It also keeps the identity of every change this station applied from another (rows
// whose first cell is empty): a rejoining station never makes again a change the master
// already had, whatever was done to that QSO since.
#include "logbook/log_grid.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>

namespace zel {

class Logbook;

struct JournalEntry {
    enum class Kind { Add, Edit, Delete };
    Kind kind = Kind::Add;
    LogRow before; // Edit, Delete: the QSO as it was
    LogRow after;  // Add, Edit: the QSO as it is
    // Handed to a live link: the others may have it. Otherwise made away from them.
    bool sent = false;
    qint64 atMs = 0;        // wall clock, milliseconds since 1970: only shown, never compared
    QString id = QString(); // the change's identity on the wire; empty in older journals
    // When it was handed to the link, on the monotonic clock of this run; -1 when read
    // from the file.
    qint64 sentAtMono = -1;
    bool operator==(const JournalEntry&) const = default;
};

// A QSO deleted (`to` empty) or moved from one identity (`qsoKey`) to another.
struct QsoTombstone {
    QString from;
    QString to;
    bool operator==(const QsoTombstone&) const = default;
};

class RejoinJournal : public QObject {
    Q_OBJECT
  public:
    // `linked`: true while what this station changes reaches the others (a slave in step
    // with its master, a master with slaves). `own`: the change under way is this
    // station's own, not one applied from another station.
    RejoinJournal(Logbook& book, std::function<bool()> linked, std::function<bool()> own,
                  QObject* parent = nullptr);

    // The journal and the tombstones of the log whose data file is `dataPath`.
    static QString pathForLog(const QString& dataPath);
    static QString tombstonesForLog(const QString& dataPath);
    // The journal file's changes, oldest first; false when there is no journal or it
    // cannot be read.
    static bool read(const QString& path, QList<JournalEntry>* entries);
    // The tombstones of a file, oldest first; none when it is missing or unreadable.
    static QList<QsoTombstone> readTombstones(const QString& path);
    // The identities of the changes recorded as applied in a tombstones file.
    static QSet<QString> readAppliedChanges(const QString& path);

    // Monotonic milliseconds (`monotonic`) before which what was sent has reached the
    // others (the link's own reckoning); sent changes older than that leave the journal.
    // Never the wall clock: one stepped back would settle what is still on the way.
    void setSettledBefore(std::function<qint64()> settled) { settledBefore_ = std::move(settled); }
    void setMonotonic(std::function<qint64()> now) { monotonic_ = std::move(now); }
    // True while the other end confirms each change that names itself once its log holding
    // it is on disk: such a change is settled by that confirmation alone, never by time.
    void setConfirmed(std::function<bool()> confirmed) { confirmed_ = std::move(confirmed); }
    // The identity of the change of the log under way (the one its message carries).
    void setChangeId(std::function<QString()> id) { changeId_ = std::move(id); }
    // The other end confirmed the change of that identity: it is settled.
    void settle(const QString& id);
    // A change of another station, applied here: remembered with the log.
    void recordApplied(const QString& id);
    // The log of `dataPath` is the open one now: its journal, when it has one, is kept up.
    void follow(const QString& dataPath);
    // From now on the open log's changes are weighed against a master's log: an empty
    // journal (made when there was none).
    bool restart(QString* error = nullptr);
    // A slave is downloading the log as it stands: what was done here with nobody to
    // hear it is in that slave's copy now.
    void settleAway();
    bool active() const { return active_; }
    // Where each write's outcome goes (the program's one account of unsaved files): the
    // file, whether it was written, why not, and how to write its newest content again.
    using SaveReporter = std::function<void(const QString& path, bool ok, const QString& error,
                                            std::function<bool(QString* error)> retry)>;
    void setSaveReporter(SaveReporter reporter) { report_ = std::move(reporter); }
    const QList<JournalEntry>& entries() const { return entries_; }
    int size() const { return int(entries_.size()); }

  private:
    bool following() const;
    void added(const LogRow& cells);
    void imported(int firstRow, int lastRow);
    void changed(bool deleted, int row);
    void append(JournalEntry entry);
    void bury(const LogRow& before, const LogRow& after);
    void remember(const QsoTombstone& row);
    // The newest unsent entry that leaves the QSO as `cells` is now; -1 when none.
    int pendingIndexOf(const LogRow& cells) const;
    bool save(QString* error = nullptr);
    // The file's tombstones and, after them, those still unsaved; true once all are on disk.
    bool writeTombstones(const QString& path, QString* error);

    Logbook& book_;
    std::function<bool()> linked_;
    std::function<bool()> own_;
    QString path_;
    QString tombstonePath_;
    bool active_ = false;
    std::function<qint64()> settledBefore_;
    std::function<qint64()> monotonic_;
    std::function<bool()> confirmed_;
    std::function<QString()> changeId_;
    QList<JournalEntry> entries_;
    LogRow before_; // the row announced as about to change
    SaveReporter report_;
    QHash<QString, QList<QsoTombstone>> unsavedTombstones_;
};

} // namespace zel
