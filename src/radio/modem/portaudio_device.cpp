#include "portaudio_device.h"
#include "tmmvari.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace zel::modem {

namespace {

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void ignoreAlsa(const char*, int, const char*, int, const char*, ...) {}
void ignoreJack(const char*) {}

// PortAudio asks every back end for its cards: ALSA tells of each configuration entry it
// cannot use and JACK that no server runs, on the terminal, whenever the sound system is
// started, although nothing is wrong. Those libraries' own texts are left out; a card that
// cannot be opened is still reported, in the program's words, by `open`.
void quietSoundLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        snd_lib_error_set_handler(ignoreAlsa);
        jack_set_error_function(ignoreJack);
        jack_set_info_function(ignoreJack);
    });
}

bool startPortAudio() {
    quietSoundLibraries();
    return Pa_Initialize() == paNoError;
}

PaStreamParameters monoStream(PaDeviceIndex device, double latencySeconds) {
    PaStreamParameters p{};
    p.device = device;
    p.channelCount = 1;
    p.sampleFormat = paFloat32;
    p.suggestedLatency = latencySeconds;
    return p;
}

} // namespace

PortAudioDevice::PortAudioDevice() {
    initialised_ = startPortAudio();
}

PortAudioDevice::~PortAudioDevice() {
    close();
    if (initialised_) Pa_Terminate();
}

std::vector<SoundCardInfo> PortAudioDevice::listCards() {
    std::vector<SoundCardInfo> cards;
    if (!startPortAudio()) return cards;
    const int count = Pa_GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (!info) continue;
        cards.push_back({i, info->name ? info->name : "", info->maxInputChannels, info->maxOutputChannels,
                         info->defaultSampleRate});
    }
    Pa_Terminate();
    return cards;
}

bool PortAudioDevice::open(int inputCard, int outputCard, int sampleRate, std::string& error,
                           double latencySeconds) {
    close();
    if (!initialised_) {
        error = "No se puede iniciar el sistema de sonido";
        return false;
    }
    const PaDeviceIndex in = inputCard >= 0 ? inputCard : Pa_GetDefaultInputDevice();
    const PaDeviceIndex out = outputCard >= 0 ? outputCard : Pa_GetDefaultOutputDevice();
    if (in == paNoDevice || out == paNoDevice || in >= Pa_GetDeviceCount() || out >= Pa_GetDeviceCount()) {
        error = "No hay tarjeta de sonido disponible";
        return false;
    }
    sampleRate_ = sampleRate;
    // Two seconds each way: the modem side may be late by a good deal before anything is lost.
    input_ = std::make_unique<SpscRing>(static_cast<std::size_t>(sampleRate) * 2);
    output_ = std::make_unique<SpscRing>(static_cast<std::size_t>(sampleRate) * 2);
    callbacks_ = 0;
    outputUnderflows_ = 0;
    inputOverflows_ = 0;
    started_ = false;
    failed_ = false;
    PaStream* stream = nullptr;
    {
        // The sound server client's threads inside the ALSA plugin are started here and take
        // this thread's scheduling: the real-time class where the system allows, so that on a
        // busy machine they run first instead of waiting longer than the card holds.
        const RealtimeWhile startingThreads(kCardThreadsPriority);
        // Where real time is refused, the card's threads wait their turn behind every other
        // program's: only a deeper buffer rides that out.
        if (!startingThreads.raised()) latencySeconds = std::max(latencySeconds, kOrdinaryClassLatency);
        const PaStreamParameters inParams =
            monoStream(in, std::max(Pa_GetDeviceInfo(in)->defaultLowInputLatency, latencySeconds));
        const PaStreamParameters outParams =
            monoStream(out, std::max(Pa_GetDeviceInfo(out)->defaultLowOutputLatency, latencySeconds));
        const PaError result =
            Pa_OpenStream(&stream, &inParams, &outParams, sampleRate, paFramesPerBufferUnspecified, paClipOff,
                          reinterpret_cast<PaStreamCallback*>(&PortAudioDevice::callback), this);
        if (result != paNoError) {
            error = std::string("No se puede abrir la tarjeta de sonido: ") + Pa_GetErrorText(result);
            return false;
        }
    }
    // PortAudio's own thread starts in the ordinary class: until the card records, it polls
    // without rest (two seconds through the pulse plugin), which in the real-time class would
    // hold a core from every other program. The callback moves it up once audio comes in.
    if (const PaError started = Pa_StartStream(stream); started != paNoError) {
        Pa_CloseStream(stream);
        error = std::string("No se puede arrancar la tarjeta de sonido: ") + Pa_GetErrorText(started);
        return false;
    }
    stream_ = stream;
    watch_.restart(nowMs());
    return true;
}

