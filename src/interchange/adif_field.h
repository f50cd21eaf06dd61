#pragma once
// The one reader and writer of ADIF fields ("<TAG:length>value", "<TAG:length:T>value",
// and the bare markers <EOH> and <EOR>), shared by the ADIF import and export, the sync
// messages and the program interface. Fields are read one after the other by their
// declared lengths, so a value may hold "<", ">" or text that looks like another field
// and still never opens, closes or replaces one.
//
// The reader works on bytes and allocates nothing: a value is a view into the buffer and
// the caller decodes it (Windows-1252 or UTF-8) only when it keeps it.
#include "platform/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zel::adif_field {

// The largest value a field may declare; anything bigger is refused before it is read.
inline constexpr qsizetype kMaxFieldLength = 1 << 20;

// What a declared length counts. ADIF files and our own messages count bytes; some
// programs count the characters of the UTF-8 text they send.
enum class LengthUnit { Bytes, Utf8Chars };

// One "<...>" read at a "<".
struct Header {
    enum class Kind {
        Field,      // "<TAG:n>" or "<TAG:n:T>": `length` valid
        Marker,     // "<TAG>" (EOR, EOH or a word in free text)
        Text,       // a "<" that opens nothing: plain text
        Incomplete, // "<TAG:" whose ">" has not arrived (or never does)
        Bad,        // "<TAG:" with a length that is not plain digits, too large, or a bad type
    } kind = Kind::Text;
    QByteArrayView tag;
    QByteArrayView type; // "S" in <CALL:5:S>
    qsizetype length = 0;
    qsizetype end = 0; // just past ">"
};
Header readHeader(QByteArrayView bytes, qsizetype at, qsizetype maxLength = kMaxFieldLength);

// The byte just past a value of `length` units starting at `from`; -1 when the bytes end
// first (or, counting characters, when they are not UTF-8).
qsizetype valueEnd(QByteArrayView bytes, qsizetype from, qsizetype length, LengthUnit unit);
// The same counting UTF-8 characters, telling bytes that end too soon (the rest may still
// be on its way) from bytes that are not UTF-8 by the rule `isUtf8` follows, whatever
// comes after them.
struct CharsEnd {
    qsizetype end = -1; // -1 unless the value is whole
    bool notUtf8 = false;
};
CharsEnd utf8CharsEnd(QByteArrayView bytes, qsizetype from, qsizetype length);

// True when `tag` is `upperName` (upper case, NUL-terminated) in any letter case.
inline bool tagIs(QByteArrayView tag, const char* upperName);

struct Field {
    QByteArrayView tag;
    QByteArrayView type;
    QByteArrayView value;
    bool marker = false; // <EOR>, <EOH>: no value
    qsizetype start = 0; // where its "<" stands
};

// Reads fields one after the other from `from`. Text between fields and "<" that open
// nothing ("<word>" in a header, a lone "<") are passed over, as ADIF allows free text
// there.
class FieldReader {
  public:
    explicit FieldReader(QByteArrayView bytes, LengthUnit unit = LengthUnit::Bytes, qsizetype from = 0)
        : bytes_(bytes), unit_(unit), pos_(from) {}

    enum class Step { Field, End, Error };
    Step next(Field* out);

    // A value may run across an "<EOR>" only when a field, a marker or the end follows
    // it: with this on, any other such field is an error (its length is wrong) and the
    // record it would swallow stays whole for the next read.
    void setRecordBound(bool on) { recordBound_ = on; }
    void setMaxLength(qsizetype n) { maxLength_ = n; }
    // Strict: every "<" must open a field, <EOR> or <EOH>, as in the messages stations
    // send each other; anything else is an error instead of free text.
    void setStrict(bool on) { strict_ = on; }

    qsizetype position() const { return pos_; }
    void seek(qsizetype pos) {
        pos_ = pos;
        nextLt_ = -1;
    }
    // Values that end in a blank or run straight into text other than a blank or "<":
    // signs that the lengths were counted in another unit than the one read.
    int looseEnds() const { return looseEnds_; }
    // After Step::Error: the field at fault (empty when none could be named), where it
    // starts, and the reason in Spanish.
    QByteArrayView errorTag() const { return errorTag_; }
    qsizetype errorAt() const { return errorAt_; }
    QString error() const;

