#include "network/sharing/rejoin_journal.h"

#include "logbook/log_files.h"
#include "logbook/logbook.h"
#include "network/sharing/log_reconcile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace zel {

RejoinJournal::RejoinJournal(Logbook& book, std::function<bool()> away, QObject* parent)
    : QObject(parent), book_(book), away_(std::move(away)) {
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

bool RejoinJournal::read(const QString& path, QList<LogRow>* rows) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
    GridLoadResult loaded = loadGridDump(path);
    if (!loaded.ok || !isLogGridDump(loaded.dump)) {
        qWarning("No se puede leer %s: %s", qPrintable(path), qPrintable(loaded.error));
        return false;
    }
    *rows = loaded.dump.store.rows();
    return true;
}

void RejoinJournal::follow(const QString& dataPath) {
    path_ = dataPath.isEmpty() ? QString() : pathForLog(dataPath);
    rows_.clear();
    QList<LogRow> all;
    active_ = read(path_, &all);
    for (int r = 1; r < all.size() - 1; ++r)
        rows_.append(all[r]);
}

bool RejoinJournal::restart(QString* error) {
    if (path_.isEmpty()) return false;
    rows_.clear();
    active_ = true;
    return save(error);
}

void RejoinJournal::drop() {
    if (!path_.isEmpty()) QFile::remove(path_);
    active_ = false;
    rows_.clear();
}

void RejoinJournal::record(const LogRow& cells) {
    if (!following()) return;
    // The same message lost twice (a join that failed before taking it) is one QSO.
    for (const LogRow& r : std::as_const(rows_))
        if (r == cells) return;
    rows_.append(cells);
    save();
}

bool RejoinJournal::following() const {
    // Another log opened without a word to this journal is not the one it keeps.
    return active_ && !path_.isEmpty() && pathForLog(book_.session().rutaLog) == path_;
}

void RejoinJournal::added(const LogRow& cells) {
    if (following() && away_()) {
        rows_.append(cells);
        save();
    }
}

void RejoinJournal::imported(int firstRow, int lastRow) {
    if (!following() || !away_() || lastRow < firstRow) return;
    for (int r = firstRow; r <= lastRow; ++r)
        rows_.append(book_.grid().row(r));
    save();
}

int RejoinJournal::indexOf(const LogRow& cells) const {
    // By number and QSO; by the QSO alone when the log was renumbered meanwhile and
    // only one row of the journal is that QSO.
    const QString key = qsoKey(cells);
    int byKey = -1, keyed = 0;
    for (int i = 0; i < rows_.size(); ++i) {
        if (qsoKey(rows_[i]) != key) continue;
        if (rows_[i].value(colNumeral) == cells.value(colNumeral)) return i;
        byKey = i;
        ++keyed;
    }
    return keyed == 1 ? byKey : -1;
}

void RejoinJournal::changed(bool deleted, int row) {
    const LogRow before = std::exchange(before_, {});
    if (!following() || rows_.isEmpty() || before.isEmpty()) return;
    const int i = indexOf(before);
    if (i < 0) return;
    if (deleted)
        rows_.removeAt(i);
    else
        rows_[i] = book_.grid().row(row);
    save();
}

bool RejoinJournal::save(QString* error) {
    QList<LogRow> all;
    all.reserve(rows_.size() + 2);
    all << LogGrid::titleRow() << rows_ << LogGrid::emptyRow();
    QString why;
    if (saveGridDump(path_, all, QList<int>(kLogColumnCount, 64), &why)) return true;
    qWarning("No se pudo guardar %s: %s", qPrintable(path_), qPrintable(why));
    if (error) *error = why;
    return false;
}

} // namespace zel
