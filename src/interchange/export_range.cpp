#include "interchange/export_range.h"

#include <algorithm>

namespace zel {

ExportRows exportRowsFor(const QString& rangeText, int qsoCount) {
    ExportRows out;
    out.cleanedText = rangeText;
    out.cleanedText.remove(QLatin1Char(' '));
    const int dash = out.cleanedText.indexOf(QLatin1Char('-'));
    QString firstText = dash < 0 ? QString() : out.cleanedText.left(dash);
    const QString lastText = dash < 0 ? out.cleanedText : out.cleanedText.mid(dash + 1);
    if (firstText == QLatin1String("0")) firstText = QStringLiteral("1");
    bool firstOk = false, lastOk = false;
    const int first = firstText.toInt(&firstOk);
    const int last = lastText.toInt(&lastOk);
    if (!firstOk || !lastOk || last < first) {
        out.first = 1;
        out.last = qsoCount;
        return out;
    }
    out.first = std::max(first, 1);
    out.last = std::min(last, qsoCount);
    return out;
}

} // namespace zel
