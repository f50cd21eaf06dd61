// The label queue, the sheet planner, the template and element files and the placeholders,
// without widgets.
#include "logbook/log_files.h"
#include "printing/label_queue.h"
#include "printing/label_sheet.h"
#include "printing/rtf_reader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;

namespace {

// Fills every column the label tests read with a fixed value; only the call, the received-QSL mark
// and the route vary, so each test can predict exactly what a queue row or a printed placeholder
// holds.
LogRow logRow(const QString& call, const QString& qslReceived = {}, const QString& via = {}) {
    LogRow r = LogGrid::emptyRow();
    r[colNumeral] = QStringLiteral("00001");
    r[colDistintivo] = call;
    r[colFecha] = QStringLiteral("2026/03/01");
    r[colUTC] = QStringLiteral("10:15");
    r[colBanda] = QStringLiteral("40M");
    r[colModo] = QStringLiteral("SSB");
    r[colRSTEnviado] = QStringLiteral("59");
    r[colOperador] = QStringLiteral("EA4OP");
    r[colQSLRecibida] = qslReceived;
    r[colQSLInfo] = via;
    return r;
}

// Each call becomes one queue row, taken with QueueStation::Operator, in list order, so row
// numbers in the grouping and marking tests are the list indices. The queue also keeps an empty
// append row at the end, which marksAndCounts uses as rowCount() - 1.
LabelQueue queueOf(const QStringList& calls) {
    LabelQueue q;
    for (const QString& c : calls)
        q.append(LabelQueue::rowFromLog(logRow(c), QueueStation::Operator));
    return q;
}

// If ZEL_SOURCE_DIR is unset, qgetenv gives an empty prefix and the path becomes
// "/data/etiquetas", where the shipped-file tests then fail to open their files.
QString dataDir() {
    return QString::fromLocal8Bit(qgetenv("ZEL_SOURCE_DIR")) + QStringLiteral("/data/etiquetas");
}

} // namespace

class LabelsCoreTest : public QObject {
    Q_OBJECT
  private slots:
    // QtTest runs planner once for each row added here; item is an index into labelTemplates().
    void planner_data();
    void planner();
    void startPositionOnA5();
    void exactlyFullSheetHasNoBlankPage();
    void builders();
    void marksAndCounts();
    void grouping_data();
    void grouping();
    void queueFileRoundTripAndDamage();
    void placeholders_data();
    void placeholders();
    void templateFiles();
    void richTextReader();
    void shippedTemplatesAreWhole();
    void unrtfReadsShippedElements();
};

// Per template: labels per sheet, and positions (tenths of a millimetre) of the first,
// second and last label of the first sheet and the first of the second.
void LabelsCoreTest::planner_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("perSheet");
    QTest::addColumn<QPoint>("first");
    QTest::addColumn<QPoint>("second");
    QTest::addColumn<QPoint>("last");
    // Positions are in tenths of a millimetre. For 70x35 there are three columns 700 apart and
    // eight rows 350 apart from y 85, so the last label is at x 1400 and y 85 + 7 * 350 = 2535,
    // and 3 * 8 = 24.
    QTest::newRow("70x35 24") << 0 << 24 << QPoint(0, 85) << QPoint(700, 85) << QPoint(1400, 2535);
    QTest::newRow("105x35 16") << 3 << 16 << QPoint(0, 85) << QPoint(1050, 85) << QPoint(1050, 2535);
    // Four columns with a pitch of 485 from x 80 (last at 80 + 3 * 485 = 1535) and eleven rows
    // with a pitch of 254 from y 88 (last at 88 + 10 * 254 = 2628) give 44.
    QTest::newRow("48.5x25.4 44") << 4 << 44 << QPoint(80, 88) << QPoint(565, 88) << QPoint(1535, 2628);
    QTest::newRow("70x42.4 21") << 5 << 21 << QPoint(0, 0) << QPoint(700, 0) << QPoint(1400, 2544);
    // Two columns, at 39 and 828, and four rows with a pitch of 515 from 25, the last at 25 + 3 *
    // 515 = 1570, give 8 per sheet.
    QTest::newRow("A5 75x50 8") << 7 << 8 << QPoint(39, 25) << QPoint(828, 25) << QPoint(828, 1570);
}

