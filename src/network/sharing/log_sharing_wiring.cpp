#include "network/sharing/log_sharing_wiring.h"

#include "logbook/main_window.h"
#include "logbook/open_log_dialog.h"
#include "network/program_interface_wiring.h"
#include "platform/app_context.h"

#include "logbook/log_files.h"
#include "network/link_error_text.h"
#include "network/sharing/log_reconcile.h"
#include "platform/app_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

#include <QMenu>
#include <QNetworkInterface>
#include <QSignalBlocker>
#include <cstdio>
#include <tuple>

namespace zel {

namespace {

const QString kNoRemoteName = QStringLiteral(
    "No se conoce el nombre del log remoto revisa el nombre del log que tiene el Master abierto.");
const QString kOverwriteWarning =
    QStringLiteral("Si ya tienes un LOG con el mismo nombre al que te conectarás,\n"
                   "los cambios que se realicen se sobre inscribirán...");
const QString kAviso = QStringLiteral("Aviso");
// In the tombstones of a log whose master confirms the changes of its slaves.
const QString kConfirmingMaster = QStringLiteral("RECIBIDO");

// Captions of the entries a connected slave may not use, and the submenus.
const QStringList kSlaveEntries = {QStringLiteral("Importar &ADIF"), QStringLiteral("I&mportar Cabrillo"),
                                   QStringLiteral("&Generar etiquetas de QSL"),
                                   QStringLiteral("Confirmar/VudidOZE")};
const QStringList kSlaveMenus = {QStringLiteral("Copias de Seguridad en la Nube"),
                                 QStringLiteral("Copia de Seguridad en Disco"), QStringLiteral("&Etiquetas")};

QHostAddress bindAddress(const SharingSettings& s) {
    if (s.bindAddress.isEmpty()) return QHostAddress::Any;
    QHostAddress a(s.bindAddress);
    return a.isNull() ? QHostAddress(QHostAddress::Any) : a;
}

} // namespace

void MensajeGlobo(Notifier* icon, const QString& title, const QString& text, BalloonKind, int) {
    if (icon) icon->balloon(title, text);
}

QString dameIPLocal() {
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString();
    }
    return QStringLiteral("127.0.0.1");
}

LogSharingWiring::LogSharingWiring(AppContext& ctx, TForm1* main)
    : QObject(main), ctx_(ctx), main_(main), api_(installProgramInterface(main)),
      journal_(
          main->logbook(), [this] { return linked(); }, [this] { return !main_->FProcesandoRemoto; }) {
    setObjectName(QStringLiteral("LogSharingWiring"));
    api_->setSyncLink(&link_);
    // What was sent is settled by the link's own reckoning on one monotonic clock.
    const auto monotonic = [clock = ctx_.clock] {
        return clock ? clock->monotonicMs() : processMonotonicMs();
    };
    link_.setMonotonic(monotonic);
    journal_.setMonotonic(monotonic);
    journal_.setSettledBefore([this] { return link_.settledBeforeMs(); });
    journal_.setChangeId([this] { return api_ ? api_->outbox().currentChangeId() : QString(); });
    api_->receiver().setMoveFunction([this](const QsoIdentity& id) { return movedIdentity(id); });
    for (auto signal : {&Logbook::qsoReplaced, &Logbook::qsoDeleted})
        connect(&main_->logbook(), signal, this, [this] {
            if (main_->FProcesandoRemoto) ++remoteChanges_;
        });
    connect(&main_->logbook(), &Logbook::qsoAdded, this, [this] {
        if (main_->FProcesandoRemoto) ++remoteChanges_;
    });
    transfer_.setAccount(QString::fromLatin1(kTransferUser), QString::fromLatin1(kTransferPassword));
    // Only the open log and the awards list leave this station.
    transfer_.setFiles([this] {
        const LogSession& s = main_->logbook().session();
        QStringList files{s.rutaLog, s.headerPath};
        // What was deleted or moved in it, so a rejoining slave tells those QSOs from
        // ones this log never got.
        if (!s.rutaLog.isEmpty()) files << RejoinJournal::tombstonesForLog(s.rutaLog);
        if (ctx_.paths) files << ctx_.paths->homeFile(QStringLiteral("diplomas.zel"));
        return files;
    });
    // A joining slave is already connected when it asks for the data file: the file it
    // gets must hold every QSO logged before, the later ones reach it as messages.
    transfer_.setBeforeServe([this](const QString& path) {
        const QString open = main_->logbook().session().rutaLog;
        if (open.isEmpty() || QFileInfo(path) != QFileInfo(open)) return;
        main_->logbook().saveNow();
        journal_.settleAway();
    });

    for (QAction* a : {main_->Master1, main_->Esclavo1, main_->Desactivado1})
        a->setCheckable(true);
    main_->Sincronizar1->menuAction()->setCheckable(true);
    setTicks(false, false, true);
    main_->Esclavo1->setEnabled(true);
    main_->Desactivado1->setEnabled(true);
    connect(main_->Master1, &QAction::triggered, this, &LogSharingWiring::Master1Click);
    connect(main_->Esclavo1, &QAction::triggered, this, &LogSharingWiring::Esclavo1Click);
    connect(main_->Desactivado1, &QAction::triggered, this, &LogSharingWiring::Desactivado1Click);
    connect(&client_, &LogTransferClient::finished, this, &LogSharingWiring::afterDownload);
    connect(main_, &TForm1::logOpened, this, &LogSharingWiring::afterLogOpened);
    connect(&api_->receiver(), &SyncReceiver::messageApplied, this, &LogSharingWiring::relay);
    connect(&api_->receiver(), &SyncReceiver::messageApplied, this,
            [this](SyncCommand command, const QByteArray& wire, SyncOrigin origin) {
                afterApplied(command, wire, origin, true);
            });
    connect(&api_->receiver(), &SyncReceiver::messageRefused, this,
            [this](SyncCommand command, const QByteArray& wire, SyncOrigin origin) {
                afterApplied(command, wire, origin, false);
            });
    wireLinkEvents();

    main_->addLinkCheck(TForm1::Link::Slave, [this] { return isSlave(); });
    main_->addLinkCheck(TForm1::Link::Sharing, [this] { return sharingActive(); });
    connect(main_, &TForm1::closing, this, &LogSharingWiring::shutdown);

    if (Form19 && Form19->ImportaMaster) {
        Form19->ImportaMaster->setVisible(true);
        connect(Form19->ImportaMaster, &QPushButton::clicked, this, [this] {
            Form19->reject();
            main_->Esclavo1->setChecked(true);
            Esclavo1Click();
        });
    }
}

