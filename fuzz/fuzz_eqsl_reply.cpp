// eQSL's replies and mailbox files: the rows read are whole table rows, a file link never
// leaves the service's download folder, and reading goes on or stops with a reason.
#include "fuzz_support.h"
#include "services/cloud/cloud_backup.h"
#include "services/eqsl/eqsl_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString text = QString::fromLatin1(bytes);
    MailboxRead read = readEqslMailboxAdif(bytes);
    for (const MailboxRow& row : read.rows)
        FUZZ_CHECK(row.size() == 6);
    sortMailboxNewestFirst(read.rows);
    const EqslMailboxVerdict box = evaluateEqslMailbox(text);
    if (box.kind == EqslMailboxVerdict::FileLink) {
        FUZZ_CHECK(!box.link.contains(QStringLiteral("..")));
        const QUrl url = eqslFileUrl(QUrl(QStringLiteral("https://www.eqsl.cc/qslcard/")), box.link);
        FUZZ_CHECK(url.host() == QStringLiteral("www.eqsl.cc"));
    }
    evaluateEqslUpload(text);
    evaluateEqslCard(text);
    stripMarkup(text);
    // A club folder listing: only names of our own form, never a path.
    for (const QString& name : backupHeadersInListing(bytes)) {
        QString local;
        FUZZ_CHECK(parseBackupHeaderName(name, &local));
        FUZZ_CHECK(!local.contains(QLatin1Char('/')) && !local.contains(QStringLiteral("..")));
    }
    return 0;
}