void LabelsCoreTest::planner() {
    QFETCH(int, item);
    QFETCH(int, perSheet);
    QFETCH(QPoint, first);
    QFETCH(QPoint, second);
    QFETCH(QPoint, last);
    const LabelTemplate& t = labelTemplates().at(item);
    // Two labels more than a sheet holds, starting at position 1, so the plan spills onto a second
    // page and both the first sheet's last slot and the second sheet's first slot can be checked.
    const QList<PlacedLabel> plan = planLabels(t, perSheet + 2, 1);
    QCOMPARE(plan.size(), perSheet + 2);
    // The rect's size is the template's label size, in the same tenths of a millimetre.
    QCOMPARE(plan[0].rect, QRect(first, t.label));
    QCOMPARE(plan[1].rect.topLeft(), second);
    QCOMPARE(plan[perSheet - 1].rect.topLeft(), last);
    QCOMPARE(plan[perSheet - 1].page, 0);
    QCOMPARE(plan[perSheet].page, 1);
    QCOMPARE(plan[perSheet].rect.topLeft(), first);
    QCOMPARE(labelPageCount(plan), 2);
    // A sheet with only its last label left prints on that one.
    QCOMPARE(t.maxStart, perSheet);
    const QList<PlacedLabel> onLast = planLabels(t, 1, perSheet);
    QCOMPARE(onLast[0].page, 0);
    QCOMPARE(onLast[0].rect.topLeft(), last);
}

void LabelsCoreTest::startPositionOnA5() {
    const LabelTemplate& t = labelTemplates().at(8);
    // Starting at position 2 skips the first slot. Labels then fill row by row: position 2 is
    // (828,25), 3 is (39,540), 4 is (828,540) and 5 is (39,1055), which is plan[3].
    const QList<PlacedLabel> plan = planLabels(t, 4, 2);
    // Columns at 3.9 and 82.8 mm, rows at 2.5, 54, 105.5 and 157 mm.
    QCOMPARE(plan[0].rect.topLeft(), QPoint(828, 25));
    QCOMPARE(plan[1].rect.topLeft(), QPoint(39, 540));
    QCOMPARE(plan[3].rect.topLeft(), QPoint(39, 1055));
    // Index 6 of a plan starting at 1 is position 7, the first column of the fourth row.
    QCOMPARE(planLabels(t, 8, 1)[6].rect.topLeft(), QPoint(39, 1570));
    // A start past the template's last position is held to it.
    QCOMPARE(planLabels(t, 1, 99)[0].rect.topLeft(), QPoint(828, 1570));
}

void LabelsCoreTest::exactlyFullSheetHasNoBlankPage() {
    // 24 labels from position 1 fill the sheet exactly and count one page, not a trailing blank
    // one; zero labels count zero pages.
    QCOMPARE(labelPageCount(planLabels(labelTemplates().at(0), 24, 1)), 1);
    QCOMPARE(labelPageCount(planLabels(labelTemplates().at(0), 0, 1)), 0);
    // From position 23, two labels take slots 23 and 24 on one page, and a third wraps to slot 1
    // of a second page.
    QCOMPARE(labelPageCount(planLabels(labelTemplates().at(0), 2, 23)), 1);
    QCOMPARE(labelPageCount(planLabels(labelTemplates().at(0), 3, 23)), 2);
}

