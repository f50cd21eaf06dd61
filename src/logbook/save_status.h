#pragma once
// What the user is told about failed saves: the log's data file (written by the log writer),
// its header and the settings. A failed write must not go unnoticed: the first failure
// shows a message once, a lasting mark names every file still unsaved, the kept content is
// written again on a growing schedule (and by the next change, which writes a fresh one),
// the mark goes only when a write succeeds, and closing the program asks about each file.
#include "platform/clock.h"
#include "platform/prompter.h"

#include <QMap>
#include <QObject>
#include <QTimer>

#include <functional>

namespace zel {

class LogWriter;

// The kinds of file whose failed saves are followed. `LogRecord`: a file the program keeps
// beside a log by itself (a shared log's journal and tombstones).
// `ProgramFile`: one of the program folder's own files (the awards list received from
// another station, the QSL design).
enum class SavedFile { Log, LogHeader, Settings, LogRecord, ProgramFile };

class SaveStatus : public QObject {
    Q_OBJECT
  public:
    // The first retry waits this long; each failed retry doubles the wait up to the longest.
    static constexpr qint64 kFirstRetryMs = 5000;
    static constexpr qint64 kLongestRetryMs = 60000;
    // How often the timer looks at the schedule while something is unsaved.
    static constexpr int kTickMs = 1000;

    // Listens to the writer's outcomes (queued onto this object's thread).
    SaveStatus(LogWriter& writer, const Clock& clock, QObject* parent = nullptr);

    // One write's outcome.
    void recordOutcome(const QString& path, bool ok, const QString& error);
    // A failure the caller has already put in front of the user (the close step): it is
    // marked and retried, but no second message follows.
    void recordToldFailure(const QString& path, const QString& error);
    // One save's outcome for a file the log writer does not write (the header, the
    // settings). `retry` writes the newest content again; it is kept until a save succeeds.
    void recordFileOutcome(const QString& path, SavedFile kind, bool ok, const QString& error,
                           std::function<bool(QString* error)> retry);
    // Writes `path` again now with its kept retry; true when it is saved (or not failing).
    bool retryNow(const QString& path, QString* error = nullptr);
    // The retry timer's tick: writes again every file whose wait is over. Returns how many
    // writes it queued.
    int tick();

    bool failing() const { return !failures_.isEmpty(); }
    QStringList unsavedFiles() const { return failures_.keys(); }
    // The unsaved files other than the log writer's (each has a retry of its own).
    QStringList unsavedOtherFiles() const;
    SavedFile kindOf(const QString& path) const { return failures_.value(path).kind; }
    QString lastError(const QString& path) const;
    // Status bar text ("" when every save succeeded) and its longer explanation.
    QString markText() const;
    QString markDetail() const;
    // Milliseconds until the next retry of `path` (0 when due; -1 when it is not failing).
    qint64 msUntilRetry(const QString& path) const;

    static QString failureMessageText(const QString& path, const QString& error,
                                      SavedFile kind = SavedFile::Log);
    // "el log X.zlg", "la cabecera del log X.zlb", "la configuración (config.ini)",
    // "el fichero X.zle del log", "el fichero diplomas.zel del programa".
    static QString fileDescription(const QString& path, SavedFile kind);

  signals:
    void markChanged(const QString& text, const QString& detail);
    // Once for each run of failures, until every file has been saved again.
    void failureMessage(const QString& text);

  private:
    struct Failure {
        QString error;
        int failedWrites = 0;
        qint64 retryAtMs = 0;
        SavedFile kind = SavedFile::Log;
        std::function<bool(QString*)> retry; // empty: the log writer's file
    };
    void noteFailure(const QString& path, const QString& error, bool told, SavedFile kind = SavedFile::Log,
                     std::function<bool(QString*)> retry = {});
    void noteSaved(const QString& path);
    void updateTimer();

    LogWriter& writer_;
    const Clock& clock_;
    QMap<QString, Failure> failures_;
    bool told_ = false;
    QTimer timer_;
};

// At close, after the log could not be saved: the user may try again, save the log to
// another file, quit knowing the log is not saved, or go back to the program.
enum class UnsavedLogChoice { Saved, SavedElsewhere, QuitWithoutSaving, Stay };

struct UnsavedLogActions {
    std::function<bool(QString* error)> retry;                       // the log's own file
    std::function<bool(const QString& path, QString* error)> saveAs; // another file
};

UnsavedLogChoice resolveUnsavedLogAtClose(Prompter& prompter, const QString& dataPath, QString error,
                                          const UnsavedLogActions& actions);

// The same question for a file that has no "another file" (the header, the settings):
// No asks whether to leave without it. Never returns SavedElsewhere.
UnsavedLogChoice resolveUnsavedFileAtClose(Prompter& prompter, const QString& path, SavedFile kind,
                                           QString error, const std::function<bool(QString*)>& retry);

} // namespace zel
