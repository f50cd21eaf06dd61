// Lines from a DX cluster: cut from the stream the same however the reads cut it, decoded
// without control characters, and every spot taken has a callsign and a usable frequency.
#include "fuzz_support.h"
#include "services/cluster/cluster_spot.h"

#include <cmath>

namespace {

struct Cut {
    QList<QByteArray> lines;
    QByteArray pending;
};

// Feeds `bytes` in pieces of `piece` bytes (all at once when 0). A small limit lets the
// overlong-line path be met.
Cut cutLines(const QByteArray& bytes, qsizetype piece) {
    zel::ClusterLineReader reader(64);
    Cut out;
    const qsizetype step = piece > 0 ? piece : std::max<qsizetype>(1, bytes.size());
    for (qsizetype at = 0; at < bytes.size(); at += step)
        out.lines += reader.append(QByteArrayView(bytes).sliced(at, std::min(step, bytes.size() - at)));
    out.pending = reader.pending();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    const QByteArray bytes = fuzz::bytesOf(data, size);
    if (size > 0) {
        const Cut whole = cutLines(bytes, 0);
        const Cut pieces = cutLines(bytes, 1 + data[0] % 17);
        FUZZ_CHECK(whole.lines == pieces.lines);
        FUZZ_CHECK(whole.pending == pieces.pending);
    }
    for (const QByteArray& raw : bytes.split('\n')) {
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