LogSharingWiring::~LogSharingWiring() {
    if (api_ && api_->outbox().link() == &link_) api_->setSyncLink(nullptr);
    shutdown();
}

void LogSharingWiring::shutdown() {
    const QSignalBlocker quiet(&link_);
    transfer_.stop();
    link_.stopListening();
    link_.closeMasterConnection(true);
    link_.setRole(SharingLink::Role::Off);
}

bool LogSharingWiring::isSlave() const {
    return link_.role() == SharingLink::Role::Slave && link_.masterConnectionOpen();
}

bool LogSharingWiring::linked() const {
    if (link_.isMaster()) return link_.slaveCount() > 0;
    return isSlave() && !link_.holding();
}

void LogSharingWiring::setMaster(const QString& host, const QString& logName) {
    masterHost_ = host;
    remoteName_ = logName.trimmed().toUpper();
}

void LogSharingWiring::setTicks(bool master, bool slave, bool off) {
    main_->Master1->setChecked(master);
    main_->Esclavo1->setChecked(slave);
    main_->Desactivado1->setChecked(off);
}

void LogSharingWiring::setSynchronising(bool on) {
    main_->Sincronizar1->menuAction()->setChecked(on);
}

void LogSharingWiring::panel7Master() {
    main_->setPanelText(7, QStringLiteral("IP: ") + dameIPLocal() + QStringLiteral(" (") +
                               QString::number(link_.slaveCount()) + QLatin1Char(')'));
}

void LogSharingWiring::restoreCursor() {
    main_->setLogBusy(false);
}

// ---------------------------------------------------------------------------------------
// Roles

bool LogSharingWiring::startMasterServers(QString* error) {
    const SharingSettings s = SharingSettings::read(ctx_.settings);
    if (!transfer_.start(bindAddress(s), s.transferPort, error)) {
        *error =
            QStringLiteral("el puerto ") + QString::number(s.transferPort) + QStringLiteral(": ") + *error;
        return false;
    }
    if (!link_.listen(bindAddress(s), s.port, error)) {
        *error = QStringLiteral("el puerto ") + QString::number(s.port) + QStringLiteral(": ") + *error;
        transfer_.stop();
        return false;
    }
    return true;
}

void LogSharingWiring::stopMasterServers() {
    transfer_.stop();
    link_.stopListening();
}

void LogSharingWiring::Master1Click() {
    if (!main_->Master1->isChecked()) {
        switchOff(false);
        main_->setPanelText(5, QStringLiteral("MASTER OFF"));
        return;
    }
    // Leaving the slave role first, quietly, so its disconnect does not undo the new role.
    if (link_.masterConnectionActive() || link_.role() == SharingLink::Role::Slave) {
        link_.closeMasterConnection(true);
        giveBackSlaveItems();
        // A join still connecting ends here; one downloading ends when the files come.
        if (!client_.busy()) {
            joining_ = false;
            staging_.reset();
        }
    }
    setTicks(true, false, false);
    QString error;
    if (!startMasterServers(&error)) {
        switchOff(true);
        main_->setPanelText(5, QStringLiteral("MASTER OFF"));
        ctx_.prompter->message(QStringLiteral("No se puede activar el modo Master, ") + error +
                                   QStringLiteral(". Compruebe que otro programa no esté usando el puerto."),
                               Prompter::Kind::Error);
        return;
    }
    link_.setRole(SharingLink::Role::Master);
    // This log is the reference now: whatever it holds, the slaves download. What is
    // done to it from here on is still kept, for the day another station is the master.
    journal_.restart();
    // Its slaves learn with the log that their changes are confirmed.
    const LogSession& session = main_->logbook().session();
    if (!session.rutaLog.isEmpty() &&
        !RejoinJournal::readAppliedChanges(RejoinJournal::tombstonesForLog(session.rutaLog))
             .contains(kConfirmingMaster))
        journal_.recordApplied(kConfirmingMaster);
    setSynchronising(true);
    main_->ReEnumerar1->setEnabled(false);
    const QString ip = dameIPLocal();
    main_->setPanelText(5, QStringLiteral("MASTER ON (") + ip + QLatin1Char(')'));
    panel7Master();
}

