#pragma once
// Sync messages: what stations sharing a log, and programs feeding the log over TCP, send
// each other. A message is a command token and a "parameters" token wrapping the
// command's fields and "<EOR>"; DESCONECTAR is a fixed text. On the wire it is
// Windows-1252, so every length counts bytes as well as characters.
#include "logbook/log_grid.h"
#include "logbook/qso_add.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>

namespace zel {

enum class SyncCommand { Log, Eliminar, Editar, Diploma, Desconectar, Recibido };

// The command word as it travels ("LOG" is written "Log").
QString syncCommandWord(SyncCommand command);

// Which QSO a change is meant for, as the sending station held it before the change.
// Travels in extra tokens of ELIMINAR and EDITAR that receivers looking only for their
// known tags pass over: stations may hold the same QSOs in different orders (two added
// at once), so the row index alone can name another QSO.
struct QsoIdentity {
    QString number; // the sender's colNumeral
    QString call;
    QString date; // yyyymmdd
    QString time; // hhnn
    // Empty when the sender did not write them (older stations): then they match any.
    QString band;
    QString mode;
    bool isEmpty() const { return call.isEmpty() && date.isEmpty() && time.isEmpty(); }
};
QsoIdentity identityOfRow(const LogGrid& grid, int row);
// The tags of the identity tokens.
extern const QString kIdentityNumberTag, kIdentityCallTag, kIdentityDateTag, kIdentityTimeTag,
    kIdentityBandTag, kIdentityModeTag;
// The serial or text this station sent in a contest exchange, in an extra LOG token.
extern const QString kSentExchangeTag;
// Which change of its sender a LOG, EDITAR or ELIMINAR is, in an extra token: a station
// that applied it remembers it with the log, so a sender that joins again after a drop
// knows which of its changes arrived, whatever the others did to those QSOs since.
extern const QString kChangeIdTag;
// A new change identity, unique among stations.
QString newChangeId();

// LOG: a QSO just added.
struct SyncLogFields {
    QString band, call, freq, mode;
    QString qsoDate;          // yyyymmdd
    QString timeOn;           // hhnn
    QString rstSent, rstRcvd; // without the contest exchange
    QString gridsquare, operatorName;
    QString matri;        // received exchange
    QString comment;      // line breaks as line breaks
    QString sentExchange; // what was sent after the RST; empty outside contests
    QString changeId;     // empty: not sent
};

// EDITAR: a QSO rewritten by the editor.
struct SyncEditFields {
    QString band, call, freq, mode;
    QString qsoDate, timeOn;
    QString rstSent, rstRcvd; // as stored, exchange included
    QString gridsquare, operatorName, email;
    QString comment;    // line breaks as line breaks
    QString undiplom;   // award references, each followed by "+"
    int este = 0;       // the row
    QsoIdentity before; // the QSO as it was before the edit; empty: not sent
    QString changeId;   // empty: not sent
    // The field tags the edit changed, the only ones written; empty: every field. A
    // field left out keeps, on every receiver, what that station holds: another
    // station's change of it made at the same moment is not undone.
    QStringList changedTags;
    // For changed fields outside the QSO's identity, what the sender's change replaced
    // (written as "ID_" + tag): a receiver that holds something else there knows the
    // sender never saw it.
    QHash<QString, QString> replaced;
};

// The EDITAR field tags in the order they are written, with the log column of each.
const QList<std::pair<QString, int>>& editTagColumns();
// The tags of the fields that differ between two states of a QSO, in written order.
QStringList changedEditTags(const SyncEditFields& before, const SyncEditFields& after);
// The value of the field of that tag.
QString editFieldValue(const SyncEditFields& f, const QString& tag);
// True for the tags the identity tokens already tell the former value of.
bool isIdentityTag(const QString& tag);
// The tag of the token with a field's former value.
QString replacedTag(const QString& tag);

// The values the add wrote to the row (not what the entry panel shows).
SyncLogFields logFieldsOfAdd(const QsoAddOutcome& outcome, const QsoRequest& request);
// What the editor's save sends for a row as it is stored now.
SyncEditFields editFieldsOfRow(const LogGrid& grid, int row);
// The same of `cells`, to be stored at `row`.
SyncEditFields editFieldsOfCells(const LogRow& cells, int row);
// A stored comment with its backslash-"n" pairs back as CR LF.
QString commentAsTyped(const QString& stored);

struct SyncMessage;

// Message texts and their wire bytes.
QString syncLogText(const SyncLogFields& f);
QString syncDeleteText(int row, const QsoIdentity& before = {}, const QString& changeId = {});
QString syncEditText(const SyncEditFields& f);
QString syncAwardsText(const QStringList& names);
QString syncDisconnectText();
QByteArray syncWire(const QString& text);
// The text as it reads back from Windows-1252: a character the code page lacks becomes
// one '?', so a declared length always matches the bytes sent.
QString cp1252Safe(const QString& text);

QByteArray syncLogMessage(const SyncLogFields& f);
QByteArray syncDeleteMessage(int row, const QsoIdentity& before = {}, const QString& changeId = {});
QByteArray syncEditMessage(const SyncEditFields& f);
QByteArray syncAwardsMessage(const QStringList& names);
QByteArray syncDisconnectMessage();
// RECIBIDO: the master tells the slave a change came from that it has taken its place in
// the log's order (`applied` false: it found no QSO to apply it to). Sent only to slaves
// whose changes carry an identity, which know the word.
QByteArray syncReceiptMessage(const QString& changeId, bool applied);
bool receiptSaysApplied(const SyncMessage& receipt);
// The same message with the tags `dropped` left out (a LOG, EDITAR or ELIMINAR).
QByteArray syncMessageWithout(const QByteArray& wire, const QStringList& dropped);

// A received message, checked whole. Tags are upper case; every value is upper-cased
// (a-z only), as stations have always exchanged them.
struct SyncMessage {
    SyncCommand command = SyncCommand::Log;
    QHash<QString, QString> fields; // first occurrence of each tag
    bool has(const QString& tag) const { return fields.contains(tag); }
    QString value(const QString& tag) const { return fields.value(tag); }
    // The identity tokens; empty when the sender did not write them.
    QsoIdentity identity() const;
};

struct SyncParseResult {
    bool ok = false;
    SyncMessage message;
    QString error; // Spanish reason
};

SyncParseResult parseSyncMessage(const QString& text);
SyncParseResult parseSyncMessage(const QByteArray& wire);

// "<COMMAND:...>" status text for a message that was refused.
QString refusedMessageText(const QString& reason);

// "yyyymmdd" -> "yyyy/mm/dd"; "hhnn" or "hhnnss" -> "hh:nn".
QString slashedDate(const QString& yyyymmdd);
QString colonTime(const QString& hhnn);
// Frequency as both receivers stage it: every "," removed, rounded to the 9 characters the
// field holds (never cut).
QString stagedFrequency(const QString& text);

} // namespace zel
