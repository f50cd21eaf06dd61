/*
 * Spells text word by word: wordFor picks a word from one of two 26-word letter lists, a digit
 * list or a fixed word for Ñ, and spellPhonetic joins the words with blanks inside double quotes
 * after upper-casing a..z.
 */
#include "radio/promotion/phonetic_spelling.h"

namespace zel {

namespace {
// A ... Z; the two alphabets differ in a few letters only.
constexpr const char16_t* kIcao[26] = {
    u"ALFA",   u"BRAVO", u"CHARLY",  u"DELTA",  u"ECHO",     u"FOSTROT", u"GOLF",  u"HOTEL",  u"INDIA",
    u"JULIET", u"KILO",  u"LIMA",    u"MIKE",   u"NOVEMBER", u"OSCAR",   u"PAPA",  u"QUEBEC", u"ROMEO",
    u"SIERRA", u"TANGO", u"UNIFORM", u"VICTOR", u"WHISKY",   u"XRAY",    u"YANKY", u"ZULU"};
constexpr const char16_t* kColloquial[26] = {
    u"ALFA",   u"BRAVO", u"CHARLY", u"DELTA",    u"ECO",      u"FLORIDA",  u"GOLF",  u"HOTEL",  u"INDIA",
    u"JAPÓN",  u"KILO",  u"LIMA",   u"MAIK",     u"NOVEMBER", u"OSCAR",    u"PAPA",  u"QUEBEC", u"RADIO",
    u"SIERRA", u"TANGO", u"UNIÓN",  u"VICTORIA", u"WISKI",    u"XILÓFONO", u"YANKY", u"ZULU"};
constexpr const char16_t* kDigits[10] = {u"CERO",  u"UNO",  u"DOS",   u"TRES", u"CUATRO",
                                         u"CINCO", u"SEIS", u"SIETE", u"OCHO", u"NUEVE"};
constexpr char16_t kEnye = u'\u00D1';

// Expects upper-case input; a blank comes back as a blank and any other character without a word
// as an empty string.
QString wordFor(char16_t c, PhoneticAlphabet alphabet) {
    if (c >= u'A' && c <= u'Z')
        return QString::fromUtf16((alphabet == PhoneticAlphabet::Icao ? kIcao : kColloquial)[c - u'A']);
    if (c >= u'0' && c <= u'9') return QString::fromUtf16(kDigits[c - u'0']);
    if (c == kEnye) return QStringLiteral("ÑOÑO");
    if (c == u' ') return QStringLiteral(" ");
    return {};
}
} // namespace

QString spellPhonetic(const QString& text, PhoneticAlphabet alphabet) {
    QString out = QStringLiteral("\"");
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
        out += wordFor(c, alphabet);
        // The separator follows every character but the last, even one with no word. Example:
        // "A-B" gives ALFA, two blanks, BRAVO, and "A B" gives three blanks between.
        if (i + 1 < text.size()) out += QLatin1Char(' ');
    }
    out += QLatin1Char('"');
    return out;
}

} // namespace zel
