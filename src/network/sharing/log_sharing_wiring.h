#pragma once
// Log sharing inside the main window: the roles "Master", "Esclavo" and "Desactivado",
// status panels 5 and 7, the balloons, the master's relay to the other slaves, the log
// transfer at joining, and what a slave may not use while connected.
#include "network/sharing/log_transfer_client.h"
#include "network/sharing/log_transfer_server.h"
#include "network/sharing/rejoin_journal.h"
#include "network/sharing/sharing_link.h"
#include "network/sharing/sharing_settings.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

class QAction;
class TForm1;

namespace zel {

class AppContext;
class Notifier;
class ProgramInterfaceWiring;

enum class BalloonKind { None = 0, Information = 1, Warning = 2, Error = 3 };

// A tray balloon; nothing without a notifier. Kind and time-out are what the tray
// would use; the notifier shows title and text.
void MensajeGlobo(Notifier* icon, const QString& title, const QString& text, BalloonKind kind,
                  int timeoutMs = 10000);
// The machine's first local IPv4 address (loopback when it has no other).
QString dameIPLocal();

class LogSharingWiring : public QObject {
    Q_OBJECT
  public:
    LogSharingWiring(AppContext& ctx, TForm1* main);
    ~LogSharingWiring() override;

    void Master1Click();
    void Esclavo1Click();
    void Desactivado1Click();

    SharingLink& link() { return link_; }
    LogTransferServer& transferServer() { return transfer_; }
    LogTransferClient& transferClient() { return client_; }
    bool isSlave() const;
    bool sharingActive() const { return link_.role() != SharingLink::Role::Off; }
    bool joining() const { return joining_; }

    // `IdFTP3.Host` and `remoteName`: the master's address and its open log's name.
    QString masterHost() const { return masterHost_; }
    QString remoteName() const { return remoteName_; }
    void setMaster(const QString& host, const QString& logName);

    // The program closes: every socket of sharing shut.
    void shutdown();

  signals:
    // A join ended: the downloaded log is open and the connection asked for, or not.
    void joinFinished(bool ok);

  private:
    void wireLinkEvents();
    void relay(SyncCommand command, const QByteArray& wire, SyncOrigin origin);
    // A change of another station, applied: remembered with the log; the master
    // confirms it to the slave it came from (its place in the log's order is taken).
    void afterApplied(SyncCommand command, const QByteArray& wire, SyncOrigin origin, bool taken);
    // A slave applies what its master sent: a confirmation settles a change of its own;
    // a change the master made before one of this station's own still on its way leaves
    // alone what that later change set (the master applies the two in that order).
    void applyFromMaster(const QByteArray& wire);
    // Where another change moved the QSO of `id`, by this log's tombstones; empty when
    // it was deleted or never moved.
    QsoIdentity movedIdentity(const QsoIdentity& id) const;
    // The tags of `m` (an EDITAR of the master) that changes of this station's own, sent
    // and not yet confirmed, set on the QSO it names.
    QStringList tagsOwnChangesSet(const SyncMessage& m) const;
    // The row an EDITAR or ELIMINAR names, -1 for none; `moved`: found where the
    // tombstones say another change moved it.
    int rowNamedBy(const SyncMessage& m, bool* moved) const;
    // The tags (of `m`'s fields; every tag for an ELIMINAR) that the changes of `own`
    // set on the QSO at `row`.
    QStringList tagsSetBy(const QList<JournalEntry>& own, const SyncMessage& m, int row,
                          QStringList* ids = nullptr) const;
    // Another station's EDITAR or ELIMINAR, about to be applied, made without seeing a
    // change of this station's own on that QSO that it undoes: the operator is told.
    void tellIfOvertaking(const QByteArray& wire);
    void afterLogOpened();
    void startDownload();
    void afterDownload(bool ok, const QString& error);
    // The join could not finish: sharing off, the master forgotten, `message` shown.
    void failJoin(const QString& message);
    // Puts the downloaded files in place of the local log of that name and opens it.
    // The changes of the old log's journal are returned in `changes` (a log never joined
    // before: every QSO the download lacks, as if logged away); when the old log holds
    // QSOs the download lacks, or changes made away, a copy of it is kept under a name
    // put in `copyName`.
    bool installDownloaded(QList<JournalEntry>* changes, QString* copyName, QString* error);
    // Applies what the master sent during the download and the award lists the master
    // never took, then makes again, as this station's own, each of `changes` the master
    // lacks (RejoinReconciler); the log is in step with the master from then on.
    void catchUp(const QList<JournalEntry>& changes, const QString& copyName);
    // True while what this station changes reaches the station it shares with: a slave
    // in step with its master, a master with a slave.
    bool linked() const;
    QString logsDir() const;
    bool askForMaster();
    // Back to "Desactivado" with every socket of sharing closed.
    void switchOff(bool quietSlaveClose);
    void setTicks(bool master, bool slave, bool off);
    void setSynchronising(bool on);
    void panel7Master();
    void takeSlaveItems();
    void giveBackSlaveItems();
    void stopMasterServers();
    bool startMasterServers(QString* error);
    void restoreCursor();

    AppContext& ctx_;
    TForm1* main_;
    QPointer<ProgramInterfaceWiring> api_;
    SharingLink link_;
    LogTransferServer transfer_;
    LogTransferClient client_;
    RejoinJournal journal_;
    QString masterHost_;
    QString remoteName_;
    bool joining_ = false;
    std::unique_ptr<QTemporaryDir> staging_;
    bool openingDownloaded_ = false;
    // The master confirms the changes of its slaves (the log's tombstones say so, or it
    // confirmed one already).
    bool masterConfirms_ = false;
    // This station's changes its master confirmed lately (the newest 64).
    QList<JournalEntry> recentlySettled_;
    // Changes whose operator was told they were overtaken.
    QSet<QString> told_;
    // Changes of the log made by messages of other stations, counted, and the count
    // when the last message was done.
    int remoteChanges_ = 0;
    int remoteChangesSeen_ = 0;
    // What a connected slave may not use, with the state each had before.
    QHash<QAction*, bool> takenItems_;
};

// Binds the role items and hooks of the main window; returns the existing wiring when
// called again.
LogSharingWiring* installLogSharing(AppContext& ctx, TForm1* main);
LogSharingWiring* logSharingOf(TForm1* main);

} // namespace zel
