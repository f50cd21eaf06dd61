#include "network/sharing/rejoin_journal.h"

#include "logbook/log_files.h"
#include "logbook/logbook.h"
#include "network/sharing/log_reconcile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace zel {

namespace {

// The cells after the QSO's in a journal row; a journal of the previous version has no
// change identity.
constexpr int kKindColumn = kLogColumnCount;
constexpr int kSentColumn = kLogColumnCount + 1;
constexpr int kTimeColumn = kLogColumnCount + 2;
constexpr int kIdColumn = kLogColumnCount + 3;
constexpr int kJournalColumns = kLogColumnCount + 4;
constexpr int kJournalColumnsWithoutId = kLogColumnCount + 3;

const QString kAddRow = QStringLiteral("A");
const QString kBeforeRow = QStringLiteral("B");
const QString kEditRow = QStringLiteral("E");
const QString kDeleteRow = QStringLiteral("D");

LogRow journalRow(const LogRow& cells, const QString& kind, const JournalEntry& e) {
    LogRow row = cells.mid(0, kLogColumnCount);
    while (row.size() < kLogColumnCount)
        row << QString();
    row << kind << (e.sent ? QStringLiteral("S") : QString()) << QString::number(e.atMs) << e.id;
    return row;
}

} // namespace

RejoinJournal::RejoinJournal(Logbook& book, std::function<bool()> linked, std::function<bool()> own,
                             QObject* parent)
    : QObject(parent), book_(book), linked_(std::move(linked)), own_(std::move(own)) {
    connect(&book_, &Logbook::qsoAdded, this,
            [this](int, const QsoAddOutcome& outcome, const QsoRequest&) { added(outcome.cells); });
    connect(&book_, &Logbook::qsosImported, this, &RejoinJournal::imported);
    connect(&book_, &Logbook::qsoAboutToChange, this, [this](int row) { before_ = book_.grid().row(row); });
    connect(&book_, &Logbook::qsoDeleted, this, [this](int row) { changed(true, row); });
    connect(&book_, &Logbook::qsoReplaced, this, [this](int row) { changed(false, row); });
}

QString RejoinJournal::pathForLog(const QString& dataPath) {
    const QFileInfo info(dataPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".zlj"));
}

QString RejoinJournal::tombstonesForLog(const QString& dataPath) {
    const QFileInfo info(dataPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".zle"));
}

bool RejoinJournal::read(const QString& path, QList<JournalEntry>* entries) {
    entries->clear();
    if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
    GridLoadResult loaded = loadGridDump(path);
    // The previous version wrote an empty journal as its titles alone, which the data-file
    // reader takes for a damaged file: it is a journal with nothing in it.
    if (!loaded.ok) {
        QFile file(path);
        const QList<QByteArray> head =
            file.open(QIODevice::ReadOnly) ? file.read(32).split('\n') : QList<QByteArray>();
        if (head.size() > 2 && head[0].trimmed().toInt() == kJournalColumnsWithoutId &&
            head[1].trimmed() == "1")
            return true;
    }
    const bool older = loaded.ok && isLogGridDump(loaded.dump);
    if (!loaded.ok || (!older && loaded.dump.columns != kJournalColumns &&
                       loaded.dump.columns != kJournalColumnsWithoutId)) {
        qWarning("No se puede leer %s: %s", qPrintable(path), qPrintable(loaded.error));
        return false;
    }
    const QList<LogRow> rows = loaded.dump.store.rows();
    if (older) {
        // QSOs logged away, between the titles and the entry row.
        for (int r = 1; r < rows.size() - 1; ++r)
            if (!rows[r].value(colDistintivo).isEmpty())
                entries->append({JournalEntry::Kind::Add, {}, rows[r]});
        return true;
    }
    // Titles first.
    for (int r = 1; r < rows.size(); ++r) {
        const LogRow& row = rows[r];
        JournalEntry e;
        e.sent = !row[kSentColumn].isEmpty();
        e.atMs = row[kTimeColumn].toLongLong();
        e.id = row.value(kIdColumn);
        const LogRow cells = row.mid(0, kLogColumnCount);
        const QString& kind = row[kKindColumn];
        if (kind == kAddRow) {
            e.after = cells;
        } else if (kind == kDeleteRow) {
            e.kind = JournalEntry::Kind::Delete;
            e.before = cells;
        } else if (kind == kBeforeRow && r + 1 < rows.size() && rows[r + 1][kKindColumn] == kEditRow) {
            e.kind = JournalEntry::Kind::Edit;
            e.before = cells;
            e.after = rows[++r].mid(0, kLogColumnCount);
        } else {
            continue;
        }
        entries->append(e);
    }
    return true;
}

