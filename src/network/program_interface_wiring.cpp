#include "network/program_interface_wiring.h"

#include "logbook/log_grid_model.h"
#include "logbook/main_window.h"
#include "logbook/save_status.h"
#include "platform/settings_keys.h"

#include <QMenu>
#include <QSignalBlocker>

namespace zel {

namespace {

const QString kTrayTitle = QStringLiteral("RAZIdoruvo (conexiones)");
const QString kApiKey = keys::kQSOExterno;
const QString kActivationFailed = QStringLiteral("No se puede activar el sistema API para interactuar con "
                                                 "otros programas (JTDX, WSJTD, etc...). Compruebe que "
                                                 "el firewall no este bloqueando el ZELDestop.");

const Clock& clockOf(TForm1* main) {
    static const SystemClock systemClock;
    if (main->context().clock) return *main->context().clock;
    return systemClock;
}

} // namespace

ProgramInterfaceWiring::ProgramInterfaceWiring(TForm1* main)
    : QObject(main), main_(main), outbox_(main->logbook(), main->FProcesandoRemoto),
      receiver_(main->logbook(), main->FProcesandoRemoto, clockOf(main), outbox_),
      interface_(main->logbook(), receiver_, main->context().settings) {
    setObjectName(QStringLiteral("ProgramInterfaceWiring"));
    AppContext& ctx = main_->context();
    if (ctx.paths) receiver_.setAwardsFile(ctx.paths->homeFile(QStringLiteral("diplomas.zel")));
    // The awards list from another station is written by the program on its own: a failure
    // is shown, kept, retried and asked about at close like the log's.
    receiver_.setSaveReporter(
        [this](const QString& path, bool ok, const QString& error, std::function<bool(QString*)> retry) {
            if (SaveStatus* status = main_->saveStatus())
                status->recordFileOutcome(path, SavedFile::ProgramFile, ok, error, std::move(retry));
        });
    receiver_.setAddFunction([this](const QsoRequest& r) { return addReceived(r); });
    receiver_.setPanelValues([this] { return panelValues(); });
    receiver_.setCallbookEnabled(
        [this] { return main_->DatosHamQTH1->isChecked() || main_->DatosQRZ1->isChecked(); });

    const auto status = [this](const QString& text) { main_->setPanelText(5, text); };
    connect(&receiver_, &SyncReceiver::statusText, this, status);
    connect(&interface_, &ProgramInterface::statusText, this, status);
    connect(&receiver_, &SyncReceiver::rowDeleted, this, &ProgramInterfaceWiring::afterRemoteDelete);
    connect(&receiver_, &SyncReceiver::rowEdited, this, &ProgramInterfaceWiring::afterRemoteEdit);
    connect(&receiver_, &SyncReceiver::locatorReceived, this, [this](const QString& locator) {
        if (locatorHook) locatorHook(locator);
    });
    connect(&receiver_, &SyncReceiver::callbookLookupWanted, this, [this](int row, const QString& number) {
        if (callbookLookupHook) callbookLookupHook(row, number);
    });
    connect(&receiver_, &SyncReceiver::awardsReplaced, this, &ProgramInterfaceWiring::awardsListReplaced);
    connect(&receiver_, &SyncReceiver::disconnectRequested, this,
            &ProgramInterfaceWiring::leaveSharingOnDisconnect);

    // "Permitir acceso API" waits for a log; "Envía UDP (2334)" works at once.
    connect(main_->PermitirAccesoAPI1, &QAction::triggered, this,
            &ProgramInterfaceWiring::PermitirQSOExterno1Click);
    if (main_->General1) {
        apiFromNetwork_ = new QAction(QStringLiteral("Acceso API desde la red"), this);
        apiFromNetwork_->setCheckable(true);
        apiFromNetwork_->setChecked(ProgramInterfaceSettings::read(ctx.settings).fromNetwork);
        main_->General1->insertAction(main_->EnviaUDP1, apiFromNetwork_);
        connect(apiFromNetwork_, &QAction::triggered, this, &ProgramInterfaceWiring::apiFromNetworkClick);
    }
    main_->EnviaUDP1->setEnabled(true);
    main_->EnviaUDP1->setChecked(false);
    connect(main_->EnviaUDP1, &QAction::triggered, this, &ProgramInterfaceWiring::EnvaUDP23341Click);

    // The operator's own delete goes to the sharing peers.
    connect(main_, &TForm1::qsoDeletedByUser, this, [this](int row) { outbox_.sendDelete(row); });

    connect(main_, &TForm1::closing, this, &ProgramInterfaceWiring::shutdown);
}

ProgramInterfaceWiring::~ProgramInterfaceWiring() {
    shutdown();
}

void ProgramInterfaceWiring::shutdown() {
    interface_.stopListeners();
    interface_.setDatagramSending(false);
}

bool ProgramInterfaceWiring::startOrSwitchOff() {
    QString error;
    if (interface_.startListeners(&error)) return true;
    interface_.stopListeners();
    main_->PermitirAccesoAPI1->setChecked(false);
    main_->setPanelText(4, QStringLiteral("API Desactivado"));
    main_->context().prompter->message(kActivationFailed, Prompter::Kind::Error);
    return false;
}

void ProgramInterfaceWiring::PermitirQSOExterno1Click() {
    if (main_->PermitirAccesoAPI1->isChecked()) {
        // A failure leaves the key as it was: the switch did not come on.
        if (!startOrSwitchOff()) return;
        main_->setPanelText(4, QStringLiteral("API Escuchando"));
        main_->MensajeTray(
            kTrayTitle,
            QStringLiteral("API activado, ahora puede recibir datos desde un software externo..."));
        main_->grabakey({}, kApiKey, QStringLiteral("TRUE"));
    } else {
        interface_.stopListeners();
        main_->setPanelText(4, QStringLiteral("API Desactivado"));
        main_->MensajeTray(kTrayTitle, QStringLiteral("API desactivado..."));
        main_->grabakey({}, kApiKey, QStringLiteral("FALSE"));
    }
}

void ProgramInterfaceWiring::apiFromNetworkClick() {
    const bool on = apiFromNetwork_ && apiFromNetwork_->isChecked();
    main_->grabakey({}, ProgramInterfaceSettings::kNetworkKey,
                    on ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    if (!interface_.listening()) return;
    // Listening already: again on the new address.
    interface_.stopListeners();
    if (startOrSwitchOff()) main_->setPanelText(4, QStringLiteral("API Escuchando"));
}

void ProgramInterfaceWiring::EnvaUDP23341Click() {
    const bool on = main_->EnviaUDP1->isChecked();
    interface_.setDatagramSending(on);
    main_->setPanelText(3, on ? QStringLiteral("Envío UDP Activo") : QString());
}

void ProgramInterfaceWiring::activateApiIfWanted() {
    main_->PermitirAccesoAPI1->setEnabled(true);
    if (main_->Sincronizar1) main_->Sincronizar1->setEnabled(true);
    if (main_->leekey({}, kApiKey) != QLatin1String("TRUE")) return;
    if (!startOrSwitchOff()) return;
    main_->setPanelText(4, QStringLiteral("API Escuchando"));
    main_->PermitirAccesoAPI1->setChecked(true);
    main_->MensajeTray(
        kTrayTitle, QStringLiteral("API activado, ahora puede recibir datos desde un software externo..."));
}

QsoRequest ProgramInterfaceWiring::panelValues() const {
    main_->refreshClock();
    return main_->requestFromPanel();
}

QsoAddOutcome ProgramInterfaceWiring::addReceived(const QsoRequest& request) {
    // The steps after the add are the main window's, run by the log's own signal.
    return main_->logbook().addQso(request);
}

void ProgramInterfaceWiring::rescoreWhenContest(bool storeInHeader) {
    main_->RecalcularPuntos1Click(storeInHeader);
}

void ProgramInterfaceWiring::afterRemoteDelete(int) {
    const LogGrid& grid = main_->logbook().grid();
    if (grid.rowCount() > 2) main_->selectLogRow(grid.rowCount() - 2);
    main_->Button1Click();
    main_->dameconfirmados();
    rescoreWhenContest(true);
}

void ProgramInterfaceWiring::afterRemoteEdit(int) {
    rescoreWhenContest(false);
    main_->Button1Click();
    main_->dameconfirmados();
}

void ProgramInterfaceWiring::leaveSharingOnDisconnect(SyncOrigin origin) {
    SyncLink* link = outbox_.link();
    // Only the station's own master may end its sharing; a slave, or another program
    // talking to a master, cannot switch the master off.
    if (origin.kind == SyncOrigin::Kind::Slave || (link && link->isMaster())) {
        qWarning("DESCONECTAR ignorado: no viene del MASTER");
        return;
    }
    if (link) link->leaveAfterMasterDisconnect();
    main_->Desactivado1->setChecked(true);
    main_->Master1->setChecked(false);
    main_->Esclavo1->setChecked(false);
    main_->setPanelText(5, QStringLiteral("Desconectado del MASTER"));
    if (main_->context().notifier)
        main_->context().notifier->balloon(QStringLiteral("Aviso"),
                                           QStringLiteral("Te has desconectado del MASTER..."));
    main_->setPanelText(7, QString());
    // Shown once the message is done, so no dialog runs inside the receiver.
    QTimer::singleShot(0, this, [this] {
        main_->context().prompter->message(
            QStringLiteral("Te has desconectado del MASTER porque ha cambiado de log..."));
    });
}

ProgramInterfaceWiring* installProgramInterface(TForm1* main) {
    if (ProgramInterfaceWiring* existing = programInterfaceOf(main)) return existing;
    return new ProgramInterfaceWiring(main);
}

ProgramInterfaceWiring* programInterfaceOf(TForm1* main) {
    return main ? main->findChild<ProgramInterfaceWiring*>(QStringLiteral("ProgramInterfaceWiring"),
                                                           Qt::FindDirectChildrenOnly)
                : nullptr;
}

void sendSyncDelete(TForm1* main, int deletedRow) {
    if (ProgramInterfaceWiring* w = programInterfaceOf(main)) w->outbox().sendDelete(deletedRow);
}

void sendSyncEdit(TForm1* main, int row) {
    if (ProgramInterfaceWiring* w = programInterfaceOf(main)) w->outbox().sendEditOfRow(row);
}

void sendSyncEdit(TForm1* main, const SyncEditFields& fields) {
    if (ProgramInterfaceWiring* w = programInterfaceOf(main)) w->outbox().sendEdit(fields);
}

void sendSyncAwards(TForm1* main, const QStringList& names) {
    if (ProgramInterfaceWiring* w = programInterfaceOf(main)) w->outbox().sendAwards(names);
}

void sendSyncDisconnect(TForm1* main) {
    if (ProgramInterfaceWiring* w = programInterfaceOf(main)) w->outbox().sendDisconnect();
}

} // namespace zel