  private:
    Step fail(const char* why, QByteArrayView tag, qsizetype at);

    QByteArrayView bytes_;
    LengthUnit unit_;
    qsizetype pos_;
    qsizetype nextLt_ = -1; // a "<" already found at or after pos_, -1 when none is known
    qsizetype maxLength_ = kMaxFieldLength;
    bool recordBound_ = false;
    bool strict_ = false;
    int looseEnds_ = 0;
    const char* why_ = "";
    QByteArrayView errorTag_;
    qsizetype errorAt_ = -1;
};

// Every field of `bytes`, or the first error. For the short texts of the network.
struct ReadFields {
    QList<Field> fields;
    int looseEnds = 0;
};
Result<ReadFields> readAll(QByteArrayView bytes, LengthUnit unit = LengthUnit::Bytes, bool strict = false,
                           qsizetype maxLength = kMaxFieldLength);

// True when the bytes are UTF-8 (plain ASCII included).
bool isUtf8(QByteArrayView bytes);
bool hasNonAscii(QByteArrayView bytes);
// A value's bytes as text: with `utf8`, UTF-8 when the value is valid UTF-8 and
// Windows-1252 otherwise; without it, Windows-1252.
QString decode(QByteArrayView value, bool utf8);
// The same upper-cased by the log's one rule (text::upperForLog; plain ASCII, most of any
// log, in one pass); `folded` tells whether it had letters the log file cannot hold.
QString decodeUpper(QByteArrayView value, bool utf8, bool* folded = nullptr);

// QSO_DATE and TIME_ON as ADIF defines them: the date eight digits, a day of the calendar
// from 1930-01-01 (ADIF's first date) on, given back as the log holds it ("yyyy/mm/dd");
// the time four or six digits, a moment of the day (seconds below 60), given back as
// "hh:mm". nullopt for anything else. The one rule for a date and a time from outside:
// the ADIF import, the program interface and the sync messages all take them by it, so
// that what one of them logs the others read back.
std::optional<QString> qsoDateCell(QStringView yyyymmdd);
std::optional<QString> qsoTimeCell(QStringView hhmmss);

// Writer: "<TAG:n>value " with n the characters of `value` and one blank after it, also
// after the last field. Text written as Windows-1252 (after `cp1252Safe`) has as many
// bytes as characters, so n counts both.
void appendField(QString& out, QStringView tag, QStringView value);
QString field(QStringView tag, QStringView value);

// The reader's inner loop is defined here, so that a caller walking a whole file (the
// ADIF import reads 100,000 records a go) gets it inlined instead of a call per field.
namespace detail {

// A header ("<QSO_DATE:8:D>") is short; a "<" without its ">" nearby is not one.
inline constexpr qsizetype kMaxHeaderLength = 64;

// Letters, digits and "_", by table: every header of a file passes here.
struct TagChars {
    bool is[256] = {};
    constexpr TagChars() {
        for (int c = 0; c < 256; ++c)
            is[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    }
};
inline constexpr TagChars kTagChars;

inline bool isTagChar(char c) {
    return kTagChars.is[static_cast<unsigned char>(c)];
}

inline bool isBlank(char c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

inline char upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c;
}

// The first "<" in [from, to), -1 when none. Most values are a few bytes long: those
// are looked at sixteen bytes in one compare where the machine has it (the bytes up to
// `n` may be read, those past `to` do not count), a long one by memchr.
inline qsizetype findLt(const char* data, qsizetype from, qsizetype to, qsizetype n) {
#if defined(__SSE2__)
    if (to - from <= 16 && from + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
        const unsigned hits =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')))) & ((1u << (to - from)) - 1);
        return hits ? from + std::countr_zero(hits) : -1;
    }
#else
    (void)n;
#endif
    if (to - from > 32) {
        const void* lt = std::memchr(data + from, '<', size_t(to - from));
        return lt ? static_cast<const char*>(lt) - data : -1;
    }
    for (qsizetype p = from; p < to; ++p) {
        if (data[p] == '<') return p;
    }
    return -1;
}

// Where the letters, digits and "_" from `p` end, looked for no further than `limit`.
inline qsizetype tagCharsEnd(const char* d, qsizetype p, qsizetype limit, qsizetype n) {
#if defined(__SSE2__)
    // Sixteen bytes classified at once: most tags end within them, and one count replaces
    // a branch per letter that the end of every tag would mispredict.
    while (p + 16 <= n && p < limit) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p));
        const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
        // Signed compares: bytes above 0x7F are negative and fall outside every range.
        const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                             _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
        const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                            _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
        const __m128i under = _mm_cmpeq_epi8(v, _mm_set1_epi8('_'));
        const unsigned other =
            ~unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), under))) & 0xFFFFu;
        if (other != 0) return std::min(limit, p + std::countr_zero(other));
        p += 16;
    }
