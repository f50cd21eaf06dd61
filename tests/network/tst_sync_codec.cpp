// Field tokens, the sync messages byte for byte, and framing them out of a TCP stream.
#include "interchange/adif_reader.h"
#include "network/api_datagram.h"
#include "network/field_token.h"
#include "network/sync_message.h"
#include "network/sync_stream_decoder.h"
#include "platform/text_codec.h"

#include <QTest>

using namespace zel;

// Checks field tokens, the exact bytes of each sync message, parsing of received messages, and
// framing by SyncStreamDecoder over a split stream.
class TestSyncCodec : public QObject {
    Q_OBJECT
  private slots:
    void tokenIsTagLengthValueAndBlank();
    void goldenMessages_data();
    void goldenMessages();
    void lengthCountsWireBytes();
    void valuesAreReadByTheirLength();
    void hostileTokens_data();
    void hostileTokens();
    void typeIndicatorIsAccepted();
    void receivedMessages_data();
    void receivedMessages();
    void streamSplitAndMerged();
    void streamResynchronisesAfterGarbage();
    void streamDropsAConnectionThatNeverEndsAMessage();
    void utf8SendersCountingCharactersOrBytes();
    void oneUpperCaseRuleOnEveryPath_data();
    void oneUpperCaseRuleOnEveryPath();
};

void TestSyncCodec::tokenIsTagLengthValueAndBlank() {
    // Each token is tag, colon, length, '>', value and one blank; an empty value still gets its
    // blank, and "España" counts 6.
    QCOMPARE(adif("CALL", "EA1ABC"), QStringLiteral("<CALL:6>EA1ABC "));
    QCOMPARE(adif("COMMENT", ""), QStringLiteral("<COMMENT:0> "));
    QCOMPARE(adif("COMMENT", QString::fromUtf8("España")), QString::fromUtf8("<COMMENT:6>España "));
}

