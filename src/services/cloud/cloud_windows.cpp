/*
 * Puts the club's cloud backup on the main window. TForm22 lists a member's copies through
 * CloudBackup and downloads or deletes the selected one, while CloudWiring binds the two menu
 * entries and the log manager's import button. One CloudBackup hangs off the main window as a
 * named child, so the dialog and the wiring share it and its busy count. A successful listing
 * marks the dialog connected, which enables download and delete and disables the list button; a
 * failed one reverses that. Downloading the open log finishes its pending saves just before the
 * install and reopens it afterwards, and closing the dialog refreshes the log manager's list.
 */
#include "services/cloud/cloud_windows.h"

#include "app/startup.h"
#include "logbook/main_window.h"
#include "logbook/open_log_dialog.h"
#include "platform/app_context.h"
#include "platform/app_paths.h"
#include "platform/settings_keys.h"
#include "platform/settings_store.h"
#include "services/callbook/callbook_windows.h"
#include "services/callbook/callbook_wiring.h"
#include "services/callbook/callbooks.h"
#include "services/cloud/cloud_backup.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// CloudWiring opens the dialog through this global instead of holding a pointer. Each new dialog
// sets it, and only that same dialog's destructor clears it.
TForm22* Form22 = nullptr;

namespace {
// The message both menu entries show when the club link flag is not 1 or the window is a slave.
const QString kNoClub = QStringLiteral("Sin conexión al ZEL...");
}

TForm22::TForm22(zel::AppContext& ctx, TForm1* main, zel::CloudBackup* backup, QWidget* parent)
    : QDialog(parent), ctx_(ctx), main_(main), backup_(backup) {
    // The newest dialog becomes the one the menu entry opens.
    Form22 = this;
    setObjectName(QStringLiteral("Form22"));
    setWindowTitle(QStringLiteral("Copias de Seguridad"));
    SpeedButton1 = new QPushButton(QStringLiteral("&Ver Libros de Guardia"), this);
    Label1 = new QLabel(this);
    Label1->setStyleSheet(QStringLiteral("color: green; font-weight: bold;"));
    Label1->setVisible(false);
    // A fixed-width font makes the headings line up with the names. "Fecha" plus four spaces is 9
    // characters, so "Hora" starts at index 9, where HHMM starts in "YYYYMMDD_HHMM_". "Nombre"
    // starts at 14, the length of that prefix.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* headings = new QLabel(QStringLiteral("Fecha    Hora Nombre"), this);
    headings->setFont(fixed);
    ListBox1 = new QListWidget(this);
    // The fixed-width date-and-time prefix sorts as text in time order, so sorting by name lists
    // the copies from oldest to newest.
    ListBox1->setSortingEnabled(true);
    ListBox1->setFont(fixed);
    PopupMenu1 = new QMenu(this);
    DescargarLibrodeGuardia1 = PopupMenu1->addAction(QStringLiteral("&Descargar Libro de Guardia"));
    borrarLibrodeGuardia1 = PopupMenu1->addAction(QStringLiteral("&Borrar Libro de Guardia"));
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives a point in viewport coordinates, hence the mapping through the viewport.
    // The menu then acts on the current item, not on the item under the click.
    connect(ListBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(ListBox1->viewport()->mapToGlobal(p)); });
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(SpeedButton1);
    outer->addWidget(headings);
    outer->addWidget(ListBox1, 1);
    outer->addWidget(Label1);
    outer->addWidget(
        new QLabel(QStringLiteral("Click con el botón derecho del ratón para descargar o borrar..."), this));
    outer->addWidget(new QLabel(
        QStringLiteral("Después de la descarga puede abrirlo desde 'GENERAL->ABRIR/CREAR LOG'."), this));
    resize(420, 380);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { DescargarLibrodeGuardia1Click(); });
    connect(DescargarLibrodeGuardia1, &QAction::triggered, this, [this] { DescargarLibrodeGuardia1Click(); });
    connect(borrarLibrodeGuardia1, &QAction::triggered, this, [this] { borrarLibrodeGuardia1Click(); });
    // Download and delete stay disabled until a listing succeeds.
    setConnected(false);
    // openModal calls this after FormShow. It is a public member, so the way the dialog is shown
    // can be replaced.
    modalRunner = [](TForm22& d) { d.exec(); };
}

