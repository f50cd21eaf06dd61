#include "audio_device.h"

#include <pthread.h>
#include <sched.h>

#include <vector>

namespace zel::modem {

bool preferRealtime(int priority) {
    sched_param param{};
    param.sched_priority = priority;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

RealtimeWhile::RealtimeWhile(int priority) {
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &policy_, &param) != 0) return;
    priority_ = param.sched_priority;
    raised_ = preferRealtime(priority);
}

RealtimeWhile::~RealtimeWhile() {
    if (!raised_) return;
    sched_param param{};
    param.sched_priority = priority_;
    pthread_setschedparam(pthread_self(), policy_, &param);
}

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
