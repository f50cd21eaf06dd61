// Applying received sync messages and API datagrams to an open log.
#include "network_test_support.h"
#include "support/test_doubles.h"

#include "network/field_token.h"
#include "network/sync_outbox.h"
#include "network/sync_receiver.h"
#include "platform/clock.h"
#include "platform/text_codec.h"

#include <QSignalSpy>
#include <QTest>

using namespace zel;
using namespace zel::test;

namespace {

QByteArray logMessage(const QString& call, const QString& extra = {}) {
    const QString inner = adif("CALL", call) + adif("BAND", "20M") + adif("MODE", "FT8") +
                          adif("RST_SENT", "-10") + adif("RST_RCVD", "-12") + adif("QSO_DATE", "20261214") +
                          adif("TIME_ON", "101530") + extra;
    return syncWire("<COMMAND:3>Log " + adif("parameters", inner + "<EOR>"));
}

QByteArray message(const QString& command, const QString& inner) {
    return syncWire("<COMMAND:" + QString::number(command.size()) + ">" + command + " " +
                    adif("parameters", inner + "<EOR>"));
}

// The message as a station that does not write `token` sends it.
QByteArray withoutToken(QByteArray wire, const QByteArray& token) {
    // Removing the token shortens the parameters payload, so the declared parameters length must
    // drop by the token's size or the message would no longer parse. When the token is absent
    // (`at` is -1), the wire is returned unchanged.
    const qsizetype at = wire.indexOf(token);
    if (at < 0) return wire;
    wire.remove(at, token.size());
    // 12 is the length of "<parameters:", so `open` is the first digit of the length and `close`
    // is the '>' after it. For example, "<parameters:40>" with an 11-byte token removed becomes
    // "<parameters:29>". Only the first parameters field is adjusted, and `replace` copes with a
    // number that has fewer digits.
    const qsizetype open = wire.indexOf("<parameters:") + 12, close = wire.indexOf('>', open);
    const int length = wire.mid(open, close - open).toInt() - int(token.size());
    return wire.replace(open, close - open, QByteArray::number(length));
}

} // namespace

// Each slot starts from init's fresh temporary log. The outbox sends through the recording link,
// and the receiver shares the processingRemote_ flag with the outbox. Slots with a `_data` twin
// are run once per row that twin adds.
class TestSyncReceiver : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void logIsAddedFromItsOwnValues();
    void echoStopAndForwarding();
    void contestExchangeTravelsWithoutTheRst();
    void malformedChangesNothing_data();
    void malformedChangesNothing();
    void refusedQsoSaysWhy();
    void deleteByRowIndex();
    void editRewritesTheRow();
    void editFromAnotherProgramIsForwarded();
    void changeFindsItsQso_data();
    void changeFindsItsQso();
    void awardsListReplaced();
    void awardsRelayRules();
    void messagesAreAppliedOneAtATime();
    void disconnectIsReported();
    void apiDatagramAddsAQso();

  private:
    QTemporaryDir* dir_ = nullptr;
    Logbook* logbook_ = nullptr;
    // This flag is passed by reference to both the outbox and the receiver. Tests read it after an
    // apply, and inside qsoAdded, to see whether an add happened as a remote one.
    bool processingRemote_ = false;
    FakeClock clock_;
    // A member that outlives each test, so init resets it. Tests read `sent` and set `sharing` and
    // `master` to steer forwarding.
    RecordingLink link_;
    SyncOutbox* outbox_ = nullptr;
    SyncReceiver* receiver_ = nullptr;
    // Collects every statusText emission in arrival order. Tests compare it whole or check its
    // last entry.
    QStringList status_;

    // The three typed QSOs land in rows 1 to 3. Clearing `sent` afterwards means only messages
    // caused by the test's own submission are counted.
    void addThree() {
        for (const char* c : {"EA1AAA", "EA2BBB", "EA3CCC"})
            QVERIFY(logbook_->addQso(typedQso(c)).ok());
        link_.sent.clear();
    }
};

// The log is opened before the outbox and receiver are built on it, and the outbox gets its link
// before anything can be forwarded. The awards file sits in the temporary dir so
// awardsListReplaced can read it back.
void TestSyncReceiver::init() {
    dir_ = new QTemporaryDir;
    logbook_ = new Logbook;
    openTemporaryLog(*logbook_, *dir_);
    processingRemote_ = false;
    link_ = RecordingLink();
    outbox_ = new SyncOutbox(*logbook_, processingRemote_);
    outbox_->setLink(&link_);
    receiver_ = new SyncReceiver(*logbook_, processingRemote_, clock_, *outbox_);
    receiver_->setAwardsFile(dir_->filePath("diplomas.zel"));
    status_.clear();
    connect(receiver_, &SyncReceiver::statusText, this, [this](const QString& t) { status_ << t; });
}