TForm22::~TForm22() {
    // The global is cleared only when it still points here, so a newer dialog's registration
    // survives the deletion of an older one.
    if (Form22 == this) Form22 = nullptr;
}

QString TForm22::member() const {
    // Empty when the context has no settings store.
    return ctx_.settings ? ctx_.settings->read(zel::keys::kZELUser).trimmed() : QString();
}

void TForm22::setConnected(bool on) {
    connected_ = on;
    DescargarLibrodeGuardia1->setEnabled(on);
    borrarLibrodeGuardia1->setEnabled(on);
    SpeedButton1->setEnabled(!on);
}

void TForm22::openModal() {
    FormShow();
    // FormShow requests the listing first, and only then is the dialog shown.
    if (modalRunner) modalRunner(*this);
}

void TForm22::FormShow() {
    if (main_) main_->logView()->unsetCursor();
    SpeedButton1Click();
}

void TForm22::fillList(const QStringList& names) {
    ListBox1->clear();
    ListBox1->addItems(names);
}

void TForm22::SpeedButton1Click() {
    if (!backup_) return;
    // The button stays disabled while the request runs, so repeated clicks start no second
    // listing. After a success it stays disabled because the dialog is connected;
    // setConnected(false) on failure is what enables it again.
    SpeedButton1->setEnabled(false);
    backup_->list(member(), [this](zel::Result<QStringList> r) {
        if (!r.ok()) {
            // A failure enables the list button again for a retry and disables download and
            // delete.
            setConnected(false);
            if (ctx_.prompter)
                ctx_.prompter->message(QStringLiteral("Error: ") + r.error(), zel::Prompter::Kind::Error);
            return;
        }
        setConnected(true);
        // fillList clears the list first, so a relist after a delete shows only the names still on
        // the server.
        fillList(r.value());
    });
}

void TForm22::DescargarLibrodeGuardia1Click() {
    QListWidgetItem* item = ListBox1->currentItem();
    // There is no message here: without a selection, a link, a backup service or paths, or while
    // another transfer runs, the click does nothing.
    if (!item || !connected_ || !backup_ || !ctx_.paths || backup_->busy()) return;
    const QString name = item->text();
    const QString logsDir = ctx_.paths->logsDir();
    QString localHeader;
    // localHeader is the NAME.zlb part without the prefix. It is the name the copy gets in the
    // logs folder and the name compared with the open log.
    zel::parseBackupHeaderName(name, &localHeader);
    // A copy of the open log replaces it: the question says so, and the log is opened
    // again from the restored files, so the next save cannot write the old QSOs back.
    const QString openHeader = main_ ? main_->logbook().session().headerPath : QString();
    // The comparison ignores case, so an open "X.ZLB" matches a copy named "YYYYMMDD_HHMM_X.zlb".
    const bool replacesOpenLog = zel::isSameLogFile(QDir(logsDir).filePath(localHeader), openHeader);
    const QString question =
        replacesOpenLog
            ? QStringLiteral("¿Quieres descargar este fichero? Sustituirá al libro de guardia abierto (%1), "
                             "que se abrirá de nuevo con el contenido de la copia...")
                  .arg(QFileInfo(localHeader).completeBaseName())
            : QStringLiteral("¿Quieres descargar este fichero? Se sustituirá en caso de existir "
                             "uno con el mismo nombre...");
    // Both answers replace or remove files: Enter alone keeps them.
    if (!ctx_.prompter || !ctx_.prompter->destructiveQuestion(question)) return;
    ListBox1->setCursor(Qt::WaitCursor);
    Label1->setText(QStringLiteral("Descargando..."));
    Label1->setVisible(true);
    // Through QPointer, the flush and the reopen are skipped when the main window is gone by the
    // time the download calls back.
    QPointer<TForm1> main(main_);
    // This runs as beforeInstall, just before the files are replaced. Pending saves therefore land
    // in the old files, which the copy then overwrites, instead of reaching the restored files
    // afterwards.
    const auto finishSaves = [main, replacesOpenLog] {
        if (main && replacesOpenLog) main->logbook().writer().flush();
    };
    backup_->download(
        member(), name, logsDir,
        [this, main, replacesOpenLog, openHeader](zel::Status r) {
            ListBox1->unsetCursor();
            Label1->setVisible(false);
            if (!r.ok()) {
                if (ctx_.prompter)
                    ctx_.prompter->message(QStringLiteral("Error: ") + r.error(), zel::Prompter::Kind::Error);
                return;
            }
            // The log is reopened only while the same header is still open. A log switched to
            // during the download is left alone.
            if (replacesOpenLog && main && main->logbook().session().headerPath == openHeader)
                main->openLogFile(openHeader);
            if (ctx_.prompter) ctx_.prompter->message(QStringLiteral("Archivo descargado correctamente..."));
            // accept goes through done, so FormClose runs and the log manager's list shows the new
            // file.
            accept();
        },
        finishSaves);
}