bool LogSharingWiring::askForMaster() {
    ctx_.prompter->message(kOverwriteWarning);
    QString host = masterHost_;
    QString name = remoteName_;
    if (!ctx_.prompter->inputText(QStringLiteral("IP"), QStringLiteral("Dirección IP del Master:"), host))
        return false;
    if (!ctx_.prompter->inputText(QStringLiteral("IP"), QStringLiteral("Nombre del Log:"), name))
        return false;
    setMaster(host, name);
    return true;
}

void LogSharingWiring::Esclavo1Click() {
    if (!main_->Esclavo1->isChecked()) {
        switchOff(false);
        return;
    }
    if (joining_) return;
    if (link_.role() == SharingLink::Role::Master) {
        stopMasterServers();
        main_->ReEnumerar1->setEnabled(true);
    }
    main_->setLogBusy(true);
    setTicks(false, true, false);
    transfer_.stop();
    link_.setRole(SharingLink::Role::Slave);
    setSynchronising(true);
    main_->setPanelText(7, QStringLiteral("IP: ") + dameIPLocal());

    // The log's name is asked again once the master has left that log; cancelling the
    // master's address is leaving, not a fault.
    if ((masterHost_.isEmpty() || remoteName_.isEmpty()) && !askForMaster()) {
        switchOff(true);
        masterHost_.clear();
        remoteName_.clear();
        return;
    }
    // The name becomes two file names in logs/.
    if (remoteName_.isEmpty() || remoteName_ == QLatin1String("--") || !isBareFileName(remoteName_)) {
        ctx_.prompter->message(kNoRemoteName);
        switchOff(true);
        masterHost_.clear();
        remoteName_.clear();
        return;
    }
    // Connected first, with what the master sends kept back: a QSO the master logs
    // while the files travel is then either in them or in the messages kept.
    const SharingSettings s = SharingSettings::read(ctx_.settings);
    joining_ = true;
    link_.setHolding(true);
    link_.connectToMaster(masterHost_, s.port);
}

QString LogSharingWiring::logsDir() const {
    return ctx_.paths ? ctx_.paths->logsDir() : QDir::currentPath() + QStringLiteral("/logs");
}

void LogSharingWiring::startDownload() {
    const QString dir = logsDir();
    QDir().mkpath(dir);
    // Beside the logs, so putting the files in place is a rename on the same disk.
    staging_ = std::make_unique<QTemporaryDir>(QDir(dir).filePath(QStringLiteral(".descarga-XXXXXX")));
    if (!staging_->isValid()) {
        failJoin(QStringLiteral("Error descargando log por FTP: no se puede escribir en ") + dir);
        return;
    }
    const SharingSettings s = SharingSettings::read(ctx_.settings);
    LogDownloadRequest request;
    request.host = masterHost_;
    request.port = s.transferPort;
    request.user = QString::fromLatin1(kTransferUser);
    request.password = QString::fromLatin1(kTransferPassword);
    request.remoteName = remoteName_;
    request.logsDir = staging_->path();
    if (!client_.start(request)) failJoin(QStringLiteral("Error descargando log por FTP: descarga en curso"));
}

void LogSharingWiring::failJoin(const QString& message) {
    joining_ = false;
    staging_.reset();
    switchOff(true);
    masterHost_.clear();
    remoteName_.clear();
    // The connection was up before the join failed: the status bar must not go on
    // saying so.
    if (!message.isEmpty()) {
        main_->setPanelText(5, message);
        ctx_.prompter->message(message, Prompter::Kind::Error);
    }
    emit joinFinished(false);
}

void LogSharingWiring::afterDownload(bool ok, const QString& error) {
    // The operator left the slave role, or the connection fell, while the files came.
    if (!joining_ || link_.role() != SharingLink::Role::Slave || !main_->Esclavo1->isChecked() ||
        !link_.masterConnectionOpen()) {
        joining_ = false;
        staging_.reset();
        if (link_.role() == SharingLink::Role::Slave) switchOff(true);
        restoreCursor();
        emit joinFinished(false);
        return;
    }
    if (!ok) {
        failJoin(QStringLiteral("Error descargando log por FTP: ") + error);
        return;
    }
    QList<JournalEntry> changes;
    QString copyName, why;
    if (!installDownloaded(&changes, &copyName, &why)) {
        failJoin(why);
        return;
    }
    joining_ = false;
    catchUp(changes, copyName);
    restoreCursor();
    emit joinFinished(true);
}

