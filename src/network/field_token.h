#pragma once
// Field tokens: "<" tag ":" length ">" value, the unit of the station network's sync
// messages, the program interface's datagrams and ADIF. Reading and writing both go
// through the one ADIF field reader and writer (interchange/adif_field), token after token
// by the declared lengths, so no value can open, close or redirect another field.
#include "interchange/adif_field.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace zel {

using adif_field::kMaxFieldLength;

// `TForm1.adif`: "<tag:length>value " (one blank after every value, even the last).
QString adif(const QString& tag, const QString& value);

struct FieldToken {
    QString tag;  // as written
    QString type; // ADIF type indicator ("S" in <CALL:6:S>), empty when none
    QString value;
    bool hasLength = true; // false for the bare markers <EOR> and <EOH>
};

struct TokenReadResult {
    bool ok = false;
    QList<FieldToken> tokens;
    QString error; // Spanish, names the field at fault
    // Values that end in a blank or run straight into text other than a blank or "<":
    // signs that the lengths were counted in another unit than the one read.
    int looseEnds = 0;
};

// Reads every token of `text`, lengths counted in its characters. Characters between
// tokens other than "<" are skipped; every "<" must open a token. A length that is not a
// plain decimal number, or is larger than `maxLength`, or runs past the end of the text,
// fails the whole read.
TokenReadResult readFieldTokens(QStringView text, qsizetype maxLength = kMaxFieldLength);

// True when `text` is exactly `count` ASCII digits (any of `counts` for the list form).
bool isDigits(const QString& text, std::initializer_list<int> counts);

} // namespace zel
