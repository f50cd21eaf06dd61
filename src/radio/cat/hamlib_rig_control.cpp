#include "radio/cat/hamlib_rig_control.h"

#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "radio/cat/rig_modes.h"

#include <hamlib/rig.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <mutex>

namespace zel::cat {

namespace {

quint32 modeValueFromHamlib(rmode_t mode) {
    if (mode == RIG_MODE_CW) return kModeCw;
    if (mode == RIG_MODE_CWR) return kModeCwReverse;
    if (mode == RIG_MODE_USB) return kModeUsb;
    if (mode == RIG_MODE_LSB) return kModeLsb;
    if (mode == RIG_MODE_PKTUSB) return kModeDigitalUpper;
    if (mode == RIG_MODE_PKTLSB) return kModeDigitalLower;
    if (mode == RIG_MODE_AM) return kModeAm;
    if (mode == RIG_MODE_FM) return kModeFm;
    return 0;
}

rmode_t hamlibModeFromValue(quint32 mode) {
    switch (mode) {
    case kModeCw:
        return RIG_MODE_CW;
    case kModeCwReverse:
        return RIG_MODE_CWR;
    case kModeUsb:
        return RIG_MODE_USB;
    case kModeLsb:
        return RIG_MODE_LSB;
    case kModeDigitalUpper:
        return RIG_MODE_PKTUSB;
    case kModeDigitalLower:
        return RIG_MODE_PKTLSB;
    case kModeAm:
        return RIG_MODE_AM;
    case kModeFm:
        return RIG_MODE_FM;
    default:
        return RIG_MODE_NONE;
    }
}

QString hamlibErrorText(int code) {
    // rigerror() brings Hamlib's whole debug trace along; rigerror2() is its one line.
    const char* reason = rigerror2(code);
    QString why = QString::fromLocal8Bit(reason ? reason : "").simplified();
    QString text;
    switch (code < 0 ? -code : code) {
    case RIG_ETIMEOUT:
        text = QStringLiteral("El transceptor no responde");
        break;
    case RIG_EIO:
        text = QStringLiteral("No hay comunicación con el transceptor");
        break;
    case RIG_EPROTO:
        text = QStringLiteral("Respuesta no válida del transceptor");
        break;
    case RIG_ENAVAIL:
    case RIG_ENIMPL:
        text = QStringLiteral("El transceptor no admite esta orden");
        break;
    case RIG_ERJCTED:
        text = QStringLiteral("El transceptor ha rechazado la orden");
        break;
    case RIG_EINVAL:
        text = QStringLiteral("El transceptor no acepta esa orden");
        break;
    case RIG_ECONF:
        text = QStringLiteral("Configuración del transceptor no válida");
        break;
    default:
        text = QStringLiteral("Error del transceptor");
        break;
    }
    return why.isEmpty() ? text + QLatin1Char('.') : QStringLiteral("%1 (%2).").arg(text, why);
}

void quietHamlib() {
    static std::once_flag once;
    std::call_once(once, [] { rig_set_debug(RIG_DEBUG_NONE); });
}

bool setConf(RIG* rig, const char* name, const QString& value) {
    const token_t token = rig_token_lookup(rig, name);
    if (token == RIG_CONF_END) return false;
    return rig_set_conf(rig, token, value.toLocal8Bit().constData()) == RIG_OK;
}

} // namespace

// What the links share with the control and outlive it with: the way back to the control
// (gone once the control is), and how far the rig has been seen back on receive: the number
// of "transmit" requests after the last of which a link heard the rig take receive.
struct HamlibMailbox {
    std::mutex mutex;
    HamlibRigControl* control = nullptr;
    std::atomic<quint64> receiveAfter{0};
    void confirmReceive(quint64 asked) {
        quint64 now = receiveAfter.load();
        while (now < asked && !receiveAfter.compare_exchange_weak(now, asked)) {
        }
    }
};

// Lives on its link's thread; owns the Hamlib handle. Results go back to the control by
// queued calls carrying the generation they belong to, while the control is there.
class HamlibWorker : public QObject {
  public:
    explicit HamlibWorker(std::shared_ptr<HamlibMailbox> mailbox) : mailbox_(std::move(mailbox)) {}
    ~HamlibWorker() override { release(); }

