/*
 * Fills promotion tags with spelled or plain call and operator values, and reads and writes the
 * fourteen-line promotion files through the platform text codec.
 */
#include "radio/promotion/promotion_macros.h"

#include "platform/text_codec.h"

namespace zel {

QString ExpandPromoMacro(const QString& text, const PromotionValues& values) {
    const auto spell = [&](const QString& s) { return spellPhonetic(s, values.alphabet); };
    QString out = text;
    // Tags are replaced in this order on the growing result, so text brought in by one tag is seen
    // by the later ones; <OPERADOR>, <MIINDI> and <SUINDI> insert values as they are, the rest
    // spelled.
    out.replace(QLatin1String("<MYCALL>"), spell(values.myCall), Qt::CaseInsensitive);
    out.replace(QLatin1String("<CALL>"), spell(values.call), Qt::CaseInsensitive);
    out.replace(QLatin1String("<OPERADOR>"), values.operador, Qt::CaseInsensitive);
    out.replace(QLatin1String("<NOMBRE>"), spell(values.operador), Qt::CaseInsensitive);
    out.replace(QLatin1String("<MIINDI>"), values.myCall, Qt::CaseInsensitive);
    out.replace(QLatin1String("<SUINDI>"), values.call, Qt::CaseInsensitive);
    return out;
}

PromotionFileRead readPromotionFile(const QString& path) {
    PromotionFileRead result;
    text::ReadResult read = text::readLinesUtf8OrCp1252(path);
    if (!read.ok) {
        result.error = read.error;
        return result;
    }
    result.ok = true;
    // Lines past the fourteenth are dropped; a shorter file is returned as it is and complete()
    // reports that.
    result.lines = read.lines.mid(0, kPromotionFileLines);
    return result;
}

bool writePromotionFile(const QString& path, const QStringList& lines, QString* error) {
    // A letter the file cannot hold is told before anything is written, not found as "?" later.
    if (!text::linesKeepTheirLetters(lines, error)) return false;
    return text::writeLines(path, lines, error);
}

} // namespace zel
