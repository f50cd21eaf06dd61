#include "network/sync_outbox.h"

#include "logbook/logbook.h"

namespace zel {

SyncOutbox::SyncOutbox(Logbook& logbook, const bool& processingRemote, QObject* parent)
    : QObject(parent), logbook_(logbook), processingRemote_(processingRemote) {
    connect(
        &logbook_, &Logbook::qsoAdded, this,
        [this](int, const QsoAddOutcome& outcome, const QsoRequest& request) { sendAdd(outcome, request); });
    // The senders run after the change; what the row held is only known before it.
    connect(&logbook_, &Logbook::qsoAboutToChange, this, [this](int row) {
        changedRow_ = row;
        changedIdentity_ = identityOfRow(logbook_.grid(), row);
    });
}

QsoIdentity SyncOutbox::takeIdentityBefore(int row) {
    QsoIdentity id;
    if (row == changedRow_) id = changedIdentity_;
    changedRow_ = -1;
    changedIdentity_ = {};
    return id;
}

bool SyncOutbox::maySend() const {
    return link_ && link_->sharingOn() && !processingRemote_;
}

void SyncOutbox::sendAdd(const QsoAddOutcome& outcome, const QsoRequest& request) {
    if (maySend()) link_->send(SyncCommand::Log, syncLogMessage(logFieldsOfAdd(outcome, request)));
}

void SyncOutbox::sendDelete(int row) {
    const QsoIdentity before = takeIdentityBefore(row);
    if (maySend()) link_->send(SyncCommand::Eliminar, syncDeleteMessage(row, before));
}

void SyncOutbox::sendEditOfRow(int row) {
    if (row >= 1 && row <= logbook_.grid().rowCount() - 2) sendEdit(editFieldsOfRow(logbook_.grid(), row));
}

void SyncOutbox::sendEdit(const SyncEditFields& fields) {
    SyncEditFields f = fields;
    const QsoIdentity before = takeIdentityBefore(f.este);
    // Without a change announced for the row, no identity: the row after the change
    // could name a QSO the receivers never held, and the index alone is still right
    // wherever the orders agree.
    if (f.before.isEmpty()) f.before = before;
    if (maySend()) link_->send(SyncCommand::Editar, syncEditMessage(f));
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
