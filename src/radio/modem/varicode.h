#pragma once
// PSK31 varicode: codes for bytes 0..127 as defined for PSK31, and the usual extension for
// 128..255 (the unused code words in order of length, then of value). Code words start and
// end with a 1 and never hold "00"; on air each is followed by "00".

#include <cstdint>
#include <string_view>

namespace zel::modem::varicode {

// The code word of a byte as a string of '0' and '1', most significant bit first.
std::string_view encode(std::uint8_t byte);

// The byte of a code word held in the low `length` bits of `bits` (first bit sent is the
// most significant), or -1 when it is no code word.
int decode(std::uint32_t bits, int length);

// Assembles bytes from received bits.
class BitDecoder {
  public:
    // Returns the byte completed by this bit, or -1.
    int push(bool bit);
    void reset() {
        bits_ = 0;
        length_ = 0;
        lastWasZero_ = false;
    }

  private:
    std::uint32_t bits_ = 0;
    int length_ = 0;
    bool lastWasZero_ = false;
};

} // namespace zel::modem::varicode
