#pragma once
// MFSK varicode (IZ8BLY): every byte 0..255 has a code word that starts with 1 and ends
// with at least two zeros, with no other pair of zeros inside; the receiver cuts a word
// off when it sees 0, 0, 1 (the 1 starting the next word).

#include <cstdint>
#include <string_view>

namespace zel::modem::mfskvaricode {

// The code word of a byte as '0' and '1' characters, first bit first.
std::string_view encode(std::uint8_t byte);

// Receives bits and gives back a byte when a code word is complete.
class Decoder {
  public:
    // Returns the byte completed by this bit, or -1.
    int push(int bit);
    void reset() { register_ = 1; }

  private:
    std::uint32_t register_ = 1;
};

} // namespace zel::modem::mfskvaricode
