// The program interface's UDP datagram (an ADIF record from another program).
#include "fuzz_support.h"
#include "network/api_datagram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    const ApiDatagramResult r = parseApiDatagram(fuzz::bytesOf(data, size));
    if (!r.ok) {
        FUZZ_CHECK(!r.error.isEmpty());
        return 0;
    }
    // A datagram that is taken names the station worked.
    FUZZ_CHECK(!r.qso.call.isEmpty());
    return 0;
}