namespace {

// The file of that name in `dir`, whatever the case of its letters; empty when none.
QString fileNoCase(const QString& dir, const QString& name) {
    for (const QString& entry : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return QDir(dir).filePath(entry);
    }
    return {};
}

} // namespace

bool LogSharingWiring::installDownloaded(QList<JournalEntry>* changes, QString* copyName, QString* error) {
    const QString dir = logsDir();
    const QString dataName = remoteName_ + QStringLiteral(".zlg"),
                  headerName = remoteName_ + QStringLiteral(".zlb");
    const QString stagedData = QDir(staging_->path()).filePath(dataName);
    const QString stagedHeader = QDir(staging_->path()).filePath(headerName);
    const QString tombstonesName = remoteName_ + QStringLiteral(".zle");
    const QString stagedTombstones = QDir(staging_->path()).filePath(tombstonesName);
    const GridLoadResult downloaded = loadGridDump(stagedData);
    if (!downloaded.ok) {
        *error = QStringLiteral("Error descargando log por FTP: ") + downloaded.error;
        return false;
    }
    // What this station holds under that name: the open log itself, or its files.
    Logbook& book = main_->logbook();
    const QString localData = fileNoCase(dir, dataName), localHeader = fileNoCase(dir, headerName);
    const bool openIsIt = !book.session().rutaLog.isEmpty() && !localData.isEmpty() &&
                          QFileInfo(book.session().rutaLog) == QFileInfo(localData);
    if (openIsIt) book.saveNow();
    // Nothing may write the old log over the new one once it is in place.
    book.writer().flush();
    QList<LogRow> local;
    if (openIsIt) {
        local = book.grid().snapshot().rows;
    } else if (!localData.isEmpty()) {
        const GridLoadResult onDisk = loadGridDump(localData);
        if (onDisk.ok) local = onDisk.dump.store.rows();
    }
    const QList<LogRow> notThere = qsosMissingFrom(local, downloaded.dump.store.rows());
    // A log joined before: only what was done here that the master may lack is weighed
    // (once the log is open, see catchUp); the rest of the old log is the master's to
    // keep, delete or change. A log never joined: every QSO of it the master lacks, as
    // if logged away.
    const QString localJournal = AppPaths::findNoCase(dir, remoteName_ + QStringLiteral(".zlj"));
    bool madeAway = false;
    if (RejoinJournal::read(localJournal, changes)) {
        for (const JournalEntry& e : std::as_const(*changes))
            madeAway = madeAway || (!e.sent && e.kind != JournalEntry::Kind::Add);
    } else {
        for (const LogRow& row : notThere)
            changes->append({JournalEntry::Kind::Add, {}, row});
    }
    // Whatever the old log held that the master's lacks, or changed away from it, stays
    // in a copy, sent or not.
    if ((!notThere.isEmpty() || madeAway) && !localData.isEmpty()) {
        const QDateTime now = ctx_.clock ? ctx_.clock->nowUtc() : QDateTime::currentDateTimeUtc();
        const QString stamp =
            remoteName_ + QStringLiteral("_COPIA_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss"));
        // Two joins in the same second keep two copies.
        QString base = stamp;
        for (int n = 2; n < 1000 && (QFile::exists(QDir(dir).filePath(base + QStringLiteral(".zlg"))) ||
                                     QFile::exists(QDir(dir).filePath(base + QStringLiteral(".zlb"))));
             ++n)
            base = stamp + QLatin1Char('_') + QString::number(n);
        const bool copied = QFile::copy(localData, QDir(dir).filePath(base + QStringLiteral(".zlg"))) &&
                            (localHeader.isEmpty() ||
                             QFile::copy(localHeader, QDir(dir).filePath(base + QStringLiteral(".zlb"))));
        if (!copied) {
            *error = QStringLiteral("No se ha unido al MASTER: no se pudo guardar una copia del log ") +
                     remoteName_ + QStringLiteral(", que tiene QSO que el MASTER no tiene.");
            return false;
        }
        *copyName = base;
    }
    // Each name is replaced whole by a rename; a local file spelt in other letters goes.
    for (const auto& [staged, target, old] :
         {std::tuple{stagedData, dataName, localData}, std::tuple{stagedHeader, headerName, localHeader}}) {
        const QString targetPath = QDir(dir).filePath(target);
        if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(targetPath).constData()) != 0) {
            *error = QStringLiteral("Error descargando log por FTP: no se pudo guardar ") + target;
            return false;
        }
        if (!old.isEmpty() && old != targetPath) QFile::remove(old);
    }
    // The master's tombstones are the log's now; an older master keeps none, and this
    // station's own are still true of the QSOs it saw.
    const QString localTombstones = AppPaths::findNoCase(dir, tombstonesName);
    const QString tombstonesPath = RejoinJournal::tombstonesForLog(QDir(dir).filePath(dataName));
    if (QFileInfo::exists(stagedTombstones)) {
        if (::rename(QFile::encodeName(stagedTombstones).constData(),
                     QFile::encodeName(tombstonesPath).constData()) != 0) {
            *error = QStringLiteral("Error descargando log por FTP: no se pudo guardar ") + tombstonesName;
            return false;
        }
        if (!localTombstones.isEmpty() && localTombstones != tombstonesPath) QFile::remove(localTombstones);
    } else if (!localTombstones.isEmpty() && localTombstones != tombstonesPath) {
        QFile::rename(localTombstones, tombstonesPath);
    }
    // The journal goes with the name the log has now; it is started afresh once the
    // changes above are weighed.
    if (!localJournal.isEmpty() && localJournal != RejoinJournal::pathForLog(QDir(dir).filePath(dataName)))
        QFile::remove(localJournal);
    staging_.reset();
    if (Form19) Form19->refreshList();
    openingDownloaded_ = true;
    const bool opened = main_->openLogFile(QDir(dir).filePath(headerName));
    openingDownloaded_ = false;
    if (!opened) *error = QString();
    return opened;
}