    // `receiveFirst`: the rig may still be keyed by us (the count of "transmit" requests so
    // far), 0 when it is not.
    void open(const RigSettings& settings, quint64 generation, quint64 receiveFirst) {
        release();
        quietHamlib();
        RIG* rig = rig_init(rig_model_t(settings.model));
        if (!rig) {
            report([=](HamlibRigControl* c) {
                c->onOpened(generation, false,
                            QStringLiteral("Modelo de transceptor desconocido: %1").arg(settings.model));
            });
            return;
        }
        if (!settings.path.isEmpty()) setConf(rig, "rig_pathname", settings.path);
        setConf(rig, "timeout", QString::number(settings.timeoutMs));
        setConf(rig, "retry", QStringLiteral("0"));
        if (settings.serialSpeed > 0) setConf(rig, "serial_speed", QString::number(settings.serialSpeed));
        const int rc = rig_open(rig);
        if (rc != RIG_OK) {
            const QString error = hamlibErrorText(rc);
            rig_cleanup(rig);
            report([=](HamlibRigControl* c) { c->onOpened(generation, false, error); });
            return;
        }
        // The poll must see the rig itself, or a dead server would go unnoticed.
        rig_set_cache_timeout_ms(rig, HAMLIB_CACHE_ALL, 0);
        // An earlier link (or session) ended while the rig was keyed and it may never have
        // heard the unkey: it is put back on receive before anything else.
        if (receiveFirst && rig_set_ptt(rig, RIG_VFO_CURR, RIG_PTT_OFF) == RIG_OK)
            mailbox_->confirmReceive(receiveFirst);
        rig_ = rig;
        generation_ = generation;
        failures_ = 0;
        report([=](HamlibRigControl* c) { c->onOpened(generation, true, QString()); });
    }

    // The link is given up, whatever generation it served; runs once the worker is done
    // with what it was doing, however long that took.
    void letGo() { release(); }

    void poll(quint64 generation) {
        if (!current(generation)) return;
        freq_t freq = 0;
        int rc = rig_get_freq(rig_, RIG_VFO_CURR, &freq);
        rmode_t mode = RIG_MODE_NONE;
        pbwidth_t width = 0;
        if (rc == RIG_OK) rc = rig_get_mode(rig_, RIG_VFO_CURR, &mode, &width);
        if (rc != RIG_OK) {
            const QString error = hamlibErrorText(rc);
            if (++failures_ >= HamlibRigControl::kFailuresBeforeLost) {
                release();
                report([=](HamlibRigControl* c) { c->onLinkLost(generation, error); });
            } else {
                report([=](HamlibRigControl* c) { c->onPolled(generation, false, 0, 0, error); });
            }
            return;
        }
        failures_ = 0;
        const qint64 hz = qint64(freq + 0.5);
        const quint32 value = modeValueFromHamlib(mode);
        // The rig's own transmit state, so a rig keyed by something else is seen; a rig that
        // cannot tell keeps what we last set.
        ptt_t ptt = RIG_PTT_OFF;
        const int pttRc = rig_get_ptt(rig_, RIG_VFO_CURR, &ptt);
        const int tx = pttRc == RIG_OK ? (ptt != RIG_PTT_OFF ? 1 : 0) : -1;
        report([=](HamlibRigControl* c) { c->onPolled(generation, true, hz, value, QString(), tx); });
    }

    void setFrequency(quint64 generation, qint64 hz) {
        if (!current(generation)) return;
        const int rc = rig_set_freq(rig_, RIG_VFO_CURR, freq_t(hz));
        if (rc != RIG_OK) {
            failed(generation, rc);
            return;
        }
        // Simplex: rigs without split answer with an error that means nothing here.
        rig_set_split_vfo(rig_, RIG_VFO_CURR, RIG_SPLIT_OFF, RIG_VFO_CURR);
        done(generation);
    }

