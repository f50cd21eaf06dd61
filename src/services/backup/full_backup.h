#pragma once
// The full backup archive on disk: a ZIP (".zbk") holding every log header and log data
// file of the logs folder under its bare name, Deflate-compressed.
//
// Restoring is all or nothing: every entry is unpacked and checked in a staging folder
// beside the logs first, and only then moved over the logs one by one, each move an
// atomic replace; a failure while moving puts back the files already replaced.
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>

namespace zel {

// "CopiaSeguridad_" + local date and time without "/" and ":" and blanks as "_" + ".zbk".
// The date follows the locale's short format with a four-digit year.
QString proposedBackupName(const QDateTime& local, const QLocale& locale);

// "*.zlb" or "*.zlg", without regard to case.
bool isLogBookFileName(const QString& name);

// The name an archive entry is restored under: its last path component (either slash),
// or empty when that is not a bare file name ("..", a folder entry, control characters).
QString bareEntryName(const QString& entryName);

struct BackupOutcome {
    bool ok = false;
    QString error;       // Spanish, ready to show
    QStringList files;   // bare names archived or restored
    QStringList skipped; // entries left out of a restore, as named in the archive
};

// Packs the log files of `logsDir` into a new archive at `archivePath` (replaced whole).
BackupOutcome createFullBackup(const QString& logsDir, const QString& archivePath);

struct RestoreLimits {
    qint64 maxEntryBytes = 512LL * 1024 * 1024;
    qint64 maxTotalBytes = 2LL * 1024 * 1024 * 1024;
    int maxEntries = 20000;
};

// Looks at the staged files before anything is replaced: `staged` maps each bare name to
// its unpacked file. Returns an error text (Spanish) to refuse the restore, empty to go on.
using RestoreCheck = std::function<QString(const QHash<QString, QString>& staged)>;

// Unpacks the log files of `archivePath` into `logsDir`, replacing files of the same
// names (matched without case); files the archive lacks stay. Entries that are not log
// files are skipped. On any failure nothing in `logsDir` has changed.
BackupOutcome restoreFullBackup(const QString& archivePath, const QString& logsDir,
                                const RestoreCheck& check = {}, const RestoreLimits& limits = {});

// Empty when `headerPath` and `dataPath` form a log book that opens; otherwise the reason.
QString checkLogBookFiles(const QString& headerPath, const QString& dataPath);

} // namespace zel