QList<QsoTombstone> RejoinJournal::readTombstones(const QString& path) {
    QList<QsoTombstone> out;
    if (path.isEmpty() || !QFileInfo(path).isFile()) return out;
    const GridLoadResult loaded = loadGridDump(path);
    if (!loaded.ok || loaded.dump.columns != 2) {
        qWarning("No se puede leer %s: %s", qPrintable(path), qPrintable(loaded.error));
        return out;
    }
    const QList<LogRow> rows = loaded.dump.store.rows();
    // Titles first; a row without a QSO records an applied change.
    for (int r = 1; r < rows.size(); ++r)
        if (!rows[r].value(0).isEmpty()) out.append({rows[r].value(0), rows[r].value(1)});
    return out;
}

QSet<QString> RejoinJournal::readAppliedChanges(const QString& path) {
    QSet<QString> out;
    if (path.isEmpty() || !QFileInfo(path).isFile()) return out;
    const GridLoadResult loaded = loadGridDump(path);
    if (!loaded.ok || loaded.dump.columns != 2) return out;
    const QList<LogRow> rows = loaded.dump.store.rows();
    for (int r = 1; r < rows.size(); ++r)
        if (rows[r].value(0).isEmpty() && !rows[r].value(1).isEmpty()) out.insert(rows[r].value(1));
    return out;
}

void RejoinJournal::follow(const QString& dataPath) {
    path_ = dataPath.isEmpty() ? QString() : pathForLog(dataPath);
    tombstonePath_ = dataPath.isEmpty() ? QString() : tombstonesForLog(dataPath);
    active_ = read(path_, &entries_);
}

bool RejoinJournal::restart(QString* error) {
    if (path_.isEmpty()) return false;
    entries_.clear();
    active_ = true;
    return save(error);
}

void RejoinJournal::settleAway() {
    if (!following() || entries_.removeIf([](const JournalEntry& e) { return !e.sent; }) == 0) return;
    save();
}

bool RejoinJournal::following() const {
    // Another log opened without a word to this journal is not the one it keeps.
    return active_ && !path_.isEmpty() && pathForLog(book_.session().rutaLog) == path_;
}

void RejoinJournal::append(JournalEntry entry) {
    entry.atMs = QDateTime::currentMSecsSinceEpoch();
    entry.sent = linked_();
    // Sent on a link still up that has settled it: the others have it. The message of
    // a change goes out just after the change, so a second's margin. Both times on the
    // monotonic clock: the wall clock may step back (a time correction) while messages
    // are on the way.
    if (entry.sent && monotonic_) entry.sentAtMono = monotonic_();
    if (entry.sent && settledBefore_ && monotonic_) {
        const qint64 settled = settledBefore_() - 1000;
        entries_.removeIf([&](const JournalEntry& e) { return e.sent && e.sentAtMono < settled; });
    }
    entries_.append(std::move(entry));
}

void RejoinJournal::settle(const QString& id) {
    if (id.isEmpty() || !following()) return;
    if (entries_.removeIf([&](const JournalEntry& e) { return e.sent && e.id == id; }) > 0) save();
}

void RejoinJournal::recordApplied(const QString& id) {
    if (id.isEmpty() || !following()) return;
    remember({QString(), id});
}

void RejoinJournal::added(const LogRow& cells) {
    if (!following() || !own_()) return;
    JournalEntry e{JournalEntry::Kind::Add, {}, cells};
    if (changeId_) e.id = changeId_();
    append(std::move(e));
    save();
}

void RejoinJournal::imported(int firstRow, int lastRow) {
    if (!following() || !own_() || lastRow < firstRow) return;
    for (int r = firstRow; r <= lastRow; ++r)
        append({JournalEntry::Kind::Add, {}, book_.grid().row(r)});
    save();
}