void LabelsCoreTest::builders() {
    // Queue row order, as the expected list shows: mark, call, route, date, time, band, mode, RST,
    // QSL text, station. With the QSL received the text is TNX and OperatorIfPse leaves the
    // station empty.
    const QStringList tnx =
        LabelQueue::rowFromLog(logRow("EA1AA", "Y", "EA1QSL"), QueueStation::OperatorIfPse);
    QCOMPARE(tnx,
             QStringList({"SI", "EA1AA", "EA1QSL", "2026/03/01", "10:15", "40M", "SSB", "59", "TNX", ""}));
    // Without a received QSL, the QSL text is PSE and OperatorIfPse fills in the operator.
    const QStringList pse = LabelQueue::rowFromLog(logRow("EA1AA"), QueueStation::OperatorIfPse);
    QCOMPARE(pse.last(), QStringLiteral("EA4OP"));
    QCOMPARE(pse[lqQsl], QStringLiteral("PSE"));
    QCOMPARE(LabelQueue::rowFromLog(logRow("EA1AA", "Y"), QueueStation::Operator).last(),
             QStringLiteral("EA4OP"));

    LabelQueue q;
    // Even an all-empty log row makes a queue row, marked SI with PSE, and the trailing empty
    // append row makes two rows in all.
    q.appendLogRow(LogGrid::emptyRow()); // the log's entry row
    QCOMPARE(q.rowCount(), 2);
    QCOMPARE(q.row(0), QStringList({"SI", "", "", "", "", "", "", "", "PSE", ""}));
    QVERIFY(q.row(1).join(QString()).isEmpty());

    LogGrid grid;
    grid.clear();
    for (const char* c : {"EA1AA", "EA2BB", "EA1AA"})
        grid.addQsoAtEntryRow(logRow(c));
    // The second fill counts 2, not 5, so fillFromLog replaces what the queue held. The call
    // filter then keeps only the two EA1AA QSOs.
    q.fillFromLog(grid, QueueStation::Operator);
    QCOMPARE(q.qsoCount(), 3);
    q.fillFromLog(grid, QueueStation::OperatorIfPse, QStringLiteral("EA1AA"));
    QCOMPARE(q.qsoCount(), 2);
    // cell takes the column first and the row second.
    QCOMPARE(q.cell(lqCall, 1), QStringLiteral("EA1AA"));
}

void LabelsCoreTest::marksAndCounts() {
    LabelQueue q = queueOf({"ea3cc", "EA1AA", "EA2BB", "EA1AA"});
    // The row at index 2 is EA2BB; toggling flips its SI to NO.
    q.toggleMark(2);
    QCOMPARE(q.cell(lqMark, 2), QStringLiteral("NO"));
    // The empty append row takes a mark too, but never makes a label or a count.
    q.toggleMark(q.rowCount() - 1);
    QCOMPARE(q.cell(lqMark, q.rowCount() - 1), QStringLiteral("SI"));
    // The result is not in queue order: ea3cc was seen first but comes last, and its lowercase
    // spelling is kept as entered.
    const QList<CallCount> counts = q.countsPerCall();
    QCOMPARE(counts.size(), 3);
    QCOMPARE(counts[0].call, QStringLiteral("EA1AA"));
    QCOMPARE(counts[0].count, 2);
    QCOMPARE(counts[1].call, QStringLiteral("EA2BB")); // "NO" still counts
    QCOMPARE(counts[2].call, QStringLiteral("ea3cc"));
    // Only marked rows make labels, so with EA2BB set to NO the four QSOs give three groups of
    // one.
    QCOMPARE(q.groups(1).size(), 3);
    q.setAllMarks(false);
    QCOMPARE(q.cell(lqMark, 0), QStringLiteral("NO"));
    QVERIFY(q.groups(1).isEmpty());
    q.setAllMarks(true);
    // With every mark on, the four QSOs make four groups; the append row, with no call, still
    // makes none.
    QCOMPARE(q.groups(1).size(), 4);
}

