/*
 * Builds a code word for every byte value, holding a reverse lookup for decoding, and turns a
 * received bit stream back into bytes. Bytes 0..127 take their words from the fixed table. Bytes
 * 128..255 take the shortest unused words that start and end with 1 and contain no "00". The
 * tables are built once, on first use, and shared by encode, decode and BitDecoder.
 */
#include "varicode.h"

#include <array>
#include <string>
#include <unordered_map>

namespace zel::modem::varicode {

namespace {

// Bytes 0..127, PSK31 alphabet.
constexpr std::array<const char*, 128> kAscii = {
    "1010101011", "1011011011", "1011101101", "1101110111", "1011101011", "1101011111", "1011101111",
    "1011111101", "1011111111", "11101111",   "11101",      "1101101111", "1011011101", "11111",
    "1101110101", "1110101011", "1011110111", "1011110101", "1110101101", "1110101111", "1101011011",
    "1101101011", "1101101101", "1101010111", "1101111011", "1101111101", "1110110111", "1101010101",
    "1101011101", "1110111011", "1011111011", "1101111111", "1",          "111111111",  "101011111",
    "111110101",  "111011011",  "1011010101", "1010111011", "101111111",  "11111011",   "11110111",
    "101101111",  "111011111",  "1110101",    "110101",     "1010111",    "110101111",  "10110111",
    "10111101",   "11101101",   "11111111",   "101110111",  "101011011",  "101101011",  "110101101",
    "110101011",  "110110111",  "11110101",   "110111101",  "111101101",  "1010101",    "111010111",
    "1010101111", "1010111101", "1111101",    "11101011",   "10101101",   "10110101",   "1110111",
    "11011011",   "11111101",   "101010101",  "1111111",    "111111101",  "101111101",  "11010111",
    "10111011",   "11011101",   "10101011",   "11010101",   "111011101",  "10101111",   "1101111",
    "1101101",    "101010111",  "110110101",  "101011101",  "101110101",  "101111011",  "1010101101",
    "111110111",  "111101111",  "111111011",  "1010111111", "101101101",  "1011011111", "1011",
    "1011111",    "101111",     "101101",     "11",         "111101",     "1011011",    "101011",
    "1101",       "111101011",  "10111111",   "11011",      "111011",     "1111",       "111",
    "111111",     "110111111",  "10101",      "10111",      "101",        "110111",     "1111011",
    "1101011",    "11011111",   "1011101",    "111010101",  "1010110111", "110111011",  "1010110101",
    "1011010111", "1110110101",
};

// The words are kept as strings for encoding, and each word is also indexed by its length and bit
// value so a received word maps straight back to its byte.
struct Tables {
    std::array<std::string, 256> codes;
    std::unordered_map<std::uint32_t, int> byKey; // key: length << 16 | bits

    Tables() {
        for (int i = 0; i < 128; ++i)
            codes[static_cast<std::size_t>(i)] = kAscii[static_cast<std::size_t>(i)];
        std::unordered_map<std::string, bool> used;
        for (int i = 0; i < 128; ++i)
            used[codes[static_cast<std::size_t>(i)]] = true;
        int next = 128;
        // Candidates come shortest first, then in rising numeric order, so the extra bytes get the
        // shortest free words. At length 3, for example, v=3 gives "011", which is rejected, while
        // v=5 gives "101" and v=7 gives "111".
        for (int length = 1; length <= 16 && next < 256; ++length) {
            for (std::uint32_t v = 0; v < (1u << length) && next < 256; ++v) {
                std::string word;
                for (int b = length - 1; b >= 0; --b)
                    word += ((v >> b) & 1u) ? '1' : '0';
                // "00" inside a word would be taken for the gap between characters, so such words
                // are skipped along with those with a 0 at either end.
                if (word.front() != '1' || word.back() != '1' || word.find("00") != std::string::npos)
                    continue;
                // This skips words the fixed table already holds, so no two bytes share a word.
                if (used.count(word)) continue;
                used[word] = true;
                codes[static_cast<std::size_t>(next++)] = word;
            }
        }
        for (int i = 0; i < 256; ++i) {
            const std::string& w = codes[static_cast<std::size_t>(i)];
            std::uint32_t bits = 0;
            for (char c : w)
                bits = (bits << 1) | (c == '1' ? 1u : 0u);
            // For example, "101" gives length 3 and bits 5, so its key is (3 << 16) | 5.
            byKey[(static_cast<std::uint32_t>(w.size()) << 16) | bits] = i;
        }
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

} // namespace

// Any uint8_t indexes one of the 256 words, and the view refers to the static table.
std::string_view encode(std::uint8_t byte) {
    return tables().codes[byte];
}

int decode(std::uint32_t bits, int length) {
    if (length <= 0 || length > 16) return -1;
    const auto& map = tables().byKey;
    // Only the low `length` bits count: length 3 with bits 0b1101 looks up 0b101.
    const auto it = map.find((static_cast<std::uint32_t>(length) << 16) | (bits & ((1u << length) - 1)));
    return it == map.end() ? -1 : it->second;
}

// Returns the decoded byte, or -1 while a word is still incomplete or was not recognised.
int BitDecoder::push(bool bit) {
    if (bit) {
        if (length_ >= 24) {
            // Longer than any code word: noise. Start again from this bit.
            bits_ = 0;
            length_ = 0;
        }
        bits_ = (bits_ << 1) | 1u;
        ++length_;
        lastWasZero_ = false;
        return -1;
    }
    if (length_ == 0) return -1; // zeros between characters
    if (lastWasZero_) {
        // "00": the bits before the first zero form a code word.
        const std::uint32_t word = bits_ >> 1;
        const int length = length_ - 1;
        reset();
        return decode(word, length);
    }
    bits_ <<= 1;
    ++length_;
    lastWasZero_ = true;
    return -1;
}

} // namespace zel::modem::varicode
