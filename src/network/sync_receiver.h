#pragma once
// The one receiver of sync messages and API datagrams (`ProcesarQSODesdeCadenaTCP_External`,
// `ProcesarQSODesdeCadenaUDP`). Each is parsed and checked whole before anything is
// applied, and applied through the log book's own operations, one at a time in arrival
// order: a message that arrives while another is being applied waits its turn.
#include "network/sync_link.h"

#include <QObject>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

namespace zel {

class Clock;
class Logbook;
class SyncOutbox;

class SyncReceiver : public QObject {
    Q_OBJECT
  public:
    using AddFunction = std::function<QsoAddOutcome(const QsoRequest&)>;
    using RequestFunction = std::function<QsoRequest()>;

    // `processingRemote` is `TForm1.FProcesandoRemoto`: set while a message from another
    // station is applied, so nothing it triggers is sent back out.
    SyncReceiver(Logbook& logbook, bool& processingRemote, const Clock& clock, SyncOutbox& outbox,
                 QObject* parent = nullptr);

    // The awards list file ("diplomas.zel" in the program folder).
    void setAwardsFile(const QString& path) { awardsFile_ = path; }
    // The add of the window (the log book's add and what the window shows after it);
    // the log book's own add when not set.
    void setAddFunction(AddFunction add) { add_ = std::move(add); }
    // The entry panel's values, for what an API datagram does not carry.
    void setPanelValues(RequestFunction panel) { panel_ = std::move(panel); }
    // Whether a callbook look-up follows an edit ("Datos de &HamQTH" or "&QRZ" ticked).
    void setCallbookEnabled(std::function<bool()> on) { callbookOn_ = std::move(on); }
    // Where a QSO named by ELIMINAR or EDITAR went when no row holds it any more: the
    // identity another station's change moved it to, empty when it was deleted. A
    // change made at the same moment as a move of its QSO still reaches that QSO.
    using MoveFunction = std::function<QsoIdentity(const QsoIdentity&)>;
    void setMoveFunction(MoveFunction moved) { moved_ = std::move(moved); }

    // One sync message as framed from the stream.
    void submitMessage(const QByteArray& wire, SyncOrigin origin);
    // One API datagram.
    void submitApiDatagram(const QByteArray& datagram);

    // `SocketOrigen`: where the message being applied came from; empty between messages.
    std::optional<SyncOrigin> currentOrigin() const { return current_; }

  signals:
    // Status panel 5.
    void statusText(const QString& text);
    // After a message was taken (log sharing relays it from here); not for one refused.
    void messageApplied(zel::SyncCommand command, const QByteArray& wire, zel::SyncOrigin origin);
    // A message that parsed but was refused (its status text is shown).
    void messageRefused(zel::SyncCommand command, const QByteArray& wire, zel::SyncOrigin origin);
    void rowDeleted(int row);
    void rowEdited(int row);
    void locatorReceived(const QString& locator);
    void callbookLookupWanted(int row, const QString& number);
    void awardsReplaced(const QStringList& names);
    void disconnectRequested(zel::SyncOrigin origin);

  private:
    struct Job {
        bool datagram = false;
        QByteArray bytes;
        SyncOrigin origin;
    };
    void enqueue(Job job);
    void apply(const Job& job);
    void applyMessage(const QByteArray& wire, SyncOrigin origin);
    void applyDatagram(const QByteArray& datagram);
    // Each returns false when it refused the message (its status text is shown).
    bool applyLog(const SyncMessage& m);
    bool applyDelete(const SyncMessage& m, SyncOrigin origin);
    bool applyEdit(const SyncMessage& m, SyncOrigin origin);
    bool applyAwards(const SyncMessage& m, SyncOrigin origin);
    bool addReceived(const QsoRequest& request);
    // The row an ELIMINAR or EDITAR is meant for (see the .cpp); -1 with a status text
    // when no single row holds the QSO it names.
    int targetRow(const SyncMessage& m, int index, const QString& command);

    Logbook& logbook_;
    bool& processingRemote_;
    const Clock& clock_;
    SyncOutbox& outbox_;
    QString awardsFile_;
    AddFunction add_;
    RequestFunction panel_;
    std::function<bool()> callbookOn_;
    MoveFunction moved_;
    std::deque<Job> queue_;
    bool draining_ = false;
    std::optional<SyncOrigin> current_;
};

// The QSO rows holding `id` as the row at `index` is preferred, then the number, then
// a single row of that call, date and time. -1 when none or several hold it.
int rowOfIdentity(const LogGrid& grid, const QsoIdentity& id, int index, bool* ambiguous = nullptr);

// Why the add refused a received QSO, for the status text.
QString addRefusalText(QsoAddOutcome::Refusal refusal);

} // namespace zel
