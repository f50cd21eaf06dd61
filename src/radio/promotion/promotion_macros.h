#pragma once
// Promotion phrases: their tags filled in from the open log and the entry panel, and the
// promotion files (.zpr) holding the seven phrases and their button captions.
#include "radio/promotion/phonetic_spelling.h"

#include <QString>
#include <QStringList>

namespace zel {

struct PromotionValues {
    QString myCall;   // callsign of the open log
    QString call;     // the call being worked
    QString operador; // the operator box
    PhoneticAlphabet alphabet = PhoneticAlphabet::Icao;
};

// Tags in any case, replaced in a fixed order, each on the result of the one before:
// <MYCALL>, <CALL>, <OPERADOR>, <NOMBRE>, <MIINDI>, <SUINDI>.
QString ExpandPromoMacro(const QString& text, const PromotionValues& values);

inline constexpr int kPromotionRows = 7;
inline constexpr int kPromotionFileLines = 2 * kPromotionRows;

struct PromotionFileRead {
    bool ok = false;   // the file could be read at all
    QStringList lines; // at most 14: texts of rows 1-7, then captions of rows 1-7
    QString error;
    bool complete() const { return lines.size() == kPromotionFileLines; }
};

PromotionFileRead readPromotionFile(const QString& path);
// Writes the 14 lines (Windows-1252, CR LF) in one step; refuses, writing nothing, a line with
// a character the file could only keep as "?".
bool writePromotionFile(const QString& path, const QStringList& lines, QString* error = nullptr);

inline constexpr const char* kDefaultPromotionFile = "escuela.zpr";

} // namespace zel