void LogSharingWiring::catchUp(const QList<JournalEntry>& changes, const QString& copyName) {
    link_.setHolding(false);
    Logbook& book = main_->logbook();
    // In step with the master from here: what is done from now on is kept anew (the
    // changes made again below among it, until the master has them), and what the
    // master deleted meanwhile is remembered with the log.
    journal_.restart();
    for (const QByteArray& wire : link_.takeHeld()) {
        const SyncParseResult parsed = parseSyncMessage(wire);
        if (parsed.ok && logAlreadyHeld(parsed.message, book.grid())) continue;
        api_->ProcesarQSORecibidoDesdeMaster(wire);
    }
    // Award lists the master never took go again; the QSO changes of that link are in
    // the journal, weighed below.
    for (const QByteArray& wire : link_.takeUnsent()) {
        const SyncParseResult parsed = parseSyncMessage(wire);
        if (parsed.ok && parsed.message.command == SyncCommand::Diploma)
            api_->ProcesarQSODesdeCadenaTCP_External(wire);
    }
    // Each change the master lacks is made again here as this station's own, and so
    // goes to the master; one it recorded as applied never is.
    const QString tombstones = RejoinJournal::tombstonesForLog(book.session().rutaLog);
    const QSet<QString> applied = RejoinJournal::readAppliedChanges(tombstones);
    masterConfirms_ = applied.contains(kConfirmingMaster);
    RejoinReconciler reconciler(RejoinJournal::readTombstones(tombstones), applied);
    int lacked = 0, sent = 0, refused = 0;
    const bool contest = !book.intercambio.isEmpty();
    for (const JournalEntry& change : changes) {
        const RejoinReconciler::Step step = reconciler.next(change, book.grid());
        switch (step.kind) {
        case RejoinReconciler::Step::Kind::Nothing:
            break;
        case RejoinReconciler::Step::Kind::Refused:
            ++refused;
            break;
        case RejoinReconciler::Step::Kind::Log:
            ++lacked;
            sent += book.addQso(requestFromRow(step.cells, contest)).ok() ? 1 : 0;
            break;
        case RejoinReconciler::Step::Kind::Edit: {
            SyncEditFields f = editFieldsOfCells(step.cells, step.row);
            f.before = identityOfRow(book.grid(), step.row);
            api_->ProcesarQSODesdeCadenaTCP_External(syncEditMessage(f));
            break;
        }
        case RejoinReconciler::Step::Kind::Delete:
            api_->ProcesarQSODesdeCadenaTCP_External(
                syncDeleteMessage(step.row, identityOfRow(book.grid(), step.row)));
            break;
        }
    }
    if (lacked > 0) {
        main_->Button1Click();
        main_->RecalcularPuntos1Click(true);
    }
    if (lacked == 0 && refused == 0 && copyName.isEmpty()) return;
    QStringList text;
    if (lacked > 0)
        text << QStringLiteral("Tu log tenía ") + QString::number(lacked) +
                    QStringLiteral(" QSO que el MASTER no tenía; se han enviado al MASTER ") +
                    QString::number(sent) + QStringLiteral(".");
    if (refused > 0)
        text << (refused == 1 ? QStringLiteral("1 cambio que hiciste sin conexión no se ha aplicado: otra "
                                               "estación había cambiado o eliminado ese QSO.")
                              : QString::number(refused) +
                                    QStringLiteral(" cambios que hiciste sin conexión no se han aplicado: "
                                                   "otra estación había cambiado o eliminado esos QSO."));
    if (!copyName.isEmpty())
        text << QStringLiteral("Tu log anterior se ha guardado como ") + copyName + QStringLiteral(".");
    // Shown once the join is done, so no dialog runs inside it.
    QTimer::singleShot(0, this, [this, message = text.join(QLatin1Char(' '))] {
        ctx_.prompter->message(message, Prompter::Kind::Warning);
    });
}

void LogSharingWiring::Desactivado1Click() {
    if (main_->Desactivado1->isChecked() || link_.role() != SharingLink::Role::Off) switchOff(false);
    main_->Desactivado1->setChecked(true);
    main_->setPanelText(5, QString());
    main_->setPanelText(7, QString());
}

