#pragma once
// Rational polyphase resampler between the sound card's rate and the modem's 8000 Hz
// (48000 and 44100 Hz cards, and any other integer rate).

#include <cstdint>
#include <span>
#include <vector>

namespace zel::modem {

class RationalResampler {
  public:
    RationalResampler(int inputRate, int outputRate);
    // Appends the output produced by `input` to `output`.
    void process(std::span<const float> input, std::vector<float>& output);
    bool passThrough() const { return up_ == 1 && down_ == 1; }
    void reset();

  private:
    int up_ = 1;
    int down_ = 1;
    int tapsPerPhase_ = 1;
    std::vector<float> phases_;  // phase p: taps p, p+up, p+2up ... stored contiguously
    std::vector<float> history_; // doubled ring of the last tapsPerPhase_ inputs
    int position_ = 0;
    std::int64_t inputCount_ = 0;
    std::int64_t nextOutputAt_ = 0; // on the up-sampled grid
};

} // namespace zel::modem