void LabelsCoreTest::grouping_data() {
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("perLabel");
    QTest::addColumn<QStringList>("groups"); // "CALL:rows", newest first
    QTest::newRow("three calls, one per label")
        << QStringList{"A", "B", "C"} << 1 << QStringList{"C:2", "B:1", "A:0"};
    // Rows fill labels oldest first, so rows 0 to 2 make a full label and rows 3 and 4 the
    // remainder. Groups are then listed by their newest row, highest first.
    QTest::newRow("five of one call, three per label")
        << QStringList{"A", "A", "A", "A", "A"} << 3 << QStringList{"A:3 4", "A:0 1 2"};
    // Each call fills only its own labels: A's rows 0, 2 and 4 split into 0 2 and 4, and B's into
    // 1 3. Ordered by newest row, that is 4, then 3, then 2.
    QTest::newRow("interleaved calls fill their own labels")
        << QStringList{"A", "B", "A", "B", "A"} << 2 << QStringList{"A:4", "B:1 3", "A:0 2"};
    // Rows with an empty call are skipped whatever the per-label count.
    QTest::newRow("no call, no label") << QStringList{"", "A", ""} << 7 << QStringList{"A:1"};
}

void LabelsCoreTest::grouping() {
    QFETCH(QStringList, calls);
    QFETCH(int, perLabel);
    QFETCH(QStringList, groups);
    QStringList got;
    // Each group is written as call, colon and space-separated row indices, to compare with the
    // data column.
    for (const LabelGroup& g : queueOf(calls).groups(perLabel)) {
        QStringList rows;
        for (int r : g.rows)
            rows << QString::number(r);
        got << g.call + QLatin1Char(':') + rows.join(QLatin1Char(' '));
    }
    QCOMPARE(got, groups);
}

void LabelsCoreTest::queueFileRoundTripAndDamage() {
    QTemporaryDir dir;
    // The non-ASCII letters and the slash check that the call survives save and load unchanged.
    LabelQueue q = queueOf({"EA1AA", "Müñoz/P"});
    // A NO mark is saved as well and has to round-trip with the rest.
    q.toggleMark(1);
    const QString path = dir.filePath(QStringLiteral("cola.cie"));
    QString error;
    QVERIFY(q.save(path, &error));
    LabelQueue back;
    QVERIFY2(back.load(path, &error), qPrintable(error));
    QCOMPARE(back.rows(), q.rows());
    // The same dump as the log data file: 10 columns, 3 rows, 9, then the widths.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Three rows here are the two QSOs and the empty append row.
    QVERIFY(f.readAll().startsWith("10\r\n3\r\n9\r\n41\r\n73\r\n"));

    // A damaged file is refused whole and the queue stays as it was.
    QByteArray bytes = q.encode();
    // Dropping the last 20 bytes leaves the dump short, so decoding it has to fail.
    bytes.chop(20);
    QVERIFY(!back.decode(bytes, &error));
    QVERIFY(error.startsWith(QStringLiteral("La cola de impresión de etiquetas no se puede leer")));
    // In its own words: not the log's "Este log contiene errores".
    QVERIFY2(error.contains(QStringLiteral("no es una cola de impresión de etiquetas")), qPrintable(error));
    QVERIFY2(!error.contains(QStringLiteral("log")), qPrintable(error));
    QCOMPARE(back.rows(), q.rows());
    // A dump that is well formed but has one row and 30 widths, not the queue's shape, is refused
    // too.
    QVERIFY(!back.decode(encodeGridDump({LogGrid::emptyRow()}, QList<int>(30, 64)), &error));
    // A missing file fails as well, and in each failing case the rows loaded before stay in place.
    QVERIFY(!back.load(dir.filePath(QStringLiteral("missing.cie")), &error));
    QCOMPARE(back.rows(), q.rows());
}