void LogSharingWiring::switchOff(bool quietSlaveClose) {
    if (!client_.busy()) {
        joining_ = false;
        staging_.reset();
    }
    stopMasterServers();
    const bool wasConnected = link_.masterConnectionOpen();
    link_.setRole(SharingLink::Role::Off);
    // Its disconnect event says "Desconectado del MASTER" and gives the items back.
    link_.closeMasterConnection(quietSlaveClose);
    if (!wasConnected || quietSlaveClose) giveBackSlaveItems();
    setTicks(false, false, true);
    setSynchronising(false);
    main_->ReEnumerar1->setEnabled(true);
    main_->setPanelText(7, QString());
    restoreCursor();
}

void LogSharingWiring::afterLogOpened() {
    journal_.follow(main_->logbook().session().rutaLog);
    // The slave's own opening of the downloaded log is part of joining.
    if (openingDownloaded_) return;
    if (link_.isMaster()) api_->outbox().sendDisconnect();
    masterHost_.clear();
    if (link_.role() != SharingLink::Role::Off || joining_) {
        main_->Desactivado1->setChecked(true);
        Desactivado1Click();
    }
}

// ---------------------------------------------------------------------------------------
// What a connected slave may not use

void LogSharingWiring::takeSlaveItems() {
    if (!takenItems_.isEmpty()) return;
    QList<QAction*> items;
    for (const QString& caption : kSlaveEntries)
        if (QAction* a = main_->entries.value(caption)) items << a;
    for (QMenu* menu : main_->findChildren<QMenu*>())
        if (kSlaveMenus.contains(menu->title())) items << menu->menuAction();
    items << main_->ReEnumerar1;
    for (QAction* a : items) {
        takenItems_.insert(a, a->isEnabled());
        a->setEnabled(false);
    }
}

void LogSharingWiring::giveBackSlaveItems() {
    for (auto it = takenItems_.cbegin(); it != takenItems_.cend(); ++it)
        it.key()->setEnabled(it.value());
    takenItems_.clear();
}

// ---------------------------------------------------------------------------------------
// Socket events

void LogSharingWiring::wireLinkEvents() {
    Notifier* tray = ctx_.notifier;
    connect(&link_, &SharingLink::statusText, this, [this](const QString& t) { main_->setPanelText(5, t); });

    // Master side.
    connect(&link_, &SharingLink::slaveConnected, this, [this, tray](const QString& address, int total) {
        main_->setPanelText(5, QStringLiteral("Esclavo conectado: ") + address + QStringLiteral(" (total: ") +
                                   QString::number(total) + QLatin1Char(')'));
        panel7Master();
        MensajeGlobo(tray, kAviso,
                     QStringLiteral("El esclavo ") + address + QStringLiteral(" se ha conectado..."),
                     BalloonKind::Information);
    });
    connect(
        &link_, &SharingLink::slaveDisconnected, this, [this, tray](const QString& address, int remaining) {
            main_->setPanelText(5, QStringLiteral("Esclavo desconectado: ") + address +
                                       QStringLiteral(" (total: ") + QString::number(remaining) +
                                       QLatin1Char(')'));
            panel7Master();
            MensajeGlobo(tray, kAviso,
                         QStringLiteral("El esclavo ") + address + QStringLiteral(" se ha desconectado..."),
                         BalloonKind::Warning);
        });
    connect(&link_, &SharingLink::slaveError, this,
            [this, tray](const QString& address, int code, SyncPeerId peer) {
                MensajeGlobo(tray, QStringLiteral("Error"),
                             QStringLiteral("El esclavo ") + address +
                                 QStringLiteral(" ha tenido un error: ") +
                                 socketErrorText(QAbstractSocket::SocketError(code)) + QStringLiteral("..."),
                             BalloonKind::Error);
                // Only that slave is dropped; the others keep sharing with the master.
                link_.dropSlave(peer);
            });
    connect(&link_, &SharingLink::receivedFromSlave, this,
            [this](const QByteArray& wire, SyncPeerId peer, const QString& address) {
                main_->setPanelText(5, QStringLiteral("Recibido de esclavo ") + address);
                tellIfOvertaking(wire);
                api_->ProcesarQSORecibidoDesdeEsclavoEnMaster(wire, peer);
            });

    // Slave side.
    connect(&link_, &SharingLink::masterConnected, this, [this, tray] {
        main_->setPanelText(5, QStringLiteral("Conectado al MASTER"));
        MensajeGlobo(tray, kAviso, QStringLiteral("Te has conectado al MASTER..."), BalloonKind::Information);
        takeSlaveItems();
        if (joining_ && !client_.busy()) startDownload();
    });
    connect(&link_, &SharingLink::masterDisconnected, this, [this, tray] {
        link_.setRole(SharingLink::Role::Off);
        setTicks(false, false, true);
        setSynchronising(false);
        main_->setPanelText(5, QStringLiteral("Desconectado del MASTER"));
        MensajeGlobo(tray, kAviso, QStringLiteral("Te has desconectado del MASTER..."), BalloonKind::Warning);
        main_->setPanelText(7, QString());
        giveBackSlaveItems();
        if (joining_ && !client_.busy()) failJoin(QString());
    });
    connect(&link_, &SharingLink::masterError, this, [this, tray](int code, bool wasConnected) {
        const QString text = QStringLiteral("Error de conexión con MASTER: ") +
                             socketErrorText(QAbstractSocket::SocketError(code));
        main_->setPanelText(5, text);
        MensajeGlobo(tray, QStringLiteral("Alerta"), text, BalloonKind::Error);
        if (wasConnected) return; // the disconnect event follows
        link_.setRole(SharingLink::Role::Off);
        setTicks(false, false, true);
        setSynchronising(false);
        main_->setPanelText(7, QString());
        giveBackSlaveItems();
        if (joining_ && !client_.busy()) failJoin(QString());
    });
    connect(&link_, &SharingLink::receivedFromMaster, this, [this](const QByteArray& wire) {
        main_->setPanelText(5, QStringLiteral("Recibido del MASTER"));
        applyFromMaster(wire);
    });
    connect(&link_, &SharingLink::leftOnMasterRequest, this, [this] {
        // The master went to another log: the next join asks which, with its address
        // filled in.
        remoteName_.clear();
        transfer_.stop();
        setSynchronising(false);
        giveBackSlaveItems();
    });
}