    void setMode(quint32 mode, quint64 generation) {
        if (!current(generation)) return;
        const rmode_t hamlibMode = hamlibModeFromValue(mode);
        if (hamlibMode == RIG_MODE_NONE) {
            report([=](HamlibRigControl* c) {
                c->onCommandFailed(generation, QStringLiteral("Modo no admitido por el transceptor"));
            });
            return;
        }
        const int rc = rig_set_mode(rig_, RIG_VFO_CURR, hamlibMode, RIG_PASSBAND_NOCHANGE);
        if (rc != RIG_OK)
            failed(generation, rc);
        else
            done(generation);
    }

    // `asked`: how many times "transmit" had been asked when this request was made.
    void setPtt(bool transmit, quint64 generation, quint64 asked) {
        if (!current(generation)) return;
        // Counted as keyed as soon as it is asked for: a rig that keyed but answered
        // badly must still be unkeyed on the way out.
        if (transmit) {
            keyed_ = true;
            keyedAsked_ = asked;
        }
        const int rc = rig_set_ptt(rig_, RIG_VFO_CURR, transmit ? RIG_PTT_ON : RIG_PTT_OFF);
        if (!transmit && rc == RIG_OK) {
            keyed_ = false;
            mailbox_->confirmReceive(asked);
        }
        const QString error = rc == RIG_OK ? QString() : hamlibErrorText(rc);
        report([=](HamlibRigControl* c) { c->onTxSet(generation, rc == RIG_OK, transmit, error); });
    }

  private:
    bool current(quint64 generation) const { return rig_ && generation == generation_; }

    void failed(quint64 generation, int rc) {
        const QString error = hamlibErrorText(rc);
        report([=](HamlibRigControl* c) { c->onCommandFailed(generation, error); });
    }

    void done(quint64 generation) {
        report([=](HamlibRigControl* c) { c->onDone(generation); });
    }

    template <typename F> void report(F f) {
        // Posted under the lock, so the control cannot go away in between; a posted call to a
        // control that is gone by the time it would run is dropped with it.
        std::lock_guard lock(mailbox_->mutex);
        HamlibRigControl* c = mailbox_->control;
        if (!c) return;
        QMetaObject::invokeMethod(
            c, [c, f = std::move(f)] { f(c); }, Qt::QueuedConnection);
    }

    void release() {
        if (!rig_) return;
        // Leaving the link must never leave the transmitter keyed; when the rig cannot be
        // told now (the link is what broke), the control still owes the receive and the next
        // opening tells it.
        if (keyed_ && rig_set_ptt(rig_, RIG_VFO_CURR, RIG_PTT_OFF) == RIG_OK) {
            mailbox_->confirmReceive(keyedAsked_);
            report([](HamlibRigControl* c) { c->settle(); });
        }
        keyed_ = false;
        rig_close(rig_);
        rig_cleanup(rig_);
        rig_ = nullptr;
    }

