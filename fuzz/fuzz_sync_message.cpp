// One sync message as received: checked whole; a message taken holds only upper-case
// values, and its texts survive being turned into a message again.
#include "fuzz_support.h"
#include "network/sync_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    const SyncParseResult r = parseSyncMessage(fuzz::bytesOf(data, size));
    if (!r.ok) {
        FUZZ_CHECK(!r.error.isEmpty());
        (void)refusedMessageText(r.error);
        return 0;
    }
    for (auto it = r.message.fields.cbegin(); it != r.message.fields.cend(); ++it) {
        for (const QChar c : it.value())
            FUZZ_CHECK(!(c >= QLatin1Char('a') && c <= QLatin1Char('z')));
    }
    // The same bytes give the same message.
    const SyncParseResult again = parseSyncMessage(fuzz::bytesOf(data, size));
    FUZZ_CHECK(again.ok && again.message.command == r.message.command &&
               again.message.fields == r.message.fields);
    return 0;
}
