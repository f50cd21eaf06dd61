#pragma once
// The program's one way to the transceiver. Calls return at once: the rig is talked to
// elsewhere, and the panel reads the last state that came back.
#include <QObject>
#include <QString>

namespace zel::cat {

struct RigSettings {
    int model = 2;                                   // Hamlib rig model; 2 = rigctld over the network
    QString path = QStringLiteral("localhost:4532"); // serial device, or host:port for model 2
    int serialSpeed = 0;                             // 0 = the rig model's default
    int timeoutMs = 1500;                            // per exchange with the rig
};

struct RigState {
    bool valid = false; // at least one reading since the link came up
    qint64 frequencyHz = 0;
    quint32 mode = 0; // values of rig_modes.h
    bool transmitting = false;
};

class RigControl : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    ~RigControl() override = default;

    // Starts opening the link; `opened` tells how it went. A link already up is released first.
    virtual void open(const RigSettings& settings) = 0;
    // Releases the link (unkeying first if this link keyed the rig). Anything still on its
    // way back from the old link is dropped.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual RigState state() const = 0;

    // One poll tick: asks for frequency and mode unless the previous request is unanswered.
    virtual void poll() = 0;
    // Tunes to a frequency in simplex.
    virtual void SetSimplexMode(qint64 hz) = 0;
    virtual void setMode(quint32 mode) = 0;
    // kTxTransmit keys the rig, kTxReceive unkeys it.
    virtual void setTx(quint32 tx) = 0;
    // kTxTransmit while keyed, kTxReceive otherwise, from what the rig last confirmed.
    quint32 Tx() const;

  signals:
    void opened(bool ok, const QString& error);
    void stateChanged();
    void commandFailed(const QString& error);
    // The rig did not go to transmit when told to (a rig or server that refuses CAT PTT).
    void txRefused(const QString& error);
    // The rig took a keying or an unkeying it was told (`transmitting`: which).
    void txConfirmed(bool transmitting);
    // The link broke while up (the rig or its server stopped answering); it is closed now.
    void linkLost(const QString& error);
};

} // namespace zel::cat