#else
    (void)n;
#endif
    while (p < limit && isTagChar(d[p]))
        ++p;
    return std::min(p, limit);
}

// Where "<EOR>" (any case) first stands in [from, to); -1 when it does not.
qsizetype findEor(QByteArrayView b, qsizetype from, qsizetype to);

inline Header readHeaderAt(QByteArrayView b, qsizetype at, qsizetype maxLength);

// After a value that holds an "<EOR>": the declared length is right ("see <EOR> for end"
// is a comment) when the next field, an "<EOR>" or the end of the file follows it across
// blanks alone. A length too long, which would swallow the next record, ends elsewhere.
inline bool fieldFollows(QByteArrayView b, qsizetype end) {
    qsizetype p = end;
    while (p < b.size() && isBlank(b[p]))
        ++p;
    if (p >= b.size()) return true;
    if (b[p] != '<') return false;
    const Header::Kind k = readHeaderAt(b, p, kMaxFieldLength).kind;
    return k == Header::Kind::Field || k == Header::Kind::Marker;
}

inline Header readHeaderAt(QByteArrayView b, qsizetype at, qsizetype maxLength) {
    Header h;
    const char* d = b.data();
    const qsizetype n = b.size();
    // No part of a header is looked for past its longest form.
    const qsizetype limit = std::min(n, at + kMaxHeaderLength + 1);
    qsizetype p = tagCharsEnd(d, at + 1, limit, n);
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

} // namespace detail

inline bool tagIs(QByteArrayView tag, const char* upperName) {
    // Walked to the name's end, so that no length of it is ever counted.
    qsizetype i = 0;
    for (; i < tag.size(); ++i) {
        if (upperName[i] == 0 || detail::upper(tag[i]) != upperName[i]) return false;
    }
    return upperName[i] == 0;
}

#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline FieldReader::Step
FieldReader::next(Field* out) {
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
        const Header h = detail::readHeaderAt(bytes_, at, maxLength_);
        if (h.kind == Header::Kind::Field) [[likely]] {
            const qsizetype end = unit_ == LengthUnit::Bytes ? (h.length <= n - h.end ? h.end + h.length : -1)
                                                             : valueEnd(bytes_, h.end, h.length, unit_);
            if (end < 0) return fail("valor incompleto en", h.tag, at);
            // One look finds both a "<" inside the value (rare: then it may be an <EOR>
            // the value must not cross) and the next field's "<", which most files put
            // one blank after the value.
            const qsizetype lt = detail::findLt(data, h.end, std::min(n, end + 2), n);
            nextLt_ = -1;
            if (lt >= 0 && lt < end) {
                if (recordBound_ && detail::findEor(bytes_, lt, end) >= 0 &&
                    !detail::fieldFollows(bytes_, end))
                    return fail("valor incompleto en", h.tag, at);
            } else if (lt >= 0) {
                nextLt_ = lt;
            }
            *out = Field{h.tag, h.type, bytes_.sliced(h.end, end - h.end), false, at};
            if ((end > h.end && detail::isBlank(data[end - 1])) ||
                (end < n && !detail::isBlank(data[end]) && data[end] != '<'))
                ++looseEnds_;
            pos_ = end;
            return Step::Field;
        }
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
        case Header::Kind::Field:
            break;
        }
    }
    pos_ = n;
    return Step::End;
}

} // namespace zel::adif_field