// The receiver goes before the outbox it refers to. The writer is flushed before the logbook is
// deleted, and the logbook is deleted before its directory is removed.
void TestSyncReceiver::cleanup() {
    delete receiver_;
    delete outbox_;
    logbook_->writer().flush();
    delete logbook_;
    delete dir_;
}

void TestSyncReceiver::logIsAddedFromItsOwnValues() {
    // Values are normalized on the way in. The call, grid, comment and operator are uppercased.
    // The frequency "14,074.5001" loses its comma and is stored with three decimals. QSO_DATE gets
    // slashes, and TIME_ON keeps hours and minutes only. The first QSO is numbered 00001.
    receiver_->submitMessage(logMessage("ea1abc", adif("FREQ", "14,074.5001") + adif("GRIDSQUARE", "in73") +
                                                      adif("COMMENT", "gracias ñ") +
                                                      adif("OPERATOR", "ea4xyz")),
                             SyncOrigin::master());
    const LogGrid& g = logbook_->grid();
    QCOMPARE(g.qsoCount(), 1);
    QCOMPARE(g.cell(colNumeral, 1), QStringLiteral("00001"));
    QCOMPARE(g.cell(colDistintivo, 1), QStringLiteral("EA1ABC"));
    QCOMPARE(g.cell(colBanda, 1), QStringLiteral("20M"));
    QCOMPARE(g.cell(colModo, 1), QStringLiteral("FT8"));
    QCOMPARE(g.cell(colFecha, 1), QStringLiteral("2026/12/14"));
    QCOMPARE(g.cell(colUTC, 1), QStringLiteral("10:15"));
    QCOMPARE(g.cell(colRSTEnviado, 1), QStringLiteral("-10"));
    QCOMPARE(g.cell(colRSTRecibido, 1), QStringLiteral("-12"));
    QCOMPARE(g.cell(colFrecuencia, 1), QStringLiteral("14074.500"));
    QCOMPARE(g.cell(colLocator, 1), QStringLiteral("IN73"));
    QCOMPARE(g.cell(colComentarios, 1), QString::fromUtf8("GRACIAS Ñ"));
    QCOMPARE(g.cell(colOperador, 1), QStringLiteral("EA4XYZ"));
    // A clean add from the master reports no status text at all.
    QVERIFY(status_.isEmpty());
    logbook_->writer().flush();
    // The writer is flushed first so the log file at the session path exists on disk before the
    // check.
    QVERIFY(QFile::exists(logbook_->session().rutaLog));
}

void TestSyncReceiver::echoStopAndForwarding() {
    // From the master: added here, sent nowhere, and the echo stop is down again.
    receiver_->submitMessage(logMessage("EA1ABC"), SyncOrigin::master());
    QCOMPARE(logbook_->grid().qsoCount(), 1);
    QVERIFY(link_.sent.isEmpty());
    QVERIFY(!processingRemote_);
    // From another program: like a typed QSO, it goes on to the sharing peers.
    receiver_->submitMessage(logMessage("EA9ZZZ"), SyncOrigin::programInterface());
    QCOMPARE(logbook_->grid().qsoCount(), 2);
    QCOMPARE(link_.sent.size(), 1);
    QCOMPARE(link_.sent[0].command, SyncCommand::Log);
    const SyncParseResult sent = parseSyncMessage(link_.sent[0].wire);
    QVERIFY(sent.ok);
    QCOMPARE(sent.message.value("CALL"), QStringLiteral("EA9ZZZ"));
    // The forwarded message is rebuilt from the stored row, so TIME_ON goes out as four digits
    // without the seconds it arrived with.
    QCOMPARE(sent.message.value("TIME_ON"), QStringLiteral("1015"));
    // Sharing off: nothing goes out.
    link_.sharing = false;
    receiver_->submitMessage(logMessage("EA8YYY"), SyncOrigin::programInterface());
    QCOMPARE(link_.sent.size(), 1);
}

