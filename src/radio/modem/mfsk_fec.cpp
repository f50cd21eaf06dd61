#include "mfsk_fec.h"

#include <algorithm>
#include <bit>

namespace zel::modem {

namespace {
constexpr unsigned kGenerator1 = 0x6d;
constexpr unsigned kGenerator2 = 0x4f;

int pairOf(unsigned sevenBits) {
    return (std::popcount(sevenBits & kGenerator1) & 1) | ((std::popcount(sevenBits & kGenerator2) & 1) << 1);
}
} // namespace

int MfskConvolutionalEncoder::encode(bool bit) {
    state_ = ((state_ << 1) | (bit ? 1u : 0u)) & 0x7F;
    return pairOf(state_);
}

MfskViterbiDecoder::MfskViterbiDecoder(int depth)
    : depth_(depth), history_(static_cast<std::size_t>(depth + 1)) {
    reset();
}

void MfskViterbiDecoder::reset() {
    metric_.fill(0.0f);
    for (auto& h : history_)
        h.fill(0);
    head_ = 0;
    steps_ = 0;
    quality_ = 0;
}

int MfskViterbiDecoder::step(const std::array<float, 4>& pairMetric) {
    // A state holds the last six inputs, newest in bit 0; the pair of a step depends on the
    // previous state and the new bit, seven bits in all.
    std::array<float, kStates> next;
    auto& survivors = history_[static_cast<std::size_t>(head_)];
    for (unsigned s = 0; s < kStates; ++s) {
        const unsigned input = s & 1u;
        const unsigned p0 = s >> 1;
        const unsigned p1 = (s >> 1) | 32u;
        const float m0 = metric_[p0] + pairMetric[static_cast<std::size_t>(pairOf((p0 << 1) | input))];
        const float m1 = metric_[p1] + pairMetric[static_cast<std::size_t>(pairOf((p1 << 1) | input))];
        if (m0 >= m1) {
            next[s] = m0;
            survivors[s] = static_cast<std::uint8_t>(p0);
        } else {
            next[s] = m1;
            survivors[s] = static_cast<std::uint8_t>(p1);
        }
    }
    const auto bestAt = std::max_element(next.begin(), next.end());
    const float best = *bestAt;
    quality_ += (best - quality_) / 32.0f; // the previous best was normalised to zero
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
    return static_cast<int>(state & 1u);
}

MfskInterleaver::MfskInterleaver(int size, int depth, bool reverse)
    : size_(size), depth_(depth), reverse_(reverse),
      table_(static_cast<std::size_t>(size * size * depth), 0.0f) {}

void MfskInterleaver::reset() {
    std::fill(table_.begin(), table_.end(), 0.0f);
}

void MfskInterleaver::apply(float* cells) {
    for (int stage = 0; stage < depth_; ++stage) {
        for (int row = 0; row < size_; ++row) {
            for (int column = 0; column < size_ - 1; ++column)
                cell(stage, row, column) = cell(stage, row, column + 1);
            cell(stage, row, size_ - 1) = cells[row];
        }
        for (int row = 0; row < size_; ++row)
            cells[row] = reverse_ ? cell(stage, row, row) : cell(stage, row, size_ - row - 1);
    }
}

unsigned MfskInterleaver::applyBits(unsigned bits) {
    std::array<float, 8> cells{};
    for (int i = 0; i < size_; ++i)
        cells[static_cast<std::size_t>(i)] = static_cast<float>((bits >> (size_ - i - 1)) & 1u);
    apply(cells.data());
    unsigned out = 0;
    for (int i = 0; i < size_; ++i)
        out = (out << 1) | (cells[static_cast<std::size_t>(i)] > 0.5f ? 1u : 0u);
    return out;
}

} // namespace zel::modem
