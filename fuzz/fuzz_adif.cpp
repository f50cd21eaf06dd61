// ADIF files to import, read as the import reads them (from the file's bytes, each value
// UTF-8 or Windows-1252) and through the older text path.
#include "fuzz_support.h"
#include "interchange/adif_reader.h"
#include "platform/text_codec.h"

namespace {

void checkRead(const zel::AdifReadResult& r) {
    using namespace zel;
    // Every record is either taken or refused with a line of its own.
    FUZZ_CHECK(r.rows.size() + r.rejections.size() == r.records);
    for (const PreviewRow& row : r.rows) {
        FUZZ_CHECK(row.size() == kPreviewColumnCount);
        // A cell never holds what the log files cannot carry.
        for (const QString& cell : row)
            FUZZ_CHECK(!cell.contains(QLatin1Char('\n')) && !cell.contains(QLatin1Char('\r')) &&
                       text::fitsWindows1252(cell));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    const QByteArray bytes = fuzz::bytesOf(data, size);
    checkRead(parseAdifBytes(bytes));
    const ImportFileText file = readImportFile(fuzz::writeScratch(QStringLiteral("import.adi"), bytes));
    FUZZ_CHECK(file.ok);
    checkRead(parseAdif(file.text));
    return 0;
}
