#include "audio_device.h"

#include <vector>

namespace zel::modem {

int exchangeAudio(AudioDevice& device, ModemFrontEnd& frontEnd, std::size_t playAheadSamples) {
    std::vector<float> block(1024);
    for (;;) {
        const std::size_t n = device.read(block);
        if (n == 0) break;
        frontEnd.pushRx(std::span<const float>(block.data(), n));
    }
    const std::size_t queued = device.queuedForPlaying();
    if (queued < playAheadSamples) {
        std::vector<float> out(playAheadSamples - queued);
        frontEnd.pullTx(out);
        device.write(out);
    }
    return device.takeError();
}

} // namespace zel::modem