void TestSyncCodec::goldenMessages_data() {
    // Each row pairs a message built by the codec with the exact bytes other stations expect.
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("golden");

    SyncLogFields log;
    log.band = "20M";
    log.call = "EA1ABC";
    log.freq = "14.074";
    log.mode = "FT8";
    log.qsoDate = "20261214";
    log.timeOn = "1015";
    log.rstSent = "-10";
    log.rstRcvd = "-12";
    log.gridsquare = "IN73";
    log.operatorName = "ea4xyz";
    // Fields go out in a fixed order, MATRI and COMMENT even when empty, and OPERATOR keeps the
    // lower case it was given; the parameters value runs through "<EOR>", the blank after it
    // belonging to the parameters token.
    QTest::newRow("LOG") << syncLogMessage(log)
                         << QByteArray(
                                "<COMMAND:3>Log <parameters:188><BAND:3>20M <CALL:6>EA1ABC <FREQ:6>14.074 "
                                "<MODE:3>FT8 <QSO_DATE:8>20261214 <TIME_ON:4>1015 <RST_SENT:3>-10 "
                                "<RST_RCVD:3>-12 <GRIDSQUARE:4>IN73 <OPERATOR:6>ea4xyz <MATRI:0> <COMMENT:0> "
                                "<EOR> ");
    // Parameters length 19 is "<elimina:2>" (11) plus "12 " (3) plus "<EOR>" (5).
    QTest::newRow("ELIMINAR") << syncDeleteMessage(12)
                              << QByteArray("<COMMAND:8>ELIMINAR <parameters:19><elimina:2>12 <EOR> ");
    SyncEditFields edit;
    edit.band = "40M";
    edit.call = "EA1ABC";
    edit.freq = "7.074";
    edit.mode = "SSB";
    edit.qsoDate = "20261214";
    edit.timeOn = "1015";
    edit.rstSent = "59 001";
    edit.rstRcvd = "59";
    edit.gridsquare = "IN73";
    edit.operatorName = "EA4XYZ";
    edit.comment = "una\r\ndos";
    edit.undiplom = "DME 28079 @ DME+";
    edit.este = 3;
    // A full edit adds EMAIL, UNDIPLOM and ESTE; the CR LF inside COMMENT counts as two bytes, so
    // "una\r\ndos" is 8.
    QTest::newRow("EDITAR")
        << syncEditMessage(edit)
        << QByteArray("<COMMAND:6>EDITAR <parameters:237><BAND:3>40M <CALL:6>EA1ABC <FREQ:5>7.074 "
                      "<MODE:3>SSB <QSO_DATE:8>20261214 <TIME_ON:4>1015 <RST_SENT:6>59 001 "
                      "<RST_RCVD:2>59 <GRIDSQUARE:4>IN73 <OPERATOR:6>EA4XYZ <EMAIL:0> "
                      "<COMMENT:8>una\r\ndos <UNDIPLOM:16>DME 28079 @ DME+ <ESTE:1>3 <EOR> ");
    // A change that names itself, and an edit that writes only what it changed, with
    // what it replaced outside the QSO's identity.
    SyncEditFields changed = edit;
    changed.changedTags = {"TIME_ON", "COMMENT"};
    changed.replaced = {{"COMMENT", "antes"}};
    changed.before = {"00003", "EA1ABC", "20261214", "1000", "40M", "SSB"};
    changed.changeId = "0123456789ABCDEF";
    // A partial edit writes only the tags in changedTags, then ESTE, the six "before" values as
    // ID_NUM through ID_MODE, each replaced value as ID_ plus its tag, and ID_CAMBIO.
    QTest::newRow("EDITAR of two fields")
        << syncEditMessage(changed)
        << QByteArray("<COMMAND:6>EDITAR <parameters:202><TIME_ON:4>1015 <COMMENT:8>una\r\ndos <ESTE:1>3 "
                      "<ID_NUM:5>00003 <ID_CALL:6>EA1ABC <ID_DATE:8>20261214 <ID_TIME:4>1000 <ID_BAND:3>40M "
                      "<ID_MODE:3>SSB <ID_COMMENT:5>antes <ID_CAMBIO:16>0123456789ABCDEF <EOR> ");
    // Naming the change adds "<ID_CAMBIO:16>" (14), the 16-byte id and a blank before "<EOR>", so
    // parameters grows by 31, from 188 to 219.
    log.changeId = "0123456789ABCDEF";
    QTest::newRow("LOG that names itself")
        << syncLogMessage(log)
        << QByteArray("<COMMAND:3>Log <parameters:219><BAND:3>20M <CALL:6>EA1ABC <FREQ:6>14.074 "
                      "<MODE:3>FT8 <QSO_DATE:8>20261214 <TIME_ON:4>1015 <RST_SENT:3>-10 "
                      "<RST_RCVD:3>-12 <GRIDSQUARE:4>IN73 <OPERATOR:6>ea4xyz <MATRI:0> <COMMENT:0> "
                      "<ID_CAMBIO:16>0123456789ABCDEF <EOR> ");
    // The same 31 bytes take ELIMINAR's parameters from 19 to 50.
    QTest::newRow("ELIMINAR that names itself")
        << syncDeleteMessage(12, {}, "0123456789ABCDEF")
        << QByteArray(
               "<COMMAND:8>ELIMINAR <parameters:50><elimina:2>12 <ID_CAMBIO:16>0123456789ABCDEF <EOR> ");
    // A receipt for a change that was not applied carries APLICADO "N"; 31 for ID_CAMBIO, 14 for
    // "<APLICADO:1>N " and 5 for "<EOR>" make 50.
    QTest::newRow("RECIBIDO") << syncReceiptMessage("0123456789ABCDEF", false)
                              << QByteArray(
                                     "<COMMAND:8>RECIBIDO <parameters:50><ID_CAMBIO:16>0123456789ABCDEF "
                                     "<APLICADO:1>N <EOR> ");
    // Names are joined with '|' and the ñ travels as the single byte \xF1, so DIPLOMAS counts
    // 3+1+4+1+3 = 12 and parameters 13+12+1+5 = 31.
    QTest::newRow("DIPLOMA") << syncAwardsMessage({"DME", "IOTA", QString::fromUtf8("Año")})
                             << QByteArray(
                                    "<COMMAND:7>DIPLOMA <parameters:31><DIPLOMAS:12>DME|IOTA|A\xF1o <EOR> ");
    // DESCONECTAR has no parameters token and no blanks at all.
    QTest::newRow("DESCONECTAR") << syncDisconnectMessage() << QByteArray("<COMMAND:11>DESCONECTAR<EOR>");
}

void TestSyncCodec::goldenMessages() {
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, golden);
    QCOMPARE(built, golden);
}

