// ADIF files to import: the file's text (UTF-8 or Windows-1252) and its records.
#include "fuzz_support.h"
#include "interchange/adif_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    const ImportFileText file =
        readImportFile(fuzz::writeScratch(QStringLiteral("import.adi"), fuzz::bytesOf(data, size)));
    FUZZ_CHECK(file.ok);
    const AdifReadResult r = parseAdif(file.text);
    // Every record is either taken or refused with a line of its own.
    FUZZ_CHECK(r.rows.size() + r.rejections.size() == r.records);
    const qsizetype columns = previewTitles(ImportKind::Adif).size();
    for (const PreviewRow& row : r.rows)
        FUZZ_CHECK(row.size() == columns);
    return 0;
}
