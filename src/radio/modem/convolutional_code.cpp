/*
 * Shifts each input bit into bit 0 of a register kept to five bits, so each output depends only on
 * the newest five inputs.
 */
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

} // namespace zel::modem