void LogSharingWiring::relay(SyncCommand command, const QByteArray& wire, SyncOrigin origin) {
    if (origin.kind != SyncOrigin::Kind::Slave) return;
    // The award list went on already, rebuilt from the master's own list.
    if (command == SyncCommand::Diploma) return;
    if (!link_.isMaster()) return;
    link_.send(command, wire, origin.peer);
}

void LogSharingWiring::afterApplied(SyncCommand command, const QByteArray& wire, SyncOrigin origin,
                                    bool taken) {
    if (!origin.fromSharing()) return;
    const bool changed = remoteChanges_ != remoteChangesSeen_;
    remoteChangesSeen_ = remoteChanges_;
    if (command != SyncCommand::Log && command != SyncCommand::Editar && command != SyncCommand::Eliminar)
        return;
    const SyncParseResult parsed = parseSyncMessage(wire);
    const QString id = parsed.ok ? parsed.message.value(kChangeIdTag) : QString();
    if (id.isEmpty()) return;
    // Whether it found its QSO or not, the change has had its turn here: a sender that
    // joins again does not make it once more. A refused one is confirmed all the same,
    // so its sender stops waiting for it.
    if (taken) journal_.recordApplied(id);
    // After what was relayed for it: the slave reads every change the master made
    // before its own first.
    if (origin.kind == SyncOrigin::Kind::Slave && link_.isMaster())
        link_.sendTo(origin.peer, syncReceiptMessage(id, changed));
}

void LogSharingWiring::applyFromMaster(const QByteArray& wire) {
    const SyncParseResult parsed = parseSyncMessage(wire);
    if (parsed.ok && parsed.message.command == SyncCommand::Recibido) {
        masterConfirms_ = true;
        const QString id = parsed.message.value(kChangeIdTag);
        if (!receiptSaysApplied(parsed.message) && !told_.contains(id)) {
            for (const JournalEntry& e : journal_.entries()) {
                if (e.id != id) continue;
                const LogRow& qso = e.kind == JournalEntry::Kind::Add ? e.after : e.before;
                const QString text = QStringLiteral("Tu cambio del QSO con ") + qso.value(colDistintivo) +
                                     QStringLiteral(" no se ha aplicado: otra estación había cambiado o "
                                                    "eliminado ese QSO.");
                main_->setPanelText(5, text);
                MensajeGlobo(ctx_.notifier, kAviso, text, BalloonKind::Warning);
                break;
            }
        }
        for (const JournalEntry& e : journal_.entries())
            if (e.id == id) recentlySettled_.append(e);
        // A change another station made at the same moment may still come after it.
        while (recentlySettled_.size() > 64)
            recentlySettled_.removeFirst();
        journal_.settle(id);
        return;
    }
    if (parsed.ok && parsed.message.command == SyncCommand::Editar && masterConfirms_) {
        const QStringList mine = tagsOwnChangesSet(parsed.message);
        if (!mine.isEmpty()) {
            const QByteArray rest = syncMessageWithout(wire, mine);
            tellIfOvertaking(rest);
            api_->ProcesarQSORecibidoDesdeMaster(rest);
            return;
        }
    }
    tellIfOvertaking(wire);
    api_->ProcesarQSORecibidoDesdeMaster(wire);
}