void TestSyncCodec::lengthCountsWireBytes() {
    // A character the code page lacks travels folded as the log folds it (a visible '?'
    // for one without a Latin form), and the length counts what travels.
    SyncLogFields f;
    f.call = "EA1ABC";
    f.qsoDate = "20261214";
    f.timeOn = "1015";
    f.comment = QString::fromUtf8("ok \xF0\x9F\x93\xBB ł");
    const QByteArray wire = syncLogMessage(f);
    // Each character the code page lacks travels as the log folds it, and the length 6 counts "ok
    // ? l" as it is sent; parsing then upper-cases it.
    QVERIFY(wire.contains("<COMMENT:6>ok ? l "));
    const SyncParseResult back = parseSyncMessage(wire);
    QVERIFY2(back.ok, qPrintable(back.error));
    QCOMPARE(back.message.value("COMMENT"), QStringLiteral("OK ? L"));
}

// Text inside a value that looks like tags or "<EOR>" is skipped by its length, so it cannot end
// the message or override ESTE or CALL.
void TestSyncCodec::valuesAreReadByTheirLength() {
    SyncEditFields f;
    f.call = "EA1ABC";
    f.qsoDate = "20261214";
    f.timeOn = "1015";
    f.comment = "mira <este:1>5 y <EOR> <CALL:3>XXX fin";
    f.gridsquare = "a<b>c:d";
    f.este = 7;
    const SyncParseResult r = parseSyncMessage(syncEditMessage(f));
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.message.command, SyncCommand::Editar);
    QCOMPARE(r.message.value("ESTE"), QStringLiteral("7"));
    QCOMPARE(r.message.value("CALL"), QStringLiteral("EA1ABC"));
    QCOMPARE(r.message.value("COMMENT"), QStringLiteral("MIRA <ESTE:1>5 Y <EOR> <CALL:3>XXX FIN"));
    QCOMPARE(r.message.value("GRIDSQUARE"), QStringLiteral("A<B>C:D"));
}

void TestSyncCodec::hostileTokens_data() {
    // Each row breaks the length or the header in one way: negative, too large to parse, above the
    // accepted limit, longer than the text, not plain digits, unclosed, missing, or with an empty
    // tag.
    QTest::addColumn<QString>("text");
    QTest::newRow("negative") << "<CALL:-1>EA1ABC <EOR>";
    QTest::newRow("huge") << "<CALL:99999999999>EA1ABC <EOR>";
    QTest::newRow("over the limit") << "<CALL:2000000>EA1ABC <EOR>";
    QTest::newRow("past the end") << "<CALL:50>EA1ABC <EOR>";
    QTest::newRow("not a number") << "<CALL:x6>EA1ABC <EOR>";
    QTest::newRow("blank in length") << "<CALL: 6>EA1ABC <EOR>";
    QTest::newRow("plus sign") << "<CALL:+6>EA1ABC <EOR>";
    QTest::newRow("unclosed") << "<CALL:6 EA1ABC <EOR>";
    QTest::newRow("no length") << "<CALL>EA1ABC <EOR>";
    QTest::newRow("empty tag") << "<:6>EA1ABC <EOR>";
}

void TestSyncCodec::hostileTokens() {
    QFETCH(QString, text);
    // Every hostile row must fail with a non-empty error rather than yield partial tokens.
    const TokenReadResult r = readFieldTokens(text);
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
}

void TestSyncCodec::typeIndicatorIsAccepted() {
    // A third header part is kept as the type, a value needs no blank before the next token since
    // it is read by length, and "<EOR>" yields a third token with no length.
    const TokenReadResult r = readFieldTokens(u"<CALL:6:S>EA1ABC<FREQ:9:N>14.074000 <EOR>");
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.tokens.size(), 3);
    QCOMPARE(r.tokens[0].type, QStringLiteral("S"));
    QCOMPARE(r.tokens[0].value, QStringLiteral("EA1ABC"));
    QCOMPARE(r.tokens[1].value, QStringLiteral("14.074000"));
    QVERIFY(!r.tokens[2].hasLength);
}