    std::shared_ptr<HamlibMailbox> mailbox_;
    RIG* rig_ = nullptr;
    quint64 generation_ = 0;
    int failures_ = 0;
    bool keyed_ = false;
    quint64 keyedAsked_ = 0;
};

namespace {

// Link threads still inside Hamlib when their control went away; the program does not wait
// for them.
QList<QThread*>& leftBehind() {
    static auto* threads = new QList<QThread*>;
    return *threads;
}
std::mutex& leftBehindMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

} // namespace

HamlibRigControl::HamlibRigControl(QObject* parent)
    : RigControl(parent), mailbox_(std::make_shared<HamlibMailbox>()) {
    // Hamlib switches LC_NUMERIC to "C" around each rig exchange and then restores the name
    // it read before the switch, which glibc has freed by then unless the name was "C"
    // already. The program converts its numbers with QLocale::c() and never with the
    // process locale, so numbers in "C" from here on cost nothing and spare that read.
    std::setlocale(LC_NUMERIC, "C");
    mailbox_->control = this;
    ownClock_.start();
}

HamlibRigControl::~HamlibRigControl() {
    close();
    {
        std::lock_guard lock(mailbox_->mutex);
        mailbox_->control = nullptr;
    }
    // Each link lets go of its rig (unkeying it first) and ends; the wait is bounded, so a
    // link stuck inside Hamlib never keeps the program from ending.
    QDeadlineTimer deadline(kLetGoWaitMs);
    std::lock_guard lock(leftBehindMutex());
    QList<QThread*>& left = leftBehind();
    // Links left behind by earlier controls that have ended since go now.
    for (qsizetype i = left.size() - 1; i >= 0; --i) {
        if (left[i]->isFinished() && left[i]->wait(0)) delete left.takeAt(i);
    }
    for (const Link& link : std::as_const(links_)) {
        if (link.thread->wait(deadline)) {
            delete link.worker;
            delete link.thread;
            continue;
        }
        // Left to end on its own: its worker goes with it, whatever it still brings back
        // has nowhere to go, and its thread object waits in the list above.
        QObject::connect(
            link.thread, &QThread::finished, link.thread, [worker = link.worker] { delete worker; },
            Qt::DirectConnection);
        left.append(link.thread);
    }
    links_.clear();
    // The links that let go in time may have put the rig back on receive.
    settle();
}

void HamlibRigControl::setCommandDeadline(const Clock* clock, int ms) {
    clock_ = clock;
    deadlineMs_ = ms;
}

qint64 HamlibRigControl::nowMs() const {
    return clock_ ? clock_->monotonicMs() : ownClock_.elapsed();
}

void HamlibRigControl::sent() {
    if (outstanding_++ == 0) waitingSince_ = nowMs();
}

void HamlibRigControl::answered() {
    if (outstanding_ == 0) return;
    // The link works through its commands in order: the next one starts now.
    if (--outstanding_ > 0) waitingSince_ = nowMs();
}

void HamlibRigControl::checkDeadline() {
    if (!open_ || outstanding_ == 0 || nowMs() - waitingSince_ < deadlineMs_) return;
    loseLink(QStringLiteral("El transceptor no responde (sin respuesta completa en %1 s).")
                 .arg(QString::number(deadlineMs_ / 1000.0)));
}

void HamlibRigControl::setReceiveMarker(const QString& path) {
    markerPath_ = path;
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        // A session before this one ended with the rig keyed, or could not say it had not.
        owesReceive_ = true;
        transmitAsked_ = std::max<quint64>(transmitAsked_, 1);
    } else if (owesReceive_) {
        owesReceive_ = false;
        owe();
    }
}

void HamlibRigControl::owe() {
    if (owesReceive_) return;
    owesReceive_ = true;
    if (markerPath_.isEmpty()) return;
    QString error;
    if (!saveAtomically(markerPath_, QByteArrayLiteral("CAT PTT\n"), &error))
        qWarning("No se pudo anotar la transmisión por CAT en %s: %s", qPrintable(markerPath_),
                 qPrintable(error));
}

void HamlibRigControl::settle() {
    if (!owesReceive_ || mailbox_->receiveAfter.load() < transmitAsked_) return;
    owesReceive_ = false;
    if (!markerPath_.isEmpty()) QFile::remove(markerPath_);
}

template <typename F> void HamlibRigControl::toWorker(F&& f) {
    if (!current_.worker) return;
    QMetaObject::invokeMethod(current_.worker, std::forward<F>(f), Qt::QueuedConnection);
}

void HamlibRigControl::retireCurrent() {
    if (!current_.thread) return;
    // The worker lets go of its rig (unkeying it first if it keyed it) once it has done what
    // was asked of it, however long that takes, on its own thread, which then ends; nothing
    // here waits for it.
    toWorker([w = current_.worker] {
        w->letGo();
        QThread::currentThread()->quit();
    });
    current_ = Link{};
}

void HamlibRigControl::reap(QThread* thread) {
    for (qsizetype i = 0; i < links_.size(); ++i) {
        if (links_[i].thread != thread) continue;
        const Link link = links_.takeAt(i);
        if (current_.thread == thread) current_ = Link{};
        link.thread->wait();
        delete link.worker;
        delete link.thread;
        return;
    }
}

