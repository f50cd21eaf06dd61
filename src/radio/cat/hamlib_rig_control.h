#pragma once
// RigControl through Hamlib: a direct rig model on a serial port, or model 2 talking to
// rigctld. Every Hamlib call runs on a thread of its own, since a rig that does not
// answer blocks for the whole time-out.
#include "radio/cat/rig_control.h"

#include <QElapsedTimer>
#include <QList>
#include <QThread>

#include <memory>

namespace zel {
class Clock;
}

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

    // Longest a command (a poll, a tuning, a keying) may go without its whole answer before
    // the link counts as lost. The link's thread cannot time itself out while Hamlib waits on
    // a rig or server that trickles its answer, so the time is kept here, from `clock`.
    static constexpr int kCommandDeadlineMs = 5000;
    void setCommandDeadline(const Clock* clock, int ms = kCommandDeadlineMs);
    // Declares the link lost when a command has been waiting longer than allowed; the poll
    // runs it on every tick.
    void checkDeadline();

    // The rig may still be transmitting because of us: the last keying we asked for was
    // "transmit" and no receive has been confirmed since, whichever way the link ended. The
    // next link puts the rig on receive before anything else. `path` keeps that across
    // sessions (a program killed or a machine switched off while keyed): it is read now and
    // written or removed as the debt comes and goes.
    void setReceiveMarker(const QString& path);
    bool owesReceive() const { return owesReceive_; }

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
    void loseLink(const QString& error);
    qint64 nowMs() const;
    // A command went to the link; one of them came back.
    void sent();
    void answered();
    // Keying asked for; receives confirmed by the rig (read back from the links).
    void owe();
    void settle();

    void onOpened(quint64 generation, bool ok, const QString& error);
    // `transmitting`: 1 keyed, 0 receiving, -1 the rig did not say.
    void onPolled(quint64 generation, bool ok, qint64 hz, quint32 mode, const QString& error,
                  int transmitting = -1);
    void onTxSet(quint64 generation, bool ok, bool transmitting, const QString& error);
    void onCommandFailed(quint64 generation, const QString& error);
    void onDone(quint64 generation);
    void onLinkLost(quint64 generation, const QString& error);

    std::shared_ptr<HamlibMailbox> mailbox_;
    QList<Link> links_;
    Link current_;
    quint64 generation_ = 0;
    bool open_ = false;
    bool opening_ = false;
    bool pollPending_ = false;
    RigState state_;
    const Clock* clock_ = nullptr;
    QElapsedTimer ownClock_;
    int deadlineMs_ = kCommandDeadlineMs;
    int outstanding_ = 0;
    qint64 waitingSince_ = 0;
    quint64 transmitAsked_ = 0; // how many times "transmit" was asked, this session
    bool owesReceive_ = false;
    QString markerPath_;
};

} // namespace zel::cat
