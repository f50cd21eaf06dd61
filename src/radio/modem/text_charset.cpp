/*
 * Converts between UTF-8 and a Windows character set through two iconv descriptors per instance,
 * one each way. Received bytes go through push, which holds a double-byte set's lead byte until
 * its trail arrives and then decodes the pair. Outgoing text goes through encode one UTF-8
 * sequence at a time, and encodeCode splits a code back into its bytes. Each conversion first
 * resets the descriptor's state, so every call stands alone.
 */
#include "text_charset.h"

#include <iconv.h>

#include <algorithm>

namespace zel::modem {

namespace {

// Any number not listed here, including kCharsetAnsi, falls back to CP1252.
const char* iconvName(int charset) {
    switch (charset) {
    case 128:
        return "CP932"; // Shift-JIS
    case 129:
        return "CP949"; // Hangeul
    case 134:
        return "GBK"; // GB2312
    case 136:
        return "BIG5"; // Chinese Big5
    case 161:
        return "CP1253"; // Greek
    case 162:
        return "CP1254"; // Turkish
    case 177:
        return "CP1255"; // Hebrew
    case 178:
        return "CP1256"; // Arabic
    case 186:
        return "CP1257"; // Baltic
    case 204:
        return "CP1251"; // Cyrillic
    case 222:
        return "CP874"; // Thai
    case 238:
        return "CP1250"; // Central Europe
    default:
        return "CP1252";
    }
}

bool doubleByte(int charset) {
    return charset == 128 || charset == 129 || charset == 134 || charset == 136;
}

iconv_t asIconv(void* p) {
    return static_cast<iconv_t>(p);
}

} // namespace

TextCharset::TextCharset(int charset) : charset_(charset) {
    iconv_t to = iconv_open("UTF-8", iconvName(charset));
    iconv_t from = iconv_open(iconvName(charset), "UTF-8");
    // If either direction fails to open, both are closed and the object reverts to the ANSI set
    // with CP1252 both ways, so charset() then reports kCharsetAnsi.
    if (to == reinterpret_cast<iconv_t>(-1) || from == reinterpret_cast<iconv_t>(-1)) {
        if (to != reinterpret_cast<iconv_t>(-1)) iconv_close(to);
        if (from != reinterpret_cast<iconv_t>(-1)) iconv_close(from);
        charset_ = kCharsetAnsi;
        to = iconv_open("UTF-8", "CP1252");
        from = iconv_open("CP1252", "UTF-8");
    }
    toUtf8_ = to;
    fromUtf8_ = from;
}

TextCharset::~TextCharset() {
    // A descriptor that failed to open even in the fallback still holds the -1 failure value and
    // is not closed.
    if (toUtf8_ != reinterpret_cast<void*>(-1)) iconv_close(asIconv(toUtf8_));
    if (fromUtf8_ != reinterpret_cast<void*>(-1)) iconv_close(asIconv(fromUtf8_));
}

bool TextCharset::isLeadByte(std::uint8_t b) const {
    if (!doubleByte(charset_)) return false;
    // Set 128 has two lead ranges, 0x81-0x9F and 0xE0-0xFC; the other double-byte sets take
    // 0x81-0xFE.
    if (charset_ == 128) return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    return b >= 0x81 && b <= 0xFE;
}

std::string TextCharset::decode(const std::uint8_t* bytes, std::size_t count) const {
    // A single ASCII byte passes straight through without iconv.
    if (count == 1 && bytes[0] < 0x80) return std::string(1, static_cast<char>(bytes[0]));
    char in[4];
    count = std::min<std::size_t>(count, sizeof in);
    for (std::size_t i = 0; i < count; ++i)
        in[i] = static_cast<char>(bytes[i]);
    char out[16];
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = count, outLeft = sizeof out;
    // Clears the descriptor's shift state, so an earlier failed or partial conversion cannot
    // affect this one.
    iconv(asIconv(toUtf8_), nullptr, nullptr, nullptr, nullptr);
    if (iconv(asIconv(toUtf8_), &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
        return "\xEF\xBF\xBD"; // a byte the set does not define
    return std::string(out, static_cast<std::size_t>(outPtr - out));
}

std::optional<ReceivedChar> TextCharset::push(std::uint8_t byte) {
    if (lead_ >= 0) {
        const std::uint8_t pair[2] = {static_cast<std::uint8_t>(lead_), byte};
        // Lead 0x81 and trail 0x40 give code 0x8140.
        const int code = (lead_ << 8) | byte;
        lead_ = -1;
        return ReceivedChar{decode(pair, 2), code};
    }
    if (isLeadByte(byte)) {
        lead_ = byte;
        return std::nullopt;
    }
    return ReceivedChar{decode(&byte, 1), byte};
}

std::vector<std::uint8_t> TextCharset::encode(std::string_view utf8) const {
    std::vector<std::uint8_t> bytes;
    std::size_t i = 0;
    while (i < utf8.size()) {
        // One UTF-8 sequence at a time, so an unknown character costs only itself.
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the sequence length: 0xC3 >> 5 is 6, so two bytes. A stray
        // continuation byte counts as one.
        std::size_t length = lead < 0x80         ? 1
                             : (lead >> 5) == 6  ? 2
                             : (lead >> 4) == 14 ? 3
                             : (lead >> 3) == 30 ? 4
                                                 : 1;
        // A sequence cut short at the end of the text is converted with only the bytes present,
        // never past them.
        length = std::min(length, utf8.size() - i);
        if (lead < 0x80) {
            bytes.push_back(lead);
            i += 1;
            continue;
        }
        char in[4];
        for (std::size_t k = 0; k < length; ++k)
            in[k] = utf8[i + k];
        char out[8];
        char* inPtr = in;
        char* outPtr = out;
        std::size_t inLeft = length, outLeft = sizeof out;
        iconv(asIconv(fromUtf8_), nullptr, nullptr, nullptr, nullptr);
        if (iconv(asIconv(fromUtf8_), &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
            outPtr == out) {
            bytes.push_back('?');
        } else {
            for (char* p = out; p < outPtr; ++p)
                bytes.push_back(static_cast<std::uint8_t>(*p));
        }
        i += length;
    }
    return bytes;
}

std::vector<std::uint8_t> TextCharset::encodeCode(int code) const {
    // Codes above 0xFF go out lead byte first: 0x8140 becomes 0x81 then 0x40.
    if (code > 0xFF) return {static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code & 0xFF)};
    return {static_cast<std::uint8_t>(code & 0xFF)};
}

} // namespace zel::modem
