// Cabrillo files to import: every "QSO:" line by its blank-separated fields.
#include "fuzz_support.h"
#include "interchange/adif_reader.h"
#include "interchange/cabrillo_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    const ImportFileText file =
        readImportFile(fuzz::writeScratch(QStringLiteral("import.log"), fuzz::bytesOf(data, size)));
    FUZZ_CHECK(file.ok);
    const CabrilloReadResult r = parseCabrillo(file.text);
    FUZZ_CHECK(r.rows.size() + r.rejections.size() == r.found);
    // A Cabrillo row shows the first columns only, but carries the whole preview row so
    // that the frequency of the QSO line reaches the log.
    const qsizetype shown = previewTitles(ImportKind::Cabrillo).size();
    for (const PreviewRow& row : r.rows) {
        FUZZ_CHECK(row.size() == kPreviewColumnCount && shown <= kPreviewColumnCount);
        FUZZ_CHECK(row[0] == QStringLiteral("SI"));
    }
    return 0;
}
