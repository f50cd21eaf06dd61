#include "convolutional_code.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace zel::modem {

namespace {
constexpr unsigned kPoly1 = 0x17;
constexpr unsigned kPoly2 = 0x19;
} // namespace

int convolutionalOutput(unsigned state) {
    return (std::popcount(state & kPoly1) & 1) | ((std::popcount(state & kPoly2) & 1) << 1);
}

int ConvolutionalEncoder::encode(bool bit) {
    state_ = ((state_ << 1) | (bit ? 1u : 0u)) & 0x1F;
    return convolutionalOutput(state_);
}

ViterbiDecoder::ViterbiDecoder(int depth) : depth_(depth), history_(static_cast<std::size_t>(depth + 1)) {
    reset();
}

void ViterbiDecoder::reset() {
    metric_.fill(0.0f);
    for (auto& h : history_)
        h.fill(0);
    head_ = 0;
    steps_ = 0;
}

int ViterbiDecoder::step(const std::array<float, 4>& codeMetric) {
    // State s (4 bits) holds the last four inputs, newest in bit 0. From previous state p with
    // input b the new state is ((p << 1) | b) & 15 and the code depends on the five bits
    // (p << 1) | b.
    std::array<float, kStates> next;
    auto& survivors = history_[static_cast<std::size_t>(head_)];
    for (unsigned s = 0; s < kStates; ++s) {
        const unsigned input = s & 1u;
        const unsigned p0 = s >> 1;        // oldest bit of the previous state was 0
        const unsigned p1 = (s >> 1) | 8u; // ... or 1
        const float m0 =
            metric_[p0] + codeMetric[static_cast<std::size_t>(convolutionalOutput((p0 << 1) | input))];
        const float m1 =
            metric_[p1] + codeMetric[static_cast<std::size_t>(convolutionalOutput((p1 << 1) | input))];
        if (m0 >= m1) {
            next[s] = m0;
            survivors[s] = static_cast<std::uint8_t>(p0);
        } else {
            next[s] = m1;
            survivors[s] = static_cast<std::uint8_t>(p1);
        }
    }
    // Keep the metrics small: only their differences matter.
    const float best = *std::max_element(next.begin(), next.end());
    for (unsigned s = 0; s < kStates; ++s)
        metric_[s] = next[s] - best;

    const int size = static_cast<int>(history_.size());
    const int current = head_;
    head_ = (head_ + 1) % size;
    if (++steps_ <= depth_) return -1;

    unsigned state =
        static_cast<unsigned>(std::max_element(metric_.begin(), metric_.end()) - metric_.begin());
    int index = current;
    for (int i = 0; i < depth_; ++i) {
        state = history_[static_cast<std::size_t>(index)][state];
        index = (index - 1 + size) % size;
    }
    // `state` is now the state after the step `depth_` steps ago; its bit 0 is that input.
    return static_cast<int>(state & 1u);
}

} // namespace zel::modem