int LogSharingWiring::rowNamedBy(const SyncMessage& m, bool* moved) const {
    *moved = false;
    const LogGrid& grid = main_->logbook().grid();
    const QString indexTag =
        m.command == SyncCommand::Eliminar ? QStringLiteral("ELIMINA") : QStringLiteral("ESTE");
    const int index = m.value(indexTag).toInt();
    const QsoIdentity id = m.identity();
    int row = id.isEmpty() ? index : rowOfIdentity(grid, id, index);
    if (row < 0 && !id.isEmpty()) {
        const QsoIdentity to = movedIdentity(id);
        if (!to.isEmpty()) row = rowOfIdentity(grid, to, -1);
        *moved = row >= 0;
    }
    return row >= 1 && row <= grid.rowCount() - 2 ? row : -1;
}

QStringList LogSharingWiring::tagsSetBy(const QList<JournalEntry>& own, const SyncMessage& m, int row,
                                        QStringList* ids) const {
    QStringList out;
    if (row < 0) return out;
    // Newest first, back along the QSO's identities.
    QString key = qsoKey(main_->logbook().grid().row(row));
    for (qsizetype i = own.size() - 1; i >= 0; --i) {
        const JournalEntry& e = own[i];
        if (!e.sent || e.id.isEmpty() || e.kind != JournalEntry::Kind::Edit || qsoKey(e.after) != key)
            continue;
        for (const auto& [tag, col] : editTagColumns())
            if (e.before.value(col) != e.after.value(col) &&
                (m.has(tag) || m.command == SyncCommand::Eliminar) && !out.contains(tag))
                out << tag;
        if (ids) *ids << e.id;
        key = qsoKey(e.before);
    }
    return out;
}

QStringList LogSharingWiring::tagsOwnChangesSet(const SyncMessage& m) const {
    bool moved = false;
    return tagsSetBy(journal_.entries(), m, rowNamedBy(m, &moved));
}

void LogSharingWiring::tellIfOvertaking(const QByteArray& wire) {
    const SyncParseResult parsed = parseSyncMessage(wire);
    const SyncMessage& m = parsed.message;
    if (!parsed.ok || (m.command != SyncCommand::Editar && m.command != SyncCommand::Eliminar)) return;
    bool moved = false;
    const int row = rowNamedBy(m, &moved);
    const QList<JournalEntry> own = journal_.entries() + recentlySettled_;
    QStringList ids;
    const QStringList mine = tagsSetBy(own, m, row, &ids);
    if (mine.isEmpty()) return;
    // Made by a station that had not seen this one's change: a delete that found the QSO
    // only where that change moved it, or an edit that replaces, in a field this station
    // set, something other than what this station holds there.
    bool overtaking = m.command == SyncCommand::Eliminar && moved;
    if (m.command == SyncCommand::Editar) {
        const SyncEditFields now = editFieldsOfRow(main_->logbook().grid(), row);
        const QsoIdentity id = m.identity();
        const QHash<QString, QString> former = {{QStringLiteral("BAND"), id.band},
                                                {QStringLiteral("CALL"), id.call},
                                                {QStringLiteral("MODE"), id.mode},
                                                {QStringLiteral("QSO_DATE"), id.date},
                                                {QStringLiteral("TIME_ON"), id.time}};
        for (const QString& tag : mine) {
            const QString was = isIdentityTag(tag) ? former.value(tag) : m.value(replacedTag(tag));
            if (id.isEmpty() || (!isIdentityTag(tag) && !m.has(replacedTag(tag)))) continue;
            const QString held = editFieldValue(now, tag);
            if (was.compare(held, Qt::CaseInsensitive) != 0 &&
                m.value(tag).compare(held, Qt::CaseInsensitive) != 0)
                overtaking = true;
        }
    }
    if (!overtaking) return;
    for (const QString& id : std::as_const(ids))
        told_.insert(id);
    const QString text =
        QStringLiteral("Tu cambio del QSO con ") + main_->logbook().grid().cell(colDistintivo, row) +
        QStringLiteral(" no se ha aplicado: otra estación había cambiado o eliminado ese QSO.");
    main_->setPanelText(5, text);
    MensajeGlobo(ctx_.notifier, kAviso, text, BalloonKind::Warning);
}

QsoIdentity LogSharingWiring::movedIdentity(const QsoIdentity& id) const {
    const QString path = main_->logbook().session().rutaLog;
    if (path.isEmpty()) return {};
    const QString to = RejoinReconciler(RejoinJournal::readTombstones(RejoinJournal::tombstonesForLog(path)))
                           .movedTo(qsoKeyOf(id));
    const QStringList parts = to.split(QLatin1Char('|'));
    if (to.isEmpty() || parts.size() != 5) return {};
    QString date = parts[1], time = parts[2];
    return {id.number, parts[0], date.remove(QLatin1Char('/')), time.remove(QLatin1Char(':')),
            parts[3],  parts[4]};
}

LogSharingWiring* installLogSharing(AppContext& ctx, TForm1* main) {
    if (LogSharingWiring* existing = logSharingOf(main)) return existing;
    return new LogSharingWiring(ctx, main);
}

LogSharingWiring* logSharingOf(TForm1* main) {
    return main ? main->findChild<LogSharingWiring*>(QStringLiteral("LogSharingWiring"),
                                                     Qt::FindDirectChildrenOnly)
                : nullptr;
}

} // namespace zel
