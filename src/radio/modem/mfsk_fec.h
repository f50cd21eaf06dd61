#pragma once
// The error protection of MFSK as the common MFSK modes send it: the rate-1/2, K=7
// convolutional code with the NASA generators 0x6d and 0x4f (first the 0x6d output, then
// the 0x4f one; the newest input bit in bit 0 of the register), and the diagonal
// interleaver of `bitsPerSymbol` x `bitsPerSymbol` cells, ten stages deep.

#include <array>
#include <cstdint>
#include <vector>

#include "convolutional_code.h"

namespace zel::modem {

class MfskConvolutionalEncoder {
  public:
    // Both output bits of one input bit: bit 0 for generator 0x6d, bit 1 for 0x4f.
    int encode(bool bit);
    void reset() { state_ = 0; }

  private:
    unsigned state_ = 0;
};

// Both output bits of the MFSK code for a seven-bit register.
int mfskPairOf(unsigned sevenBits);

// Soft-decision Viterbi decoder for that code.
class MfskViterbiDecoder : public SoftViterbi<7, mfskPairOf> {
  public:
    explicit MfskViterbiDecoder(int depth = 45) : SoftViterbi(depth) {}
};

// Forward (sending) or reverse (receiving) diagonal interleaver. Works on one symbol's bits
// at a time, most significant (first sent) bit first.
class MfskInterleaver {
  public:
    MfskInterleaver(int size, int depth, bool reverse);
    void apply(float* cells); // `size` cells, replaced in place
    unsigned applyBits(unsigned bits);
    void reset();
    // Symbols every bit is held back, sender and receiver together.
    static int delaySymbols(int size, int depth) { return (size - 1) * depth; }

  private:
    float& cell(int stage, int row, int column) {
        return table_[static_cast<std::size_t>((stage * size_ + row) * size_ + column)];
    }
    int size_;
    int depth_;
    bool reverse_;
    std::vector<float> table_;
};

} // namespace zel::modem
