// The sync stream of a TCP connection: how the bytes are cut into reads must not change
// the messages that come out, and the buffer stays bounded.
#include "fuzz_support.h"
#include "network/sync_message.h"
#include "network/sync_stream_decoder.h"

namespace {
struct Cut {
    QList<QByteArray> messages;
    bool overflow = false;
};

// Feeds `bytes` in pieces of `piece` bytes (all at once when 0), draining after each.
Cut decode(const QByteArray& bytes, qsizetype piece, qsizetype limit) {
    zel::SyncStreamDecoder decoder(limit);
    Cut out;
    const qsizetype step = piece > 0 ? piece : std::max<qsizetype>(1, bytes.size());
    for (qsizetype at = 0; at < bytes.size() && !out.overflow; at += step) {
        decoder.append(bytes.mid(at, step));
        for (int guard = 0; guard < 100000; ++guard) {
            QByteArray message;
            QString error;
            const auto next = decoder.next(&message, &error);
            if (next == zel::SyncStreamDecoder::Next::NeedMore) break;
            if (next == zel::SyncStreamDecoder::Next::Overflow) {
                out.overflow = true;
                break;
            }
            if (next == zel::SyncStreamDecoder::Next::Message) out.messages << message;
            FUZZ_CHECK(guard < 99999);
        }
        FUZZ_CHECK(out.overflow || decoder.buffered() <= limit + step);
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte chooses the read size; a small limit lets the overflow path be met.
    const qsizetype piece = 1 + data[0] % 17;
    const QByteArray bytes = zel::fuzz::bytesOf(data + 1, size - 1);
    const qsizetype limit = 4096;
    const Cut whole = decode(bytes, 0, limit);
    const Cut pieces = decode(bytes, piece, limit);
    if (!whole.overflow && !pieces.overflow) FUZZ_CHECK(whole.messages == pieces.messages);
    for (const QByteArray& m : whole.messages)
        (void)zel::parseSyncMessage(m);
    return 0;
}