int RejoinJournal::pendingIndexOf(const LogRow& cells) const {
    // By number and QSO; by the QSO alone when the log was renumbered meanwhile and
    // only one entry leaves that QSO.
    const QString key = qsoKey(cells);
    int byKey = -1, keyed = 0;
    for (int i = int(entries_.size()) - 1; i >= 0; --i) {
        const JournalEntry& e = entries_[i];
        if (e.sent || e.kind == JournalEntry::Kind::Delete || qsoKey(e.after) != key) continue;
        if (e.after.value(colNumeral) == cells.value(colNumeral)) return i;
        if (byKey < 0) byKey = i;
        ++keyed;
    }
    return keyed == 1 ? byKey : -1;
}

void RejoinJournal::bury(const LogRow& before, const LogRow& after) {
    const QString from = qsoKey(before), to = after.isEmpty() ? QString() : qsoKey(after);
    if (from == to) return;
    remember({from, to});
}

void RejoinJournal::remember(const QsoTombstone& row) {
    if (tombstonePath_.isEmpty()) return;
    // Read whole, applied changes with it.
    QList<QsoTombstone> all;
    const GridLoadResult loaded =
        QFileInfo(tombstonePath_).isFile() ? loadGridDump(tombstonePath_) : GridLoadResult{};
    if (loaded.ok && loaded.dump.columns == 2) {
        const QList<LogRow> rows = loaded.dump.store.rows();
        for (int r = 1; r < rows.size(); ++r)
            all.append({rows[r].value(0), rows[r].value(1)});
    }
    all.append(row);
    QList<LogRow> rows{{QStringLiteral("Antes"), QStringLiteral("Después")}};
    rows.reserve(all.size() + 1);
    for (const QsoTombstone& t : std::as_const(all))
        rows.append({t.from, t.to});
    QString why;
    if (!saveGridDump(tombstonePath_, rows, {64, 64}, &why))
        qWarning("No se pudo guardar %s: %s", qPrintable(tombstonePath_), qPrintable(why));
}

void RejoinJournal::changed(bool deleted, int row) {
    const LogRow before = std::exchange(before_, {});
    if (!following() || before.isEmpty()) return;
    const LogRow after = deleted ? LogRow() : book_.grid().row(row);
    // Whoever made it, a delete or a move is remembered with the log.
    bury(before, after);
    if (!own_()) return;
    if (!deleted && !sharedFieldsDiffer(before, after)) return;
    // Made away on a change made away: one change, from the first state to the last.
    const int i = linked_() ? -1 : pendingIndexOf(before);
    if (i >= 0) {
        JournalEntry& e = entries_[i];
        if (!deleted)
            e.after = after;
        else if (e.kind == JournalEntry::Kind::Add)
            entries_.removeAt(i);
        else
            e = {JournalEntry::Kind::Delete, e.before, {}, false, e.atMs, e.id};
    } else {
        JournalEntry e{deleted ? JournalEntry::Kind::Delete : JournalEntry::Kind::Edit, before,
                       deleted ? LogRow() : after};
        if (changeId_) e.id = changeId_();
        append(std::move(e));
    }
    save();
}

bool RejoinJournal::save(QString* error) {
    LogRow titles = LogGrid::titleRow();
    titles << QStringLiteral("Cambio") << QStringLiteral("Enviado") << QStringLiteral("Momento");
    QList<LogRow> rows{titles};
    rows.reserve(entries_.size() * 2 + 1);
    for (const JournalEntry& e : std::as_const(entries_)) {
        switch (e.kind) {
        case JournalEntry::Kind::Add:
            rows << journalRow(e.after, kAddRow, e);
            break;
        case JournalEntry::Kind::Delete:
            rows << journalRow(e.before, kDeleteRow, e);
            break;
        case JournalEntry::Kind::Edit:
            rows << journalRow(e.before, kBeforeRow, e) << journalRow(e.after, kEditRow, e);
            break;
        }
    }
    // A last row with no kind of change: a journal with nothing in it still has two rows,
    // as the data-file layout needs, and every version passes over it.
    rows << LogRow(kJournalColumns);
    QString why;
    if (saveGridDump(path_, rows, QList<int>(kJournalColumns, 64), &why)) return true;
    qWarning("No se pudo guardar %s: %s", qPrintable(path_), qPrintable(why));
    if (error) *error = why;
    return false;
}

} // namespace zel
