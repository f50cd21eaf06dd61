// Text the band scanner's hidden channels decode off the air: the call a CQ names is always a
// word of the cleaned text and passes the call test, and the cleaned text holds only call
// characters and single blanks. Hit lines (which an operator may edit) are read safely.
#include "fuzz_support.h"
#include "radio/digital/smart_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel::digital;
    const QString text = QString::fromLatin1(zel::fuzz::bytesOf(data, size));
    const QString clean = NormalizeScanText(text);
    FUZZ_CHECK(!clean.startsWith(u' ') && !clean.endsWith(u' ') && !clean.contains(QLatin1String("  ")));
    for (const QChar c : clean)
        FUZZ_CHECK(c == u' ' || c == u'/' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'));
    const QString call = ExtractCallFromCq(text);
    if (!call.isEmpty()) {
        FUZZ_CHECK(IsValidCallsign(call));
        FUZZ_CHECK(clean.split(u' ').contains(call));
    }
    (void)pickFromHitLine(QString::fromUtf8(zel::fuzz::bytesOf(data, size)));
    return 0;
}