void TestSyncReceiver::contestExchangeTravelsWithoutTheRst() {
    // With a "numeral" exchange, each RST cell carries a three-digit serial. The received one
    // comes from MATRI (5 becomes "005"), and the sent one is this station's serial for its first
    // QSO, "001". On the wire the RSTs travel bare, with the serials in MATRI and STX.
    logbook_->intercambio = "numeral";
    receiver_->submitMessage(logMessage("EA1ABC", adif("MATRI", "5")), SyncOrigin::programInterface());
    QCOMPARE(logbook_->grid().cell(colRSTRecibido, 1), QStringLiteral("-12 005"));
    QCOMPARE(logbook_->grid().cell(colRSTEnviado, 1), QStringLiteral("-10 001"));
    QCOMPARE(link_.sent.size(), 1);
    const SyncParseResult sent = parseSyncMessage(link_.sent[0].wire);
    QCOMPARE(sent.message.value("RST_SENT"), QStringLiteral("-10"));
    QCOMPARE(sent.message.value("RST_RCVD"), QStringLiteral("-12"));
    QCOMPARE(sent.message.value("MATRI"), QStringLiteral("005"));
    QCOMPARE(sent.message.value("STX"), QStringLiteral("001"));
    // Received by another station that has logged one QSO more, it keeps the serial
    // that was sent, not the one the receiver would have sent.
    Logbook other;
    QTemporaryDir otherDir;
    openTemporaryLog(other, otherDir);
    QVERIFY(other.addQso(typedQso("EA9OWN")).ok());
    other.intercambio = "numeral";
    bool otherRemote = false;
    SyncOutbox otherOutbox(other, otherRemote);
    SyncReceiver otherReceiver(other, otherRemote, clock_, otherOutbox);
    otherReceiver.submitMessage(link_.sent[0].wire, SyncOrigin::master());
    // The other log already holds EA9OWN in row 1, so the received QSO is its row 2 and number
    // 00002. The numbers are blanked before the rows are compared whole.
    LogRow mine = logbook_->grid().row(1), theirs = other.grid().row(2);
    QCOMPARE(theirs[colRSTEnviado], QStringLiteral("-10 001"));
    QCOMPARE(theirs[colNumeral], QStringLiteral("00002"));
    mine[colNumeral] = theirs[colNumeral] = QString();
    QCOMPARE(theirs, mine);
    // Without the token (an older station), the receiver's own serial as before.
    const QByteArray old = withoutToken(link_.sent[0].wire, "<STX:3>001 ");
    QVERIFY(parseSyncMessage(old).ok);
    // Without STX, the other station fills in its own next serial, "003" for its third QSO,
    // instead of the "001" that was sent.
    otherReceiver.submitMessage(old, SyncOrigin::master());
    QCOMPARE(other.grid().cell(colRSTEnviado, 3), QStringLiteral("-10 003"));
    // Flushed here because `other` and its directory are destroyed when the slot returns.
    other.writer().flush();
}

void TestSyncReceiver::malformedChangesNothing_data() {
    QTest::addColumn<QByteArray>("wire");
    // Each row must be refused as a whole message. The rows cover a negative field length, a
    // length past the payload, a missing EOR, a time with a space in it, a nine-digit date,
    // non-numeric row indices for delete and edit, an edit time of two digits, month 13, and an
    // unknown command.
    QTest::newRow("hostile length") << QByteArray(
        "<COMMAND:3>Log <parameters:40><CALL:-6>EA1ABC <BAND:3>20M <EOR> ");
    QTest::newRow("length past the end")
        << QByteArray("<COMMAND:3>Log <parameters:25><CALL:60>EA1ABC <EOR> ");
    QTest::newRow("no EOR") << QByteArray("<COMMAND:3>Log <parameters:15><CALL:6>EA1ABC ");
    QTest::newRow("time of 3 digits")
        << logMessage("EA1ABC").replace("<TIME_ON:6>101530", "<TIME_ON:6>101 530");
    QTest::newRow("date of 9 digits")
        << message("Log", adif("CALL", "EA1ABC") + adif("QSO_DATE", "202612141"));
    QTest::newRow("ELIMINAR not a row") << message("ELIMINAR", adif("elimina", "1;2"));
    QTest::newRow("EDITAR not a row") << message("EDITAR", adif("CALL", "EA1ABC") + adif("ESTE", "0x1"));
    QTest::newRow("EDITAR bad time") << message("EDITAR", adif("ESTE", "1") + adif("TIME_ON", "99"));
    QTest::newRow("EDITAR impossible date")
        << message("EDITAR", adif("ESTE", "1") + adif("QSO_DATE", "20261341"));
    QTest::newRow("unknown command") << message("BORRAR", adif("elimina", "1"));
}

