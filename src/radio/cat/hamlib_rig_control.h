#pragma once
// RigControl through Hamlib: a direct rig model on a serial port, or model 2 talking to
// rigctld. Every Hamlib call runs on a thread of its own, since a rig that does not
// answer blocks for the whole time-out.
#include "radio/cat/rig_control.h"

#include <QList>
#include <QThread>

#include <memory>

namespace zel::cat {

class HamlibWorker;
struct HamlibMailbox;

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
    // How long going away waits for the links to let go of their rigs; a link stuck inside
    // Hamlib longer than that is left to end on its own, and nothing waits for it.
    static constexpr int kLetGoWaitMs = 2000;
    // Links opened and not yet ended (the current one and any left behind still inside Hamlib).
    int linkThreads() const { return int(links_.size()); }

  private:
    friend class HamlibWorker;
    // Each opening has a thread and a worker of its own: a link stuck inside Hamlib (a rig or
    // server that trickles its answer) holds only its own thread, never the next link.
    struct Link {
        QThread* thread = nullptr;
        HamlibWorker* worker = nullptr;
    };
    template <typename F> void toWorker(F&& f);
    void retireCurrent();
    void reap(QThread* thread);

    void onOpened(quint64 generation, bool ok, const QString& error);
    // `transmitting`: 1 keyed, 0 receiving, -1 the rig did not say.
    void onPolled(quint64 generation, bool ok, qint64 hz, quint32 mode, const QString& error,
                  int transmitting = -1);
    void onTxSet(quint64 generation, bool ok, bool transmitting, const QString& error);
    void onCommandFailed(quint64 generation, const QString& error);
    void onLinkLost(quint64 generation, const QString& error);

    std::shared_ptr<HamlibMailbox> mailbox_;
    QList<Link> links_;
    Link current_;
    quint64 generation_ = 0;
    bool open_ = false;
    bool opening_ = false;
    bool pollPending_ = false;
    RigState state_;
};

} // namespace zel::cat