void TestSyncCodec::receivedMessages_data() {
    QTest::addColumn<QByteArray>("wire");
    // A command of -1 marks a refused message, and the field column then holds the start of the
    // expected error text.
    QTest::addColumn<int>("command");   // -1: refused
    QTest::addColumn<QString>("field"); // or the reason of the refusal
    QTest::addColumn<QString>("value");

    const auto cmd = [](SyncCommand c) { return int(c); };
    // Tags and command are matched in any case and values come back upper-cased.
    QTest::newRow("LOG in any case") << QByteArray("<command:3>log <PARAMETERS:20><call:6>ea1abc <eor> ")
                                     << cmd(SyncCommand::Log) << "CALL"
                                     << "EA1ABC";
    QTest::newRow("elimina found") << QByteArray("<COMMAND:8>ELIMINAR <parameters:18><elimina:1>4 <EOR> ")
                                   << cmd(SyncCommand::Eliminar) << "ELIMINA"
                                   << "4";
    // Every letter is upper-cased as an ADIF import and typing upper-case it.
    QTest::newRow("n with tilde upper-cased")
        << QByteArray("<COMMAND:3>Log <parameters:23><COMMENT:6>a\xF1o \xD1u <EOR> ") << cmd(SyncCommand::Log)
        << "COMMENT" << QString::fromUtf8("AÑO ÑU");
    QTest::newRow("accented letters upper-cased")
        << QByteArray("<COMMAND:6>EDITAR <parameters:30><OPERATOR:11>M\xFCller Jos\xE9 <EOR> ")
        << cmd(SyncCommand::Editar) << "OPERATOR" << QString::fromUtf8("MÜLLER JOSÉ");
    // When a tag repeats, value() returns the first occurrence.
    QTest::newRow("first occurrence wins")
        << QByteArray("<COMMAND:3>Log <parameters:29><CALL:3>AAA <CALL:3>BBB <EOR> ") << cmd(SyncCommand::Log)
        << "CALL"
        << "AAA";
    QTest::newRow("DESCONECTAR") << syncDisconnectMessage() << cmd(SyncCommand::Desconectar) << ""
                                 << "";
    // Without "<EOR>" the message is refused even though every token is well formed.
    QTest::newRow("no EOR") << QByteArray("<COMMAND:3>Log <parameters:15><CALL:6>EA1ABC ") << -1
                            << "falta <EOR>"
                            << "";
    QTest::newRow("no command") << QByteArray("<parameters:20><CALL:6>EA1ABC <EOR> ") << -1
                                << "falta la orden"
                                << "";
    QTest::newRow("unknown command") << QByteArray("<COMMAND:5>BORRA <parameters:5><EOR> ") << -1
                                     << "orden desconocida"
                                     << "";
    QTest::newRow("row not a number")
        << QByteArray("<COMMAND:8>ELIMINAR <parameters:19><elimina:2>-4 <EOR> ") << -1 << "fila no válida"
        << "";
    // A QSO_DATE of 7 digits and a TIME_ON of 5 are refused, while 8 and 4 pass in the golden
    // rows.
    QTest::newRow("date of 7 digits")
        << QByteArray("<COMMAND:3>Log <parameters:36><CALL:2>EA <QSO_DATE:7>2026121 <EOR> ") << -1
        << "fecha no válida"
        << "";
    QTest::newRow("time of 5 digits")
        << QByteArray("<COMMAND:3>Log <parameters:33><CALL:2>EA <TIME_ON:5>10150 <EOR> ") << -1
        << "hora no válida"
        << "";
    // A parameters length of 90 reaching past the end is refused as an incomplete value.
    QTest::newRow("parameters past the end")
        << QByteArray("<COMMAND:3>Log <parameters:90><CALL:6>EA1ABC <EOR> ") << -1 << "valor incompleto"
        << "";
}

void TestSyncCodec::receivedMessages() {
    QFETCH(QByteArray, wire);
    QFETCH(int, command);
    QFETCH(QString, field);
    QFETCH(QString, value);
    const SyncParseResult r = parseSyncMessage(wire);
    if (command < 0) {
        QVERIFY(!r.ok);
        // Refusals are matched on the start of the error, so extra detail after it does not fail
        // the test.
        QVERIFY2(r.error.startsWith(field), qPrintable(r.error));
        return;
    }
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(int(r.message.command), command);
    // DESCONECTAR's row names no field, so only its command is checked.
    if (!field.isEmpty()) QCOMPARE(r.message.value(field), value);
}

