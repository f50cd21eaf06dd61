#include "network/field_token.h"

namespace zel {

QString adif(const QString& tag, const QString& value) {
    return adif_field::field(tag, value);
}

bool isDigits(const QString& text, std::initializer_list<int> counts) {
    bool sizeOk = false;
    for (int n : counts)
        sizeOk = sizeOk || text.size() == n;
    if (!sizeOk) return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

TokenReadResult readFieldTokens(QStringView text, qsizetype maxLength) {
    // The text as UTF-8, its lengths counted in characters: the same reader as every
    // other, on the same text.
    const QByteArray bytes = text.toUtf8();
    TokenReadResult r;
    const auto read = adif_field::readAll(bytes, adif_field::LengthUnit::Utf8Chars, true, maxLength);
    if (!read.ok()) {
        r.error = read.error();
        return r;
    }
    for (const adif_field::Field& f : read.value().fields) {
        FieldToken t;
        t.tag = QString::fromLatin1(f.tag);
        t.type = QString::fromLatin1(f.type);
        t.value = QString::fromUtf8(f.value);
        t.hasLength = !f.marker;
        r.tokens.append(t);
    }
    r.looseEnds = read.value().looseEnds;
    r.ok = true;
    return r;
}

} // namespace zel
