#include "network/field_token.h"

namespace zel {

namespace {

// A token header ("<CALL:6:S>") is short; a "<" without its ">" nearby is not a token.
constexpr qsizetype kMaxHeaderLength = 64;

bool isTagChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
}

bool isMarker(QStringView tag) {
    return tag.compare(u"EOR", Qt::CaseInsensitive) == 0 || tag.compare(u"EOH", Qt::CaseInsensitive) == 0;
}

} // namespace

QString adif(const QString& tag, const QString& value) {
    return QLatin1Char('<') + tag + QLatin1Char(':') + QString::number(value.size()) + QLatin1Char('>') +
           value + QLatin1Char(' ');
}

QString upperAsciiLetters(QString text) {
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u >= 'a' && u <= 'z') c = QChar(char16_t(u - ('a' - 'A')));
    }
    return text;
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
    TokenReadResult r;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto fail = [&r](const QString& why) {
        r.ok = false;
        r.error = why;
        return r;
    };
    for (;;) {
        while (i < n && text[i] != u'<')
            ++i;
        if (i >= n) break;
        qsizetype close = -1;
        for (qsizetype k = i + 1; k < n && k - i <= kMaxHeaderLength; ++k) {
            if (text[k] == u'>') {
                close = k;
                break;
            }
            if (text[k] == u'<') break;
        }
        if (close < 0) return fail(QStringLiteral("etiqueta sin cerrar"));
        const QStringView header = text.sliced(i + 1, close - i - 1);
        const qsizetype colon1 = header.indexOf(u':');
        const QStringView tag = colon1 < 0 ? header : header.first(colon1);
        if (tag.isEmpty() || !std::all_of(tag.begin(), tag.end(), isTagChar))
            return fail(QStringLiteral("etiqueta no válida <%1>").arg(header));
        FieldToken t;
        t.tag = tag.toString();
        if (colon1 < 0) {
            if (!isMarker(tag)) return fail(QStringLiteral("%1 sin longitud").arg(t.tag));
            t.hasLength = false;
            r.tokens.append(t);
            i = close + 1;
            continue;
        }
        const QStringView rest = header.sliced(colon1 + 1);
        const qsizetype colon2 = rest.indexOf(u':');
        const QStringView lengthText = colon2 < 0 ? rest : rest.first(colon2);
        // Digits only: no sign, no blanks, no hex; nine digits already pass any limit.
        if (lengthText.isEmpty() || lengthText.size() > 9 ||
            !std::all_of(lengthText.begin(), lengthText.end(),
                         [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return fail(QStringLiteral("longitud no válida en %1").arg(t.tag));
        const qsizetype length = lengthText.toLongLong();
        if (length > maxLength) return fail(QStringLiteral("longitud no válida en %1").arg(t.tag));
        if (colon2 >= 0) {
            const QStringView type = rest.sliced(colon2 + 1);
            if (type.isEmpty() || type.size() > 4 || !std::all_of(type.begin(), type.end(), isTagChar))
                return fail(QStringLiteral("tipo no válido en %1").arg(t.tag));
            t.type = type.toString();
        }
        if (close + 1 + length > n) return fail(QStringLiteral("valor incompleto en %1").arg(t.tag));
        t.value = text.sliced(close + 1, length).toString();
        i = close + 1 + length;
        if ((!t.value.isEmpty() && t.value.back().isSpace()) ||
            (i < n && !text[i].isSpace() && text[i] != u'<'))
            ++r.looseEnds;
        r.tokens.append(t);
    }
    r.ok = true;
    return r;
}

} // namespace zel
