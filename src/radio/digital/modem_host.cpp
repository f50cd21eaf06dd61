#include "radio/digital/modem_host.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>

namespace zel::digital {

using modem::TMMVARI;

namespace {

// How long whoever lets go of a card waits for it to close.
constexpr auto kCloseWait = std::chrono::seconds(3);

// Closes a card on a thread of its own and waits for it a while. The sound library of a card
// whose server went away can block for good while closing (PulseAudio's client thread waits for
// a buffer that the card's thread, itself waiting for that client's lock, still holds), and
// neither the pump nor the window may hang on it: a card not closed by then is left to its thread.
void letGo(std::unique_ptr<modem::AudioDevice> device) {
    if (!device) return;
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    std::thread([device = std::move(device), closed]() mutable {
        device.reset();
        closed->set_value();
    }).detach();
    done.wait_for(kCloseWait);
}

} // namespace

QString audioErrorText(int code) {
    switch (code) {
    case modem::kErrorSoundInput:
        return QStringLiteral("La entrada de la tarjeta de sonido ha fallado; la recepción queda parada.");
    case modem::kErrorSoundOutput:
        return QStringLiteral("La salida de la tarjeta de sonido ha fallado; la recepción queda parada.");
    default:
        return QStringLiteral("Error %1 de la tarjeta de sonido.").arg(code);
    }
}

QString modemErrorText(int code) {
    switch (code) {
    case modem::kErrorNotActive:
        return QStringLiteral("El módem está apagado: pulse \"ON Digi\" antes de transmitir.");
    case modem::kErrorModeNotAvailable:
        return QStringLiteral("El módem no tiene ese modo.");
    case modem::kErrorSoundInput:
    case modem::kErrorSoundOutput:
        return audioErrorText(code);
    case modem::kErrorInputOverrun:
        return QStringLiteral("Se ha perdido audio recibido: el equipo va cargado.");
    case modem::kErrorOutputUnderrun:
        return QStringLiteral("La tarjeta de sonido se quedó sin audio que transmitir: hubo un corte.");
    default:
        return QStringLiteral("Error %1 del módem.").arg(code);
    }
}

ModemHost::ModemHost(int cardSampleRate, QObject* parent) : QObject(parent) {
    buildChannels(cardSampleRate, false);
}

ModemHost::~ModemHost() {
    alive_->store(false);
    stop();
    std::lock_guard lock(mutex_);
    // Nothing fires into a host that is going away.
    for (TMMVARI* m : {main_.get(), scan1_.get(), scan2_.get()}) {
        m->OnRxChar = nullptr;
        m->OnRxCarrier = nullptr;
        m->OnGetTxChar = nullptr;
        m->OnPTT = nullptr;
        m->OnTxState = nullptr;
        m->OnDrawFFT = nullptr;
        m->OnDrawWave = nullptr;
        m->OnError = nullptr;
    }
}

void ModemHost::buildChannels(int cardRate, bool carryOver) {
    // A card at another rate needs a front end of its own; what the window set on the main
    // modem and the scanners goes over to the new channels.
    struct Kept {
        bool active, rx, net, afc;
        int carrier, sq, mode, afcWidth, afcLevel, gain, collect, charset;
        double speed;
    };
    auto keep = [](const TMMVARI& m) {
        return Kept{m.isActive(),     m.isRxEnabled(), m.isNet(),    m.isAfcOn(),  m.rxCarrier(),
                    m.squelchLevel(), m.mode(),        m.afcWidth(), m.afcLevel(), m.modGain(),
                    m.collectType(),  m.charset(),     m.speed()};
    };
    auto restore = [](TMMVARI& m, const Kept& k) {
        m.setMode(k.mode);
        m.setSpeed(k.speed);
        m.setCharset(k.charset);
        m.setRxCarrier(k.carrier);
        m.setSquelchLevel(k.sq);
        m.setAfcWidth(k.afcWidth);
        m.setAfcLevel(k.afcLevel);
        m.setModGain(k.gain);
        m.setCollectType(k.collect);
        m.setAfcOn(k.afc);
        m.setRxEnabled(k.rx);
        m.setNet(k.net);
        m.setActive(k.active);
    };
    Kept kept[3]{};
    if (carryOver) {
        kept[0] = keep(*main_);
        kept[1] = keep(*scan1_);
        kept[2] = keep(*scan2_);
    }
    main_.reset();
    scan1_.reset();
    scan2_.reset();
    cardRate_ = cardRate;
    frontEnd_ = std::make_shared<modem::ModemFrontEnd>(cardRate);
    main_ = std::make_unique<TMMVARI>(frontEnd_);
    scan1_ = std::make_unique<TMMVARI>(frontEnd_);
    scan2_ = std::make_unique<TMMVARI>(frontEnd_);
    if (carryOver) {
        restore(*main_, kept[0]);
        restore(*scan1_, kept[1]);
        restore(*scan2_, kept[2]);
    }
    handle_.store(main_->handle());
    wireEvents();
}

void ModemHost::post(std::function<void()> fn) {
    // Queued to the host's own thread; a host already gone drops what is still on its way.
    auto alive = alive_;
    QMetaObject::invokeMethod(
        this,
        [alive, fn = std::move(fn)] {
            if (alive->load()) fn();
        },
        Qt::QueuedConnection);
}

void ModemHost::wireEvents() {
    TMMVARI* channels[3] = {main_.get(), scan1_.get(), scan2_.get()};
    for (int i = 0; i < 3; ++i) {
        TMMVARI* m = channels[i];
        m->OnRxChar = [this, i](int, const std::string& text, int code) {
            const QString t = QString::fromStdString(text);
            post([this, i, t, code] { emit rxChar(i, t, code); });
        };
        m->OnRxCarrier = [this, i](int, int hz) { post([this, i, hz] { emit rxCarrier(i, hz); }); };
    }
    TMMVARI& m = *main_;
    m.OnGetTxChar = [this](int& code) { nextTxChar(code); };
    m.OnPTT = [this](int tx) { post([this, tx] { emit ptt(tx != 0); }); };
    m.OnTxState = [this](int state) { post([this, state] { emit txState(state); }); };
    m.OnError = [this](int code) { post([this, code] { emit modemError(code); }); };
    // Redraws are coalesced: a busy screen skips frames rather than falling behind the audio.
    m.OnDrawFFT = [this] {
        if (drawFftPending_.exchange(true)) return;
        post([this] {
            drawFftPending_.store(false);
            emit drawFft();
        });
    };
    m.OnDrawWave = [this] {
        if (drawWavePending_.exchange(true)) return;
        post([this] {
            drawWavePending_.store(false);
            emit drawWave();
        });
    };
}

void ModemHost::nextTxChar(int& code) {
    // Runs inside the modem, under the lock: the pane's next character, queued with SendText.
    // A line break goes out as one CR.
    Q_UNUSED(code);
    if (txPos_ >= txText_.size()) return;
    const int pos = txPos_;
    QChar c = txText_.at(txPos_++);
    QString out = c == QLatin1Char('\n') ? QStringLiteral("\r") : QString(c);
    if (c.isHighSurrogate() && txPos_ < txText_.size()) out += txText_.at(txPos_++);
    main_->SendText(out.toStdString());
    post([this, pos] { emit txCharSent(pos); });
}

void ModemHost::setTransmitText(const QString& text) {
    std::lock_guard lock(mutex_);
    txText_ = text;
    if (txPos_ > txText_.size()) txPos_ = int(txText_.size());
}

void ModemHost::resetTransmitText() {
    std::lock_guard lock(mutex_);
    txText_.clear();
    txPos_ = 0;
}

int ModemHost::transmitPosition() const {
    std::lock_guard lock(mutex_);
    return txPos_;
}

void ModemHost::withModem(const std::function<void(ModemChannels&)>& fn) {
    std::lock_guard lock(mutex_);
    ModemChannels c{*main_, *scan1_, *scan2_};
    fn(c);
}

void ModemHost::start(std::unique_ptr<modem::AudioDevice> device, int periodMs, int playAheadMs) {
    stop();
    if (!device) return;
    {
        std::lock_guard lock(mutex_);
        if (device->sampleRate() != cardRate_) buildChannels(device->sampleRate(), true);
        // A card that ran dry (its callback came late) asks for its whole buffer at once, its
        // latency and one period more (at most as much again): what is queued ahead of it
        // covers that, or the refill would play a second gap.
        const int cardMs = int(std::lround(device->outputLatencySeconds() * 1000));
        const int aheadMs = std::max({0, playAheadMs, 2 * cardMs});
        playAhead_ = std::size_t(aheadMs) * std::size_t(cardRate_) / 1000;
        gaps_ = {};
        txGaps_ = shownTxGaps_ = 0;
        wasSending_ = false;
        // The modem counts its tail at its own rate: the last sample is heard once what is
        // queued ahead of the card and what the card holds have played, and a little more.
        main_->setPttTailSamples(std::size_t(aheadMs + cardMs + 20) * 8);
        device_ = std::move(device);
        stopping_ = false;
    }
    running_.store(true);
    if (periodMs > 0) thread_ = std::thread([this, periodMs] { pumpLoop(periodMs); });
}

void ModemHost::stopThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void ModemHost::stop() {
    stopThread();
    std::unique_ptr<modem::AudioDevice> gone;
    {
        std::lock_guard lock(mutex_);
        // Leaving the card ends a transmission: the modem unkeys before the audio goes.
        if (main_->isTransmitting()) main_->setTransmitting(false);
        gone = std::move(device_);
        running_.store(false);
    }
    // Closed outside the lock: a card that went away may take its time to let go, and the
    // window must not wait for it.
    letGo(std::move(gone));
}

void ModemHost::pumpOnce() {
    std::unique_ptr<modem::AudioDevice> gone;
    std::unique_lock lock(mutex_);
    if (!device_) return;
    const int error = modem::exchangeAudio(*device_, *frontEnd_, playAhead_);
    const bool sending = main_->isTransmitting();
    if (const modem::AudioGapCounts gaps = device_->gapCounts(); !(gaps == gaps_)) {
        // The card runs dry in receive too, where it only plays silence: a gap is counted for
        // the transmission when it came while one was on the air (or just ending).
        if ((sending || wasSending_) && gaps.outputUnderflows > gaps_.outputUnderflows)
            txGaps_ += gaps.outputUnderflows - gaps_.outputUnderflows;
        const bool shownChanged = gaps.inputOverflows != gaps_.inputOverflows || txGaps_ != shownTxGaps_;
        gaps_ = gaps;
        shownTxGaps_ = txGaps_;
        if (shownChanged) {
            const std::uint64_t tx = txGaps_, rx = gaps.inputOverflows;
            post([this, tx, rx] { emit audioGaps(tx, rx); });
        }
    }
    wasSending_ = sending;
    received_.store(frontEnd_->receivedSamples());
    if (!audioPending_.exchange(true)) {
        post([this] {
            audioPending_.store(false);
            emit audioAdvanced(received_.load());
        });
    }
    if (error == 0) return;
    main_->reportError(error);
    if (error == modem::kErrorSoundInput || error == modem::kErrorSoundOutput) {
        // The card is gone: stop transmitting (which unkeys), let go of it, say so.
        if (main_->isTransmitting()) main_->setTransmitting(false);
        gone = std::move(device_);
        stopping_ = true;
        running_.store(false);
        const QString text = audioErrorText(error);
        post([this, text] { emit audioFailed(text); });
        lock.unlock();
        letGo(std::move(gone));
    }
}

void ModemHost::pumpLoop(int periodMs) {
    using namespace std::chrono;
    // The card's queue lasts only as long as the play-ahead; on a busy machine an ordinary
    // thread can wait longer than that for its turn. Where the system allows, it does not wait.
    modem::preferRealtime(kPumpPriority);
    auto next = steady_clock::now();
    for (;;) {
        pumpOnce();
        next += milliseconds(periodMs);
        std::unique_lock lock(mutex_);
        if (stopping_) return;
        if (wake_.wait_until(lock, next, [this] { return stopping_; })) return;
        // A pump that fell behind (a busy machine) catches up at once rather than in a burst.
        if (steady_clock::now() > next + milliseconds(periodMs * 4)) next = steady_clock::now();
    }
}

} // namespace zel::digital
