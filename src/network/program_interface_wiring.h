#pragma once
// The program interface and the sync messages inside the main window: the switches
// "Permitir acceso API" and "Envía UDP (2334)", status panels 3 and 4, the balloons,
// and what the window shows after a message from another station or program.
#include "network/program_interface.h"
#include "network/sync_outbox.h"
#include "network/sync_receiver.h"

#include <QTimer>

#include <functional>

class QAction;
class TForm1;

namespace zel {

class ProgramInterfaceWiring : public QObject {
    Q_OBJECT
  public:
    explicit ProgramInterfaceWiring(TForm1* main);
    ~ProgramInterfaceWiring() override;

    SyncOutbox& outbox() { return outbox_; }
    SyncReceiver& receiver() { return receiver_; }
    ProgramInterface& programInterface() { return interface_; }

    // `TForm1.PermitirQSOExterno1Click` and `TForm1.EnvaUDP23341Click`.
    void PermitirQSOExterno1Click();
    void EnvaUDP23341Click();
    // "Acceso API desde la red": the listeners hear other hosts too, not only this one.
    void apiFromNetworkClick();
    QAction* apiFromNetworkItem() const { return apiFromNetwork_; }
    // A log was opened or created: the API switch becomes usable and the listeners
    // come on when the settings file says so.
    void activateApiIfWanted();
    // The program closes: listeners and sender off.
    void shutdown();

    // Log sharing hands its link in here.
    void setSyncLink(SyncLink* link) { outbox_.setLink(link); }

    // The receiver's entries under the window's names. Text from another program is
    // applied like the operator's own action; text from the master or from a slave
    // under the echo stop. Each is queued behind a message still being applied.
    void ProcesarQSODesdeCadenaTCP_External(const QByteArray& datos) {
        receiver_.submitMessage(datos, SyncOrigin::programInterface());
    }
    void ProcesarQSORecibidoDesdeMaster(const QByteArray& datos) {
        receiver_.submitMessage(datos, SyncOrigin::master());
    }
    void ProcesarQSORecibidoDesdeEsclavoEnMaster(const QByteArray& datos, SyncPeerId socketOrigen) {
        receiver_.submitMessage(datos, SyncOrigin::slave(socketOrigen));
    }
    void ProcesarQSODesdeCadenaUDP(const QByteArray& datos) { receiver_.submitApiDatagram(datos); }

    // Filled by windows that come later; empty until then.
    std::function<void(int row, const QString& number)> callbookLookupHook; // after a received edit
    std::function<void(const QString& locator)> locatorHook;                // distance to a received locator

  signals:
    // The awards list file was replaced by a list from another station.
    void awardsListReplaced(const QStringList& names);

  private:
    QsoAddOutcome addReceived(const QsoRequest& request);
    QsoRequest panelValues() const;
    void afterRemoteDelete(int row);
    void afterRemoteEdit(int row);
    void rescoreWhenContest(bool storeInHeader);
    void leaveSharingOnDisconnect(SyncOrigin origin);
    bool startOrSwitchOff();

    TForm1* main_;
    SyncOutbox outbox_;
    SyncReceiver receiver_;
    ProgramInterface interface_;
    QAction* apiFromNetwork_ = nullptr;
    // A burst of received QSOs refreshes the statistics once, not once per QSO.
    QTimer statistics_;
};

// Creates the program interface of the main window, binds its menu items and hooks.
ProgramInterfaceWiring* installProgramInterface(TForm1* main);
ProgramInterfaceWiring* programInterfaceOf(TForm1* main);

// Senders for the windows that change the log: each goes out under the sharing rule
// (sharing on, not while a received message is applied). The add sends LOG and the
// grid's "Eli&minar QSO" sends ELIMINAR by themselves; the editor's save sends EDITAR
// of its row, "+Diploma" the whole award list, the master DESCONECTAR before it opens
// another log.
void sendSyncDelete(TForm1* main, int deletedRow);
void sendSyncEdit(TForm1* main, int row);
void sendSyncEdit(TForm1* main, const SyncEditFields& fields);
void sendSyncAwards(TForm1* main, const QStringList& names);
void sendSyncDisconnect(TForm1* main);

} // namespace zel
