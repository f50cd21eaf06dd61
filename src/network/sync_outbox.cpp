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
        changeId_ = newChangeId();
        changed_ = {identityOfRow(logbook_.grid(), row), logbook_.grid().row(row), changeId_};
    });
}

SyncOutbox::Before SyncOutbox::takeBefore(int row) {
    Before before;
    if (row == changedRow_) before = changed_;
    changedRow_ = -1;
    changed_ = {};
    return before;
}

bool SyncOutbox::maySend() const {
    return link_ && link_->sharingOn() && !processingRemote_;
}

void SyncOutbox::sendAdd(const QsoAddOutcome& outcome, const QsoRequest& request) {
    changeId_ = newChangeId();
    SyncLogFields f = logFieldsOfAdd(outcome, request);
    f.changeId = changeId_;
    if (maySend()) link_->send(SyncCommand::Log, syncLogMessage(f));
}

void SyncOutbox::sendDelete(int row) {
    const Before before = takeBefore(row);
    if (maySend())
        link_->send(SyncCommand::Eliminar, syncDeleteMessage(row, before.identity, before.changeId));
}

void SyncOutbox::sendEditOfRow(int row) {
    if (row >= 1 && row <= logbook_.grid().rowCount() - 2) sendEdit(editFieldsOfRow(logbook_.grid(), row));
}

void SyncOutbox::sendEdit(const SyncEditFields& fields) {
    SyncEditFields f = fields;
    const Before before = takeBefore(f.este);
    // Without a change announced for the row, no identity: the row after the change
    // could name a QSO the receivers never held, and the index alone is still right
    // wherever the orders agree. Nor a list of what changed: every field goes.
    if (f.before.isEmpty()) f.before = before.identity;
    if (!before.cells.isEmpty() && f.changedTags.isEmpty()) {
        const SyncEditFields was = editFieldsOfCells(before.cells, f.este);
        f.changedTags = changedEditTags(was, f);
        for (const QString& tag : std::as_const(f.changedTags))
            if (!isIdentityTag(tag)) f.replaced.insert(tag, editFieldValue(was, tag));
        // Nothing shared changed: the date alone keeps the message one that every
        // receiver reads as an edit, and rewrites nothing.
        if (f.changedTags.isEmpty()) f.changedTags << QStringLiteral("QSO_DATE");
    }
    if (f.changeId.isEmpty()) f.changeId = before.changeId.isEmpty() ? newChangeId() : before.changeId;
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
