// Log header files (.zlb): read, the session's view of it, and a write-back that reads
// the same lines again.
#include "fuzz_support.h"
#include "logbook/log_files.h"
#include "logbook/log_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    const HeaderLoadResult r =
        readHeader(fuzz::writeScratch(QStringLiteral("LOG.zlb"), fuzz::bytesOf(data, size)));
    if (!r.ok) return 0;
    LogSession s;
    s.header = padHeader(r.lines);
    FUZZ_CHECK(s.header.size() >= kHeaderLines);
    (void)s.name();
    (void)s.stationCall();
    FUZZ_CHECK(s.operators().size() <= 10);
    (void)s.isContest();
    (void)s.bandList();
    (void)s.exchange();
    const QString copy = fuzz::scratch() + QStringLiteral("/COPIA.zlb");
    QString error;
    if (writeHeader(copy, r.lines, &error)) {
        const HeaderLoadResult back = readHeader(copy);
        FUZZ_CHECK(back.ok);
        FUZZ_CHECK(padHeader(back.lines) == padHeader(r.lines));
    }
    return 0;
}