void TForm22::borrarLibrodeGuardia1Click() {
    QListWidgetItem* item = ListBox1->currentItem();
    // The prompter is required here because the delete is always asked first.
    if (!item || !connected_ || !backup_ || !ctx_.prompter || backup_->busy()) return;
    if (!ctx_.prompter->destructiveQuestion(
            QStringLiteral("¿De verdad quieres borrar esta copia de seguridad?")))
        return;
    backup_->remove(member(), item->text(), [this](zel::Status r) {
        if (!r.ok()) {
            if (ctx_.prompter)
                ctx_.prompter->message(QStringLiteral("Error al borrar: ") + r.error(),
                                       zel::Prompter::Kind::Error);
            return;
        }
        // Calling the handler directly relists even though the list button is disabled while
        // connected.
        SpeedButton1Click();
    });
}

void TForm22::FormClose() {
    // Closing drops the connected state, so the next opening needs a new listing before download
    // or delete work.
    setConnected(false);
    // A downloaded log can be opened at once from the log window.
    if (Form19) Form19->refreshList();
}

void TForm22::done(int result) {
    // Accepting, rejecting and Escape all end in done, so FormClose runs on every way out.
    FormClose();
    QDialog::done(result);
}

namespace zel {

namespace {
constexpr auto kBackupName = "CloudBackup";
}

// Returns the direct child of main with this object name, or creates one owned by main. Every
// caller therefore shares one CloudBackup and one busy count; without main there is none.
CloudBackup* cloudBackupOf(TForm1* main) {
    if (!main) return nullptr;
    if (auto* existing =
            main->findChild<CloudBackup*>(QLatin1String(kBackupName), Qt::FindDirectChildrenOnly))
        return existing;
    auto* backup = new CloudBackup(main->context().settings, main);
    backup->setObjectName(QLatin1String(kBackupName));
    return backup;
}

void registerCloudWindows() {
    // The dialog is parented to the main window and given the shared backup service.
    StartupBlock::registerForm(QStringLiteral("TForm22"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm22(ctx, main, cloudBackupOf(main), main);
    });
}

CloudWiring::CloudWiring(AppContext& ctx, TForm1* main)
    : QObject(main), ctx_(ctx), main_(main), backup_(cloudBackupOf(main)) {
    setObjectName(QStringLiteral("CloudWiring"));
    main->bindEntry(QStringLiteral("Guardar Copia de Seguridad en Servidor ZEL"), [this] { N10Click(); });
    main->bindEntry(QStringLiteral("&Descargar copia de Seguridad del Servidor del ZEL"),
                    [this] { DescargarcopiadeSeguridaddelServidordelZEL1Click(); });
    // The import button is enabled and connected only when Form19 already exists at the moment the
    // wiring is built.
    if (Form19) {
        Form19->ImportaNube->setEnabled(true);
        connect(Form19->ImportaNube, &QPushButton::clicked, this, &CloudWiring::ImportaNubeClick);
    }
}

void CloudWiring::N10Click() {
    Prompter* p = ctx_.prompter;
    const bool slave = main_->isSlave();
    // An empty log gets a message and no upload.
    if (!main_->logbook().grid().hasQsos()) {
        if (p) p->message(QStringLiteral("No hay nada que guardar..."));
        return;
    }
    // The link flag must be exactly 1; ImportaNubeClick sets it after a login whose answer
    // contains "OK".
    if (main_->conexion_zel != 1 || slave) {
        if (p) p->message(kNoClub);
        return;
    }
    // While another transfer runs, the click is ignored without a message.
    if (backup_->busy()) return;
    const LogSession& session = main_->logbook().session();
    // The files must hold every QSO before they leave.
    main_->logbook().writer().flush();
    // The header as it is open (a log copied from Windows may be "X.ZLB").
    const QString headerPath = session.headerPath;
    // The uploading member comes from Form21's first edit field, while the dialog lists the folder
    // of the settings key. The member is empty when Form21 does not exist.
    const QString member = Form21 ? Form21->Edit1->text().trimmed() : QString();
    main_->setCursor(Qt::WaitCursor);
    main_->logView()->setCursor(Qt::WaitCursor);
    // The context's clock, when present, supplies the local time for the "YYYYMMDD_HHMM_" prefix;
    // otherwise the system time is used.
    const QDateTime now = ctx_.clock ? ctx_.clock->nowLocal() : QDateTime::currentDateTime();
    backup_->upload(member, session.rutaLog, headerPath, now, [this](Status r) {
        // Both wait cursors are cleared whatever the result, even when there is no prompter to
        // report it.
        main_->unsetCursor();
        main_->logView()->unsetCursor();
        if (!ctx_.prompter) return;
        if (r.ok())
            ctx_.prompter->message(QStringLiteral("Copia de Seguridad Creada correctamente..."));
        else
            ctx_.prompter->message(QStringLiteral("Error: ") + r.error(), Prompter::Kind::Error);
    });
}

void CloudWiring::DescargarcopiadeSeguridaddelServidordelZEL1Click() {
    const bool slave = main_->isSlave();
    if (main_->conexion_zel != 1 || slave) {
        main_->logView()->unsetCursor();
        if (ctx_.prompter) ctx_.prompter->message(kNoClub);
        return;
    }
    // Without a dialog the entry does nothing further.
    if (Form22) Form22->openModal();
}

void CloudWiring::ImportaNubeClick() {
    Callbooks* callbooks = callbooksOf(main_);
    // The credentials are read from Form21's two edit fields, so nothing happens without it.
    if (!callbooks || !Form21) return;
    callbooks->clubLogin(Form21->Edit1->text(), Form21->Edit2->text(), this,
                         [this](const QString& memo, const QString& problem) {
                             // A missing club account only raises a warning and leaves the memo as
                             // it was.
                             if (problem == kClubNotConfigured) {
                                 if (ctx_.prompter) ctx_.prompter->message(problem, Prompter::Kind::Warning);
                                 return;
                             }
                             if (!Form21) return;
                             // The club dialog's own evaluation reports what went wrong.
                             Form21->Memo1->setPlainText(memo);
                             // Success is judged only by "OK" appearing in the server's answer.
                             if (!memo.contains(QLatin1String("OK"))) return;
                             main_->conexion_zel = 1;
                             {
                                 // While the blocker lives, the memo emits no change signals for
                                 // the "CONECTADO" text.
                                 const QSignalBlocker block(Form21->Memo1);
                                 Form21->Memo1->setPlainText(QStringLiteral("CONECTADO"));
                             }
                             main_->setPanelText(0, QStringLiteral("Conectado al ZEL"));
                             // With the flag now 1, this passes the connection check and opens the
                             // backup list at once.
                             DescargarcopiadeSeguridaddelServidordelZEL1Click();
                         });
}

void installCloud(AppContext& ctx, TForm1* main) {
    // A second call finds the wiring by name and returns, so the menu entries and the button are
    // never bound twice.
    if (!main || main->findChild<CloudWiring*>(QStringLiteral("CloudWiring"), Qt::FindDirectChildrenOnly))
        return;
    new CloudWiring(ctx, main);
}

} // namespace zel
