/*
 * Turns each queued sync message or API datagram into an operation on the log book. enqueue drains
 * a FIFO queue one job at a time. apply sets the shared remote flag and the current origin around
 * a message, and applyMessage sends it by command to the log, delete, edit or awards handler.
 * Delete and edit find their row through targetRow, which tries rowOfIdentity and then the move
 * function. Handlers report through status text and signals, and deletes and edits that did not
 * come from sharing are also passed to the outbox.
 */
#include "network/sync_receiver.h"

#include "logbook/band_plan.h"
#include "logbook/logbook.h"
#include "network/api_datagram.h"
#include "network/sync_outbox.h"
#include "platform/clock.h"
#include "platform/text_codec.h"

namespace zel {

namespace {

// Tags read from a parsed message; most handlers act on a field only when the message has its tag,
// so an absent tag changes nothing.
const QString kCall = QStringLiteral("CALL");
const QString kBand = QStringLiteral("BAND");
const QString kFreq = QStringLiteral("FREQ");
const QString kMode = QStringLiteral("MODE");
const QString kDate = QStringLiteral("QSO_DATE");
const QString kTime = QStringLiteral("TIME_ON");
const QString kRstSent = QStringLiteral("RST_SENT");
const QString kRstRcvd = QStringLiteral("RST_RCVD");
const QString kGrid = QStringLiteral("GRIDSQUARE");
const QString kComment = QStringLiteral("COMMENT");
const QString kOperator = QStringLiteral("OPERATOR");
const QString kMatri = QStringLiteral("MATRI");
const QString kEmail = QStringLiteral("EMAIL");
const QString kUndiplom = QStringLiteral("UNDIPLOM");
const QString kEste = QStringLiteral("ESTE");
const QString kElimina = QStringLiteral("ELIMINA");
const QString kDiplomas = QStringLiteral("DIPLOMAS");

// Only rows 1 through rowCount()-2 count as QSO rows, so with 10 grid rows only 1..8 qualify;
// delete and edit refuse any other index.
bool isQsoRow(const LogGrid& grid, int row) {
    return row >= 1 && row <= grid.rowCount() - 2;
}

// Unix seconds of a stored date "yyyy/mm/dd" and time "hh:nn", read by position.
std::optional<qint64> unixSeconds(const QString& date, const QString& time) {
    // A date or time that does not parse gives nullopt, which applyEdit turns into a refused edit.
    const auto moment = qsoMoment(date, time);
    if (!moment) return std::nullopt;
    return moment->toSecsSinceEpoch();
}

// Empties these ten fields of a request copied from the entry panel, so grid, comment and the
// socket fields never carry panel values; the request's band, mode, date, time and RSTs keep the
// panel's values unless the datagram sets them.
void clearStaging(QsoRequest& r) {
    for (QString* s : {&r.horasocket, &r.fechasocket, &r.bandasocket, &r.modosocket, &r.recibidasocket,
                       &r.enviadasocket, &r.operadorsocket, &r.gridsquare, &r.freqsocket, &r.comment})
        s->clear();
}

} // namespace

int rowOfIdentity(const LogGrid& grid, const QsoIdentity& id, int index, bool* ambiguous) {
    // Reset first so the caller reads false on every path that does not set it below.
    if (ambiguous) *ambiguous = false;
    // Numbers are given by each station as QSOs arrive, so two QSOs added at once carry
    // different numbers on different stations: call, date and time find the QSO, the
    // number only chooses between QSOs that share all three. Band and mode, when the
    // sender wrote them, tell apart one call worked twice in a minute on two bands.
    const QString date = slashedDate(id.date), time = colonTime(id.time);
    // An empty band or mode in the identity matches any cell; otherwise case is ignored, so "20m"
    // matches "20M".
    const auto sameText = [&](int col, int row, const QString& wanted) {
        return wanted.isEmpty() || grid.cell(col, row).compare(wanted, Qt::CaseInsensitive) == 0;
    };
    QList<int> candidates;
    for (int row : grid.rowsOfCall(id.call)) {
        // Date and time are compared exactly, in the slashed and colon forms made above.
        if (grid.cell(colFecha, row) == date && grid.cell(colUTC, row) == time &&
            sameText(colBanda, row, id.band) && sameText(colModo, row, id.mode))
            candidates << row;
    }
    // The caller's own index wins when it is a candidate and its number matches, even if other
    // candidates share that number.
    if (candidates.contains(index) && grid.cell(colNumeral, index) == id.number) return index;
    QList<int> sameNumber;
    for (int row : candidates) {
        if (grid.cell(colNumeral, row) == id.number) sameNumber << row;
    }
    // Rows 5 and 9 as candidates with numbers "12" and "13" and id.number "13" give 9; if both
    // carry "13", this test fails, and the two candidates lead to -1 with ambiguous set.
    if (sameNumber.size() == 1) return sameNumber.first();
    // A lone candidate is taken even when its number differs, since each station numbers its own
    // QSOs.
    if (candidates.size() == 1) return candidates.first();
    // Set only when several rows matched; no match leaves it false, which targetRow reports as
    // "not in the log".
    if (ambiguous) *ambiguous = candidates.size() > 1;
    return -1;
}

// None, and any value not listed, give an empty string.
QString addRefusalText(QsoAddOutcome::Refusal refusal) {
    using R = QsoAddOutcome::Refusal;
    switch (refusal) {
    case R::Exchange:
        return QStringLiteral("falta el intercambio");
    case R::Callsign:
        return QStringLiteral("indicativo vacío");
    case R::RstReceived:
        return QStringLiteral("RST recibido no válido");
    case R::RstSent:
        return QStringLiteral("RST enviado no válido");
    case R::DateTime:
        return dateTimeRefusalText();
    case R::Frequency:
        return QStringLiteral("frecuencia fuera de las bandas");
    case R::Number:
        return QStringLiteral("número no válido");
    case R::None:
        break;
    }
    return {};
}

// Holds references only, so the log book, flag, clock and outbox must outlive the receiver.
SyncReceiver::SyncReceiver(Logbook& logbook, bool& processingRemote, const Clock& clock, SyncOutbox& outbox,
                           QObject* parent)
    : QObject(parent), logbook_(logbook), processingRemote_(processingRemote), clock_(clock),
      outbox_(outbox) {}

void SyncReceiver::submitMessage(const QByteArray& wire, SyncOrigin origin) {
    enqueue({false, wire, origin});
}

void SyncReceiver::submitApiDatagram(const QByteArray& datagram) {
    // A datagram is tagged with the program-interface origin, but apply never reads the origin of
    // a datagram.
    enqueue({true, datagram, SyncOrigin::programInterface()});
}

void SyncReceiver::enqueue(Job job) {
    queue_.push_back(std::move(job));
    // Something shown while a message is applied may let the event loop deliver the
    // next one; it waits here until the current one is done.
    if (draining_) return;
    // Set before the loop, so an enqueue made from inside apply only appends and this loop picks
    // the job up, keeping arrival order.
    draining_ = true;
    while (!queue_.empty()) {
        // Taken off the front before apply runs, so a job queued during apply lands behind those
        // already waiting.
        const Job next = std::move(queue_.front());
        queue_.pop_front();
        apply(next);
    }
    draining_ = false;
}

void SyncReceiver::apply(const Job& job) {
    // Datagrams skip the remote flag and the current origin, so currentOrigin() stays empty while
    // one is applied.
    if (job.datagram) {
        applyDatagram(job.bytes);
        return;
    }
    // Saved and restored around the message, so the flag is raised only while a message from
    // sharing is applied, and currentOrigin() names the message only while it is applied.
    const bool wasProcessing = processingRemote_;
    current_ = job.origin;
    if (job.origin.fromSharing()) processingRemote_ = true;
    applyMessage(job.bytes, job.origin);
    processingRemote_ = wasProcessing;
    current_.reset();
}

void SyncReceiver::applyMessage(const QByteArray& wire, SyncOrigin origin) {
    const SyncParseResult parsed = parseSyncMessage(wire);
    // A message that does not parse gets status text only, with neither messageApplied nor
    // messageRefused.
    if (!parsed.ok) {
        emit statusText(refusedMessageText(parsed.error));
        return;
    }
    const SyncMessage& m = parsed.message;
    // Starts true so Desconectar, which has no handler result, counts as taken.
    bool taken = true;
    switch (m.command) {
    case SyncCommand::Log:
        taken = applyLog(m);
        break;
    case SyncCommand::Eliminar:
        taken = applyDelete(m, origin);
        break;
    case SyncCommand::Editar:
        taken = applyEdit(m, origin);
        break;
    case SyncCommand::Diploma:
        taken = applyAwards(m, origin);
        break;
    case SyncCommand::Desconectar:
        emit disconnectRequested(origin);
        break;
    case SyncCommand::Recibido:
        // Meant for the link, which takes it before it comes here.
        taken = false;
        break;
    }
    if (taken)
        emit messageApplied(m.command, wire, origin);
    else
        emit messageRefused(m.command, wire, origin);
}

bool SyncReceiver::addReceived(const QsoRequest& request) {
    // With no log open the add is not called at all.
    if (!logbook_.session().isOpen()) {
        emit statusText(QStringLiteral("QSO recibido sin log abierto"));
        return false;
    }
    const QsoAddOutcome out = add_ ? add_(request) : logbook_.addQso(request);
    if (!out.ok())
        emit statusText(QStringLiteral("QSO recibido rechazado (") + addRefusalText(out.refusal) +
                        QLatin1Char(')'));
    // applyLog passes this back as the message's taken flag; applyDatagram ignores it.
    return out.ok();
}

bool SyncReceiver::applyLog(const SyncMessage& m) {
    // Built from the message alone: what the operator is typing is neither read nor
    // cleared. A date or time the message lacks is the moment it arrives.
    const QDateTime now = clock_.nowUtc();
    QsoRequest r;
    r.callsign = m.value(kCall);
    r.band = m.value(kBand);
    if (m.has(kFreq)) {
        r.frequency = stagedFrequency(m.value(kFreq));
        r.freqsocket = r.frequency;
        // The frequency gives the band only when the message names none; a frequency that does not
        // parse leaves the band empty.
        if (r.band.isEmpty()) {
            if (const auto mhz = parseFrequencyMHz(r.frequency)) r.band = bandFromFrequencyMHz(*mhz);
        }
    }
    r.mode = m.value(kMode);
    const QString date = m.value(kDate), time = m.value(kTime);
    // A message without QSO_DATE or TIME_ON gets the UTC date and time of arrival, for example
    // "13:05".
    r.dateText = !date.isEmpty() ? slashedDate(date) : now.toString(QStringLiteral("yyyy/MM/dd"));
    r.timeText = !time.isEmpty() ? colonTime(time) : now.toString(QStringLiteral("HH:mm"));
    r.rstSent = m.value(kRstSent);
    r.rstReceived = m.value(kRstRcvd);
    r.gridsquare = m.value(kGrid);
    r.comment = m.value(kComment);
    r.operatorName = m.value(kOperator);
    r.exchange = m.value(kMatri);
    // Follows whether the log book's intercambio is non-empty, not what the message holds.
    r.exchangeEnabled = !logbook_.intercambio.isEmpty();
    r.sentExchange = m.value(kSentExchangeTag);
    // Emitted before the add, so the locator goes out even when the add then refuses the QSO.
    if (m.has(kGrid)) emit locatorReceived(r.gridsquare);
    return addReceived(r);
}

void SyncReceiver::applyDatagram(const QByteArray& datagram) {
    const ApiDatagramResult parsed = parseApiDatagram(datagram);
    // A datagram that does not parse gets status text only.
    if (!parsed.ok) {
        emit statusText(refusedDatagramText(parsed.error));
        return;
    }
    const ApiQso& q = parsed.qso;
    QsoRequest r;
    // With a panel the request starts from its values; without one only date and time are filled,
    // from the clock.
    if (panel_) {
        r = panel_();
    } else {
        const QDateTime now = clock_.nowUtc();
        r.dateText = now.toString(QStringLiteral("yyyy/MM/dd"));
        r.timeText = now.toString(QStringLiteral("HH:mm"));
    }
    // The datagram's values go into the request only; the panel keeps what it shows.
    clearStaging(r);
    r.esmgm = false;
    r.callsign = q.call;
    // Optional fields replace the panel's only when present; the call, grid and comment always
    // come from the datagram, and grid and comment are empty when absent.
    if (q.band) r.band = *q.band;
    if (q.frequency) {
        r.frequency = *q.frequency;
        r.freqsocket = *q.frequency;
    }
    if (q.mode) r.mode = *q.mode;
    if (q.dateText) r.dateText = *q.dateText;
    if (q.timeText) r.timeText = *q.timeText;
    if (q.rstSent) r.rstSent = *q.rstSent;
    if (q.rstReceived) r.rstReceived = *q.rstReceived;
    r.gridsquare = q.gridsquare.value_or(QString());
    r.comment = q.comment.value_or(QString());
    addReceived(r);
}

int SyncReceiver::targetRow(const SyncMessage& m, int index, const QString& command) {
    const QsoIdentity id = m.identity();
    // A message with no identity uses its index as given; the caller then checks the range.
    if (id.isEmpty()) return index;
    bool ambiguous = false;
    int row = rowOfIdentity(logbook_.grid(), id, index, &ambiguous);
    // Moved meanwhile by another change: the QSO under its new identity. Only a message
    // naming band and mode, so one call worked in one minute on two bands stays two QSOs.
    if (row < 0 && !ambiguous && moved_ && !id.band.isEmpty() && !id.mode.isEmpty()) {
        const QsoIdentity now = moved_(id);
        // The moved identity is searched with no preferred index (-1), so only its number or a
        // single match picks the row.
        if (!now.isEmpty()) row = rowOfIdentity(logbook_.grid(), now, -1, &ambiguous);
    }
    // The text names the identity the message gave, even when a moved identity was also searched.
    if (row < 0)
        emit statusText(
            command + QStringLiteral(" sin aplicar: ") + id.call + QLatin1Char(' ') + slashedDate(id.date) +
            QLatin1Char(' ') + colonTime(id.time) +
            (ambiguous ? QStringLiteral(" está repetido en el log") : QStringLiteral(" no está en el log")));
    return row;
}

bool SyncReceiver::applyDelete(const SyncMessage& m, SyncOrigin origin) {
    // A message without ELIMINA is taken with no effect.
    if (!m.has(kElimina)) return true;
    // Shown before the row is looked up, so it appears even when nothing is deleted.
    emit statusText(QStringLiteral("QSO eliminado"));
    const int row = targetRow(m, m.value(kElimina).toInt(), QStringLiteral("ELIMINAR"));
    // A row outside the QSO rows or a failed delete still counts as taken, so it is never reported
    // as refused.
    if (!isQsoRow(logbook_.grid(), row) || !logbook_.deleteQso(row)) return true;
    emit rowDeleted(row);
    // From another program it counts as this station's own delete.
    if (!origin.fromSharing()) outbox_.sendDelete(row);
    return true;
}

bool SyncReceiver::applyEdit(const SyncMessage& m, SyncOrigin origin) {
    if (!m.has(kEste)) return true;
    const int row = targetRow(m, m.value(kEste).toInt(), QStringLiteral("EDITAR"));
    LogGrid& grid = logbook_.grid();
    // -1 already has its status text from targetRow.
    if (row < 0) return true;
    if (!isQsoRow(grid, row)) {
        qWarning("EDITAR recibido para una fila que no existe: %d", row);
        return true;
    }
    // The edit works on a copy written back by a single replaceQso, so an edit refused for its
    // date or time leaves the grid untouched.
    LogRow cells = grid.row(row);
    const QString oldCall = cells[colDistintivo];
    // Copies a field only when the message has its tag, passed through conv when one is given, for
    // example FREQ through stagedFrequency.
    const auto take = [&](const QString& tag, int col,
                          const std::function<QString(const QString&)>& conv = {}) {
        if (m.has(tag)) cells[col] = conv ? conv(m.value(tag)) : m.value(tag);
    };
    take(kCall, colDistintivo);
    take(kBand, colBanda);
    take(kFreq, colFrecuencia, stagedFrequency);
    take(kMode, colModo);
    // An empty date or time leaves the stored one.
    if (!m.value(kDate).isEmpty()) cells[colFecha] = slashedDate(m.value(kDate));
    if (!m.value(kTime).isEmpty()) cells[colUTC] = colonTime(m.value(kTime));
    take(kRstSent, colRSTEnviado);
    take(kRstRcvd, colRSTRecibido);
    take(kEmail, colEmail);
    take(kGrid, colLocator);
    take(kComment, colComentarios); // line breaks become backslash-"n" in the grid
    take(kUndiplom, colDiplomas);
    take(kOperator, colOperador);
    // The Unix column is rebuilt from the merged date and time, so editing either keeps it in
    // step.
    const auto secs = unixSeconds(cells[colFecha], cells[colUTC]);
    if (!secs) {
        emit statusText(refusedMessageText(dateTimeRefusalText()));
        return false;
    }
    cells[colUnix] = QString::number(*secs);
    // Name and address belong to the call: they go only when the call changes.
    if (cells[colDistintivo].compare(oldCall, Qt::CaseInsensitive) != 0) {
        for (int col : {colNombre, colDireccion1, colDireccion2, colCodigoPostal, colPais})
            cells[col].clear();
    }
    // The four columns from colDXCC are rebuilt from the new call and band; a shorter answer is
    // padded, so two values become those two plus "--", "--".
    if (logbook_.entityColumns()) {
        QStringList entity = logbook_.entityColumns()(cells[colDistintivo], cells[colBanda]);
        while (entity.size() < 4)
            entity << QStringLiteral("--");
        for (int k = 0; k < 4; ++k)
            cells[colDXCC + k] = entity[k];
    }
    // A failed replace is still taken, but nothing is saved or emitted.
    if (!logbook_.replaceQso(row, cells)) return true;
    logbook_.saveInBackground();
    if (m.has(kGrid)) emit locatorReceived(cells[colLocator]);
    emit rowEdited(row);
    // No callbook look-up on 11M; the number is read back from the grid after the replace.
    if (cells[colBanda] != QLatin1String("11M") && callbookOn_ && callbookOn_())
        emit callbookLookupWanted(row, grid.cell(colNumeral, row));
    if (!origin.fromSharing()) outbox_.sendEditOfRow(row);
    return true;
}

bool SyncReceiver::applyAwards(const SyncMessage& m, SyncOrigin origin) {
    // An empty DIPLOMAS value or a missing tag is taken with no effect.
    if (m.value(kDiplomas).isEmpty()) return true;
    QStringList names;
    // Pieces are trimmed, blanks are dropped, and the rest is sorted ignoring case, so " b| A||c"
    // gives A, b, c.
    for (const QString& piece : m.value(kDiplomas).split(u'|')) {
        const QString name = piece.trimmed();
        if (!name.isEmpty()) names << name;
    }
    if (names.isEmpty()) return true;
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QString error;
    // With no awards file set, the write is skipped and the error text stays empty.
    if (awardsFile_.isEmpty() || !text::writeLines(awardsFile_, names, &error)) {
        emit statusText(QStringLiteral("No se pudo guardar la lista de diplomas: ") + error);
        return false;
    }
    emit statusText(QStringLiteral("Diplomas actualizados"));
    emit awardsReplaced(names);
    // Lists from a slave are relayed with the sender's peer passed along; those from the program
    // interface are sent out; other origins are not forwarded.
    if (origin.kind == SyncOrigin::Kind::Slave)
        outbox_.relayAwards(names, origin.peer);
    else if (origin.kind == SyncOrigin::Kind::ProgramInterface)
        outbox_.sendAwards(names);
    return true;
}

} // namespace zel
