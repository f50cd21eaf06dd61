#include "logbook/save_status.h"

#include "logbook/log_writer.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace zel {

namespace {
QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}
} // namespace

SaveStatus::SaveStatus(LogWriter& writer, const Clock& clock, QObject* parent)
    : QObject(parent), writer_(writer), clock_(clock) {
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    connect(&writer_, &LogWriter::saved, this, &SaveStatus::recordOutcome, Qt::QueuedConnection);
}

void SaveStatus::recordOutcome(const QString& path, bool ok, const QString& error) {
    if (!ok) {
        noteFailure(path, error, false);
        return;
    }
    noteSaved(path);
}

void SaveStatus::noteSaved(const QString& path) {
    if (!failures_.remove(path)) return;
    if (failures_.isEmpty()) told_ = false; // the next failure is news again
    updateTimer();
    emit markChanged(markText(), markDetail());
}

void SaveStatus::recordToldFailure(const QString& path, const QString& error) {
    noteFailure(path, error, true);
}

void SaveStatus::recordFileOutcome(const QString& path, SavedFile kind, bool ok, const QString& error,
                                   std::function<bool(QString*)> retry) {
    if (ok)
        noteSaved(path);
    else
        noteFailure(path, error, false, kind, std::move(retry));
}

bool SaveStatus::retryNow(const QString& path, QString* error) {
    const auto it = failures_.constFind(path);
    if (it == failures_.cend()) return true;
    if (!it->retry) return false;
    const auto retry = it->retry;
    const SavedFile kind = it->kind;
    QString why;
    const bool ok = retry(&why);
    if (ok) {
        noteSaved(path);
    } else {
        // Already in front of the user (the mark, or the question that asked for this).
        noteFailure(path, why, true, kind, retry);
        if (error) *error = why;
    }
    return ok;
}

QStringList SaveStatus::unsavedOtherFiles() const {
    QStringList out;
    for (auto it = failures_.cbegin(); it != failures_.cend(); ++it)
        if (it->retry) out << it.key();
    return out;
}

void SaveStatus::noteFailure(const QString& path, const QString& error, bool told, SavedFile kind,
                             std::function<bool(QString*)> retry) {
    Failure& f = failures_[path];
    f.error = error;
    f.kind = kind;
    if (retry) f.retry = std::move(retry);
    ++f.failedWrites;
    const qint64 wait = std::min(kLongestRetryMs, kFirstRetryMs << std::min(f.failedWrites - 1, 8));
    f.retryAtMs = clock_.monotonicMs() + wait;
    updateTimer();
    emit markChanged(markText(), markDetail());
    if (!told_) {
        told_ = true;
        if (!told) emit failureMessage(failureMessageText(path, error, kind));
    }
}

int SaveStatus::tick() {
    if (failures_.isEmpty()) return 0;
    const qint64 now = clock_.monotonicMs();
    bool writerDue = false;
    QStringList ownDue;
    for (auto it = failures_.begin(); it != failures_.end(); ++it) {
        if (it->retryAtMs <= now) {
            if (it->retry) {
                ownDue << it.key();
                continue;
            }
            writerDue = true;
            // Until the outcome arrives, the next try is one whole wait away.
            it->retryAtMs = now + std::min(kLongestRetryMs, kFirstRetryMs << std::min(it->failedWrites, 8));
        }
    }
    // The writer keeps the snapshot of every failed file and never lets an older one
    // overtake a newer request, so asking it to retry them all is safe.
    int queued = writerDue ? writer_.retryFailed() : 0;
    // The other files are small and written here, each with its newest content.
    for (const QString& path : ownDue) {
        retryNow(path);
        ++queued;
    }
    return queued;
}

QString SaveStatus::lastError(const QString& path) const {
    return failures_.value(path).error;
}

QString SaveStatus::markText() const {
    if (failures_.isEmpty()) return {};
    QStringList logNames, settingsNames, programNames;
    for (auto it = failures_.cbegin(); it != failures_.cend(); ++it)
        (it->kind == SavedFile::Settings      ? settingsNames
         : it->kind == SavedFile::ProgramFile ? programNames
                                              : logNames)
            << fileName(it.key());
    QStringList parts;
    if (!logNames.isEmpty())
        parts << QStringLiteral("Log sin guardar: ") + logNames.join(QStringLiteral(", "));
    if (!settingsNames.isEmpty())
        parts << QStringLiteral("Configuración sin guardar: ") + settingsNames.join(QStringLiteral(", "));
    if (!programNames.isEmpty())
        parts << QStringLiteral("Fichero sin guardar: ") + programNames.join(QStringLiteral(", "));
    return parts.join(QStringLiteral(" | "));
}

QString SaveStatus::markDetail() const {
    QStringList lines;
    for (auto it = failures_.cbegin(); it != failures_.cend(); ++it)
        lines << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(it.key()), it->error);
    if (!lines.isEmpty())
        lines << QStringLiteral("Se reintentará guardarlo en cuanto cambie y cada poco tiempo.");
    return lines.join(QLatin1Char('\n'));
}

