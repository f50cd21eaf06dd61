#include "network/sync_outbox.h"

#include "logbook/logbook.h"

namespace zel {

SyncOutbox::SyncOutbox(Logbook& logbook, const bool& processingRemote, QObject* parent)
    : QObject(parent), logbook_(logbook), processingRemote_(processingRemote) {
    connect(
        &logbook_, &Logbook::qsoAdded, this,
        [this](int, const QsoAddOutcome& outcome, const QsoRequest& request) { sendAdd(outcome, request); });
}

bool SyncOutbox::maySend() const {
    return link_ && link_->sharingOn() && !processingRemote_;
}

void SyncOutbox::sendAdd(const QsoAddOutcome& outcome, const QsoRequest& request) {
    if (maySend()) link_->send(SyncCommand::Log, syncLogMessage(logFieldsOfAdd(outcome, request)));
}

void SyncOutbox::sendDelete(int row) {
    if (maySend()) link_->send(SyncCommand::Eliminar, syncDeleteMessage(row));
}

void SyncOutbox::sendEditOfRow(int row) {
    if (row >= 1 && row <= logbook_.grid().rowCount() - 2) sendEdit(editFieldsOfRow(logbook_.grid(), row));
}

void SyncOutbox::sendEdit(const SyncEditFields& fields) {
    if (maySend()) link_->send(SyncCommand::Editar, syncEditMessage(fields));
}

void SyncOutbox::sendAwards(const QStringList& names) {
    if (maySend()) link_->send(SyncCommand::Diploma, syncAwardsMessage(names));
}

void SyncOutbox::relayAwards(const QStringList& names, SyncPeerId except) {
    if (link_ && link_->isMaster()) link_->send(SyncCommand::Diploma, syncAwardsMessage(names), except);
}

void SyncOutbox::sendDisconnect() {
    if (link_ && link_->isMaster()) link_->send(SyncCommand::Desconectar, syncDisconnectMessage());
}

} // namespace zel