void TestSyncCodec::streamSplitAndMerged() {
    const QByteArray a = syncDeleteMessage(3);
    const QByteArray b = syncAwardsMessage({"DME", "IOTA"});
    const QByteArray c = syncDisconnectMessage();
    // A CR LF between two messages must be skipped like any other bytes outside a message.
    const QByteArray stream = a + b + "\r\n" + c;

    // Every split point, including inside the headers and inside the lengths.
    for (qsizetype cut = 1; cut < stream.size(); ++cut) {
        SyncStreamDecoder d;
        QList<QByteArray> out;
        // After each append the loop drains every complete message; the decoder must then ask for
        // more, never report an error, whatever the split.
        for (const QByteArray& part : {stream.left(cut), stream.mid(cut)}) {
            d.append(part);
            QByteArray m;
            QString error;
            SyncStreamDecoder::Next n;
            while ((n = d.next(&m, &error)) == SyncStreamDecoder::Next::Message)
                out << m;
            QCOMPARE(n, SyncStreamDecoder::Next::NeedMore);
        }
        QCOMPARE(out.size(), 3);
        // Messages come out without their trailing blank; DESCONECTAR has none, so it matches
        // unchanged.
        QCOMPARE(out[0], a.trimmed());
        QCOMPARE(out[1], b.trimmed());
        QCOMPARE(out[2], c);
    }
}

void TestSyncCodec::streamResynchronisesAfterGarbage() {
    SyncStreamDecoder d;
    // Stray text and a header claiming 999999999 bytes come before a valid ELIMINAR; the decoder
    // must report them as Malformed and then find the delete.
    d.append("hola <COMMAND:3>Log <parameters:999999999>xx" + syncDeleteMessage(5));
    QByteArray m;
    QString error;
    QList<SyncStreamDecoder::Next> seen;
    SyncStreamDecoder::Next n;
    while ((n = d.next(&m, &error)) != SyncStreamDecoder::Next::NeedMore) {
        seen << n;
        if (n == SyncStreamDecoder::Next::Message) break;
    }
    QVERIFY(seen.count(SyncStreamDecoder::Next::Malformed) >= 1);
    QCOMPARE(seen.last(), SyncStreamDecoder::Next::Message);
    QCOMPARE(m, syncDeleteMessage(5).trimmed());
}

void TestSyncCodec::streamDropsAConnectionThatNeverEndsAMessage() {
    const QByteArray chunk(64 * 1024, 'A');
    // Appends the start and then up to 40 chunks of 65536 bytes, skipping Malformed results, and
    // returns the first other result or NeedMore if none.
    const auto feed = [&chunk](SyncStreamDecoder& d, const QByteArray& start) {
        d.append(start);
        QByteArray m;
        QString error;
        for (int chunks = 0; chunks < 40; ++chunks) {
            d.append(chunk);
            SyncStreamDecoder::Next n;
            while ((n = d.next(&m, &error)) == SyncStreamDecoder::Next::Malformed) {
            }
            if (n != SyncStreamDecoder::Next::NeedMore) return n;
        }
        return SyncStreamDecoder::Next::NeedMore;
    };
    // A large message within the limit arrives whole, however long it takes.
    SyncStreamDecoder large;
    // 16 chunks of 65536 are exactly 1048576 bytes, so the announced value arrives whole within
    // the 40 chunks.
    QCOMPARE(feed(large, "<COMMAND:7>DIPLOMA <parameters:1048576>"), SyncStreamDecoder::Next::Message);
    // A megabyte of anything that never becomes a message ends the connection.
    SyncStreamDecoder garbage;
    // Data that never forms a message ends in Overflow once too much piles up, whether it is plain
    // text or a header whose length never closes.
    QCOMPARE(feed(garbage, "hola "), SyncStreamDecoder::Next::Overflow);
    SyncStreamDecoder blanks;
    QCOMPARE(feed(blanks, "<COMMAND:3>Log <CALL:"), SyncStreamDecoder::Next::Overflow);
}

