// Label queue files (.cie): all or nothing, and a queue read back writes the same bytes
// it reads again.
#include "fuzz_support.h"
#include "printing/label_queue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    LabelQueue q;
    const QList<QStringList> before = q.rows();
    QString error;
    if (!q.decode(fuzz::bytesOf(data, size), &error)) {
        FUZZ_CHECK(q.rows() == before);
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(q.rowCount() >= 1);
    for (const QString& cell : q.rows().last())
        FUZZ_CHECK(cell.isEmpty());
    for (const QStringList& row : q.rows())
        FUZZ_CHECK(row.size() == kLabelQueueColumns);
    LabelQueue back;
    FUZZ_CHECK(back.decode(q.encode(), &error));
    FUZZ_CHECK(back.rows() == q.rows());
    for (int perLabel = 1; perLabel <= kMaxQsosPerLabel; perLabel += 3)
        for (const LabelGroup& g : q.groups(perLabel))
            FUZZ_CHECK(!g.rows.isEmpty() && g.rows.size() <= perLabel && !g.call.isEmpty());
    return 0;
}
