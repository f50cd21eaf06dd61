#pragma once
// Where the modem's audio comes from and goes to: a sound card (PortAudio) or memory and
// WAV files for tests. The modem side is always driven from one thread by exchangeAudio.

#include "modem_front_end.h"

#include <cstddef>
#include <span>
#include <string>

namespace zel::modem {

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
};

// Moves everything recorded into the front end, then tops the playing queue up to
// `playAheadSamples` with the front end's transmit audio. Returns the error taken from the
// device (0 when none).
int exchangeAudio(AudioDevice& device, ModemFrontEnd& frontEnd, std::size_t playAheadSamples);

} // namespace zel::modem
