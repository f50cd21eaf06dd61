#pragma once
// Rate-1/2 convolutional code of QPSK31: constraint length 5, generators 0x17 and 0x19.
// The output code of a step is parity(state & 0x17) | parity(state & 0x19) << 1, where the
// state holds the newest input bit in bit 0.

#include <array>
#include <cstdint>
#include <vector>

namespace zel::modem {

class ConvolutionalEncoder {
  public:
    int encode(bool bit);
    void reset() { state_ = 0; }

  private:
    unsigned state_ = 0;
};

// Soft-decision Viterbi decoder. Each step takes the likelihood of the four possible output
// codes (larger is likelier) and, once the survivors reach back far enough, gives the input
// bit decided `depth` steps ago.
class ViterbiDecoder {
  public:
    explicit ViterbiDecoder(int depth = 40);
    // Returns 0 or 1 once the decoder has filled its traceback, else -1.
    int step(const std::array<float, 4>& codeMetric);
    void reset();
    int delay() const { return depth_; }

  private:
    static constexpr int kStates = 16;
    int depth_;
    std::array<float, kStates> metric_{};
    std::vector<std::array<std::uint8_t, kStates>> history_; // previous state of each survivor
    int head_ = 0;
    long long steps_ = 0;
};

int convolutionalOutput(unsigned fiveBitState);

} // namespace zel::modem
