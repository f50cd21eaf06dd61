#pragma once
// Audio held in memory, with WAV files to fill it from and save it to. Stands in for a sound
// card in tests and lets a recording be decoded or a transmission be kept.

#include "audio_device.h"

#include <optional>
#include <string>
#include <vector>

namespace zel::modem {

struct WavAudio {
    int sampleRate = 8000;
    std::vector<float> samples; // mono, -1..1
};

// Reads a PCM (8, 16, 24 or 32-bit) or 32-bit float WAV file; channels are averaged to mono.
// On failure returns nothing and sets `error` to a Spanish message.
std::optional<WavAudio> readWavFile(const std::string& path, std::string& error);
// Writes 16-bit mono PCM, replacing the file only once the new one is complete.
bool writeWavFile(const std::string& path, const WavAudio& audio, std::string& error);

class MemoryAudioDevice final : public AudioDevice {
  public:
    explicit MemoryAudioDevice(int sampleRate = 8000) : sampleRate_(sampleRate) {}
    // Recorded audio, handed out `blockSize` samples per read, as a card would.
    void setRecording(std::vector<float> samples, std::size_t blockSize = 512);
    bool recordingDone() const { return readPosition_ >= recording_.size(); }
    // What was written for playing; each exchange counts as played at once.
    const std::vector<float>& played() const { return played_; }

    int sampleRate() const override { return sampleRate_; }
    std::size_t read(std::span<float> out) override;
    std::size_t write(std::span<const float> in) override;
    std::size_t queuedForPlaying() const override { return 0; }

  private:
    int sampleRate_;
    std::vector<float> recording_;
    std::size_t readPosition_ = 0;
    std::size_t blockSize_ = 512;
    bool servedThisCall_ = false;
    std::vector<float> played_;
};

} // namespace zel::modem
