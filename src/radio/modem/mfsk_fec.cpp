/*
 * Implements the MFSK code's encoder and interleaver. mfskPairOf takes the parity of the seven-bit
 * register under each generator mask. The encoder shifts each input bit into that register before
 * asking for the pair. The interleaver keeps size × size cells per stage and passes the symbol's
 * bits through every stage in turn.
 */
#include "mfsk_fec.h"

#include <algorithm>
#include <bit>

namespace zel::modem {

namespace {
constexpr unsigned kGenerator1 = 0x6d;
constexpr unsigned kGenerator2 = 0x4f;

} // namespace

int mfskPairOf(unsigned sevenBits) {
    // Parity of each masked register; e.g. register 1 meets bit 0 of both 0x6d and 0x4f, giving 3.
    return (std::popcount(sevenBits & kGenerator1) & 1) | ((std::popcount(sevenBits & kGenerator2) & 1) << 1);
}

int MfskConvolutionalEncoder::encode(bool bit) {
    // Only seven bits are kept, so the oldest input drops out after seven calls.
    state_ = ((state_ << 1) | (bit ? 1u : 0u)) & 0x7F;
    return mfskPairOf(state_);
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
            // Every row moves one column left before the new bit enters at the right edge.
            for (int column = 0; column < size_ - 1; ++column)
                cell(stage, row, column) = cell(stage, row, column + 1);
            cell(stage, row, size_ - 1) = cells[row];
        }
        for (int row = 0; row < size_; ++row)
            cells[row] = reverse_ ? cell(stage, row, row) : cell(stage, row, size_ - row - 1);
    }
}

unsigned MfskInterleaver::applyBits(unsigned bits) {
    // Holds at most eight cells, so size_ must not exceed 8.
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
