// HamQTH and QRZ replies: whatever a server sends, the values that reach the log's cells
// hold no line breaks and nothing that would end a cell, and reading never fails loudly.
#include "fuzz_support.h"
#include "services/callbook/callbook_reply.h"
#include "services/callbook/club_replies.h"

namespace {

void checkCell(const QString& v) {
    FUZZ_CHECK(!v.contains(QLatin1Char('\n')) && !v.contains(QLatin1Char('\r')));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    const QString reply = QString::fromUtf8(fuzz::bytesOf(data, size));
    for (CallbookService service : {CallbookService::HamQTH, CallbookService::QRZ}) {
        const CallbookValues v = valuesFromReply(service, reply);
        for (const QString& cell : {v.name, v.address1, v.address2, v.zip, v.country, v.locator, v.email})
            checkCell(cell);
        checkCell(replyCall(service, reply));
        isExpiredSession(service, reply);
        replyError(service, reply);
    }
    isWellFormedXml(reply);
    qslRouteText(reply);
    evaluateClubLogin(reply);
    evaluateServicesLogin(reply);
    return 0;
}