void LabelsCoreTest::placeholders_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("printed");
    // Mode and band are right-aligned to four characters and RST to three, so SSB prints as " SSB"
    // and 59 as " 59".
    QTest::newRow("mode and band to four") << "[mo1]|[ba1]"
                                           << " SSB| 40M";
    QTest::newRow("rst to three") << "[rs1]"
                                  << " 59";
    QTest::newRow("any letter case") << "[MO1][Da1][uT1][QS1]"
                                     << " SSB2026/03/0110:15PSE";
    // A value longer than its width, such as DIGITALVOICE, prints whole, and an RST of 5 is padded
    // to "  5".
    QTest::newRow("second QSO") << "[mo2] [da2] [rs2]"
                                << "DIGITALVOICE 2026/03/02   5";
    // Slots past the QSOs in the group print nothing. [qs7] is dropped here, while [mo8] in the
    // last row stays as text.
    QTest::newRow("missing slots print nothing") << "<[mo3][da3][ut3][ba3][rs3][qs3][qs7]>"
                                                 << "<>";
    // The comment passed in is inserted as given: its own "[mo1]" is not expanded.
    QTest::newRow("calls and comment") << "[MIINDI]de [SUINDI][VIA][VIAQRZ]: [mensaje]"
                                       << "EA4ZZ de EA1AA via>> EA1QSL: 73 [mo1]";
    QTest::newRow("text that is no placeholder") << "[x] [[mo1] [mo8] ["
                                                 << "[x] [ SSB [mo8] [";
}

void LabelsCoreTest::placeholders() {
    QFETCH(QString, text);
    QFETCH(QString, printed);
    LabelQueue q;
    q.append(LabelQueue::rowFromLog(logRow("EA1AA"), QueueStation::Operator));
    QStringList second = LabelQueue::rowFromLog(logRow("EA1AA", {}, "EA1QSL"), QueueStation::Operator);
    second[lqMode] = QStringLiteral("DIGITALVOICE");
    second[lqDate] = QStringLiteral("2026/03/02");
    second[lqRst] = QStringLiteral("5");
    q.append(second);
    // The group is EA1AA with rows 0 and 1; EA4ZZ is what [MIINDI] prints. The route EA1QSL shown
    // by [VIAQRZ] is only on row 1.
    const LabelData label =
        labelData(q, {QStringLiteral("EA1AA"), {0, 1}}, QStringLiteral("EA4ZZ"), QStringLiteral("73 [mo1]"));
    QCOMPARE(fillLabelPlaceholders(text, label), printed);

    // No route: no " via>> ".
    const LabelData plain = labelData(q, {QStringLiteral("EA1AA"), {0}}, {}, {});
    // A group of row 0 alone has no route, so [VIA] and [VIAQRZ] both print empty and only the
    // call is left.
    QCOMPARE(fillLabelPlaceholders(QStringLiteral("[SUINDI][VIA][VIAQRZ]"), plain), QStringLiteral("EA1AA"));
}

void LabelsCoreTest::templateFiles() {
    const QList<LabelElement> elements = {{QStringLiteral("logo.bmp"), {0, 30}},
                                          {QStringLiteral("a.rtf"), {120, -5}}};
    // An encoded list has to parse back with the same elements. A .bmp name counts as the logo,
    // and a negative offset is kept.
    const LabelTemplateFile back = parseLabelTemplate(encodeLabelTemplate(elements));
    QVERIFY(back.ok);
    QCOMPARE(back.elements.size(), 2);
    QVERIFY(back.elements[0].isLogo());
    QCOMPARE(back.elements[1].offset, QPoint(120, -5));
    QVERIFY(!back.elements[1].isLogo());

    // Refused in turn: a path climbing out with "..", an absolute path, a count of 2 with one
    // element, a count that is not a number, and an offset that is not a number.
    for (const QByteArray& bad :
         {QByteArray("1\r\n../../config.ini\r\n0\r\n0\r\n"), QByteArray("1\r\n/etc/passwd\r\n0\r\n0\r\n"),
          QByteArray("2\r\na.rtf\r\n0\r\n0\r\n"), QByteArray("x\r\n"),
          QByteArray("1\r\na.rtf\r\nleft\r\n0\r\n")}) {
        const LabelTemplateFile t = parseLabelTemplate(bad);
        QVERIFY2(!t.ok, bad.constData());
        QVERIFY(t.error.startsWith(QStringLiteral("La plantilla de etiquetas no se puede leer")));
    }
}