// The writer is flushed before the write count is taken, so any later increase can only come from
// this message. Besides the grid, the test checks that no messageApplied signal fired, nothing was
// forwarded, and exactly one status with the invalid-message prefix was reported.
void TestSyncReceiver::malformedChangesNothing() {
    QFETCH(QByteArray, wire);
    addThree();
    logbook_->writer().flush();
    const int writes = logbook_->writer().writesDone();
    const QList<LogRow> before = logbook_->grid().snapshot().rows;
    QSignalSpy applied(receiver_, &SyncReceiver::messageApplied);
    receiver_->submitMessage(wire, SyncOrigin::programInterface());
    QCOMPARE(logbook_->grid().snapshot().rows, before);
    QCOMPARE(applied.size(), 0);
    QVERIFY(link_.sent.isEmpty());
    QCOMPARE(status_.size(), 1);
    QVERIFY2(status_[0].startsWith("Mensaje recibido no válido ("), qPrintable(status_[0]));
    logbook_->writer().flush();
    QCOMPARE(logbook_->writer().writesDone(), writes);
}

void TestSyncReceiver::refusedQsoSaysWhy() {
    // Each refused QSO reports its own reason. Month 13 gives the date-or-time reason, and a call
    // that is only a space gives the empty-call reason.
    receiver_->submitMessage(message("Log", adif("CALL", "EA1ABC") + adif("QSO_DATE", "20261340") +
                                                adif("RST_SENT", "59") + adif("RST_RCVD", "59")),
                             SyncOrigin::master());
    receiver_->submitMessage(
        message("Log", adif("CALL", " ") + adif("RST_SENT", "59") + adif("RST_RCVD", "59")),
        SyncOrigin::master());
    QCOMPARE(logbook_->grid().qsoCount(), 0);
    QCOMPARE(status_, QStringList({"QSO recibido rechazado (fecha u hora no válida)",
                                   "QSO recibido rechazado (indicativo vacío)"}));
    // With no log open a QSO has nowhere to go.
    logbook_->session().rutaLog.clear();
    receiver_->submitMessage(logMessage("EA1ABC"), SyncOrigin::master());
    QCOMPARE(logbook_->grid().qsoCount(), 0);
    QCOMPARE(status_.last(), QStringLiteral("QSO recibido sin log abierto"));
}

void TestSyncReceiver::deleteByRowIndex() {
    addThree();
    QSignalSpy deleted(receiver_, &SyncReceiver::rowDeleted);
    // With three QSOs only rows 1 to 3 exist. Rows 0, 4 and 99 remove nothing, yet each still
    // reports the same status text as a real delete.
    for (int row : {0, 4, 99}) {
        receiver_->submitMessage(syncDeleteMessage(row), SyncOrigin::master());
        QCOMPARE(logbook_->grid().qsoCount(), 3);
    }
    QCOMPARE(status_, QStringList(3, "QSO eliminado"));
    // Deleting row 2 moves EA3CCC up into row 2.
    receiver_->submitMessage(syncDeleteMessage(2), SyncOrigin::master());
    QCOMPARE(logbook_->grid().qsoCount(), 2);
    QCOMPARE(logbook_->grid().cell(colDistintivo, 2), QStringLiteral("EA3CCC"));
    // Deletes that come from the master are applied here but never forwarded.
    QVERIFY(link_.sent.isEmpty());
    // From another program it is this station's own delete: the peers repeat it, told
    // which QSO the row held.
    const QsoIdentity first = identityOfRow(logbook_->grid(), 1);
    receiver_->submitMessage(syncDeleteMessage(1), SyncOrigin::programInterface());
    QCOMPARE(logbook_->grid().qsoCount(), 1);
    QCOMPARE(link_.sent.size(), 1);
    // It names itself, so the stations that apply it remember it.
    const QString id = parseSyncMessage(link_.sent[0].wire).message.value(kChangeIdTag);
    QVERIFY(!id.isEmpty());
    // The forwarded delete is exactly the index-1 delete built with the old identity and the
    // generated change id.
    QCOMPARE(link_.sent[0].wire, syncDeleteMessage(1, first, id));
    // rowDeleted fires only for the two real deletes, not for the three out-of-range rows.
    QCOMPARE(deleted.size(), 2);
}

