#pragma once
// The row range typed in the export window: "first-last" as grid row positions.
#include <QString>

namespace zel {

class LogGrid;

struct ExportRows {
    QString cleanedText; // the box's text without blanks, written back into the box
    int first = 1;       // grid rows, inclusive; first > last exports nothing
    int last = 0;
};

// A text that cannot be read (no dash, not numbers, last below first) exports every QSO
// row. A range reaching past the last QSO row stops at it, so no empty records appear.
ExportRows exportRowsFor(const QString& rangeText, int qsoCount);

} // namespace zel