qint64 SaveStatus::msUntilRetry(const QString& path) const {
    const auto it = failures_.constFind(path);
    if (it == failures_.cend()) return -1;
    return std::max<qint64>(0, it->retryAtMs - clock_.monotonicMs());
}

QString SaveStatus::fileDescription(const QString& path, SavedFile kind) {
    switch (kind) {
    case SavedFile::LogHeader:
        return QStringLiteral("la cabecera del log %1").arg(fileName(path));
    case SavedFile::Settings:
        return QStringLiteral("la configuración (%1)").arg(fileName(path));
    case SavedFile::LogRecord:
        return QStringLiteral("el fichero %1 del log").arg(fileName(path));
    case SavedFile::ProgramFile:
        return QStringLiteral("el fichero %1 del programa").arg(fileName(path));
    case SavedFile::Log:
        break;
    }
    return QStringLiteral("el log %1").arg(fileName(path));
}

QString SaveStatus::failureMessageText(const QString& path, const QString& error, SavedFile kind) {
    if (kind == SavedFile::Log)
        return QStringLiteral(
                   "No se ha podido guardar el log %1:\n%2\n\nLos QSOs siguen en la ventana. Se volverá a "
                   "intentar guardarlo y la barra de estado lo indicará hasta que se consiga.")
            .arg(fileName(path), error);
    return QStringLiteral(
               "No se ha podido guardar %1:\n%2\n\nLos cambios siguen en el programa. Se volverá a "
               "intentar guardarlo y la barra de estado lo indicará hasta que se consiga.")
        .arg(fileDescription(path, kind), error);
}

void SaveStatus::updateTimer() {
    if (failures_.isEmpty())
        timer_.stop();
    else if (!timer_.isActive())
        timer_.start();
}

UnsavedLogChoice resolveUnsavedLogAtClose(Prompter& prompter, const QString& dataPath, QString error,
                                          const UnsavedLogActions& actions) {
    const QString name = QFileInfo(dataPath).fileName();
    for (;;) {
        const Prompter::Answer a = prompter.questionWithCancel(
            QStringLiteral("No se ha podido guardar el log %1:\n%2\n\n¿Quieres intentarlo de nuevo?\n"
                           "Sí: volver a intentarlo.\nNo: guardarlo en otro fichero o salir sin guardar.\n"
                           "Cancelar: volver al programa sin salir.")
                .arg(name, error));
        if (a == Prompter::Answer::Yes) {
            if (actions.retry(&error)) return UnsavedLogChoice::Saved;
            continue;
        }
        if (a != Prompter::Answer::No) return UnsavedLogChoice::Stay;
        const QString target = prompter.saveFileName(QStringLiteral("Guardar el log en otro fichero"),
                                                     QStringLiteral("Log de ZEL (*.zlg)|*.zlg"), name);
        if (target.isEmpty()) {
            if (prompter.destructiveQuestion(
                    QStringLiteral("¿Salir sin guardar el log %1? Los cambios que no "
                                   "se hayan guardado se perderán.")
                        .arg(name)))
                return UnsavedLogChoice::QuitWithoutSaving;
            continue;
        }
        QString saveError;
        if (actions.saveAs(target, &saveError)) {
            prompter.message(
                QStringLiteral("El log se ha guardado en %1.").arg(QDir::toNativeSeparators(target)));
            return UnsavedLogChoice::SavedElsewhere;
        }
        error = QStringLiteral("Tampoco se ha podido guardar en %1: %2")
                    .arg(QDir::toNativeSeparators(target), saveError);
    }
}

} // namespace zel

namespace zel {

UnsavedLogChoice resolveUnsavedFileAtClose(Prompter& prompter, const QString& path, SavedFile kind,
                                           QString error, const std::function<bool(QString*)>& retry) {
    const QString what = SaveStatus::fileDescription(path, kind);
    for (;;) {
        const Prompter::Answer a = prompter.questionWithCancel(
            QStringLiteral("No se ha podido guardar %1:\n%2\n\n¿Quieres intentarlo de nuevo?\n"
                           "Sí: volver a intentarlo.\nNo: salir sin guardarlo.\n"
                           "Cancelar: volver al programa sin salir.")
                .arg(what, error));
        if (a == Prompter::Answer::Yes) {
            if (retry(&error)) return UnsavedLogChoice::Saved;
            continue;
        }
        if (a != Prompter::Answer::No) return UnsavedLogChoice::Stay;
        if (prompter.question(
                QStringLiteral("¿Salir sin guardar %1? Los cambios que no se hayan guardado se perderán.")
                    .arg(what),
                Prompter::Answer::No))
            return UnsavedLogChoice::QuitWithoutSaving;
    }
}

} // namespace zel
