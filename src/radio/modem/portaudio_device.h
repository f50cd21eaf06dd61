#pragma once
// The sound card through PortAudio: one full-duplex mono stream whose callback only moves
// samples between the card and two lock-free rings; the modem runs on the caller's thread
// through exchangeAudio.

#include "audio_device.h"
#include "spsc_ring.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace zel::modem {

struct SoundCardInfo {
    int index;
    std::string name;
    int inputChannels;
    int outputChannels;
    double defaultSampleRate;
};

class PortAudioDevice final : public AudioDevice {
  public:
    PortAudioDevice();
    ~PortAudioDevice() override;
    PortAudioDevice(const PortAudioDevice&) = delete;
    PortAudioDevice& operator=(const PortAudioDevice&) = delete;

    static std::vector<SoundCardInfo> listCards();
    // Opens the cards (-1: the system's default) at `sampleRate` (8000, 11025, 44100, 48000...)
    // with `latencySeconds` of buffering in the card (0: the card's low default). The caller
    // queues audio that far ahead anyway; a card buffering as much rides out a late callback
    // instead of playing a gap. On failure returns false and sets `error` to a Spanish message.
    bool open(int inputCard, int outputCard, int sampleRate, std::string& error, double latencySeconds = 0);
    void close();
    bool isOpen() const { return stream_ != nullptr; }
    // The output buffering the card granted, in seconds (0 when closed).
    double outputLatencySeconds() const override;
    // The real-time priority of the threads that carry the card's audio, where allowed.
    static constexpr int kCardThreadsPriority = 4;

    int sampleRate() const override { return sampleRate_; }
    std::size_t read(std::span<float> out) override { return input_ ? input_->read(out) : 0; }
    std::size_t write(std::span<const float> in) override { return output_ ? output_->write(in) : 0; }
    std::size_t queuedForPlaying() const override { return output_ ? output_->available() : 0; }
    // Also reports a stream that stopped or whose callback stopped coming (the card was
    // unplugged, the sound server went away) as a failed output.
    int takeError() override;
    AudioGapCounts gapCounts() const override;
    // Whether the card has brought recorded audio since it was opened: it plays and records
    // in step from then on.
    bool recording() const { return started_.load(std::memory_order_relaxed); }
    // How long the callback may stay away before the card counts as gone, once it has started
    // and while it is still starting.
    static constexpr std::int64_t kStallLimitMs = 4000;
    static constexpr std::int64_t kStartLimitMs = 20000;

  private:
    static int callback(const void* input, void* output, unsigned long frames, const void* timeInfo,
                        unsigned long statusFlags, void* self);

    void* stream_ = nullptr;
    bool initialised_ = false;
    int sampleRate_ = 8000;
    std::unique_ptr<SpscRing> input_;
    std::unique_ptr<SpscRing> output_;
    std::atomic<bool> inputLost_{false};
    std::atomic<bool> outputDry_{false};
    std::atomic<bool> playing_{false}; // output has had real audio since the last dry spell
    std::atomic<std::uint64_t> callbacks_{0};
    std::atomic<std::uint64_t> outputUnderflows_{0};
    std::atomic<std::uint64_t> inputOverflows_{0};
    std::atomic<bool> started_{false}; // a callback has brought recorded audio
    CallbackWatch watch_{kStallLimitMs, kStartLimitMs};
    bool failed_ = false;
};

} // namespace zel::modem