void HamlibRigControl::open(const RigSettings& settings) {
    close();
    opening_ = true;
    const quint64 g = ++generation_;
    Link link;
    link.thread = new QThread;
    link.thread->setObjectName(QStringLiteral("rig"));
    link.worker = new HamlibWorker(mailbox_);
    link.worker->moveToThread(link.thread);
    QThread* thread = link.thread;
    connect(
        thread, &QThread::finished, this, [this, thread] { reap(thread); }, Qt::QueuedConnection);
    links_.append(link);
    current_ = link;
    thread->start();
    const quint64 receiveFirst = owesReceive_ ? transmitAsked_ : 0;
    toWorker([w = link.worker, settings, g, receiveFirst] { w->open(settings, g, receiveFirst); });
}

void HamlibRigControl::close() {
    retireCurrent();
    ++generation_;
    open_ = false;
    opening_ = false;
    pollPending_ = false;
    outstanding_ = 0;
    state_ = RigState{};
}

void HamlibRigControl::loseLink(const QString& error) {
    // A link stuck inside Hamlib is left behind like a stuck opening: it lets go of the rig
    // when Hamlib lets go of it, and whatever it brings back is dropped.
    close();
    emit linkLost(error);
}

void HamlibRigControl::poll() {
    checkDeadline();
    if (!open_ || pollPending_) return;
    pollPending_ = true;
    const quint64 g = generation_;
    sent();
    toWorker([w = current_.worker, g] { w->poll(g); });
}

void HamlibRigControl::SetSimplexMode(qint64 hz) {
    if (!open_) return;
    const quint64 g = generation_;
    sent();
    toWorker([w = current_.worker, g, hz] { w->setFrequency(g, hz); });
}

void HamlibRigControl::setMode(quint32 mode) {
    if (!open_) return;
    const quint64 g = generation_;
    sent();
    toWorker([w = current_.worker, g, mode] { w->setMode(mode, g); });
}

void HamlibRigControl::setTx(quint32 tx) {
    if (!open_) return;
    const bool transmit = tx == kTxTransmit;
    // Owed from the moment it is asked: a link that never comes back from it leaves the rig
    // keyed or about to be.
    if (transmit) {
        ++transmitAsked_;
        owe();
    }
    const quint64 g = generation_;
    const quint64 asked = transmitAsked_;
    sent();
    toWorker([w = current_.worker, g, transmit, asked] { w->setPtt(transmit, g, asked); });
}

void HamlibRigControl::onOpened(quint64 generation, bool ok, const QString& error) {
    settle();
    if (generation != generation_ || !opening_) return;
    opening_ = false;
    open_ = ok;
    emit opened(ok, error);
}

void HamlibRigControl::onPolled(quint64 generation, bool ok, qint64 hz, quint32 mode, const QString& error,
                                int transmitting) {
    if (generation != generation_) return;
    pollPending_ = false;
    answered();
    if (!ok) {
        emit commandFailed(error);
        return;
    }
    state_.valid = true;
    state_.frequencyHz = hz;
    state_.mode = mode;
    if (transmitting >= 0) state_.transmitting = transmitting != 0;
    emit stateChanged();
}

void HamlibRigControl::onTxSet(quint64 generation, bool ok, bool transmitting, const QString& error) {
    settle();
    if (generation != generation_) return;
    answered();
    if (!ok) {
        if (transmitting)
            emit txRefused(error);
        else
            emit commandFailed(error);
        return;
    }
    state_.transmitting = transmitting;
    emit txConfirmed(transmitting);
    emit stateChanged();
}

void HamlibRigControl::onCommandFailed(quint64 generation, const QString& error) {
    if (generation != generation_) return;
    answered();
    emit commandFailed(error);
}

void HamlibRigControl::onDone(quint64 generation) {
    if (generation == generation_) answered();
}

void HamlibRigControl::onLinkLost(quint64 generation, const QString& error) {
    if (generation != generation_) return;
    // The worker has already released the handle; its thread may end, and our side forgets it.
    loseLink(error);
}

} // namespace zel::cat
