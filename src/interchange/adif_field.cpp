#include "interchange/adif_field.h"

#include "platform/text_codec.h"

#include <algorithm>
#include <cstring>

namespace zel::adif_field {

namespace {

// A header ("<QSO_DATE:8:D>") is short; a "<" without its ">" nearby is not one.
constexpr qsizetype kMaxHeaderLength = 64;

// Letters, digits and "_", by table: every header of a 100,000-record file passes here.
struct TagChars {
    bool is[256] = {};
    constexpr TagChars() {
        for (int c = 0; c < 256; ++c)
            is[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    }
};
constexpr TagChars kTagChars;

inline bool isTagChar(char c) {
    return kTagChars.is[static_cast<unsigned char>(c)];
}

inline bool isBlank(char c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

inline char upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c;
}

// Where "<EOR>" (any case) first stands in [from, to); -1 when it does not.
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

} // namespace

bool tagIs(QByteArrayView tag, const char* upperName) {
    // Walked to the name's end, so that no length of it is ever counted.
    qsizetype i = 0;
    for (; i < tag.size(); ++i) {
        if (upperName[i] == 0 || upper(tag[i]) != upperName[i]) return false;
    }
    return upperName[i] == 0;
}

namespace {

// Every field of a file passes here: inlined into the field reader.
inline Header readHeaderAt(QByteArrayView b, qsizetype at, qsizetype maxLength) {
    Header h;
    const char* d = b.data();
    const qsizetype n = b.size();
    // No part of a header is looked for past its longest form.
    const qsizetype limit = std::min(n, at + kMaxHeaderLength + 1);
    qsizetype p = at + 1;
    while (p < limit && isTagChar(d[p]))
        ++p;
    h.tag = QByteArrayView(d + at + 1, p - at - 1);
    if (p >= n) {
        h.kind = Header::Kind::Incomplete;
        return h;
    }
    if (h.tag.isEmpty()) return h; // Text
    if (d[p] == '>') {
        h.kind = Header::Kind::Marker;
        h.end = p + 1;
        return h;
    }
    if (d[p] != ':') return h; // Text: "<" and a word, then something else
    const qsizetype digits = ++p;
    qsizetype length = 0;
    while (p < limit && d[p] >= '0' && d[p] <= '9') {
        // Nine digits already pass any limit; more are refused below, not counted.
        if (p - digits < 9) length = length * 10 + (d[p] - '0');
        ++p;
    }
    const qsizetype digitCount = p - digits;
    qsizetype typeStart = -1;
    if (p < n && d[p] == ':') {
        typeStart = ++p;
        while (p < limit && isTagChar(d[p]))
            ++p;
    }
    if (p >= n) {
        h.kind = Header::Kind::Incomplete;
        return h;
    }
    h.kind = Header::Kind::Bad;
    if (d[p] != '>' || p - at > kMaxHeaderLength) return h;
    // Digits only: no sign, no blanks, no hex.
    if (digitCount == 0 || digitCount > 9) return h;
    if (typeStart >= 0) {
        h.type = QByteArrayView(d + typeStart, p - typeStart);
        if (h.type.isEmpty() || h.type.size() > 4) return h;
    }
    if (length > maxLength) return h;
    h.length = length;
    h.end = p + 1;
    h.kind = Header::Kind::Field;
    return h;
}

} // namespace

Header readHeader(QByteArrayView b, qsizetype at, qsizetype maxLength) {
    return readHeaderAt(b, at, maxLength);
}

qsizetype valueEnd(QByteArrayView b, qsizetype from, qsizetype length, LengthUnit unit) {
    const qsizetype n = b.size();
    if (unit == LengthUnit::Bytes) return length <= n - from ? from + length : -1;
    // Characters as a Qt program counts them: UTF-16 units, so a character outside the
    // basic plane counts two.
    qsizetype p = from;
    for (qsizetype k = 0; k < length;) {
        if (p >= n) return -1;
        const auto c = static_cast<unsigned char>(b[p]);
        int len = 1, units = 1;
        if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            units = 2;
        } else if (c >= 0xE0) {
            len = 3;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0x80) {
            return -1; // not UTF-8
        }
        if (p + len > n) return -1;
        for (int j = 1; j < len; ++j) {
            if ((static_cast<unsigned char>(b[p + j]) & 0xC0) != 0x80) return -1;
        }
        p += len;
        k += units;
    }
    return p;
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

FieldReader::Step FieldReader::next(Field* out) {
    const qsizetype n = bytes_.size();
    const char* data = bytes_.data();
    while (pos_ < n) {
        // The "<" found after the last value, when it is still ahead.
        qsizetype at = nextLt_;
        if (at < pos_) {
            const void* lt = std::memchr(data + pos_, '<', size_t(n - pos_));
            if (!lt) break;
            at = static_cast<const char*>(lt) - data;
        }
        const Header h = readHeaderAt(bytes_, at, maxLength_);
        switch (h.kind) {
        case Header::Kind::Text:
            if (strict_)
                return fail(h.tag.isEmpty() ? "etiqueta no válida" : "etiqueta sin cerrar", h.tag, at);
            pos_ = at + 1;
            continue;
        case Header::Kind::Marker:
            if (strict_ && !tagIs(h.tag, "EOR") && !tagIs(h.tag, "EOH"))
                return fail("sin longitud:", h.tag, at);
            *out = Field{h.tag, {}, {}, true, at};
            pos_ = h.end;
            return Step::Field;
        case Header::Kind::Incomplete: {
            const qsizetype afterTag = at + 1 + h.tag.size();
            if (strict_ || (afterTag < n && data[afterTag] == ':'))
                return fail("etiqueta sin cerrar", h.tag, at);
            pos_ = n; // "<word" at the very end: text
            return Step::End;
        }
        case Header::Kind::Bad:
            return fail("longitud no válida en", h.tag, at);
        case Header::Kind::Field: {
            const qsizetype end = unit_ == LengthUnit::Bytes ? (h.length <= n - h.end ? h.end + h.length : -1)
                                                             : valueEnd(bytes_, h.end, h.length, unit_);
            if (end < 0) return fail("valor incompleto en", h.tag, at);
            // One search finds both a "<" inside the value (rare: then it may be an
            // <EOR> the value must not cross) and the next field's "<", which most files
            // put one blank after the value.
            const qsizetype stop = std::min(n, end + 2);
            const void* found = std::memchr(data + h.end, '<', size_t(stop - h.end));
            const qsizetype lt = found ? static_cast<const char*>(found) - data : -1;
            nextLt_ = -1;
            if (lt >= 0 && lt < end) {
                if (recordBound_ && findEor(bytes_, lt, end) >= 0)
                    return fail("valor incompleto en", h.tag, at);
            } else if (lt >= 0) {
                nextLt_ = lt;
            }
            *out = Field{h.tag, h.type, bytes_.sliced(h.end, end - h.end), false, at};
            if ((end > h.end && isBlank(data[end - 1])) ||
                (end < n && !isBlank(data[end]) && data[end] != '<'))
                ++looseEnds_;
            pos_ = end;
            return Step::Field;
        }
        }
    }
    pos_ = n;
    return Step::End;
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

bool hasNonAscii(QByteArrayView bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    }
    return false;
}

bool isUtf8(QByteArrayView b) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    const qsizetype n = b.size();
    qsizetype i = 0;
    constexpr quint64 kHigh = 0x8080808080808080ULL;
    while (i < n) {
        // 32, then 8 ASCII bytes at a time: most of any log is plain ASCII.
        while (i + 32 <= n) {
            quint64 w[4];
            std::memcpy(w, p + i, 32);
            if (((w[0] | w[1] | w[2] | w[3]) & kHigh) != 0) break;
            i += 32;
        }
        if (i + 8 <= n) {
            quint64 w;
            std::memcpy(&w, p + i, 8);
            if ((w & kHigh) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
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
            return false;
        }
        if (i + len > n) return false;
        if (p[i + 1] < lo || p[i + 1] > hi) return false;
        for (int j = 2; j < len; ++j) {
            if ((p[i + j] & 0xC0) != 0x80) return false;
        }
        i += len;
    }
    return true;
}

QString decode(QByteArrayView value, bool utf8) {
    if (value.isEmpty()) return {};
    if (utf8) return QString::fromUtf8(value);
    return text::decodeCp1252(QByteArray::fromRawData(value.data(), value.size()));
}

QString decodeUpper(QByteArrayView value, bool utf8) {
    const qsizetype n = value.size();
    if (n == 0) return {};
    QString out(n, Qt::Uninitialized);
    char16_t* w = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c >= 0x80) return decode(value, utf8).toUpper();
        w[i] = char16_t(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    }
    return out;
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
