#pragma once
// Where the modem's audio comes from and goes to: a sound card (PortAudio) or memory and
// WAV files for tests. The modem side is always driven from one thread by exchangeAudio.

#include "modem_front_end.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zel::modem {

// Gaps in the audio since a card opened: times it played silence in the middle of the
// transmit audio (the card or the ring ahead of it ran dry) and times recorded audio was lost.
struct AudioGapCounts {
    std::uint64_t outputUnderflows = 0;
    std::uint64_t inputOverflows = 0;
    bool operator==(const AudioGapCounts&) const = default;
};

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;
    virtual int sampleRate() const = 0;
    // Recorded samples, up to out.size(); returns how many.
    virtual std::size_t read(std::span<float> out) = 0;
    // Samples to play; returns how many were taken.
    virtual std::size_t write(std::span<const float> in) = 0;
    // Samples queued for playing and not yet played.
    virtual std::size_t queuedForPlaying() const = 0;
    // A ModemErrorCode that happened since the last call (input lost, output ran dry), or 0.
    virtual int takeError() { return 0; }
    virtual AudioGapCounts gapCounts() const { return {}; }
};

// Tells a card whose callback stopped coming: the card, or the sound server behind it, is
// gone although nothing reported an error. Looked at with the number of callbacks so far and
// a time in milliseconds; stalled once the number has not moved for `limitMs`.
class CallbackWatch {
  public:
    explicit CallbackWatch(std::int64_t limitMs) : limitMs_(limitMs) {}
    void restart(std::int64_t nowMs) {
        lastCount_ = 0;
        lastMoveMs_ = nowMs;
    }
    bool stalled(std::uint64_t callbacks, std::int64_t nowMs) {
        if (callbacks != lastCount_) {
            lastCount_ = callbacks;
            lastMoveMs_ = nowMs;
            return false;
        }
        return nowMs - lastMoveMs_ >= limitMs_;
    }

  private:
    std::int64_t limitMs_;
    std::uint64_t lastCount_ = 0;
    std::int64_t lastMoveMs_ = 0;
};

// Moves everything recorded into the front end, then tops the playing queue up to
// `playAheadSamples` with the front end's transmit audio. Returns the error taken from the
// device (0 when none).
int exchangeAudio(AudioDevice& device, ModemFrontEnd& frontEnd, std::size_t playAheadSamples);

} // namespace zel::modem