void LabelsCoreTest::richTextReader() {
    const RichTextRead r = readRtf("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier "
                                   "New;}}{\\colortbl;\\red255\\green0\\blue0;}"
                                   "{\\info{\\title Secret}}{\\*\\generator Other 1.0;}\\pard\\qc\\f1\\fs20 "
                                   "Jos\\'e9 {\\b\\cf1 [SUINDI]}\\par"
                                   "\\pard\\qr\\i\\unknownword12 caf\\u233?\\par}");
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.doc.plainText(), QStringLiteral("José [SUINDI]\ncafé"));
    const RichParagraph& p0 = r.doc.paragraphs[0];
    QCOMPARE(p0.align, RichParagraph::Align::Center);
    QCOMPARE(p0.runs[0].family, QStringLiteral("Courier New"));
    QCOMPARE(p0.runs[0].pointSize, 10.0);
    QVERIFY(!p0.runs[0].bold);
    QVERIFY(p0.runs[1].bold);
    QCOMPARE(p0.runs[1].rgb, 0xFF0000u);
    QCOMPARE(r.doc.paragraphs[1].align, RichParagraph::Align::Right);
    QVERIFY(r.doc.paragraphs[1].runs[0].italic);

    // Refused in turn: no closing brace, one brace too many, no RTF header, and a run of 100
    // nested opening braces.
    for (const QByteArray& bad : {QByteArray("{\\rtf1 text"), QByteArray("{\\rtf1 a}}"),
                                  QByteArray("plain text"), QByteArray(100, '{').prepend("{\\rtf1")}) {
        const RichTextRead b = readRtf(bad);
        QVERIFY(!b.ok);
        QVERIFY(b.error.startsWith(QStringLiteral("El elemento de etiqueta no se puede leer")));
    }
}

// For each template, its file has to parse and every non-logo element has to read as RTF. A qsos_
// element has to name the slot numbered qsosPerLabel, so the label's last QSO is printed. The
// template has a logo element exactly when its caption ends in Logo.
void LabelsCoreTest::shippedTemplatesAreWhole() {
    for (const LabelTemplate& t : labelTemplates()) {
        QFile f(dataDir() + QLatin1Char('/') + t.file);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(t.file));
        const LabelTemplateFile lab = parseLabelTemplate(f.readAll());
        QVERIFY2(lab.ok, qPrintable(lab.error));
        bool logo = false;
        for (const LabelElement& e : lab.elements) {
            logo |= e.isLogo();
            if (e.isLogo()) continue;
            QFile ef(dataDir() + QLatin1Char('/') + e.file);
            QVERIFY2(ef.open(QIODevice::ReadOnly), qPrintable(e.file));
            const RichTextRead rich = readRtf(ef.readAll());
            QVERIFY2(rich.ok, qPrintable(rich.error));
            if (e.file.startsWith(QLatin1String("qsos_")))
                QVERIFY2(rich.doc.plainText().contains(QStringLiteral("[qs%1]").arg(t.qsosPerLabel)),
                         qPrintable(t.file));
        }
        QCOMPARE(logo, t.caption.endsWith(QLatin1String("Logo")));
    }
}

void LabelsCoreTest::unrtfReadsShippedElements() {
    // unrtf serves as a second reader to compare against, so the test is skipped when it is not on
    // the path.
    if (QStandardPaths::findExecutable(QStringLiteral("unrtf")).isEmpty()) QSKIP("unrtf is not installed");
    const QStringList files = QDir(dataDir()).entryList({QStringLiteral("*.rtf")}, QDir::Files);
    QVERIFY(files.size() >= 7);
    for (const QString& name : files) {
        QProcess p;
        p.start(QStringLiteral("unrtf"), {QStringLiteral("--text"), dataDir() + QLatin1Char('/') + name});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        const QString text = QString::fromLocal8Bit(p.readAllStandardOutput());
        QFile f(dataDir() + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Every line our reader sees, the independent reader sees too.
        for (const QString& line : readRtf(f.readAll()).doc.plainText().split(QLatin1Char('\n')))
            QVERIFY2(text.simplified().contains(line.simplified()),
                     qPrintable(name + QStringLiteral(": ") + line));
    }
}

QTEST_GUILESS_MAIN(LabelsCoreTest)
#include "tst_labels_core.moc"
