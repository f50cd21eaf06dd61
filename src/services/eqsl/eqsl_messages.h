#pragma once
// What travels to and from the eQSL service: the upload record, the mailbox and card
// requests, the readings of their replies, and the mailbox file read into table rows.
// Plain functions, no network, so every rule can be checked on recorded replies.
#include "logbook/log_grid.h"
#include "platform/net/net_types.h"

#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace zel {

class SettingsStore;

struct EqslEndpoints {
    QUrl service; // scheme and host of the eQSL service
    net::TlsOptions tls;
};
// `eQSLUrl` (public service by default) and the shared `CAFile`.
EqslEndpoints eqslEndpointsFromSettings(SettingsStore* settings);

struct EqslAccount {
    QString user;
    QString password;
};

extern const QString kEqslThanks;         // message of an upload sent without one
extern const QString kEqslDefaultComment; // the account dialog's default card message

// The upload record of QSO `cells` (one log row), before it is put into the address.
QString eqslUploadAdif(const LogRow& cells, const EqslAccount& account, const QString& message);
// The upload request: the whole record percent-encoded as the ADIFdata value, so a "&"
// or "#" in a message cannot cut the request short.
QUrl eqslUploadUrl(const QUrl& service, const QString& adif);

struct EqslUploadVerdict {
    enum Kind { Sent, Duplicate, Refused } kind = Refused;
    QString panel; // status panel 3
};
EqslUploadVerdict evaluateEqslUpload(const QString& reply);

// The reply without markup: each "<" up to the next ">" goes; a "<" with no ">" after it
// is kept with the rest of the text.
QString stripMarkup(const QString& text);

enum class EqslMailbox { Entrada = 0, Salida = 1, Confirmadas = 2 };
QUrl eqslMailboxUrl(const QUrl& service, EqslMailbox box, const EqslAccount& account, const QDate& from,
                    const QDate& to);

struct EqslMailboxVerdict {
    enum Kind { BadLogin, NoEntries, FileLink, NoLink } kind = NoLink;
    QString link;    // "downloadedfiles/...", for FileLink
    QString message; // what the user reads, for the others
};
EqslMailboxVerdict evaluateEqslMailbox(const QString& reply);
QUrl eqslFileUrl(const QUrl& service, const QString& link);

// The mailbox table: call, "yyyy/mm/dd hh:mm", band, mode, "sent/received", message.
using MailboxRow = QStringList;
struct MailboxRead {
    bool adif = false; // the text had an ADIF header: an empty `rows` is an empty mailbox
    QList<MailboxRow> rows;
    QString error; // a record the reader could not follow; the rows before it stay
};
// The mailbox's ADIF file as it came, read with the program's ADIF reader: bytes, lengths
// in bytes (or, for UTF-8 counted in characters, in those), UTF-8 or Windows-1252, tags and
// markers in any case. Records are turned into table rows one by one, so the memory taken
// grows with the rows kept, not with copies of the whole file.
MailboxRead readEqslMailboxAdif(QByteArrayView bytes);
// Newest first on column 1; rows of the same time keep their order.
void sortMailboxNewestFirst(QList<MailboxRow>& rows);

QUrl eqslCardUrl(const QUrl& service, const EqslAccount& account, const MailboxRow& row);

struct EqslCardVerdict {
    enum Kind { Overload, NotFound, Rejected, Image, NoImage } kind = NoImage;
    QString path;    // picture path on the service, for Image
    QString message; // for the failures
    bool information = false;
};
EqslCardVerdict evaluateEqslCard(const QString& reply);

// Marking QSOs of the log as confirmed by eQSL (column 18). Rows are found by call,
// date, band and mode, all exactly; the time is not compared.
struct MarkOutcome {
    enum Kind { NotFound, Marked, AlreadyMarked } kind = NotFound;
    int row = -1;
};
MarkOutcome markOneReceived(LogGrid& grid, const MailboxRow& mailboxRow);

// Every log row that matches any mailbox row, with "MFSK" read as "FT4". Each row is
// looked up in the log's call index, so the cost grows with the two sizes added, not
// multiplied.
struct MarkAllOutcome {
    int newlyMarked = 0;
    QList<int> rows; // every row that matched, in the order met
};
MarkAllOutcome markAllReceived(LogGrid& grid, const QList<MailboxRow>& mailboxRows);

} // namespace zel
