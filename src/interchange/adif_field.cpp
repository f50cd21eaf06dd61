#include "interchange/adif_field.h"

#include "logbook/qso_add.h"
#include "platform/text_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zel::adif_field {

namespace detail {

qsizetype findEor(QByteArrayView b, qsizetype from, qsizetype to) {
    const char* data = b.data();
    while (from + 5 <= to) {
        const void* lt = std::memchr(data + from, '<', size_t(to - from));
        if (!lt) return -1;
        const qsizetype at = static_cast<const char*>(lt) - data;
        if (at + 5 <= to && upper(data[at + 1]) == 'E' && upper(data[at + 2]) == 'O' &&
            upper(data[at + 3]) == 'R' && data[at + 4] == '>')
            return at;
        from = at + 1;
    }
    return -1;
}

} // namespace detail

Header readHeader(QByteArrayView b, qsizetype at, qsizetype maxLength) {
    return detail::readHeaderAt(b, at, maxLength);
}

qsizetype valueEnd(QByteArrayView b, qsizetype from, qsizetype length, LengthUnit unit) {
    const qsizetype n = b.size();
    if (unit == LengthUnit::Bytes) return length <= n - from ? from + length : -1;
    return utf8CharsEnd(b, from, length).end;
}

namespace {

// The length of the UTF-8 sequence at `i` (overlong forms, surrogates and code points past
// U+10FFFF are not UTF-8); 0 when the bytes end inside a sequence that is well formed so
// far, -1 when it is not UTF-8. Both the check of a whole text and the count of a value's
// characters go by it, so that a value is UTF-8 for one exactly when it is for the other.
int utf8SequenceAt(const unsigned char* p, qsizetype i, qsizetype n) {
    const unsigned char c = p[i];
    if (c < 0x80) return 1;
    int len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0; // no overlong forms
        if (c == 0xED) hi = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return -1;
    }
    for (int j = 1; j < len; ++j) {
        if (i + j >= n) return 0;
        const unsigned char low = j == 1 ? lo : 0x80, high = j == 1 ? hi : 0xBF;
        if (p[i + j] < low || p[i + j] > high) return -1;
    }
    return len;
}

} // namespace

CharsEnd utf8CharsEnd(QByteArrayView b, qsizetype from, qsizetype length) {
    // Characters as a Qt program counts them: UTF-16 units, so a character outside the
    // basic plane counts two.
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    const qsizetype n = b.size();
    CharsEnd out;
    qsizetype i = from;
    for (qsizetype k = 0; k < length;) {
        if (i >= n) return out;
        const int len = utf8SequenceAt(p, i, n);
        if (len < 0) {
            out.notUtf8 = true;
            return out;
        }
        if (len == 0) return out;
        i += len;
        k += len == 4 ? 2 : 1;
    }
    out.end = i;
    return out;
}

FieldReader::Step FieldReader::fail(const char* why, QByteArrayView tag, qsizetype at) {
    why_ = why;
    errorTag_ = tag;
    errorAt_ = at;
    return Step::Error;
}

QString FieldReader::error() const {
    const QString tag = QString::fromLatin1(errorTag_);
    return tag.isEmpty() ? QString::fromUtf8(why_) : QString::fromUtf8(why_) + QLatin1Char(' ') + tag;
}

Result<ReadFields> readAll(QByteArrayView bytes, LengthUnit unit, bool strict, qsizetype maxLength) {
    FieldReader reader(bytes, unit);
    reader.setMaxLength(maxLength);
    reader.setStrict(strict);
    ReadFields out;
    Field f;
    for (;;) {
        const FieldReader::Step s = reader.next(&f);
        if (s == FieldReader::Step::End) break;
        if (s == FieldReader::Step::Error) return Result<ReadFields>::failure(reader.error());
        out.fields.append(f);
    }
    out.looseEnds = reader.looseEnds();
    return out;
}

namespace {

// The first byte at or after `i` above 0x7F, or `n`. Most of any log is plain ASCII, and
// every file read is first checked here whole: sixteen bytes at a time where the machine
// has them, eight otherwise.
qsizetype skipAscii(const unsigned char* p, qsizetype i, qsizetype n) {
#if defined(__SSE2__)
    while (i + 64 <= n) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 48));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) break;
        i += 64;
    }
    while (i + 16 <= n) {
        const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
        if (high != 0) return i + std::countr_zero(unsigned(high));
        i += 16;
    }
#else
    constexpr quint64 kHigh = 0x8080808080808080ULL;
    while (i + 8 <= n) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        if ((w & kHigh) != 0) break;
        i += 8;
    }
#endif
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}

} // namespace

bool hasNonAscii(QByteArrayView bytes) {
    return skipAscii(reinterpret_cast<const unsigned char*>(bytes.data()), 0, bytes.size()) < bytes.size();
}

bool isUtf8(QByteArrayView b) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    const qsizetype n = b.size();
    for (qsizetype i = skipAscii(p, 0, n); i < n; i = skipAscii(p, i, n)) {
        const int len = utf8SequenceAt(p, i, n);
        if (len <= 0) return false;
        i += len;
    }
    return true;
}

QString decode(QByteArrayView value, bool utf8) {
    if (value.isEmpty()) return {};
    // Decided per value: files joined from two programs mix the encodings, and a value
    // that is not UTF-8 is Windows-1252 rather than replacement marks.
    if (utf8 && isUtf8(value)) return QString::fromUtf8(value);
    return text::decodeCp1252(QByteArray::fromRawData(value.data(), value.size()));
}

QString decodeUpper(QByteArrayView value, bool utf8, bool* folded) {
    const qsizetype n = value.size();
    if (n == 0) return {};
    QString out(n, Qt::Uninitialized);
    char16_t* w = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c >= 0x80) {
            const QString decoded = decode(value, utf8);
            if (folded) *folded = !text::fitsWindows1252(decoded);
            return text::upperForLog(decoded);
        }
        w[i] = char16_t(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    }
    return out;
}

namespace {

bool digitsOnly(QStringView s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

std::optional<QString> qsoDateCell(QStringView d) {
    if (d.size() != 8 || !digitsOnly(d)) return std::nullopt;
    QString cell(10, u'/');
    for (int k = 0; k < 8; ++k)
        cell[k + (k >= 4) + (k >= 6)] = d[k];
    if (!qsoDate(cell)) return std::nullopt;
    return cell;
}

std::optional<QString> qsoTimeCell(QStringView t) {
    if ((t.size() != 4 && t.size() != 6) || !digitsOnly(t) || (t.size() == 6 && t[4] >= u'6'))
        return std::nullopt;
    QString cell(5, u':');
    cell[0] = t[0];
    cell[1] = t[1];
    cell[3] = t[2];
    cell[4] = t[3];
    if (!qsoTime(cell)) return std::nullopt;
    return cell;
}

void appendField(QString& out, QStringView tag, QStringView value) {
    out += QLatin1Char('<');
    out += tag;
    out += QLatin1Char(':');
    out += QString::number(value.size());
    out += QLatin1Char('>');
    out += value;
    out += QLatin1Char(' ');
}

QString field(QStringView tag, QStringView value) {
    QString out;
    out.reserve(tag.size() + value.size() + 16);
    appendField(out, tag, value);
    return out;
}

} // namespace zel::adif_field
