/*
 * Runs both audio directions for one card. Received card-rate audio is resampled to the modem
 * rate, notched, copied into a 512-sample ring and fed to the spectrum. It is handed to every
 * client in pieces that end on frame boundaries, and onSpectrumFrame follows the piece that
 * completes a frame. Transmit is pulled: clients add into a 128-sample modem-rate mix, which is
 * resampled to the card rate and queued until the request can be filled. Clients are stored as raw
 * pointers and must be detached before they are destroyed.
 */
#include "modem_front_end.h"

#include <algorithm>

namespace zel::modem {

namespace {
constexpr std::size_t kWaveLength = 512;
constexpr std::size_t kTxChunk = 128; // modem-rate samples made per step
} // namespace

ModemFrontEnd::ModemFrontEnd(int cardSampleRate)
    : cardRate_(cardSampleRate), rxResampler_(cardSampleRate, static_cast<int>(kModemSampleRate)),
      txResampler_(static_cast<int>(kModemSampleRate), cardSampleRate), notches_(kModemSampleRate),
      spectrum_(kModemSampleRate), wave_(kWaveLength, 0.0f) {}

void ModemFrontEnd::attach(FrontEndClient* client) {
    // Attaching the same client twice leaves one entry.
    if (std::find(clients_.begin(), clients_.end(), client) == clients_.end()) clients_.push_back(client);
}

void ModemFrontEnd::detach(FrontEndClient* client) {
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

void ModemFrontEnd::pushRx(std::span<const float> samples) {
    // The scratch buffer is reused between calls to avoid reallocating.
    rxScratch_.clear();
    rxResampler_.process(samples, rxScratch_);
    processModemRate(rxScratch_);
}

void ModemFrontEnd::processModemRate(std::span<float> samples) {
    std::size_t done = 0;
    while (done < samples.size()) {
        // Cut the block at frame boundaries so each channel has had exactly the audio the
        // spectrum frame covers when it hears about the frame.
        const std::size_t chunk = std::min(samples.size() - done, spectrum_.untilNextFrame());
        std::span<float> part = samples.subspan(done, chunk);
        notches_.process(part.data(), part.size());
        for (float s : part) {
            wave_[wavePos_] = s;
            // wavePos_ always points at the oldest sample, the next one to be overwritten.
            wavePos_ = (wavePos_ + 1) % kWaveLength;
        }
        bool frameDone = false;
        spectrum_.feed(part, frameDone);
        received_ += static_cast<long long>(chunk);
        // A client may detach itself from inside a callback: walk a copy.
        const std::vector<FrontEndClient*> clients = clients_;
        for (FrontEndClient* c : clients)
            c->onReceivedAudio(part);
        if (frameDone)
            for (FrontEndClient* c : clients)
                c->onSpectrumFrame();
        done += chunk;
    }
}

void ModemFrontEnd::pullTx(std::span<float> out) {
    // Samples left over after filling `out` stay queued for the next call.
    while (txReady_.size() < out.size()) {
        // Reset to zeros each round, so the mix is silence when no client adds anything.
        txModem_.assign(kTxChunk, 0.0f);
        const std::vector<FrontEndClient*> clients = clients_;
        for (FrontEndClient* c : clients)
            c->addTransmitAudio(txModem_);
        txCard_.clear();
        txResampler_.process(txModem_, txCard_);
        txReady_.insert(txReady_.end(), txCard_.begin(), txCard_.end());
    }
    for (float& s : out) {
        s = txReady_.front();
        txReady_.pop_front();
    }
}

std::vector<float> ModemFrontEnd::recentWave() const {
    std::vector<float> out(kWaveLength);
    for (std::size_t i = 0; i < kWaveLength; ++i)
        out[i] = wave_[(wavePos_ + i) % kWaveLength];
    return out;
}

} // namespace zel::modem
