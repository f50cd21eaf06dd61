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
    // What the card itself holds ahead of the air beyond queuedForPlaying, in seconds (its own
    // buffer; 0 for a device without one).
    virtual double outputLatencySeconds() const { return 0; }
};

// Puts the calling thread in the real-time class at `priority` (1..99, below the sound
// server's own), as a sound thread needs on a busy machine: there it runs before any ordinary
// work instead of waiting its turn behind it. Where the system does not allow it (no
// permission) the thread stays as it was; returns whether it was granted.
bool preferRealtime(int priority);

// The calling thread in the real-time class (where allowed) for as long as it lives, and back as
// it was after: the threads it starts meanwhile take that class with them.
class RealtimeWhile {
  public:
    explicit RealtimeWhile(int priority);
    ~RealtimeWhile();
    RealtimeWhile(const RealtimeWhile&) = delete;
    RealtimeWhile& operator=(const RealtimeWhile&) = delete;
    bool raised() const { return raised_; }

  private:
    int policy_ = 0;
    int priority_ = 0;
    bool raised_ = false;
};

// Tells a card whose callback stopped coming: the card, or the sound server behind it, is
// gone although nothing reported an error. Looked at with the number of callbacks so far, whether
// the card has started (brought recorded audio) and a time in milliseconds; stalled once the
// number has not moved for `limitMs`, or for `startLimitMs` while the card is still starting: a
// stream through PulseAudio's ALSA plugin may go quiet after its first buffer until PortAudio
// starts it again, a second or two later and much longer on a busy machine, and a card that is
// slow to start is not a lost one.
class CallbackWatch {
  public:
    CallbackWatch(std::int64_t limitMs, std::int64_t startLimitMs)
        : limitMs_(limitMs), startLimitMs_(startLimitMs) {}
    void restart(std::int64_t nowMs) {
        lastCount_ = 0;
        lastMoveMs_ = nowMs;
    }
    bool stalled(std::uint64_t callbacks, bool started, std::int64_t nowMs) {
        if (callbacks != lastCount_) {
            lastCount_ = callbacks;
            lastMoveMs_ = nowMs;
            return false;
        }
        return nowMs - lastMoveMs_ >= (started ? limitMs_ : startLimitMs_);
    }

  private:
    std::int64_t limitMs_;
    std::int64_t startLimitMs_;
    std::uint64_t lastCount_ = 0;
    std::int64_t lastMoveMs_ = 0;
};

// Moves everything recorded into the front end, then tops the playing queue up to
// `playAheadSamples` with the front end's transmit audio. Returns the error taken from the
// device (0 when none).
int exchangeAudio(AudioDevice& device, ModemFrontEnd& frontEnd, std::size_t playAheadSamples);

} // namespace zel::modem