void TestSyncReceiver::editRewritesTheRow() {
    addThree();
    // Row 1 is given a name, address and country first, so the two edits below can show when these
    // cells survive and when they are cleared.
    LogRow row = logbook_->grid().row(1);
    row[colNombre] = "JUAN";
    row[colDireccion1] = "CALLE 1";
    row[colPais] = "ESPAÑA";
    logbook_->replaceQso(1, row);
    bool callbookOn = true;
    // The lambda captures `callbookOn` by reference, so the receiver sees its current value each
    // time it asks.
    receiver_->setCallbookEnabled([&] { return callbookOn; });
    QSignalSpy lookups(receiver_, &SyncReceiver::callbookLookupWanted);

    // Same call: the name and address stay; the comment's line break is stored as "\n".
    SyncEditFields f = editFieldsOfRow(logbook_->grid(), 1);
    // The CRLF in the comment is stored as a literal backslash-n. "7,074.5" is stored as "7074.5",
    // without the three-decimal padding the Log path applies. A new date or time also rewrites
    // colUnix as UTC seconds since the epoch.
    f.comment = "una\r\ndos";
    f.freq = "7,074.5";
    f.qsoDate = "20270102";
    f.timeOn = "2359";
    f.email = "yo@example.org";
    f.undiplom = "28079 @ DME+";
    receiver_->submitMessage(syncEditMessage(f), SyncOrigin::master());
    const LogGrid& g = logbook_->grid();
    QCOMPARE(g.cell(colComentarios, 1), QStringLiteral("UNA\\nDOS"));
    QCOMPARE(g.cell(colFrecuencia, 1), QStringLiteral("7074.5"));
    QCOMPARE(g.cell(colFecha, 1), QStringLiteral("2027/01/02"));
    QCOMPARE(g.cell(colUTC, 1), QStringLiteral("23:59"));
    QCOMPARE(g.cell(colUnix, 1),
             QString::number(QDateTime(QDate(2027, 1, 2), QTime(23, 59), Qt::UTC).toSecsSinceEpoch()));
    QCOMPARE(g.cell(colEmail, 1), QStringLiteral("YO@EXAMPLE.ORG"));
    QCOMPARE(g.cell(colDiplomas, 1), QStringLiteral("28079 @ DME+"));
    QCOMPARE(g.cell(colNombre, 1), QStringLiteral("JUAN"));
    QCOMPARE(g.cell(colNumeral, 1), QStringLiteral("00001"));
    // The same-call edit asks for exactly one callbook look-up, carrying row 1 and its number
    // "00001".
    QCOMPARE(lookups.size(), 1);
    QCOMPARE(lookups[0][0].toInt(), 1);
    QCOMPARE(lookups[0][1].toString(), QStringLiteral("00001"));

    // A new call: what belonged to the old one goes. The row's band is 11M: no look-up.
    f = editFieldsOfRow(logbook_->grid(), 1);
    f.call = "EA5NEW";
    // Changing the call clears the name, address, postcode and country. Because the band is 11M,
    // no look-up is requested and the count stays at 1.
    f.band = "11M";
    receiver_->submitMessage(syncEditMessage(f), SyncOrigin::master());
    QCOMPARE(g.cell(colDistintivo, 1), QStringLiteral("EA5NEW"));
    for (int col : {colNombre, colDireccion1, colDireccion2, colCodigoPostal, colPais})
        QCOMPARE(g.cell(col, 1), QString());
    QCOMPARE(lookups.size(), 1);

    // Fields the message lacks keep their cells.
    receiver_->submitMessage(message("EDITAR", adif("ESTE", "2") + adif("MODE", "CW")), SyncOrigin::master());
    QCOMPARE(g.cell(colModo, 2), QStringLiteral("CW"));
    QCOMPARE(g.cell(colDistintivo, 2), QStringLiteral("EA2BBB"));
    QCOMPARE(g.cell(colFecha, 2), QStringLiteral("2026/12/14"));

    // Rows that are not QSOs are left alone.
    const QList<LogRow> before = g.snapshot().rows;
    // Row 0, row 4 (past the three QSOs) and a huge index are not QSO rows. None of them may
    // change the grid.
    for (const char* row : {"0", "4", "123456789"})
        receiver_->submitMessage(message("EDITAR", adif("ESTE", row) + adif("CALL", "XX1X")),
                                 SyncOrigin::master());
    QCOMPARE(g.snapshot().rows, before);
    // All these edits came from the master, so none of them is forwarded.
    QVERIFY(link_.sent.isEmpty());
}

