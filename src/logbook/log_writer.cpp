#include "logbook/log_writer.h"

#include "logbook/log_files.h"
#include "platform/atomic_file.h"

#include <algorithm>

namespace zel {

LogWriter::LogWriter(QObject* parent) : QObject(parent) {
    thread_ = std::thread([this] { run(); });
}

LogWriter::~LogWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void LogWriter::requestSave(const QString& path, const QList<LogRow>& rows, const QList<int>& widths) {
    if (path.isEmpty()) return;
    // Rows handed in as lists are stored the way the grid stores them, cleaned as the
    // file needs them.
    LogStore store(int(widths.size()));
    for (const LogRow& row : rows) {
        LogRow clean(widths.size());
        for (int c = 0; c < widths.size() && c < row.size(); ++c)
            clean[c] = LogGrid::cleanCell(c, row[c]);
        store.appendRow(clean);
    }
    requestSave(path, store, widths);
}

void LogWriter::requestSave(const QString& path, const LogStore& store, const QList<int>& widths) {
    if (path.isEmpty()) return;
    {
        std::lock_guard lock(mutex_);
        const quint64 ticket = nextTicket_++;
        // A newer snapshot of the same file replaces one still waiting.
        for (Job& j : queue_) {
            if (j.path == path) {
                j.store = store.frozen();
                j.widths = widths;
                j.lastTicket = ticket;
                wake_.notify_one();
                return;
            }
        }
        queue_.push_back({path, store.frozen(), widths, ticket, ticket, {}});
    }
    wake_.notify_one();
}

void LogWriter::requestSave(const QString& path, const LogGrid& grid) {
    QList<int> widths;
    widths.reserve(grid.colCount());
    for (int c = 0; c < grid.colCount(); ++c)
        widths.append(grid.colWidth(c));
    requestSave(path, grid.storeSnapshot(), widths);
}

bool LogWriter::pendingUpTo(quint64 ticket) const {
    if (inFlightTicket_ != 0 && inFlightTicket_ <= ticket) return true;
    for (const Job& j : queue_) {
        if (j.firstTicket <= ticket) return true;
    }
    return false;
}

void LogWriter::flush() {
    std::unique_lock lock(mutex_);
    const quint64 target = nextTicket_ - 1;
    done_.wait(lock, [&] { return !pendingUpTo(target); });
}

bool LogWriter::saveNow(const QString& path, const LogGrid& grid, QString* error) {
    if (path.isEmpty()) return false;
    requestSave(path, grid);
    flush();
    // The outcome of the write that answered this request, not of whichever file the
    // writer happened to write last.
    std::lock_guard lock(mutex_);
    const Outcome outcome = lastOutcome_.value(path);
    if (error) *error = outcome.error;
    return outcome.ok;
}

int LogWriter::writesDone() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

quint64 LogWriter::lastRequest() const {
    std::lock_guard lock(mutex_);
    return nextTicket_ - 1;
}

quint64 LogWriter::savedThrough(const QString& path) const {
    std::lock_guard lock(mutex_);
    return savedThrough_.value(path);
}

QStringList LogWriter::failedFiles() const {
    std::lock_guard lock(mutex_);
    QStringList files = failed_.keys();
    files.sort();
    return files;
}

QStringList LogWriter::queueFailed(const QStringList& paths, QStringList* dropped) {
    QStringList queued;
    // Checked and queued under one lock, so no newer request can slip in between.
    std::lock_guard lock(mutex_);
    for (auto it = failed_.begin(); it != failed_.end();) {
        if (!paths.isEmpty() && !paths.contains(it.key())) {
            ++it;
            continue;
        }
        // A newer snapshot being written or waiting must not be overtaken by an older one.
        const bool newerWaiting =
            inFlightPath_ == it.key() ||
            std::any_of(queue_.cbegin(), queue_.cend(), [&](const Job& j) { return j.path == it.key(); });
        if (newerWaiting) {
            ++it;
            continue;
        }
        if (replacedSinceFailure(it.key(), it->leftOnDisk)) {
            dropped->append(it.key());
            it = failed_.erase(it);
            continue;
        }
        Job again = it.value();
        // It answers a new request, but holds no more than the failed write did.
        again.firstTicket = nextTicket_++;
        queue_.push_back(std::move(again));
        queued << it.key();
        ++it;
    }
    return queued;
}

int LogWriter::retryFailed() {
    QStringList dropped;
    const QStringList queued = queueFailed({}, &dropped);
    if (!queued.isEmpty()) wake_.notify_one();
    for (const QString& path : std::as_const(dropped))
        emit saved(path, true, QString());
    return int(queued.size());
}

bool LogWriter::retryNow(const QString& path, QString* error) {
    QStringList dropped;
    const QStringList queued = queueFailed({path}, &dropped);
    if (!queued.isEmpty()) wake_.notify_one();
    if (!dropped.isEmpty()) emit saved(path, true, QString());
    flush();
    std::lock_guard lock(mutex_);
    if (!failed_.contains(path)) return true;
    if (error) *error = lastOutcome_.value(path).error;
    return false;
}

bool LogWriter::keptSnapshot(const QString& path, LogStore* store, QList<int>* widths) const {
    std::lock_guard lock(mutex_);
    const auto it = failed_.constFind(path);
    if (it == failed_.cend()) return false;
    *store = it->store;
    *widths = it->widths;
    return true;
}

bool LogWriter::saveKeptAs(const QString& path, const QString& target, QString* error) {
    LogStore store(0);
    QList<int> widths;
    if (!keptSnapshot(path, &store, &widths)) {
        if (error) *error = QStringLiteral("No queda nada sin guardar de %1.").arg(path);
        return false;
    }
    return saveGridDump(target, store, widths, error);
}

void LogWriter::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty() && stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
            inFlightTicket_ = job.firstTicket;
            inFlightPath_ = job.path;
        }
        QString error;
        const bool ok = saveGridDump(job.path, job.store, job.widths, &error);
        {
            std::lock_guard lock(mutex_);
            ++writes_;
            lastOutcome_.insert(job.path, {ok, error});
            inFlightTicket_ = 0;
            inFlightPath_.clear();
            if (ok) {
                failed_.remove(job.path);
                quint64& through = savedThrough_[job.path];
                through = std::max(through, job.lastTicket);
            } else {
                job.leftOnDisk = fileState(job.path);
                failed_.insert(job.path, job);
            }
        }
        // A failed job keeps its copy for the retry (above); this one is no longer needed.
        job.store = LogStore(0);
        if (!ok) qWarning("No se pudo guardar el log %s: %s", qPrintable(job.path), qPrintable(error));
        emit saved(job.path, ok, error);
        done_.notify_all();
    }
}

} // namespace zel
