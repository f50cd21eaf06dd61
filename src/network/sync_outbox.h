#pragma once
// The sending side of log sharing: every change of the log that other stations must
// repeat goes out from here, under one rule: sharing on, and not while applying a
// message that came from another station (the echo stop `FProcesandoRemoto`).
#include "network/sync_link.h"

#include <QObject>

namespace zel {

class Logbook;

class SyncOutbox : public QObject {
    Q_OBJECT
  public:
    // `processingRemote` is `TForm1.FProcesandoRemoto`.
    SyncOutbox(Logbook& logbook, const bool& processingRemote, QObject* parent = nullptr);

    void setLink(SyncLink* link) { link_ = link; }
    SyncLink* link() const { return link_; }

    // The sending rule common to LOG, ELIMINAR, EDITAR and DIPLOMA.
    bool maySend() const;

    // LOG; runs for every add of the log book, whatever its source.
    void sendAdd(const QsoAddOutcome& outcome, const QsoRequest& request);
    // ELIMINAR with the index the deleted row had, and the QSO it held.
    void sendDelete(int row);
    // EDITAR of a row as it is stored now, or of the editor's own values; both carry
    // the QSO as it was before the edit when the log book announced the change.
    void sendEditOfRow(int row);
    void sendEdit(const SyncEditFields& fields);
    // DIPLOMA with the whole award list, in its order.
    void sendAwards(const QStringList& names);
    // The master passing a slave's award list on to the other slaves; the echo stop
    // does not hold it back, the slave it came from is skipped.
    void relayAwards(const QStringList& names, SyncPeerId except);
    // DESCONECTAR to every slave, before the master opens another log.
    void sendDisconnect();

    // The identity of the change of the log under way (from the moment the log book
    // announces it, or adds a QSO, until the next one): what its message carries.
    QString currentChangeId() const { return changeId_; }

  private:
    struct Before {
        QsoIdentity identity;
        LogRow cells;
        QString changeId;
    };
    // What `row` held before its last change, once.
    Before takeBefore(int row);

    Logbook& logbook_;
    const bool& processingRemote_;
    SyncLink* link_ = nullptr;
    int changedRow_ = -1;
    Before changed_;
    QString changeId_;
};

} // namespace zel
