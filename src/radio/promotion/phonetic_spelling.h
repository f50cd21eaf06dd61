#pragma once
// Callsigns and names spelled out word by word, so they can be read aloud on the air.
#include <QString>

namespace zel {

enum class PhoneticAlphabet { Icao, Colloquial };

// The text between double quotes, one word per letter or digit and one blank between
// characters; a blank in the text adds a blank of its own, a character with no word
// adds nothing. Only a ... z are upper-cased first.
QString spellPhonetic(const QString& text, PhoneticAlphabet alphabet);

inline QString SpellIcao(const QString& text) {
    return spellPhonetic(text, PhoneticAlphabet::Icao);
}
inline QString SpellSpanish(const QString& text) {
    return spellPhonetic(text, PhoneticAlphabet::Colloquial);
}

} // namespace zel
