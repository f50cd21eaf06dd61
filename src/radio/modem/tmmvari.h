#pragma once
// TMMVARI: one sound-card modem channel with the properties, methods and events the
// digital-modes window drives. Several channels may share one ModemFrontEnd (one sound
// card): the main modem and the two hidden scanners hear the same filtered audio and the
// same spectrum. Audio goes in with pushRx and out with pullTx; the number of samples is
// the only clock; events are plain callbacks fired from inside those calls or the setters.
//
// Units of our own:
//  - wSN: signal-to-noise ratio of the signal at the carrier, in a 2500 Hz reference
//    bandwidth, in whole dB, plus 26, clamped to 0..37 (so the window shows -26..+11 dB).
//    Signal power is the power above the noise floor across the mode's occupied band,
//    taken from the shared spectrum; the noise is the local floor of that spectrum.
//  - wSQLevel and the squelch meter: hundredths of a dB of the same signal power over the
//    noise in the mode's reference bandwidth (the symbol rate for PSK, i.e. Es/N0);
//    0..2000. The window's squelch bar (0..20, times 100) therefore reads in dB.
//  - wAFCLevel: the AFC only re-centres onto a signal at least this many dB above the noise
//    (same measure as the squelch); wAFCWidth: how far (Hz) each side of the carrier it looks.

#include "dsp_util.h"
#include "mode_codec.h"
#include "modem_front_end.h"
#include "modem_property.h"
#include "text_charset.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zel::modem {

enum ModemErrorCode : int {
    kErrorNotActive = 1,        // transmit or tone asked of a modem that is off
    kErrorModeNotAvailable = 2, // the mode number has no decoder/encoder
    kErrorSoundInput = 3,       // the sound card's input failed or could not open
    kErrorSoundOutput = 4,      // the sound card's output failed or could not open
    kErrorInputOverrun = 5,     // received audio was lost
    kErrorOutputUnderrun = 6,   // the card ran out of transmit audio
};

enum TxStateCode : int { kTxReceive = 0, kTxSending = 1, kTxReceiveRequested = 2, kTxWait = 3, kTxTone = 4 };

class TMMVARI final : private FrontEndClient, private DecoderSink, private TxFeed {
  public:
    // A modem alone on its sound card.
    explicit TMMVARI(int cardSampleRate = static_cast<int>(kModemSampleRate));
    // A modem sharing a sound card's front end with others.
    explicit TMMVARI(std::shared_ptr<ModemFrontEnd> frontEnd);
    ~TMMVARI() override;
    TMMVARI(const TMMVARI&) = delete;
    TMMVARI& operator=(const TMMVARI&) = delete;

    // --- getters and setters behind the properties ---
    bool isActive() const { return active_; }
    void setActive(bool on);
    bool isRxEnabled() const { return rxEnabled_; }
    void setRxEnabled(bool on) { rxEnabled_ = on; }
    bool isNet() const { return net_; }
    void setNet(bool on);
    bool isTransmitting() const { return txState_ != kTxReceive; }
    void setTransmitting(bool on);
    bool isReceiveRequested() const { return txState_ == kTxReceiveRequested; }
    void setReceiveRequested(bool on);
    bool isAfcOn() const { return afc_; }
    void setAfcOn(bool on) { afc_ = on; }
    int rxCarrier() const { return static_cast<int>(std::lround(carrier_)); }
    void setRxCarrier(int hz);
    int signalQuality() const;
    int squelchLevel() const { return squelchLevel_; }
    void setSquelchLevel(int level);
    int mode() const { return mode_; }
    void setMode(int mode);
    double speed() const { return speed_; }
    void setSpeed(double baud);
    int afcWidth() const { return afcWidth_; }
    void setAfcWidth(int hz);
    int afcLevel() const { return afcLevel_; }
    void setAfcLevel(int level);
    int modGain() const { return modGain_; }
    void setModGain(int gain);
    int collectType() const { return collectType_; }
    void setCollectType(int type);
    int defaultCharset() const { return kCharsetAnsi; }
    int charset() const { return charset_->charset(); }
    void setCharset(int charset);
    std::uint32_t handle() const { return handle_; }

    // --- properties ---
    Property<TMMVARI, bool, &TMMVARI::isActive, &TMMVARI::setActive> bActive{this};
    Property<TMMVARI, bool, &TMMVARI::isRxEnabled, &TMMVARI::setRxEnabled> bRxEnabled{this};
    Property<TMMVARI, bool, &TMMVARI::isNet, &TMMVARI::setNet> bNET{this};
    Property<TMMVARI, bool, &TMMVARI::isTransmitting, &TMMVARI::setTransmitting> bTX{this};
    Property<TMMVARI, bool, &TMMVARI::isReceiveRequested, &TMMVARI::setReceiveRequested> bReqRX{this};
    Property<TMMVARI, bool, &TMMVARI::isAfcOn, &TMMVARI::setAfcOn> bAFC{this};
    Property<TMMVARI, int, &TMMVARI::rxCarrier, &TMMVARI::setRxCarrier> wRxCarrier{this};
    ReadOnlyProperty<TMMVARI, int, &TMMVARI::signalQuality> wSN{this};
    Property<TMMVARI, int, &TMMVARI::squelchLevel, &TMMVARI::setSquelchLevel> wSQLevel{this};
    Property<TMMVARI, int, &TMMVARI::mode, &TMMVARI::setMode> wMode{this};
    Property<TMMVARI, double, &TMMVARI::speed, &TMMVARI::setSpeed> dblSpeed{this};
    Property<TMMVARI, int, &TMMVARI::afcWidth, &TMMVARI::setAfcWidth> wAFCWidth{this};
    Property<TMMVARI, int, &TMMVARI::afcLevel, &TMMVARI::setAfcLevel> wAFCLevel{this};
    Property<TMMVARI, int, &TMMVARI::modGain, &TMMVARI::setModGain> wModGain{this};
    Property<TMMVARI, int, &TMMVARI::collectType, &TMMVARI::setCollectType> wCollectType{this};
    ReadOnlyProperty<TMMVARI, int, &TMMVARI::defaultCharset> wDefaultCharset{this};
    Property<TMMVARI, int, &TMMVARI::charset, &TMMVARI::setCharset> wCharset{this};
    ReadOnlyProperty<TMMVARI, std::uint32_t, &TMMVARI::handle> dwHandle{this};

