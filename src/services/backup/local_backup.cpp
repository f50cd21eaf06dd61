/*
 * Puts the full backup on the main window's menu and on the list window's import button. Each
 * action asks for a path through the prompter, flushes the open log's pending writes, then calls
 * createFullBackup or restoreFullBackup. A restore is refused while the log is shared. Its check
 * tests the open log's files before anything is replaced, and that log is reopened afterwards if
 * it was restored. installLocalBackup creates the object with the main window as parent and binds
 * the entries.
 */
#include "services/backup/local_backup.h"

#include "logbook/main_window.h"
#include "logbook/open_log_dialog.h"
#include "platform/program_locale.h"
#include "services/backup/full_backup.h"

#include <QDir>
#include <QFileInfo>

namespace zel {

namespace {

const QString kFilter = QStringLiteral("Copia de Seguridad ZEL Ridevav (*.zbk)|*.zbk");

// The open log's file in the logs folder, by bare name; empty when the open log lives
// elsewhere or nothing is open.
QString openLogFileIn(const QString& path, const QString& logsDir) {
    // Canonical paths are compared, so differently spelled paths to the same folder still match.
    if (path.isEmpty()) return {};
    const QFileInfo fi(path);
    if (QDir(fi.absolutePath()).canonicalPath() != QDir(logsDir).canonicalPath()) return {};
    return fi.fileName();
}

// A linear, case-insensitive search. restoreFullBackup stages one entry per lowercase name, so at
// most one key can match.
QString stagedNoCase(const QHash<QString, QString>& staged, const QString& name) {
    for (auto it = staged.cbegin(); it != staged.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
    }
    return {};
}

} // namespace

LocalBackup::LocalBackup(AppContext& ctx, TForm1* main) : QObject(main), ctx_(ctx), main_(main) {}

bool LocalBackup::CrearCopiadeSeguridaddetodo1Click() {
    const QString proposed = proposedBackupName(ctx_.clock->nowLocal(), spanishLocale());
    QString path =
        ctx_.prompter->saveFileName(QStringLiteral("Guardar Copia de Seguridad"), kFilter, proposed);
    if (path.isEmpty()) return false;
    // A name with no suffix gets ".zbk", so "copia" becomes "copia.zbk"; a name that already has
    // any suffix is kept as it is.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".zbk");
    // The open log goes in as it stands, not as it stood before the last background save.
    main_->logbook().writer().flush();
    const BackupOutcome r = createFullBackup(ctx_.paths->logsDir(), path);
    if (!r.ok) {
        ctx_.prompter->message(QStringLiteral("No se pudo crear la Copia de Seguridad: ") + r.error,
                               Prompter::Kind::Error);
        return false;
    }
    ctx_.prompter->message(QStringLiteral("Creada Copia de Seguridad de todos los libros de guardia"));
    return true;
}

bool LocalBackup::RecuperarCopiadeSeguridad1Click() {
    const QString path =
        ctx_.prompter->openFileName(QStringLiteral("Abrir Copia de Segurar Guardada en Disco"), kFilter);
    if (path.isEmpty()) return false;
    if (!ctx_.prompter->destructiveQuestion(
            QStringLiteral("¿Estas seguro de PISAR todos los datos actuales con los que se "
                           "encuentran en la copia de seguridad?")))
        return false;
    // Stations sharing the log address its rows by index: the open log cannot be
    // swapped under them.
    if (main_->isSharing()) {
        ctx_.prompter->message(
            QStringLiteral("No se puede recuperar una Copia de Seguridad mientras el log se "
                           "comparte con otras estaciones."),
            Prompter::Kind::Warning);
        return false;
    }
    const QString logsDir = ctx_.paths->logsDir();
    LogSession& session = main_->logbook().session();
    // Names of the open log's header and data files; each is empty when that file lies outside the
    // logs folder.
    const QString openHeader = openLogFileIn(session.headerPath, logsDir);
    const QString openData = openLogFileIn(session.rutaLog, logsDir);
    bool openLogRestored = false;
    // Pending writes of the open log land before the restore, never after it.
    main_->logbook().writer().flush();
    // The check runs inside restoreFullBackup, before any file is moved. If the archive holds only
    // one half of the open log, that half is checked together with the current file for the other
    // half, which is the pair that would be on disk afterwards.
    const RestoreCheck check = [&](const QHash<QString, QString>& staged) -> QString {
        const QString header = openHeader.isEmpty() ? QString() : stagedNoCase(staged, openHeader);
        const QString data = openData.isEmpty() ? QString() : stagedNoCase(staged, openData);
        if (header.isEmpty() && data.isEmpty()) return {};
        openLogRestored = true;
        const QString problem = checkLogBookFiles(header.isEmpty() ? session.headerPath : header,
                                                  data.isEmpty() ? session.rutaLog : data);
        if (problem.isEmpty()) return {};
        return QStringLiteral("El libro de guardia abierto (") + session.name() +
               QStringLiteral(") está dañado en la Copia de Seguridad: ") + problem +
               QStringLiteral(". No se ha recuperado nada.");
    };
    const BackupOutcome r = restoreFullBackup(path, logsDir, check);
    if (!r.ok) {
        ctx_.prompter->message(r.error, Prompter::Kind::Error);
        return false;
    }
    for (const QString& s : r.skipped)
        qWarning("Copia de seguridad: entrada omitida %s", qPrintable(s));
    // The open log is reopened from its header path so that it shows the restored contents.
    if (openLogRestored) main_->openLogFile(QString(session.headerPath));
    if (Form19) Form19->refreshList();
    main_->Master1->setEnabled(true);
    ctx_.prompter->message(
        QStringLiteral("Recuperados todos los libros de guardia de la Copia de Seguridad"));
    return true;
}

LocalBackup* installLocalBackup(AppContext& ctx, TForm1* main) {
    auto* backup = new LocalBackup(ctx, main);
    main->bindEntry(QStringLiteral("Crear Copia de Seguridad"),
                    [backup] { backup->CrearCopiadeSeguridaddetodo1Click(); });
    // The menu names the restore "Recuperar Copia de Seguridad".
    for (const QString& caption :
         {QStringLiteral("Recuperar Copia de Seguridad"), QStringLiteral("Restaurar Copia de Seguridad")}) {
        if (QAction* a = main->entries.value(caption)) {
            a->setText(QStringLiteral("Recuperar Copia de Seguridad"));
            main->bindEntry(caption, [backup] { backup->RecuperarCopiadeSeguridad1Click(); });
            break;
        }
    }
    // The connection uses backup as its context object, so it ends when backup is destroyed
    // together with the main window.
    if (Form19) {
        Form19->ImportaPC->setEnabled(true);
        QObject::connect(Form19->ImportaPC, &QPushButton::clicked, backup,
                         [backup] { backup->RecuperarCopiadeSeguridad1Click(); });
    }
    return backup;
}

} // namespace zel