void TestSyncCodec::utf8SendersCountingCharactersOrBytes() {
    // A program that sends UTF-8 and counts characters, one that counts bytes, and a
    // station's own Windows-1252 message, back to back on one connection.
    const QString inner =
        adif("CALL", "EA1ABC") + adif("COMMENT", QString::fromUtf8("Peña é")) + adif("MODE", "FT8");
    const QByteArray chars = ("<COMMAND:3>Log " + adif("parameters", inner + "<EOR>")).toUtf8();
    // This sender counts bytes: "Peña é" is 6 characters but 8 bytes in UTF-8, since ñ and é take
    // two each, while chars above counts 6.
    const QByteArray innerBytes = "<CALL:6>EA1ABC <COMMENT:8>Pe\xc3\xb1"
                                  "a \xc3\xa9 <MODE:3>FT8 <EOR>";
    const QByteArray bytes =
        "<COMMAND:3>Log <parameters:" + QByteArray::number(innerBytes.size()) + ">" + innerBytes + " ";
    SyncLogFields own;
    own.call = "EA1ABC";
    own.mode = "FT8";
    own.comment = QString::fromUtf8("Peña é");
    const QByteArray station = syncLogMessage(own);
    const QByteArray stream = chars + bytes + station;

    // Every cut point again, so each of the three framings is checked when split inside its header
    // or value.
    for (qsizetype cut = 1; cut < stream.size(); ++cut) {
        SyncStreamDecoder d;
        QList<QByteArray> out;
        for (const QByteArray& part : {stream.left(cut), stream.mid(cut)}) {
            d.append(part);
            QByteArray m;
            QString error;
            SyncStreamDecoder::Next n;
            while ((n = d.next(&m, &error)) == SyncStreamDecoder::Next::Message)
                out << m;
            QVERIFY2(n == SyncStreamDecoder::Next::NeedMore, qPrintable(error));
        }
        QCOMPARE(out.size(), 3);
        for (const QByteArray& m : out) {
            const SyncParseResult r = parseSyncMessage(m);
            QVERIFY2(r.ok, qPrintable(r.error));
            QCOMPARE(r.message.value("CALL"), QString("EA1ABC"));
            QCOMPARE(r.message.value("COMMENT"), QString::fromUtf8("PEÑA É"));
            QCOMPARE(r.message.value("MODE"), QString("FT8"));
        }
    }
}

// ß becomes two letters, and a letter with no form in the code page drops its mark while Ó keeps
// its accent.
void TestSyncCodec::oneUpperCaseRuleOnEveryPath_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("upper");
    QTest::newRow("accents") << QString::fromUtf8("Müller José") << QString::fromUtf8("MÜLLER JOSÉ");
    QTest::newRow("n with tilde") << QString::fromUtf8("Muñoz ç") << QString::fromUtf8("MUÑOZ Ç");
    QTest::newRow("sharp s") << QString::fromUtf8("Straße") << QString::fromUtf8("STRASSE");
    QTest::newRow("beyond the code page") << QString::fromUtf8("Łódź") << QString::fromUtf8("LÓDZ");
}

void TestSyncCodec::oneUpperCaseRuleOnEveryPath() {
    // A value from another station, from another program and from an ADIF file arrives
    // upper-cased the same way.
    QFETCH(QString, typed);
    QFETCH(QString, upper);
    // upperForLog is the rule each of the three parsers below must match.
    QCOMPARE(text::upperForLog(typed), upper);

    SyncLogFields f;
    f.call = "EA1ABC";
    f.comment = typed;
    const SyncParseResult station = parseSyncMessage(syncLogMessage(f));
    QVERIFY2(station.ok, qPrintable(station.error));
    QCOMPARE(station.message.value("COMMENT"), upper);

    const QByteArray value = typed.toUtf8();
    // Datagram and ADIF lengths count the UTF-8 bytes of the value, as programs writing UTF-8 send
    // them.
    const ApiDatagramResult program = parseApiDatagram(
        "<call:6>EA1ABC <comment:" + QByteArray::number(value.size()) + ">" + value + " <eor>");
    QVERIFY2(program.ok, qPrintable(program.error));
    QCOMPARE(program.qso.comment.value_or(QString()), upper);

    const AdifReadResult file =
        parseAdifBytes("<call:6>EA1ABC <qso_date:8>20240305 <band:3>20m <mode:3>ssb <comment:" +
                       QByteArray::number(value.size()) + ">" + value + " <eor>");
    QCOMPARE(file.rows.size(), 1);
    QCOMPARE(file.rows[0][pvComentarios], upper);
}

// Builds a main without a GUI application, since nothing here creates a window.
QTEST_GUILESS_MAIN(TestSyncCodec)
#include "tst_sync_codec.moc"
