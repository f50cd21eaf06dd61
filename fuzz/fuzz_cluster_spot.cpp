// Lines from a DX cluster: decoded without control characters, and every spot taken has a
// callsign and a usable frequency.
#include "fuzz_support.h"
#include "services/cluster/cluster_spot.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    for (const QByteArray& raw : fuzz::bytesOf(data, size).split('\n')) {
        const QString line = decodeClusterLine(raw);
        for (const QChar c : line)
            FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() != 0x7f);
        if (!isSpotLine(line)) continue;
        const auto spot = parseSpotLine(line);
        if (!spot) continue;
        FUZZ_CHECK(!spot->callsign.isEmpty());
        FUZZ_CHECK(std::isfinite(spot->frequencyKHz));
        FUZZ_CHECK(spot->comment.size() <= 30);
        (void)passesBandFilter(QStringLiteral("20M"), spot->frequencyKHz);
        (void)bandOfSpot(spot->frequencyKHz);
        (void)entryFrequencyText(spot->frequencyKHz);
    }
    return 0;
}
