#pragma once
// Runs the sound-card modem for the digital-modes window: owns the audio device, the one
// front end of the card and the three channels (the main modem and the two scanners),
// pumps the audio on a thread of its own and hands every modem event to the thread that
// owns the host, queued and in the order the modem fired them.
//
// The channels are guarded by one lock: the pump holds it while it moves one block of
// audio, and the window holds it (withModem) while it sets properties or draws a view, so
// the modem is never touched from two threads at once and the window's commands apply in
// the order they were given.
#include "radio/modem/audio_device.h"
#include "radio/modem/tmmvari.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace zel::digital {

// How far ahead of the card the host queues transmit audio at least; the card is opened with as
// much buffering, so a late callback under load is ridden out instead of heard as a gap. The
// host queues more when the card granted more (see start).
inline constexpr int kPlayAheadMs = 150;
// The real-time priority the pump asks for (below the card's callback, which must never wait
// for it, and below the sound server's).
inline constexpr int kPumpPriority = 3;

struct ModemChannels {
    modem::TMMVARI& main;  // VARI
    modem::TMMVARI& scan1; // VARI2
    modem::TMMVARI& scan2; // VARI3
};

class ModemHost : public QObject {
    Q_OBJECT
  public:
    // The channels start on a front end at `cardSampleRate`; start() rebuilds them when the
    // device runs at another rate.
    explicit ModemHost(int cardSampleRate = 8000, QObject* parent = nullptr);
    ~ModemHost() override;
    ModemHost(const ModemHost&) = delete;
    ModemHost& operator=(const ModemHost&) = delete;

    // Takes the device and starts pumping its audio every `periodMs` (0: no thread; the
    // caller pumps with pumpOnce). Audio queued ahead of the card is `playAheadMs`, or all the
    // card can ask for at once when that is more; the transmitter stays keyed after the last
    // sample until that and what the card holds have played out, so the tail is heard.
    void start(std::unique_ptr<modem::AudioDevice> device, int periodMs = 10, int playAheadMs = kPlayAheadMs);
    // Stops the pump and lets go of the device; a transmission ends (and unkeys) first.
    void stop();
    bool running() const { return running_.load(); }

    // One exchange with the device, as the pump thread does it.
    void pumpOnce();

    // Runs `fn` on the channels under the lock. Events it causes arrive later, queued.
    void withModem(const std::function<void(ModemChannels&)>& fn);
    std::uint32_t mainHandle() const { return handle_.load(); }
    int cardSampleRate() const { return cardRate_; }

    // The text of the transmit pane; the modem takes its characters from here when it asks
    // for the next one. Characters before the position already went out.
    void setTransmitText(const QString& text);
    // The pane was emptied: the next character is the first one again.
    void resetTransmitText();
    // Index of the next character of the transmit pane to send.
    int transmitPosition() const;

  signals:
    void rxChar(int channel, const QString& text, int code);
    void rxCarrier(int channel, int hz);
    void ptt(bool keyed);
    void txState(int state);
    void drawFft();
    void drawWave();
    void modemError(int code);
    // The character at `position` of the transmit pane was handed to the modem.
    void txCharSent(int position);
    // Received audio moved on: the number of samples (at the modem's 8000 Hz) the front end
    // has taken since it was made. Coalesced: a busy thread gets the latest count once.
    void audioAdvanced(qint64 receivedSamples);
    // The sound card stopped: receive is off until a card is opened again.
    void audioFailed(const QString& message);
    // The card's gaps so far changed: transmit audio that ran dry during a transmission (the
    // card running dry in receive plays only silence and is not counted), received audio lost.
    void audioGaps(qulonglong outputUnderflows, qulonglong inputOverflows);

  private:
    void buildChannels(int cardRate, bool carryOver);
    void wireEvents();
    void post(std::function<void()> fn);
    void pumpLoop(int periodMs);
    void stopThread();
    void nextTxChar(int& code);

    mutable std::mutex mutex_;
    std::shared_ptr<modem::ModemFrontEnd> frontEnd_;
    std::unique_ptr<modem::TMMVARI> main_, scan1_, scan2_;
    std::unique_ptr<modem::AudioDevice> device_;
    std::atomic<std::uint32_t> handle_{0};
    std::atomic<bool> running_{false};
    int cardRate_ = 8000;
    std::size_t playAhead_ = 0;

    QString txText_;
    int txPos_ = 0;

    std::thread thread_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::atomic<bool> drawFftPending_{false};
    std::atomic<bool> drawWavePending_{false};
    std::atomic<bool> audioPending_{false};
    std::atomic<long long> received_{0};
    modem::AudioGapCounts gaps_;
    // Output gaps heard in a transmission, what the window last showed, and whether the
    // previous exchange was sending.
    std::uint64_t txGaps_ = 0, shownTxGaps_ = 0;
    bool wasSending_ = false;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

// The Spanish text of an audio failure code.
QString audioErrorText(int code);
// The Spanish text of any modem error code (OnError), audio failures included.
QString modemErrorText(int code);

} // namespace zel::digital
