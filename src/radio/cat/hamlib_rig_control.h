#pragma once
// RigControl through Hamlib: a direct rig model on a serial port, or model 2 talking to
// rigctld. Every Hamlib call runs on a thread of its own, since a rig that does not
// answer blocks for the whole time-out.
#include "radio/cat/rig_control.h"

#include <QThread>

namespace zel::cat {

class HamlibWorker;

class HamlibRigControl : public RigControl {
    Q_OBJECT
  public:
    explicit HamlibRigControl(QObject* parent = nullptr);
    ~HamlibRigControl() override;

    void open(const RigSettings& settings) override;
    void close() override;
    bool isOpen() const override { return open_; }
    RigState state() const override { return state_; }
    void poll() override;
    void SetSimplexMode(qint64 hz) override;
    void setMode(quint32 mode) override;
    void setTx(quint32 tx) override;

    // Failed polls in a row after which the link counts as lost.
    static constexpr int kFailuresBeforeLost = 3;

  private:
    friend class HamlibWorker;
    void onOpened(quint64 generation, bool ok, const QString& error);
    // `transmitting`: 1 keyed, 0 receiving, -1 the rig did not say.
    void onPolled(quint64 generation, bool ok, qint64 hz, quint32 mode, const QString& error,
                  int transmitting = -1);
    void onTxSet(quint64 generation, bool ok, bool transmitting, const QString& error);
    void onCommandFailed(quint64 generation, const QString& error);
    void onLinkLost(quint64 generation, const QString& error);

    QThread thread_;
    HamlibWorker* worker_ = nullptr;
    quint64 generation_ = 0;
    bool open_ = false;
    bool opening_ = false;
    bool pollPending_ = false;
    RigState state_;
};

} // namespace zel::cat