void TestSyncReceiver::editFromAnotherProgramIsForwarded() {
    addThree();
    SyncEditFields f = editFieldsOfRow(logbook_->grid(), 3);
    f.comment = "linea\r\notra";
    receiver_->submitMessage(syncEditMessage(f), SyncOrigin::programInterface());
    QCOMPARE(link_.sent.size(), 1);
    QCOMPARE(link_.sent[0].command, SyncCommand::Editar);
    // What goes on is what changed in the row as stored here, the comment's break
    // written as a break, the QSO as it was before, and the comment it replaced.
    SyncEditFields stored = editFieldsOfRow(logbook_->grid(), 3);
    // The expected prior identity is row 3's number, call, date, time, band and mode as they were
    // before the edit. Only COMMENT is listed as changed, with an empty value as what it replaced.
    stored.before = {"00003", "EA3CCC", "20261214", "1015", "40M", "SSB"};
    stored.changedTags = {"COMMENT"};
    stored.replaced = {{"COMMENT", ""}};
    stored.changeId = parseSyncMessage(link_.sent[0].wire).message.value(kChangeIdTag);
    QVERIFY(!stored.changeId.isEmpty());
    QCOMPARE(link_.sent[0].wire, syncEditMessage(stored));
    // The comment is stored uppercased with "\n", but forwarded with a real CRLF, which makes its
    // 11 bytes on the wire.
    QVERIFY(link_.sent[0].wire.contains("<COMMENT:11>LINEA\r\nOTRA "));
}

void TestSyncReceiver::changeFindsItsQso_data() {
    // The log here holds, in this order, QSOs given as "CALL@hh:nn[/BAND]#number"; the change
    // names `index` and the QSO `target` as the sending station held it.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("expectedRow"); // -1: nothing changes
    QTest::addColumn<QString>("status");
    // These lists show the matching order the expectations encode. The row at the index is taken
    // if it matches the identity. Otherwise the call and minute are searched, the band settles a
    // tie, and the number settles a remaining tie. Several matches with no fitting number report
    // "repeated", no match reports "not in the log", and an empty identity just uses the index.
    const QStringList plain = {"EA1AAA@10:15#00001", "EA2BBB@10:16#00002", "EA3CCC@10:17#00003"};
    // Two stations added at once: the other one holds EA3CCC and EA2BBB swapped.
    const QStringList swapped = {"EA1AAA@10:15#00001", "EA3CCC@10:17#00002", "EA2BBB@10:16#00003"};
    const QStringList twins = {"EA1AAA@10:15#00001", "EA2BBB@10:16#00002", "EA2BBB@10:16#00003"};
    // One call worked in one minute on two bands, numbered differently elsewhere.
    const QStringList twoBands = {"EA1AAA@10:15#00001", "EA9X0@12:00/20M#00002", "EA9X0@12:00/40M#00003"};
    // Both commands are expected to locate their QSO the same way. Each case is added once per
    // command, with the command name prefixed to its row name.
    for (const QString command : {"ELIMINAR", "EDITAR"}) {
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(command + ": " + name));
        };
        row("at its index") << command << plain << 2 << "EA2BBB@10:16#00002" << 2 << "";
        row("moved by a concurrent add") << command << swapped << 2 << "EA2BBB@10:16#00002" << 3 << "";
        // Index 1 holds EA1AAA, which does not match. EA3CCC at 10:17 is the only such QSO, so row
        // 3 is chosen even though its number differs.
        row("number differs, one such QSO") << command << plain << 1 << "EA3CCC@10:17#00009" << 3 << "";
        row("same call and time twice, the number decides")
            << command << twins << 2 << "EA2BBB@10:16#00003" << 3 << "";
        row("same call and time twice, no number fits")
            << command << twins << 2 << "EA2BBB@10:16#00007" << -1
            << command + " sin aplicar: EA2BBB 2026/12/14 10:16 está repetido en el log";
        row("not in the log") << command << plain << 2 << "EA9ZZZ@10:16#00002" << -1
                              << command + " sin aplicar: EA9ZZZ 2026/12/14 10:16 no está en el log";
        row("without identity: by index") << command << swapped << 2 << "" << 2 << "";
        row("same call and minute, the band decides")
            << command << twoBands << 2 << "EA9X0@12:00/40M#00002" << 3 << "";
        // Index 3 holds number 00003, but it is on 40M. The target's 20M picks row 2, so band wins
        // over number.
        row("same call and minute, the band outweighs the number")
            << command << twoBands << 3 << "EA9X0@12:00/20M#00003" << 2 << "";
    }
}

