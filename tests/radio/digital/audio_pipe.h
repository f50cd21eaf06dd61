#pragma once
// Two sound cards joined by a cable with a little noise on it: what one plays, the other
// records. Safe between the two hosts' pump threads.
#include "radio/modem/audio_device.h"
#include "radio/modem/channel_simulator.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

namespace zel::test {

struct AudioCable {
    std::mutex mutex;
    std::deque<float> toA, toB;
    std::uint32_t seed = 7;
    int openA = 0, openB = 0; // cards open on each end
};

class PipeDevice final : public zel::modem::AudioDevice {
  public:
    PipeDevice(std::shared_ptr<AudioCable> cable, bool sideA, int rate = 8000)
        : cable_(std::move(cable)), sideA_(sideA), rate_(rate) {
        std::lock_guard lock(cable_->mutex);
        ++(sideA_ ? cable_->openA : cable_->openB);
    }
    ~PipeDevice() override {
        std::lock_guard lock(cable_->mutex);
        --(sideA_ ? cable_->openA : cable_->openB);
    }
    int sampleRate() const override { return rate_; }
    // Each exchange of the host hears at most a second: the other side plays as fast as it
    // is pumped, and a listener slower than that (a busy machine) must still come out of its
    // read now and then, as from a card, instead of reading for ever with the host's lock held.
    std::size_t read(std::span<float> out) override {
        std::lock_guard lock(cable_->mutex);
        auto& in = sideA_ ? cable_->toA : cable_->toB;
        const std::size_t n = std::min({out.size(), in.size(), std::size_t(rate_) - heardThisExchange_});
        heardThisExchange_ += n;
        std::copy_n(in.begin(), n, out.begin());
        in.erase(in.begin(), in.begin() + long(n));
        return n;
    }
    std::size_t write(std::span<const float> in) override {
        std::vector<float> block(in.begin(), in.end());
        std::lock_guard lock(cable_->mutex);
        zel::modem::addNoise(block, 0.003, cable_->seed++);
        auto& out = sideA_ ? cable_->toB : cable_->toA;
        out.insert(out.end(), block.begin(), block.end());
        return in.size();
    }
    // With a station listening on the other end, what it has not heard yet is still "in the
    // card": a transmitter never runs ahead of its listener, however slowly a busy machine
    // lets the listener decode. With nobody there, the cable swallows audio at once.
    std::size_t queuedForPlaying() const override {
        std::lock_guard lock(cable_->mutex);
        if ((sideA_ ? cable_->openB : cable_->openA) == 0) return 0;
        return (sideA_ ? cable_->toB : cable_->toA).size();
    }
    int takeError() override {
        heardThisExchange_ = 0; // the last call of an exchange
        return error_.exchange(0);
    }
    void failWith(int code) { error_ = code; }
    zel::modem::AudioGapCounts gapCounts() const override { return {underflows_.load(), overflows_.load()}; }
    void setGaps(std::uint64_t underflows, std::uint64_t overflows) {
        underflows_ = underflows;
        overflows_ = overflows;
    }

  private:
    std::shared_ptr<AudioCable> cable_;
    bool sideA_;
    int rate_;
    std::atomic<int> error_{0};
    std::size_t heardThisExchange_ = 0;
    std::atomic<std::uint64_t> underflows_{0}, overflows_{0};
};

} // namespace zel::test