    // --- methods ---
    void SendText(std::string_view utf8); // queues text for transmission
    void SendTone();                      // tuning tone on the transmit carrier
    void AddNotchFreq(int hz);
    void DeleteNotch(int index); // -1 removes all

    // --- events ---
    std::function<void(int nIndex, const std::string& strChar, int wChar)> OnRxChar;
    std::function<void(int nIndex, int wFreq)> OnRxCarrier;
    std::function<void(int& wChar)> OnGetTxChar;
    std::function<void(int wTX)> OnPTT;
    std::function<void(int wState)> OnTxState;
    std::function<void()> OnDrawFFT;
    std::function<void()> OnDrawWave;
    std::function<void(int nErrorCode)> OnError;

    // --- audio ---
    void pushRx(std::span<const float> samples) { frontEnd_->pushRx(samples); }
    void pullTx(std::span<float> out) { frontEnd_->pullTx(out); }
    const std::shared_ptr<ModemFrontEnd>& frontEnd() const { return frontEnd_; }
    void reportError(int code); // from the audio backend

    // Transmitted characters come back through OnRxChar as they go on air (on by default).
    void setEchoTransmitted(bool on) { echoTransmitted_ = on; }
    // Samples of silence pulled after the last transmitted sample before the transmitter is
    // unkeyed: set it to the audio queued ahead of the card, so the tail is not cut.
    void setPttTailSamples(std::size_t samples) { pttTailSamples_ = samples; }

    // --- what the views draw ---
    const std::vector<float>& spectrumDb() const { return frontEnd_->spectrum().latestDb(); }
    double spectrumBinHz() const { return frontEnd_->spectrum().binHz(); }
    std::vector<float> waveData() const; // per wCollectType: sync points (x, y pairs) or wave
    const std::vector<double>& notchFrequencies() const { return frontEnd_->notches(); }
    int squelchMetric() const { return squelchMetric_; }
    bool squelchOpen() const { return squelchOpen_; }
    double carrierHz() const { return carrier_; }

    static TMMVARI* fromHandle(std::uint32_t handle);

  private:
    // FrontEndClient
    void onReceivedAudio(std::span<const float> audio) override;
    void onSpectrumFrame() override;
    void addTransmitAudio(std::span<float> mix) override;
    // DecoderSink
    void decodedByte(std::uint8_t byte) override;
    void frequencyError(double errorHz, double weight) override;
    // TxFeed
    std::optional<std::uint8_t> nextByte() override;
    bool endRequested() const override { return txState_ == kTxReceiveRequested; }
    void byteSent(std::uint8_t byte) override;

    void rebuildDecoder();
    void moveCarrier(double hz);
    void reportCarrierIfMoved();
    void updateSquelch();
    void coarseAfc();
    void finishTransmit();
    void fireTxState(int state);
    void emitChar(const ReceivedChar& c);
    double windowPower(double centreHz, const SignalShape& shape) const;

    std::shared_ptr<ModemFrontEnd> frontEnd_;
    std::uint32_t handle_ = 0;
    bool active_ = false;
    bool rxEnabled_ = true;
    bool net_ = true;
    bool afc_ = true;
    double carrier_ = 1000.0;
    double txCarrier_ = 1000.0;
    int reportedCarrier_ = 1000;
    int squelchLevel_ = 300;
    int mode_ = kModeBpsk;
    double speed_ = 31.25;
    int afcWidth_ = 50;
    int afcLevel_ = 6;
    int modGain_ = 16384;
    int collectType_ = 0;
    bool echoTransmitted_ = true;
    std::unique_ptr<TextCharset> charset_;
    std::unique_ptr<TextCharset> echoCharset_;

    std::unique_ptr<ModeDecoder> decoder_;
    Oscillator rxOscillator_;
    std::vector<Complex> baseband_;
    double squelchSignal_ = 0;
    bool squelchFresh_ = true;
    int squelchMetric_ = 0;
    bool squelchOpen_ = false;
    int afcAgreeingFrames_ = 0;
    double afcPendingTarget_ = 0;
    // The carrier has been placed on the signal being heard: another jump then needs a place
    // well beyond the decoder's own pull-in. A placement the squelch does not open on within a
    // second or so found nothing, and is forgotten.
    bool afcPlaced_ = false;
    int framesSincePlaced_ = 0;
    double afcMeasurements_ = 0;
    int unlockedFrames_ = 0;

    int txState_ = kTxReceive;
    std::unique_ptr<ModeEncoder> encoder_;
    Oscillator txOscillator_;
    std::vector<Complex> txBaseband_;
    std::deque<std::uint8_t> txQueue_;
    bool pttKeyed_ = false;
    bool generating_ = false;
    bool abortPending_ = false;
    std::size_t pttTailSamples_ = 0;
    bool draining_ = false;
    std::size_t drainLeft_ = 0;
    long long toneSamples_ = 0;
};

} // namespace zel::modem