void TestSyncReceiver::changeFindsItsQso() {
    QFETCH(QString, command);
    QFETCH(QStringList, rows);
    QFETCH(int, index);
    QFETCH(QString, target);
    QFETCH(int, expectedRow);
    QFETCH(QString, status);
    // For example, "EA9X0@12:00/40M#00002" parses to number "00002", call EA9X0, time "1200" and
    // band "40M". The mode is SSB only when a band is given, and the date is always 20261214.
    const auto parse = [](const QString& text) {
        const QStringList callRest = text.split('@'), timeNumber = callRest.value(1).split('#');
        const QString time = timeNumber.value(0).section('/', 0, 0),
                      band = timeNumber.value(0).section('/', 1);
        return QsoIdentity{timeNumber.value(1),
                           callRest.value(0),
                           "20261214",
                           QString(time).remove(':'),
                           band,
                           band.isEmpty() ? QString() : QStringLiteral("SSB")};
    };
    for (const QString& r : rows) {
        const QsoIdentity id = parse(r);
        QsoRequest q = typedQso(id.call, colonTime(id.time));
        if (!id.band.isEmpty()) q.band = id.band;
        QVERIFY(logbook_->addQso(q).ok());
        // Right after an add, qsoCount is the new row's index. Overwriting that row's number lets
        // a case make numbers disagree with row order, as in `swapped`.
        logbook_->grid().setCell(colNumeral, logbook_->grid().qsoCount(), id.number);
    }
    link_.sent.clear();
    const QList<LogRow> before = logbook_->grid().snapshot().rows;
    const QsoIdentity id = target.isEmpty() ? QsoIdentity{} : parse(target);
    if (command == "ELIMINAR") {
        receiver_->submitMessage(syncDeleteMessage(index, id), SyncOrigin::master());
    } else {
        SyncEditFields f = editFieldsOfRow(logbook_->grid(), index);
        f.call = "EA7NEW";
        f.before = id;
        receiver_->submitMessage(syncEditMessage(f), SyncOrigin::master());
    }
    const LogGrid& g = logbook_->grid();
    QList<LogRow> expected = before;
    // An expectedRow of -1 leaves `expected` equal to `before`, so a failed lookup must leave the
    // grid untouched.
    if (expectedRow > 0 && command == "ELIMINAR") expected.removeAt(expectedRow);
    if (command == "EDITAR") {
        // Only the call column is compared: the edit also refills the entity columns.
        for (int r = 1; r < g.rowCount() - 1; ++r)
            QCOMPARE(g.cell(colDistintivo, r),
                     r == expectedRow ? QStringLiteral("EA7NEW") : before[r][colDistintivo]);
    } else {
        QCOMPARE(g.snapshot().rows, expected);
    }
    if (status.isEmpty())
        QVERIFY(!status_.join('|').contains("sin aplicar"));
    else
        QVERIFY2(status_.contains(status), qPrintable(status_.join('|')));
    // Changes from the master are never forwarded, whether or not they were applied.
    QVERIFY(link_.sent.isEmpty());
}

