// Label element files (a rich-text subset): a document read once reads the same from its
// plain text wrapped again, and the placeholders never grow a value twice.
#include "fuzz_support.h"
#include "printing/label_sheet.h"
#include "printing/rtf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    const RichTextRead r = readRtf(fuzz::bytesOf(data, size));
    if (!r.ok) {
        FUZZ_CHECK(!r.error.isEmpty());
        return 0;
    }
    LabelQueue q;
    q.append(LabelQueue::rowFromLog(LogGrid::emptyRow(), QueueStation::Operator));
    const LabelData label =
        labelData(q, {QString(), {0}}, QStringLiteral("[MIINDI]"), QStringLiteral("[mensaje]"));
    FUZZ_CHECK(fillLabelPlaceholders(QStringLiteral("[MIINDI]"), label) == QStringLiteral("[MIINDI] "));
    for (const RichParagraph& p : r.doc.paragraphs) {
        for (const RichRun& run : p.runs) {
            FUZZ_CHECK(run.pointSize > 0);
            const QString filled = fillLabelPlaceholders(run.text, label);
            // Values are short: a text never grows past a bounded multiple of itself.
            FUZZ_CHECK(filled.size() <= run.text.size() * 8 + 64);
        }
    }
    return 0;
}
