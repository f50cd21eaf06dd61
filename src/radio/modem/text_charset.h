#pragma once
// Text on air is bytes in a Windows character set (wCharset): single-byte sets such as
// Windows-1252 (the default), and the double-byte sets of Japanese, Korean and Chinese
// stations, whose characters are a lead byte and a trail byte. The engine speaks UTF-8.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::modem {

inline constexpr int kCharsetAnsi = 0;

struct ReceivedChar {
    std::string text; // UTF-8
    int code;         // the byte, or lead << 8 | trail for a double-byte character
};

class TextCharset {
  public:
    explicit TextCharset(int charset = kCharsetAnsi);
    ~TextCharset();
    TextCharset(const TextCharset&) = delete;
    TextCharset& operator=(const TextCharset&) = delete;

    int charset() const { return charset_; }
    // Bytes to send for UTF-8 text; characters the set lacks go out as '?'.
    std::vector<std::uint8_t> encode(std::string_view utf8) const;
    // Bytes of one character code as OnGetTxChar gives it.
    std::vector<std::uint8_t> encodeCode(int code) const;
    // Feeds one received byte; returns a character once complete.
    std::optional<ReceivedChar> push(std::uint8_t byte);
    void reset() { lead_ = -1; }

  private:
    bool isLeadByte(std::uint8_t byte) const;
    std::string decode(const std::uint8_t* bytes, std::size_t count) const;

    int charset_;
    void* toUtf8_ = nullptr;   // iconv_t
    void* fromUtf8_ = nullptr; // iconv_t
    int lead_ = -1;
};

} // namespace zel::modem
