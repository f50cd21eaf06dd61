#pragma once
// The part of the modem that exists once per sound card: rate conversion, notches, the
// spectrum and the wave buffer. Every modem channel on the card (the main decoder and the
// scanners) is a client fed from here, so the audio is filtered and analysed only once.
// Time is the count of samples pushed; nothing here has a clock or a thread.

#include "fft_analyzer.h"
#include "mode_codec.h"
#include "notch_filter.h"
#include "resampler.h"

#include <deque>
#include <span>
#include <vector>

namespace zel::modem {

class FrontEndClient {
  public:
    virtual ~FrontEndClient() = default;
    virtual void onReceivedAudio(std::span<const float> audio) = 0; // at kModemSampleRate
    virtual void onSpectrumFrame() = 0;
    // Adds this client's transmit audio (at kModemSampleRate) into `mix`.
    virtual void addTransmitAudio(std::span<float> mix) = 0;
};

class ModemFrontEnd {
  public:
    explicit ModemFrontEnd(int cardSampleRate = static_cast<int>(kModemSampleRate));
    ModemFrontEnd(const ModemFrontEnd&) = delete;
    ModemFrontEnd& operator=(const ModemFrontEnd&) = delete;

    int cardSampleRate() const { return cardRate_; }
    void attach(FrontEndClient* client);
    void detach(FrontEndClient* client);

    // Received audio at the card's rate, any block size.
    void pushRx(std::span<const float> samples);
    // Transmit audio at the card's rate: fills `out` completely (silence when nobody sends).
    void pullTx(std::span<float> out);

    int addNotch(double hz) { return notches_.add(hz); }
    void deleteNotch(int index) { notches_.remove(index); }
    const std::vector<double>& notches() const { return notches_.frequencies(); }

    const SpectrumAnalyzer& spectrum() const { return spectrum_; }
    // The last 512 received samples at the modem rate, oldest first.
    std::vector<float> recentWave() const;
    long long receivedSamples() const { return received_; }

  private:
    void processModemRate(std::span<float> samples);

    int cardRate_;
    RationalResampler rxResampler_;
    RationalResampler txResampler_;
    NotchBank notches_;
    SpectrumAnalyzer spectrum_;
    std::vector<FrontEndClient*> clients_;
    std::vector<float> rxScratch_;
    std::vector<float> txModem_;
    std::vector<float> txCard_;
    std::deque<float> txReady_;
    std::vector<float> wave_;
    std::size_t wavePos_ = 0;
    long long received_ = 0;
};

} // namespace zel::modem