double PortAudioDevice::outputLatencySeconds() const {
    if (!stream_) return 0;
    const PaStreamInfo* info = Pa_GetStreamInfo(static_cast<PaStream*>(stream_));
    return info ? info->outputLatency : 0;
}

void PortAudioDevice::close() {
    if (!stream_) return;
    // A card that failed has nothing left to play out, and waiting for it may never end.
    if (failed_)
        Pa_AbortStream(static_cast<PaStream*>(stream_));
    else
        Pa_StopStream(static_cast<PaStream*>(stream_));
    Pa_CloseStream(static_cast<PaStream*>(stream_));
    stream_ = nullptr;
}

int PortAudioDevice::callback(const void* input, void* output, unsigned long frames, const void*,
                              unsigned long statusFlags, void* self) {
    auto* device = static_cast<PortAudioDevice*>(self);
    device->callbacks_.fetch_add(1, std::memory_order_relaxed);
    // The card's own reports: it played silence because this callback came late, or it
    // dropped recorded audio.
    if (statusFlags & paOutputUnderflow) device->outputUnderflows_.fetch_add(1, std::memory_order_relaxed);
    if (statusFlags & paInputOverflow) device->inputOverflows_.fetch_add(1, std::memory_order_relaxed);
    if (input && !(statusFlags & paInputUnderflow) && !device->started_.load(std::memory_order_relaxed)) {
        preferRealtime(kCardThreadsPriority);
        device->started_.store(true, std::memory_order_relaxed);
    }
    if (input) {
        const std::span<const float> in(static_cast<const float*>(input), frames);
        if (device->input_->write(in) < frames) {
            device->inputLost_ = true;
            device->inputOverflows_.fetch_add(1, std::memory_order_relaxed);
        }
    }
    if (output) {
        const std::span<float> out(static_cast<float*>(output), frames);
        const std::size_t got = device->output_->read(out);
        std::fill(out.begin() + static_cast<long>(got), out.end(), 0.0f);
        if (got < frames && device->playing_.exchange(false)) {
            device->outputDry_ = true;
            device->outputUnderflows_.fetch_add(1, std::memory_order_relaxed);
        }
        if (got == frames) device->playing_ = true;
    }
    return paContinue;
}

int PortAudioDevice::takeError() {
    if (stream_ && !failed_) {
        // A stream that ended by itself, or a callback that stopped coming: the card is gone.
        if (Pa_IsStreamActive(static_cast<PaStream*>(stream_)) != 1 ||
            watch_.stalled(callbacks_.load(std::memory_order_relaxed),
                           started_.load(std::memory_order_relaxed), nowMs())) {
            failed_ = true;
            return kErrorSoundOutput;
        }
    }
    if (inputLost_.exchange(false)) return kErrorInputOverrun;
    if (outputDry_.exchange(false)) return kErrorOutputUnderrun;
    return 0;
}

AudioGapCounts PortAudioDevice::gapCounts() const {
    return {outputUnderflows_.load(std::memory_order_relaxed),
            inputOverflows_.load(std::memory_order_relaxed)};
}

} // namespace zel::modem
