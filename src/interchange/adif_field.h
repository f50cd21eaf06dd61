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

// True when `tag` is `upperName` (upper case, NUL-terminated) in any letter case.
bool tagIs(QByteArrayView tag, const char* upperName);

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

    // A value may not run across an "<EOR>": with this on, such a field is an error and
    // the record it would swallow stays whole for the next read.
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
// A value's bytes as text: UTF-8, or Windows-1252.
QString decode(QByteArrayView value, bool utf8);
// The same upper-cased (plain ASCII, most of any log, in one pass).
QString decodeUpper(QByteArrayView value, bool utf8);

// Writer: "<TAG:n>value " with n the characters of `value` and one blank after it, also
// after the last field. Text written as Windows-1252 (after `cp1252Safe`) has as many
// bytes as characters, so n counts both.
void appendField(QString& out, QStringView tag, QStringView value);
QString field(QStringView tag, QStringView value);

} // namespace zel::adif_field