void TestSyncReceiver::awardsListReplaced() {
    QSignalSpy replaced(receiver_, &SyncReceiver::awardsReplaced);
    // The received names are trimmed, blank ones are dropped, and the rest are uppercased and
    // sorted. Only then are the file and the signal updated.
    receiver_->submitMessage(syncAwardsMessage({" iota ", "", "dme", QString::fromUtf8("Año"), "  "}),
                             SyncOrigin::master());
    const QStringList expected{QString::fromUtf8("AÑO"), "DME", "IOTA"};
    QCOMPARE(replaced.size(), 1);
    QCOMPARE(replaced[0][0].toStringList(), expected);
    QFile file(dir_->filePath("diplomas.zel"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file holds one name per line, each ending in CRLF, in the sorted order.
    QCOMPARE(file.readAll(), QByteArray("A\xD1O\r\nDME\r\nIOTA\r\n"));
    QCOMPARE(status_, QStringList({"Diplomas actualizados"}));

    // An empty list, or a file that cannot be written, keeps the list there is.
    receiver_->submitMessage(syncAwardsMessage({" ", ""}), SyncOrigin::master());
    receiver_->setAwardsFile(dir_->filePath("no/such/folder/diplomas.zel"));
    receiver_->submitMessage(syncAwardsMessage({"WAE"}), SyncOrigin::master());
    QCOMPARE(replaced.size(), 1);
    QVERIFY(status_.last().startsWith("No se pudo guardar la lista de diplomas"));
}

void TestSyncReceiver::awardsRelayRules() {
    // The master passes a slave's list on, rebuilt and sorted, to every other slave.
    link_.master = true;
    receiver_->submitMessage(syncAwardsMessage({"IOTA", "DME"}), SyncOrigin::slave(7));
    QCOMPARE(link_.sent.size(), 1);
    QCOMPARE(link_.sent[0].wire, syncAwardsMessage({"DME", "IOTA"}));
    // The relay is sent to everyone except peer 7, so the list does not go back to the slave it
    // came from.
    QCOMPARE(link_.sent[0].except, SyncPeerId(7));
    // A slave does not pass on what its master sent.
    link_.master = false;
    link_.sent.clear();
    receiver_->submitMessage(syncAwardsMessage({"WAE"}), SyncOrigin::master());
    QVERIFY(link_.sent.isEmpty());
    // Another program's list goes out like the operator's own.
    receiver_->submitMessage(syncAwardsMessage({"WAE"}), SyncOrigin::programInterface());
    QCOMPARE(link_.sent.size(), 1);
    // A list from another program is not a relay, so no real sender is excluded. The exception is
    // SyncPeerId(0).
    QCOMPARE(link_.sent[0].except, SyncPeerId(0));
}

void TestSyncReceiver::messagesAreAppliedOneAtATime() {
    // A message that arrives while another is applied (something the add triggers lets
    // the socket deliver) waits until the first is done.
    QStringList order;
    bool nested = false;
    // The nested submission made from inside qsoAdded must not be applied yet. The count stays 1
    // and the current origin is still the master's. The queued message runs only after the outer
    // one finishes, as a local add with processingRemote_ down, and it is the only one forwarded.
    connect(logbook_, &Logbook::qsoAdded, this, [&](int row) {
        order << logbook_->grid().cell(colDistintivo, row) + (processingRemote_ ? "/remoto" : "/local");
        if (!nested) {
            nested = true;
            receiver_->submitMessage(logMessage("EA2NXT"), SyncOrigin::programInterface());
            QCOMPARE(logbook_->grid().qsoCount(), 1);
            QCOMPARE(receiver_->currentOrigin()->kind, SyncOrigin::Kind::Master);
        }
    });
    receiver_->submitMessage(logMessage("EA1FST"), SyncOrigin::master());
    QCOMPARE(order, QStringList({"EA1FST/remoto", "EA2NXT/local"}));
    QCOMPARE(link_.sent.size(), 1);
    // Once the queue is drained, no origin is current.
    QVERIFY(!receiver_->currentOrigin());
}

void TestSyncReceiver::disconnectIsReported() {
    QSignalSpy spy(receiver_, &SyncReceiver::disconnectRequested);
    // A disconnect message changes nothing in the log. It only emits disconnectRequested, carrying
    // the origin it came from.
    receiver_->submitMessage(syncDisconnectMessage(), SyncOrigin::master());
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy[0][0].value<SyncOrigin>().kind, SyncOrigin::Kind::Master);
}

void TestSyncReceiver::apiDatagramAddsAQso() {
    QsoRequest panel = typedQso("EA7TYPED");
    panel.band = "40M";
    panel.rstSent = "599";
    panel.comment = "staged by someone else";
    // The panel fills in only what the datagram lacks, here the sent RST "599". Its band and
    // comment are not used, so the comment cell stays empty.
    receiver_->setPanelValues([&] { return panel; });
    // The lowercase band is uppercased, the submode FT4 is stored as the mode instead of MFSK, and
    // the frequency is kept as given.
    receiver_->submitApiDatagram("<call:6>EA1ABC <mode:4>MFSK <submode:3>FT4 <qso_date:8>20261214 "
                                 "<time_on:6>101500 <band:3>20m <freq:9>14.080000 <rst_rcvd:3>-12 <eor>");
    const LogGrid& g = logbook_->grid();
    QCOMPARE(g.qsoCount(), 1);
    QCOMPARE(g.cell(colDistintivo, 1), QStringLiteral("EA1ABC"));
    QCOMPARE(g.cell(colModo, 1), QStringLiteral("FT4"));
    QCOMPARE(g.cell(colBanda, 1), QStringLiteral("20M"));
    QCOMPARE(g.cell(colFrecuencia, 1), QStringLiteral("14.080000"));
    QCOMPARE(g.cell(colRSTRecibido, 1), QStringLiteral("-12"));
    QCOMPARE(g.cell(colRSTEnviado, 1), QStringLiteral("599")); // the panel's, the datagram has none
    QCOMPARE(g.cell(colOperador, 1), QStringLiteral("EA4XYZ"));
    QCOMPARE(g.cell(colComentarios, 1), QString());
    // Another program's QSO is this station's own: the peers get it.
    QCOMPARE(link_.sent.size(), 1);

    // A datagram without CALL adds nothing and reports the missing-CALL status.
    receiver_->submitApiDatagram("<band:3>20m <comment:8>CALL ME! <eor>");
    QCOMPARE(g.qsoCount(), 1);
    QCOMPARE(status_.last(), QStringLiteral("Datos API no válidos (falta CALL)"));
}

QTEST_GUILESS_MAIN(TestSyncReceiver)
#include "tst_sync_receiver.moc"
