#pragma once
// The keys the scoring rules compare. All comparisons are exact and case-sensitive on
// the texts as the log stores them.
#include <QString>
#include <QStringView>

namespace zel {

// The entity key of an unknown call is stored as "--" by the entry panel and comes back
// empty from the entity table; both are the same (empty) key.
inline QStringView entityKeyOf(QStringView stored) {
    return stored == u"--" ? QStringView() : stored;
}

// "EA", "EA6", "EA8" or "EA9".
inline bool isSpanishEntity(QStringView entityKey) {
    return entityKey == u"EA" || entityKey == u"EA6" || entityKey == u"EA8" || entityKey == u"EA9";
}

inline bool isAsciiDigit(QChar c, char from = '0') {
    return c.unicode() >= char16_t(from) && c.unicode() <= u'9';
}

// The call area of a W, VK, VE or JA call: "W" and a digit, or "VK", "VE", "JA" and a
// digit. Empty for any other call.
inline QStringView callAreaOf(QStringView call) {
    if (call.size() >= 2 && call[0] == u'W' && isAsciiDigit(call[1])) return call.first(2);
    if (call.size() >= 3 && isAsciiDigit(call[2])) {
        const QStringView prefix = call.first(2);
        if (prefix == u"VK" || prefix == u"VE" || prefix == u"JA") return call.first(3);
    }
    return {};
}

// The district digit ('1'-'9') of a Spanish call (EA, EB, EC, EH, EG, ED, AO, AM and a
// digit); 0 for any other call.
inline char spanishDistrictOf(QStringView call) {
    if (call.size() < 3 || !isAsciiDigit(call[2], '1')) return 0;
    const QStringView prefix = call.first(2);
    static constexpr char16_t prefixes[][3] = {u"EA", u"EB", u"EC", u"EH", u"EG", u"ED", u"AO", u"AM"};
    for (const auto& p : prefixes) {
        if (prefix == QStringView(p)) return char(call[2].unicode());
    }
    return 0;
}

} // namespace zel
