/*
 * Builds and parses the ADIF-style text messages that stations sharing a log exchange. Each
 * builder writes tagged values into an inner record and wraps it as a COMMAND token followed by a
 * parameters field that ends in <EOR>. syncWire then encodes it as Windows-1252, after each value
 * has been reduced to what that encoding can hold. editTagColumns() fixes one order for the edit
 * tags, and editValues(), changedEditTags, editFieldValue and syncEditText all index that same
 * list. Parsing reads the outer tokens, then reads the parameters value again, upper-cases tags
 * and values, and refuses the whole message on a format problem.
 */
#include "network/sync_message.h"

#include "interchange/adif_field.h"
#include "logbook/frequency_units.h"
#include "network/field_token.h"
#include "platform/text_codec.h"

#include <QRandomGenerator>

namespace zel {

namespace {

// Every value passes through cp1252Safe first, so the text placed in the tag already matches what
// syncWire will later encode.
QString token(const QString& tag, const QString& value) {
    return adif(tag, cp1252Safe(value));
}

// The inner fields plus a closing <EOR> become the value of a single parameters field after the
// command token, which is the shape parseWire expects.
QString wrap(const QString& commandToken, const QString& inner) {
    return commandToken + adif(QStringLiteral("parameters"), inner + QStringLiteral("<EOR>"));
}

QString withoutChar(QString s, QChar c) {
    return s.remove(c);
}

// An identity for which isEmpty() holds adds no tags. Otherwise all six ID_ tags are written, even
// empty ones, and SyncMessage::identity() reads them back only when ID_CALL is present.
QString identityTokens(const QsoIdentity& id) {
    if (id.isEmpty()) return {};
    return token(kIdentityNumberTag, id.number) + token(kIdentityCallTag, id.call) +
           token(kIdentityDateTag, id.date) + token(kIdentityTimeTag, id.time) +
           // Two QSOs with one call in one minute on two bands are two QSOs.
           token(kIdentityBandTag, id.band) + token(kIdentityModeTag, id.mode);
}

} // namespace

const QString kIdentityNumberTag = QStringLiteral("ID_NUM");
const QString kIdentityCallTag = QStringLiteral("ID_CALL");
const QString kIdentityDateTag = QStringLiteral("ID_DATE");
const QString kIdentityTimeTag = QStringLiteral("ID_TIME");
const QString kIdentityBandTag = QStringLiteral("ID_BAND");
const QString kIdentityModeTag = QStringLiteral("ID_MODE");
const QString kSentExchangeTag = QStringLiteral("STX");
const QString kChangeIdTag = QStringLiteral("ID_CAMBIO");

namespace {

// Tag of the receipt's S or N flag.
const QString kAppliedTag = QStringLiteral("APLICADO");

// A message without a change id carries no ID_CAMBIO tag at all, rather than an empty one.
QString changeIdToken(const QString& id) {
    return id.isEmpty() ? QString() : token(kChangeIdTag, id);
}

// Builds the header from the word's length, so RECIBIDO gives "<COMMAND:8>RECIBIDO ". The trailing
// blank matches the headers the other builders write by hand.
QString commandToken(SyncCommand command) {
    const QString word = syncCommandWord(command);
    return QStringLiteral("<COMMAND:") + QString::number(word.size()) + QLatin1Char('>') + word +
           QLatin1Char(' ');
}

} // namespace

// Hexadecimal, upper case and without leading zeros, so an id can be shorter than 16 digits.
QString newChangeId() {
    // 64 random bits: two stations never draw the same in a log's life.
    return QString::number(QRandomGenerator::global()->generate64(), 16).toUpper();
}

// Built once. Its order is the order in which editValues() returns fields and syncEditText writes
// edit tags, so a new tag must go in at the same position in both.
const QList<std::pair<QString, int>>& editTagColumns() {
    static const QList<std::pair<QString, int>> tags = {
        {QStringLiteral("BAND"), colBanda},          {QStringLiteral("CALL"), colDistintivo},
        {QStringLiteral("FREQ"), colFrecuencia},     {QStringLiteral("MODE"), colModo},
        {QStringLiteral("QSO_DATE"), colFecha},      {QStringLiteral("TIME_ON"), colUTC},
        {QStringLiteral("RST_SENT"), colRSTEnviado}, {QStringLiteral("RST_RCVD"), colRSTRecibido},
        {QStringLiteral("GRIDSQUARE"), colLocator},  {QStringLiteral("OPERATOR"), colOperador},
        {QStringLiteral("EMAIL"), colEmail},         {QStringLiteral("COMMENT"), colComentarios},
        {QStringLiteral("UNDIPLOM"), colDiplomas}};
    return tags;
}

namespace {

// The fields in the order of editTagColumns().
QStringList editValues(const SyncEditFields& f) {
    return {f.band,    f.call,       f.freq,         f.mode,  f.qsoDate, f.timeOn,  f.rstSent,
            f.rstRcvd, f.gridsquare, f.operatorName, f.email, f.comment, f.undiplom};
}

} // namespace

// Compares the two field sets position by position and returns the tags that differ, in
// editTagColumns() order. A changed comment alone gives just COMMENT.
QStringList changedEditTags(const SyncEditFields& a, const SyncEditFields& b) {
    const QStringList before = editValues(a), after = editValues(b);
    QStringList out;
    for (qsizetype i = 0; i < editTagColumns().size(); ++i)
        if (before[i] != after[i]) out << editTagColumns()[i].first;
    return out;
}

// The tag is matched exactly against the list. An unknown tag returns an empty string, which looks
// the same as an empty field.
QString editFieldValue(const SyncEditFields& f, const QString& tag) {
    for (qsizetype i = 0; i < editTagColumns().size(); ++i)
        if (editTagColumns()[i].first == tag) return editValues(f)[i];
    return {};
}

// Of the edit tags, these five also form part of a QsoIdentity, beside its number.
bool isIdentityTag(const QString& tag) {
    static const QStringList identity = {QStringLiteral("BAND"), QStringLiteral("CALL"),
                                         QStringLiteral("MODE"), QStringLiteral("QSO_DATE"),
                                         QStringLiteral("TIME_ON")};
    return identity.contains(tag);
}

QString replacedTag(const QString& tag) {
    return QStringLiteral("ID_") + tag;
}

// Rows outside 1 to rowCount()-2 give an empty identity, so row 0 and the last row never yield
// one. Date and time lose their separators, as in "1234/56/78" becoming "12345678" and "14:07"
// becoming "1407", which is the form carried on the wire.
QsoIdentity identityOfRow(const LogGrid& grid, int row) {
    if (row < 1 || row > grid.rowCount() - 2) return {};
    return {grid.cell(colNumeral, row),
            grid.cell(colDistintivo, row),
            withoutChar(grid.cell(colFecha, row), u'/'),
            withoutChar(grid.cell(colUTC, row), u':'),
            grid.cell(colBanda, row),
            grid.cell(colModo, row)};
}

// A message counts as carrying an identity only when ID_CALL is present. The other five tags are
// then read as they stand.
QsoIdentity SyncMessage::identity() const {
    if (!has(kIdentityCallTag)) return {};
    return {value(kIdentityNumberTag), value(kIdentityCallTag), value(kIdentityDateTag),
            value(kIdentityTimeTag),   value(kIdentityBandTag), value(kIdentityModeTag)};
}

// The case of the word matters only to readers: commandOf looks up the upper-cased word, so "Log"
// reads back as LOG.
QString syncCommandWord(SyncCommand command) {
    switch (command) {
    case SyncCommand::Log:
        return QStringLiteral("Log");
    case SyncCommand::Eliminar:
        return QStringLiteral("ELIMINAR");
    case SyncCommand::Editar:
        return QStringLiteral("EDITAR");
    case SyncCommand::Diploma:
        return QStringLiteral("DIPLOMA");
    case SyncCommand::Desconectar:
        return QStringLiteral("DESCONECTAR");
    case SyncCommand::Recibido:
        return QStringLiteral("RECIBIDO");
    }
    return {};
}

// Stored comments hold a backslash followed by n for each line break. Each such pair becomes CR
// LF, giving back the comment as typed.
QString commentAsTyped(const QString& stored) {
    QString s = stored;
    return s.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
}

// Most fields come from the row the add produced. The RSTs come from the request instead, taking
// the socket value when it is set and the typed one otherwise.
SyncLogFields logFieldsOfAdd(const QsoAddOutcome& outcome, const QsoRequest& request) {
    const LogRow& c = outcome.cells;
    SyncLogFields f;
    f.band = c.value(colBanda);
    f.call = c.value(colDistintivo);
    f.freq = c.value(colFrecuencia);
    f.mode = c.value(colModo);
    f.qsoDate = withoutChar(c.value(colFecha), u'/');
    f.timeOn = withoutChar(c.value(colUTC), u':');
    // The RSTs before the exchange is appended: the receiving station appends its own.
    f.rstSent = request.enviadasocket.isEmpty() ? request.rstSent : request.enviadasocket;
    f.rstRcvd = request.recibidasocket.isEmpty() ? request.rstReceived : request.recibidasocket;
    f.gridsquare = c.value(colLocator);
    f.operatorName = c.value(colOperador);
    // MATRI carries the padded exchange only when exchange is enabled. Otherwise it is sent as an
    // empty tag.
    f.matri = request.exchangeEnabled ? padExchange(outcome.exchange) : QString();
    f.comment = commentAsTyped(c.value(colComentarios));
    if (request.exchangeEnabled) {
        // The row holds the RST, a blank and what was sent.
        const QString sent = c.value(colRSTEnviado);
        const qsizetype blank = sent.indexOf(u' ');
        // For "59 012" the sent exchange is "012". Without a blank it stays empty, and syncLogText
        // then omits STX.
        if (blank >= 0) f.sentExchange = sent.mid(blank + 1);
    }
    return f;
}

SyncEditFields editFieldsOfRow(const LogGrid& grid, int row) {
    return editFieldsOfCells(grid.row(row), row);
}

// este records the grid row the fields came from, and syncEditText sends it as ESTE.
SyncEditFields editFieldsOfCells(const LogRow& c, int row) {
    SyncEditFields f;
    f.band = c.value(colBanda);
    f.call = c.value(colDistintivo);
    f.freq = c.value(colFrecuencia);
    f.mode = c.value(colModo);
    f.qsoDate = withoutChar(c.value(colFecha), u'/');
    f.timeOn = withoutChar(c.value(colUTC), u':');
    f.rstSent = c.value(colRSTEnviado);
    f.rstRcvd = c.value(colRSTRecibido);
    f.gridsquare = c.value(colLocator);
    f.operatorName = c.value(colOperador);
    f.email = c.value(colEmail);
    f.comment = commentAsTyped(c.value(colComentarios));
    f.undiplom = c.value(colDiplomas);
    f.este = row;
    return f;
}

// Every log tag is written, empty or not, while STX and ID_CAMBIO appear only when non-empty. The
// header is written by hand, with 3 as the length of "Log".
QString syncLogText(const SyncLogFields& f) {
    const QString inner =
        token(QStringLiteral("BAND"), f.band) + token(QStringLiteral("CALL"), f.call) +
        token(QStringLiteral("FREQ"), f.freq) + token(QStringLiteral("MODE"), f.mode) +
        token(QStringLiteral("QSO_DATE"), f.qsoDate) + token(QStringLiteral("TIME_ON"), f.timeOn) +
        token(QStringLiteral("RST_SENT"), f.rstSent) + token(QStringLiteral("RST_RCVD"), f.rstRcvd) +
        token(QStringLiteral("GRIDSQUARE"), f.gridsquare) +
        token(QStringLiteral("OPERATOR"), f.operatorName) + token(QStringLiteral("MATRI"), f.matri) +
        token(QStringLiteral("COMMENT"), f.comment) +
        (f.sentExchange.isEmpty() ? QString() : token(kSentExchangeTag, f.sentExchange)) +
        changeIdToken(f.changeId);
    return wrap(QStringLiteral("<COMMAND:3>Log "), inner);
}

// elimina carries the row number. The identity before deletion and the change id follow, each only
// when non-empty.
QString syncDeleteText(int row, const QsoIdentity& before, const QString& changeId) {
    return wrap(QStringLiteral("<COMMAND:8>ELIMINAR "),
                adif(QStringLiteral("elimina"), QString::number(row)) + identityTokens(before) +
                    changeIdToken(changeId));
}

// An empty changedTags list sends every edit tag, and a non-empty one sends only the listed tags.
// ESTE always follows, then the identity before the edit when it is non-empty, then the ID_ form
// of each replaced tag in editTagColumns() order, then the change id.
QString syncEditText(const SyncEditFields& f) {
    const QStringList values = editValues(f);
    QString inner;
    for (qsizetype i = 0; i < editTagColumns().size(); ++i) {
        const QString& tag = editTagColumns()[i].first;
        if (f.changedTags.isEmpty() || f.changedTags.contains(tag)) inner += token(tag, values[i]);
    }
    inner += token(QStringLiteral("ESTE"), QString::number(f.este)) + identityTokens(f.before);
    for (const auto& [tag, column] : editTagColumns())
        if (f.replaced.contains(tag)) inner += token(replacedTag(tag), f.replaced.value(tag));
    inner += changeIdToken(f.changeId);
    return wrap(QStringLiteral("<COMMAND:6>EDITAR "), inner);
}

// Award names are joined with | into one DIPLOMAS value. An empty list sends an empty value.
QString syncAwardsText(const QStringList& names) {
    return wrap(QStringLiteral("<COMMAND:7>DIPLOMA "), token(QStringLiteral("DIPLOMAS"), names.join(u'|')));
}

// Has no parameters field: parseWire accepts DESCONECTAR followed directly by an <EOR> marker, and
// 11 is the length of the word.
QString syncDisconnectText() {
    return QStringLiteral("<COMMAND:11>DESCONECTAR<EOR>");
}

QByteArray syncWire(const QString& text) {
    return text::encodeCp1252(text);
}

// Returns the value unchanged when Windows-1252 holds it. Otherwise it returns the round trip
// through the codec, so the caller sees the text as a receiver will.
QString cp1252Safe(const QString& value) {
    bool lossless = true;
    const QByteArray bytes = text::encodeCp1252(value, &lossless);
    return lossless ? value : text::decodeCp1252(bytes);
}

QByteArray syncLogMessage(const SyncLogFields& f) {
    return syncWire(syncLogText(f));
}
QByteArray syncDeleteMessage(int row, const QsoIdentity& before, const QString& changeId) {
    return syncWire(syncDeleteText(row, before, changeId));
}
QByteArray syncEditMessage(const SyncEditFields& f) {
    return syncWire(syncEditText(f));
}
QByteArray syncAwardsMessage(const QStringList& names) {
    return syncWire(syncAwardsText(names));
}
QByteArray syncDisconnectMessage() {
    return syncWire(syncDisconnectText());
}

// APLICADO is S or N, and receiptSaysApplied treats any value other than N as applied.
QByteArray syncReceiptMessage(const QString& changeId, bool applied) {
    return syncWire(wrap(commandToken(SyncCommand::Recibido),
                         token(kChangeIdTag, changeId) +
                             token(kAppliedTag, applied ? QStringLiteral("S") : QStringLiteral("N"))));
}

bool receiptSaysApplied(const SyncMessage& receipt) {
    return receipt.value(kAppliedTag) != QLatin1String("N");
}

// Re-emits a message without the given tags. A message that fails to parse, or an empty drop list,
// returns the original bytes. Otherwise the kept fields are rebuilt from their parsed, upper-cased
// values.
QByteArray syncMessageWithout(const QByteArray& wire, const QStringList& dropped) {
    const SyncParseResult parsed = parseSyncMessage(wire);
    if (!parsed.ok || dropped.isEmpty()) return wire;
    QString inner;
    for (auto it = parsed.message.fields.cbegin(); it != parsed.message.fields.cend(); ++it)
        if (!dropped.contains(it.key())) inner += token(it.key(), it.value());
    return syncWire(wrap(commandToken(parsed.message.command), inner));
}

QString refusedMessageText(const QString& reason) {
    return QStringLiteral("Mensaje recibido no válido (") + reason + QLatin1Char(')');
}

// Puts back the separators that were stripped for the wire, so "12345678" gives "1234/56/78".
// Shorter input simply gives shorter pieces.
QString slashedDate(const QString& d) {
    return d.mid(0, 4) + QLatin1Char('/') + d.mid(4, 2) + QLatin1Char('/') + d.mid(6, 2);
}

// "1407" gives "14:07", and a six-digit time loses its seconds.
QString colonTime(const QString& t) {
    return t.mid(0, 2) + QLatin1Char(':') + t.mid(2, 2);
}

QString stagedFrequency(const QString& text) {
    return frequencyFieldText(text);
}

namespace {

// Keys are upper case, so the caller upper-cases the word first. An unknown word leaves *out
// untouched and returns false.
bool commandOf(const QString& word, SyncCommand* out) {
    static const QHash<QString, SyncCommand> words = {
        {QStringLiteral("LOG"), SyncCommand::Log},
        {QStringLiteral("ELIMINAR"), SyncCommand::Eliminar},
        {QStringLiteral("EDITAR"), SyncCommand::Editar},
        {QStringLiteral("DIPLOMA"), SyncCommand::Diploma},
        {QStringLiteral("DESCONECTAR"), SyncCommand::Desconectar},
        {QStringLiteral("RECIBIDO"), SyncCommand::Recibido}};
    const auto it = words.constFind(word);
    if (it == words.constEnd()) return false;
    *out = it.value();
    return true;
}

// Field formats a command relies on; a message failing one is refused whole.
QString formatProblem(const SyncMessage& m) {
    // An empty date or time is one the sender did not have: the receiver fills it in.
    const QString date = m.value(QStringLiteral("QSO_DATE")), time = m.value(QStringLiteral("TIME_ON"));
    // The sets passed to isDigits are the allowed lengths: eight digits for a date, four or six
    // for a time.
    const auto dateOk = [&] { return date.isEmpty() || isDigits(date, {8}); };
    const auto timeOk = [&] { return time.isEmpty() || isDigits(time, {4, 6}); };
    switch (m.command) {
    case SyncCommand::Log:
    case SyncCommand::Editar:
        if (!dateOk()) return QStringLiteral("fecha no válida");
        if (!timeOk()) return QStringLiteral("hora no válida");
        // ESTE, like ELIMINA below, must be one to nine digits when present. A missing one is not
        // a format problem here.
        if (m.command == SyncCommand::Editar && m.has(QStringLiteral("ESTE")) &&
            !isDigits(m.value(QStringLiteral("ESTE")), {1, 2, 3, 4, 5, 6, 7, 8, 9}))
            return QStringLiteral("fila no válida");
        break;
    case SyncCommand::Eliminar:
        if (m.has(QStringLiteral("ELIMINA")) &&
            !isDigits(m.value(QStringLiteral("ELIMINA")), {1, 2, 3, 4, 5, 6, 7, 8, 9}))
            return QStringLiteral("fila no válida");
        break;
    case SyncCommand::Diploma:
    case SyncCommand::Desconectar:
    case SyncCommand::Recibido:
        break;
    }
    return {};
}

} // namespace

namespace {

// looseEnds adds up what adif_field reports for both reading levels, and parseSyncMessage prefers
// the reading with fewer.
struct ParsedWire {
    SyncParseResult result;
    int looseEnds = 0;
};

// One reading of a message: lengths counted in `unit`, values decoded as UTF-8 or
// Windows-1252. Tags and values are upper-cased after decoding by the one rule every
// value bound for the log follows (text::upperForLog): "Müller" arrives as "MÜLLER",
// as an ADIF import brings it.
ParsedWire parseWire(QByteArrayView wire, adif_field::LengthUnit unit, bool utf8) {
    ParsedWire out;
    SyncParseResult& r = out.result;
    // Reading happens at two levels: this outer list holds COMMAND and the parameters field, and
    // that field's value is read again below for the message's fields.
    const auto outer = adif_field::readAll(wire, unit, true);
    if (!outer.ok()) {
        r.error = outer.error();
        return out;
    }
    const QList<adif_field::Field>& tokens = outer.value().fields;
    out.looseEnds = outer.value().looseEnds;
    // The first token must be a COMMAND field, not a marker.
    if (tokens.isEmpty() || !adif_field::tagIs(tokens[0].tag, "COMMAND") || tokens[0].marker) {
        r.error = QStringLiteral("falta la orden");
        return out;
    }
    if (!commandOf(text::upperForLog(adif_field::decode(tokens[0].value, utf8)), &r.message.command)) {
        r.error = QStringLiteral("orden desconocida");
        return out;
    }
    // DESCONECTAR takes no parameters, so its second token must be the <EOR> marker.
    if (r.message.command == SyncCommand::Desconectar) {
        if (tokens.size() < 2 || !tokens[1].marker || !adif_field::tagIs(tokens[1].tag, "EOR")) {
            r.error = QStringLiteral("falta <EOR>");
            return out;
        }
        r.ok = true;
        return out;
    }
    if (tokens.size() < 2 || tokens[1].marker || !adif_field::tagIs(tokens[1].tag, "PARAMETERS")) {
        r.error = QStringLiteral("faltan los parámetros");
        return out;
    }
    const auto inner = adif_field::readAll(tokens[1].value, unit, true);
    if (!inner.ok()) {
        r.error = inner.error();
        return out;
    }
    out.looseEnds += inner.value().looseEnds;
    bool ended = false;
    // Markers other than <EOR> are skipped. Reading stops at the first <EOR>, so anything after it
    // is ignored.
    for (const adif_field::Field& t : inner.value().fields) {
        if (t.marker) {
            if (adif_field::tagIs(t.tag, "EOR")) {
                ended = true;
                break;
            }
            continue;
        }
        const QString tag = text::upperForLog(QString::fromLatin1(t.tag));
        // When a tag repeats, the first value wins.
        if (!r.message.fields.contains(tag))
            r.message.fields.insert(tag, text::upperForLog(adif_field::decode(t.value, utf8)));
    }
    // A parameters value without <EOR> is refused, even when its fields read cleanly.
    if (!ended) {
        r.error = QStringLiteral("falta <EOR>");
        return out;
    }
    // ok holds only when no format problem was found, and the parsed message is returned either
    // way.
    r.error = formatProblem(r.message);
    r.ok = r.error.isEmpty();
    return out;
}

} // namespace

// Already decoded text is re-encoded as UTF-8, with lengths counted in characters.
SyncParseResult parseSyncMessage(const QString& received) {
    return parseWire(received.toUtf8(), adif_field::LengthUnit::Utf8Chars, true).result;
}

SyncParseResult parseSyncMessage(const QByteArray& wire) {
    // Stations sharing a log send Windows-1252 with lengths in bytes. Other programs on
    // TCP 52001 may send UTF-8 and count either its bytes or its characters: the reading
    // whose values end cleanly is the one the sender meant.
    if (!adif_field::hasNonAscii(wire) || !adif_field::isUtf8(wire))
        return parseWire(wire, adif_field::LengthUnit::Bytes, false).result;
    // Reached only for valid UTF-8 that holds non-ASCII bytes. As an example, "Müller" has 6
    // characters and 7 UTF-8 bytes, so a length of 6 fits the character reading and 7 fits the
    // byte reading, and the wrong one ends the value in the wrong place.
    const ParsedWire bytes = parseWire(wire, adif_field::LengthUnit::Bytes, true);
    const ParsedWire chars = parseWire(wire, adif_field::LengthUnit::Utf8Chars, true);
    // Character counting wins only when it parses and either the byte reading fails or it leaves
    // strictly fewer loose ends. A tie goes to byte counting.
    if (chars.result.ok && (!bytes.result.ok || chars.looseEnds < bytes.looseEnds)) return chars.result;
    return bytes.result;
}

} // namespace zel
