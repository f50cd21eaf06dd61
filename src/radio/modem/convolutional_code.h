#pragma once
// Rate-1/2 convolutional code of QPSK31: constraint length 5, generators 0x17 and 0x19.
// The output code of a step is parity(state & 0x17) | parity(state & 0x19) << 1, where the
// state holds the newest input bit in bit 0.

#include <algorithm>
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

// Soft-decision Viterbi decoder for a rate-1/2 code of constraint length K whose output
// pair of a step is `Output(register)`, the register holding the newest input in bit 0.
// Each step takes the likelihood of the four possible pairs (larger is likelier) and, once
// the survivors reach back far enough, gives the input bit decided `depth` steps ago.
template <int K, int (*Output)(unsigned)> class SoftViterbi {
  public:
    explicit SoftViterbi(int depth) : depth_(depth), history_(static_cast<std::size_t>(depth + 1)) {
        reset();
    }

    // Returns 0 or 1 once the decoder has filled its traceback, else -1.
    int step(const std::array<float, 4>& pairMetric) {
        // State s holds the last K-1 inputs; from previous state p with input b the new
        // state is ((p << 1) | b) masked, and the pair depends on the K bits (p << 1) | b.
        std::array<float, kStates> next;
        auto& survivors = history_[static_cast<std::size_t>(head_)];
        for (unsigned s = 0; s < kStates; ++s) {
            const unsigned input = s & 1u;
            const unsigned p0 = s >> 1;
            const unsigned p1 = (s >> 1) | (kStates >> 1);
            const float m0 = metric_[p0] + pairMetric[static_cast<std::size_t>(Output((p0 << 1) | input))];
            const float m1 = metric_[p1] + pairMetric[static_cast<std::size_t>(Output((p1 << 1) | input))];
            if (m0 >= m1) {
                next[s] = m0;
                survivors[s] = static_cast<std::uint8_t>(p0);
            } else {
                next[s] = m1;
                survivors[s] = static_cast<std::uint8_t>(p1);
            }
        }
        // Keep the metrics small: only their differences matter.
        const auto bestAt = std::max_element(next.begin(), next.end());
        const float best = *bestAt;
        growth_ = best; // the previous best was normalised to zero
        quality_ += (best - quality_) / 32.0f;
        for (unsigned s = 0; s < kStates; ++s)
            metric_[s] = next[s] - best;

        const int size = static_cast<int>(history_.size());
        const int current = head_;
        head_ = (head_ + 1) % size;
        if (++steps_ <= depth_) return -1;
        auto state = static_cast<unsigned>(bestAt - next.begin());
        int index = current;
        for (int i = 0; i < depth_; ++i) {
            state = history_[static_cast<std::size_t>(index)][state];
            index = (index - 1 + size) % size;
        }
        // `state` is now the state after the step `depth_` steps ago; its bit 0 is that input.
        return static_cast<int>(state & 1u);
    }

    void reset() {
        metric_.fill(0.0f);
        for (auto& h : history_)
            h.fill(0);
        head_ = 0;
        steps_ = 0;
        quality_ = 0;
        growth_ = 0;
    }
    int delay() const { return depth_; }
    // Average growth of the best path metric per step: high while the pairs are aligned
    // with the code, low when the decoder is fed pairs split across two input bits.
    float quality() const { return quality_; }
    // Growth of the best path metric at the latest step.
    float growth() const { return growth_; }

  private:
    static constexpr unsigned kStates = 1u << (K - 1);
    int depth_;
    std::array<float, kStates> metric_{};
    std::vector<std::array<std::uint8_t, kStates>> history_; // previous state of each survivor
    int head_ = 0;
    long long steps_ = 0;
    float quality_ = 0;
    float growth_ = 0;
};

int convolutionalOutput(unsigned fiveBitState);

// The decoder of the QPSK31 code.
class ViterbiDecoder : public SoftViterbi<5, convolutionalOutput> {
  public:
    explicit ViterbiDecoder(int depth = 40) : SoftViterbi(depth) {}
};

} // namespace zel::modem
