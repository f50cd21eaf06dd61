// Rules of the QSO editor, the awards list and the grid views, without windows.
#include "logbook/awards.h"
#include "logbook/editor_rules.h"
#include "logbook/grid_sort.h"
#include "logbook/grid_views.h"
#include "logbook/log_files.h"
#include "platform/app_paths.h"
#include "platform/settings_store.h"
#include "platform/text_codec.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zel;

namespace {
LogRow qso(const QString& number, const QString& call, const QString& date = "2026/01/05",
           const QString& utc = "14:05") {
    LogRow r = LogGrid::emptyRow();
    r[colNumeral] = number;
    r[colDistintivo] = call;
    r[colFecha] = date;
    r[colUTC] = utc;
    return r;
}

QStringList callsInOrder(const LogGrid& g) {
    QStringList out;
    for (int r = 1; r <= g.rowCount() - 2; ++r)
        out << g.cell(colDistintivo, r);
    return out;
}

QsoEditorFields validFields() {
    QsoEditorFields f;
    f.call = "EA4ABC";
    f.utc = "09:07";
    f.date = "2026/03/01";
    f.band = "40M";
    f.mode = "SSB";
    f.rstSent = "59";
    f.rstReceived = "57";
    return f;
}
} // namespace

class TestViewsCore : public QObject {
    Q_OBJECT
  private slots:
    // ---- awards
    void awardCell_data();
    void awardCell();
    void awardItemProblem_data();
    void awardItemProblem();
    void awardsFileRoundTrip();
    void awardsFromMessage();

    // ---- order
    void textOrder_data();
    void textOrder();
    void sortLogKeepsTitlesEntryRowAndIds_data();
    void sortLogKeepsTitlesEntryRowAndIds();
    void sortRowsLeavesOutsideRows();
    void byteOrderAgreesWithCollation();

    // ---- columns, fonts, marks, menu
    void columnVisibility();
    void layoutAndCandidates();
    void markPaperQslOnlyOnQsoRows();
    void menuEnabling_data();
    void menuEnabling();

    // ---- editor
    void editorSave_data();
    void editorSave();
    void editorRowBuilt();
    void editorFieldsFromRow();
};

// ---------------------------------------------------------------------------------------

void TestViewsCore::awardCell_data() {
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("written");
    QTest::newRow("empty") << "" << QStringList{} << "";
    QTest::newRow("one") << "EA-001 @ DME+" << QStringList{"EA-001 @ DME"} << "EA-001 @ DME+";
    QTest::newRow("two") << "EU-001 @ IOTA+28001 @ DME+" << QStringList{"EU-001 @ IOTA", "28001 @ DME"}
                         << "EU-001 @ IOTA+28001 @ DME+";
    // Written by another program without the last "+": the last reference stays.
    QTest::newRow("no final plus") << "EU-001 @ IOTA+28001 @ DME"
                                   << QStringList{"EU-001 @ IOTA", "28001 @ DME"}
                                   << "EU-001 @ IOTA+28001 @ DME+";
    QTest::newRow("empty item") << " @ +" << QStringList{" @ "} << " @ +";
}

void TestViewsCore::awardCell() {
    QFETCH(QString, cell);
    QFETCH(QStringList, items);
    QFETCH(QString, written);
    QCOMPARE(awardItemsFromCell(cell), items);
    QCOMPARE(awardCellFromItems(items), written);
    for (const QString& item : items) {
        const AwardItem parts = splitAwardItem(item);
        QCOMPARE(joinAwardItem(parts.reference, parts.award), item);
    }
}

void TestViewsCore::awardItemProblem_data() {
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("award");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << "EA-001"
                           << "DME" << true;
    QTest::newRow("both empty") << ""
                                << "" << false;
    QTest::newRow("no award") << "EU-156"
                              << "" << false;
    QTest::newRow("blank award") << "EU-156"
                                 << "  " << false;
    QTest::newRow("at sign alone") << "EA@1"
                                   << "D@ME" << true;
    QTest::newRow("plus in reference") << "EA+1"
                                       << "DME" << false;
    QTest::newRow("bar in reference") << "EA|1"
                                      << "DME" << false;
    QTest::newRow("separator in reference") << "EA @ 1"
                                            << "DME" << false;
    QTest::newRow("reference ending in at") << "EA @"
                                            << "DME" << false;
    QTest::newRow("plus in award") << "EA1"
                                   << "D+ME" << false;
    QTest::newRow("bar in award") << "EA1"
                                  << "D|ME" << false;
    QTest::newRow("separator in award") << "EA1"
                                        << "D @ ME" << false;
    QTest::newRow("line break") << "EA\n1"
                                << "DME" << false;
}

void TestViewsCore::awardItemProblem() {
    QFETCH(QString, reference);
    QFETCH(QString, award);
    QFETCH(bool, accepted);
    QCOMPARE(zel::awardItemProblem(reference, award).isEmpty(), accepted);
    if (accepted) {
        // An accepted pair survives the trip through a column-28 cell.
        const QStringList items = awardItemsFromCell(awardCellFromItems({joinAwardItem(reference, award)}));
        QCOMPARE(items.size(), 1);
        QCOMPARE(splitAwardItem(items[0]).reference, reference);
        QCOMPARE(splitAwardItem(items[0]).award, award);
    }
    QCOMPARE(awardNameProblem(award).isEmpty(),
             !(award.contains('+') || award.contains('|') || award.contains(" @ ")));
}

void TestViewsCore::awardsFileRoundTrip() {
    QTemporaryDir dir;
    AppPaths paths(dir.path(), {});
    const QString path = awardsFilePath(paths);
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("diplomas.zel"));
    QVERIFY(loadAwardsList(path).isEmpty()); // missing file: empty list

    const QStringList names = sortedAwardNames({"WAE", "IOTA", "DIPLOMA ÑANDÚ", "dme"});
    QCOMPARE(names, (QStringList{"DIPLOMA ÑANDÚ", "dme", "IOTA", "WAE"}));
    QVERIFY(saveAwardsList(path, names));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("DIPLOMA \xD1"
                             "AND\xDA\r\n")); // Windows-1252, CR LF
    QCOMPARE(loadAwardsList(path), names);

    // Blank lines and a missing last line end are tolerated.
    QFile w(path);
    QVERIFY(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
    w.write("IOTA\n\n  \nDME");
    w.close();
    QCOMPARE(loadAwardsList(path), (QStringList{"IOTA", "DME"}));
}

void TestViewsCore::awardsFromMessage() {
    QCOMPARE(awardsMessageValue({"DME", "IOTA"}), QStringLiteral("DME|IOTA"));
    const ReceivedAwards r = awardNamesFromMessage(" WAE |iota||DME|BAD @ NAME| ");
    QCOMPARE(r.names, (QStringList{"DME", "iota", "WAE"}));
    QCOMPARE(r.refused, QStringList{"BAD @ NAME"});
    QVERIFY(awardNamesFromMessage("").names.isEmpty());
}

// ---------------------------------------------------------------------------------------

void TestViewsCore::textOrder_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QList<int>>("order");
    // Zones are text: "14" before "5".
    QTest::newRow("zones as text") << QStringList{"5", "14", "40", "3"} << false << QList<int>{1, 3, 2, 0};
    QTest::newRow("padded numbers") << QStringList{"00010", "00002", "00001"} << false << QList<int>{2, 1, 0};
    // Letter case does not separate equal calls; equal keys keep their order.
    QTest::newRow("case and ties") << QStringList{"ea1abc", "DL1X", "EA1ABC", "ea1abc"} << false
                                   << QList<int>{1, 0, 2, 3};
    QTest::newRow("descending ties stable")
        << QStringList{"B", "a", "A", "b"} << true << QList<int>{0, 3, 1, 2};
    QTest::newRow("spanish letters") << QStringList{"OA4X", "ÑANDU", "NZ1A"} << false << QList<int>{2, 1, 0};
    QTest::newRow("empty first") << QStringList{"Y", "", "N"} << false << QList<int>{1, 2, 0};
    QTest::newRow("nothing") << QStringList{} << false << QList<int>{};
}

void TestViewsCore::textOrder() {
    QFETCH(QStringList, keys);
    QFETCH(bool, descending);
    QFETCH(QList<int>, order);
    QCOMPARE(stableTextOrder(keys, descending), order);
}

void TestViewsCore::sortLogKeepsTitlesEntryRowAndIds_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QStringList>("calls");
    // Date and time together: newest first, the same minute in log order.
    QTest::newRow("date desc") << int(colFecha) << true << QStringList{"C", "D", "A", "B"};
    QTest::newRow("date asc") << int(colFecha) << false << QStringList{"B", "A", "C", "D"};
    QTest::newRow("number") << int(colNumeral) << false << QStringList{"B", "A", "D", "C"};
    QTest::newRow("qsl received") << int(colQSLRecibida) << false << QStringList{"A", "C", "B", "D"};
}

void TestViewsCore::sortLogKeepsTitlesEntryRowAndIds() {
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(QStringList, calls);
    LogGrid g;
    LogRow a = qso("00002", "A", "2026/01/05", "14:05");
    LogRow b = qso("00001", "B", "2026/01/04", "23:59");
    LogRow c = qso("00004", "C", "2026/01/06", "00:00");
    LogRow d = qso("00003", "D", "2026/01/06", "00:00");
    a[colQSLRecibida] = "N";
    b[colQSLRecibida] = "Y";
    c[colQSLRecibida] = "N";
    d[colQSLRecibida] = "Y";
    for (const LogRow& r : {a, b, c, d})
        g.addQsoAtEntryRow(r);
    const quint64 idOfA = g.rowId(1);
    const quint64 entryId = g.rowId(g.entryRow());

    QVERIFY(sortLog(g, column, descending));
    QCOMPARE(callsInOrder(g), calls);
    QCOMPARE(g.cell(colNumeral, 0), QStringLiteral("Numeral"));
    QCOMPARE(g.cell(colNumeral, g.entryRow()), QStringLiteral(">>"));
    QCOMPARE(g.rowId(g.entryRow()), entryId);
    QCOMPARE(g.cell(colDistintivo, g.rowOfId(idOfA)), QStringLiteral("A"));
    QCOMPARE(sortKeyOf(a, colFecha), QStringLiteral("202601051405"));
}

void TestViewsCore::sortRowsLeavesOutsideRows() {
    QList<QStringList> rows = {{"title", "x"}, {"3", "c"}, {"1", "a"}, {"2", "b"}, {"last", ""}};
    sortRows(rows, 1, 3, 0, false);
    QCOMPARE(rows, (QList<QStringList>{{"title", "x"}, {"1", "a"}, {"2", "b"}, {"3", "c"}, {"last", ""}}));
    sortRows(rows, 1, 3, 1, true);
    QCOMPARE(rows[1], (QStringList{"3", "c"}));
    QCOMPARE(rows[4], (QStringList{"last", ""}));
}

void TestViewsCore::byteOrderAgreesWithCollation() {
    // Keys of plain letters, digits, blanks, "-", "." and "/" are ordered as bytes; one key
    // with another character sends the whole list through the collation. Both must agree.
    QRandomGenerator rng(7);
    const QString alphabet = QStringLiteral("aAbBeEzZ0159 -./");
    QStringList keys;
    for (int i = 0; i < 400; ++i) {
        QString k;
        const int len = rng.bounded(0, 7);
        for (int j = 0; j < len; ++j)
            k += alphabet[rng.bounded(int(alphabet.size()))];
        keys << k;
    }
    for (bool descending : {false, true}) {
        const QList<int> plain = stableTextOrder(keys, descending);
        QList<int> collated = stableTextOrder(QStringList(keys) << QStringLiteral("Ñ"), descending);
        collated.removeOne(int(keys.size()));
        QCOMPARE(collated, plain);
    }
    // The date column has the same order both ways too.
    LogGrid g;
    g.addQsoAtEntryRow(qso("00001", "A", "2026/01/05", "14:05"));
    g.addQsoAtEntryRow(qso("00002", "B", "2025/12/31", "23:59"));
    g.addQsoAtEntryRow(qso("00003", "C", "2026/01/05", "09:30"));
    QCOMPARE(sortOrder(g, colFecha, false), (QList<int>{2, 3, 1}));
    g.setCell(colUTC, 2, "23:59 ñ"); // not a plain key any more
    QCOMPARE(sortOrder(g, colFecha, false), (QList<int>{2, 3, 1}));
}

// ---------------------------------------------------------------------------------------

void TestViewsCore::columnVisibility() {
    QTemporaryDir dir;
    SettingsStore s;
    QVERIFY(s.open(dir.filePath("config.ini")));
    const QList<bool> defaults = readColumnVisibility(s);
    QCOMPARE(defaults, defaultVisibleColumns());
    QList<int> shown;
    for (int c = 0; c < defaults.size(); ++c)
        if (defaults[c]) shown << c;
    QCOMPARE(shown, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 14, 15, 17, 18, 19, 24, 27}));

    // Saving the first-start choice stores all thirty keys and reads back the same.
    writeColumnVisibility(s, defaults);
    for (int c = 0; c < kLogColumnCount; ++c)
        QCOMPARE(s.read(columnCheckKey(c)), defaults[c] ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    QCOMPARE(readColumnVisibility(s), defaults);

    // Once ColCheck1 has a value only "TRUE" counts, the number column included.
    s.write("ColCheck1", "FALSE");
    s.write("ColCheck2", "true");
    s.write("ColCheck29", "TRUE");
    const QList<bool> stored = readColumnVisibility(s);
    QVERIFY(!stored[0]);
    QVERIFY(!stored[1]);
    QVERIFY(stored[28]);
    QCOMPARE(columnCheckCaptions().size(), kLogColumnCount);
    QCOMPARE(columnCheckCaptions()[26], QStringLiteral("Manager QSL "));
}

void TestViewsCore::layoutAndCandidates() {
    QList<bool> visible(kLogColumnCount, false);
    visible[1] = true;
    QList<int> autoWidths(kLogColumnCount, 40);
    const QList<int> widths = layoutWidths(autoWidths, visible);
    QCOMPARE(widths[1], 40);
    QCOMPARE(widths[0], -1);
    QCOMPARE(autoSizeWidth(100), 116);
    QCOMPARE(rowHeightForFontSize(14), 21);
    QCOMPARE(gridFontSizes(), (QList<int>{8, 10, 12, 14, 16, 18}));

    // Narrow "i", wide "W": the widest by drawn width, not by character count.
    LogGrid g;
    g.addQsoAtEntryRow(qso("00001", "IIIIIIIIII"));
    g.addQsoAtEntryRow(qso("00002", "WWW"));
    g.addQsoAtEntryRow(qso("00003", "WWW"));
    int asked = 0;
    CharAdvanceCache widths2([&](QChar c) {
        ++asked;
        return c == u'W' ? 20 : c == u'I' ? 2 : 8;
    });
    const QStringList top = widestTextCandidates(g, colDistintivo, widths2, 2);
    QCOMPARE(top, (QStringList{"Distintivo", "WWW"}));
    const int askedOnce = asked;
    widths2.estimate("WIWI");
    QCOMPARE(asked, askedOnce); // each character is measured once
    // The entry row counts too.
    QCOMPARE(widestTextCandidates(g, colNumeral, widths2, 1), QStringList{"Numeral"});
    // One pass over several columns gives each column's own list.
    const QList<QStringList> both =
        widestTextCandidates(g, QList<int>{colDistintivo, colNumeral}, widths2, 2);
    QCOMPARE(both, (QList<QStringList>{top, widestTextCandidates(g, colNumeral, widths2, 2)}));
}

void TestViewsCore::markPaperQslOnlyOnQsoRows() {
    LogGrid g;
    g.addQsoAtEntryRow(qso("00001", "EA1A"));
    QVERIFY(markPaperQsl(g, 1, colQSLEnviada));
    QCOMPARE(g.cell(colQSLEnviada, 1), QStringLiteral("Y"));
    QVERIFY(!markPaperQsl(g, g.entryRow(), colQSLRecibida));
    QVERIFY(!markPaperQsl(g, 0, colQSLRecibida));
    QVERIFY(!markPaperQsl(g, 1, colEQSLRecibida));
    QVERIFY(g.cell(colQSLRecibida, g.entryRow()).isEmpty());
}

void TestViewsCore::menuEnabling_data() {
    QTest::addColumn<bool>("slave");
    QTest::addColumn<QString>("band");
    QTest::addColumn<QList<int>>("enabled");
    QTest::addColumn<QList<int>>("disabled");
    const QList<int> perRow = {menuEQSLEnviada,       menuEQSLRecibida, menuColaImpresion,
                               menuConfirmarImprimir, menuQSLEnviada,   menuQSLRecibida};
    QTest::newRow("hf") << false << "20M"
                        << (QList<int>{menuEnviarleEQSL, menuVerQRZ, menuVerHamQTH} + perRow)
                        << QList<int>{menuEnviarleMyeQSL, menuVerMyeQSL};
    QTest::newRow("cb") << false << "11M" << (QList<int>{menuEnviarleMyeQSL, menuVerMyeQSL} + perRow)
                        << QList<int>{menuEnviarleEQSL, menuVerQRZ, menuVerHamQTH};
    // A slave keeps the QRZ and HamQTH web items as they were (here: enabled).
    QTest::newRow("slave") << true << "20M" << QList<int>{menuVerQRZ, menuVerHamQTH, menuEditarQSO}
                           << (QList<int>{menuEnviarleEQSL, menuEnviarleMyeQSL, menuVerMyeQSL} + perRow);
}

void TestViewsCore::menuEnabling() {
    QFETCH(bool, slave);
    QFETCH(QString, band);
    QFETCH(QList<int>, enabled);
    QFETCH(QList<int>, disabled);
    const QList<bool> initial = gridMenuInitialEnabling();
    QVERIFY(!initial[menuVerQRZ] && !initial[menuVerHamQTH] && !initial[menuVerMyeQSL]);
    // Start from a state after an HF click, so the slave case shows what it leaves alone.
    const QList<bool> before = gridMenuEnabling(initial, false, "20M");
    const QList<bool> after = gridMenuEnabling(before, slave, band);
    for (int i : enabled)
        QVERIFY2(after[i], qPrintable(gridMenuCaptions()[i]));
    for (int i : disabled)
        QVERIFY2(!after[i], qPrintable(gridMenuCaptions()[i]));
    QCOMPARE(gridMenuCaptions().size(), int(kGridMenuItemCount));
}

// ---------------------------------------------------------------------------------------

void TestViewsCore::editorSave_data() {
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("rstReceived");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("utc");
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QString>("band");
    using R = EditorSaveResult::Refusal;
    QTest::newRow("no frequency keeps band") << ""
                                             << "EA4ABC"
                                             << "57"
                                             << "2026/03/01"
                                             << "09:07" << int(R::None) << "40M";
    QTest::newRow("14.200") << "14.200"
                            << "EA4ABC"
                            << "57"
                            << "2026/03/01"
                            << "09:07" << int(R::None) << "20M";
    QTest::newRow("27.405 bound") << "27.405"
                                  << "EA4ABC"
                                  << "57"
                                  << "2026/03/01"
                                  << "09:07" << int(R::None) << "11M";
    QTest::newRow("145.500") << "145.500"
                             << "EA4ABC"
                             << "57"
                             << "2026/03/01"
                             << "09:07" << int(R::None) << "2M";
    QTest::newRow("2.5 outside") << "2.5"
                                 << "EA4ABC"
                                 << "57"
                                 << "2026/03/01"
                                 << "09:07" << int(R::FrequencyOutOfBand) << "40M";
    QTest::newRow("not a number") << "7,1a"
                                  << "EA4ABC"
                                  << "57"
                                  << "2026/03/01"
                                  << "09:07" << int(R::FrequencyNotNumber) << "40M";
    // The band moves with the frequency even when a later check refuses.
    QTest::newRow("short call") << "14.2"
                                << "EA"
                                << "57"
                                << "2026/03/01"
                                << "09:07" << int(R::Fields) << "20M";
    QTest::newRow("short rst") << ""
                               << "EA4ABC"
                               << "5"
                               << "2026/03/01"
                               << "09:07" << int(R::Fields) << "40M";
    QTest::newRow("no such day") << ""
                                 << "EA4ABC"
                                 << "57"
                                 << "2026/02/30"
                                 << "09:07" << int(R::DateTime) << "40M";
    QTest::newRow("no such hour") << ""
                                  << "EA4ABC"
                                  << "57"
                                  << "2026/03/01"
                                  << "24:00" << int(R::DateTime) << "40M";
    QTest::newRow("blank in date") << ""
                                   << "EA4ABC"
                                   << "57"
                                   << "2026/3 /01"
                                   << "09:07" << int(R::DateTime) << "40M";
}

void TestViewsCore::editorSave() {
    QFETCH(QString, frequency);
    QFETCH(QString, call);
    QFETCH(QString, rstReceived);
    QFETCH(QString, date);
    QFETCH(QString, utc);
    QFETCH(int, refusal);
    QFETCH(QString, band);
    QsoEditorFields f = validFields();
    f.frequency = frequency;
    f.call = call;
    f.rstReceived = rstReceived;
    f.date = date;
    f.utc = utc;
    const EditorSaveResult r = buildEditedRow(f, qso("00007", "OLD"), {});
    QCOMPARE(int(r.refusal), refusal);
    QCOMPARE(r.band, band);
    if (r.refusal == EditorSaveResult::Refusal::Fields) {
        QCOMPARE(r.callTooShort, call.size() <= 2);
        QCOMPARE(r.rstReceivedTooShort, rstReceived.size() <= 1);
        QVERIFY(!r.rstSentTooShort);
    }
    if (r.ok())
        QCOMPARE(r.cells[colBanda], band);
    else
        QVERIFY(r.cells.isEmpty());
}

void TestViewsCore::editorRowBuilt() {
    QsoEditorFields f = validFields();
    f.frequency = "7.050";
    f.qslSent = true;
    f.eqslReceived = true;
    f.qslRoute = "Bureau";
    f.name = "JUAN";
    f.locator = "IN80";
    f.comment = "primera línea\nsegunda\r\ntercera";
    f.references = {"EA-001 @ DME", "EU-001 @ IOTA"};
    LogRow old = qso("00007", "OLD");
    old[colDXCC] = "OLDX";
    old[colCQ] = "9";

    const EditorSaveResult r = buildEditedRow(f, old, {"EA", "EU", "14", "37"});
    QVERIFY(r.ok());
    const LogRow& c = r.cells;
    QCOMPARE(c.size(), kLogColumnCount);
    QCOMPARE(c[colNumeral], QStringLiteral("00007"));
    QCOMPARE(c[colDistintivo], QStringLiteral("EA4ABC"));
    QCOMPARE(c[colUTC], QStringLiteral("09:07"));
    QCOMPARE(c[colFecha], QStringLiteral("2026/03/01"));
    QCOMPARE(c[colUnix],
             QString::number(QDateTime(QDate(2026, 3, 1), QTime(9, 7), Qt::UTC).toSecsSinceEpoch()));
    QCOMPARE(c[colRSTEnviado], QStringLiteral("59"));
    QCOMPARE(c[colRSTRecibido], QStringLiteral("57"));
    QCOMPARE(c.mid(colDXCC, 4), (QStringList{"EA", "EU", "14", "37"}));
    QCOMPARE(c[colQSLEnviada], QStringLiteral("Y"));
    QCOMPARE(c[colQSLRecibida], QStringLiteral("N"));
    QCOMPARE(c[colQSLVia], QStringLiteral("Bureau"));
    QCOMPARE(c[colEQSLEnviada], QStringLiteral("N"));
    QCOMPARE(c[colEQSLRecibida], QStringLiteral("Y"));
    QCOMPARE(c[colComentarios], QStringLiteral("primera línea\\nsegunda\\ntercera"));
    QCOMPARE(c[colDiplomas], QStringLiteral("EA-001 @ DME+EU-001 @ IOTA+"));
    QCOMPARE(c[colFrecuencia], QStringLiteral("7.050"));
    for (const QString& cell : c)
        QVERIFY(!cell.contains('\n') && !cell.contains('\r'));

    // Without a look-up the entity cells stay as they were.
    const EditorSaveResult kept = buildEditedRow(f, old, {});
    QCOMPARE(kept.cells[colDXCC], QStringLiteral("OLDX"));
    QCOMPARE(kept.cells[colCQ], QStringLiteral("9"));
}

void TestViewsCore::editorFieldsFromRow() {
    LogRow row = qso("00003", "EA1X");
    row[colFrecuencia] = "abc";
    row[colComentarios] = "uno\\ndos";
    row[colDiplomas] = "A @ X+B @ Y";
    row[colQSLEnviada] = "Y";
    row[colQSLRecibida] = "y";
    QsoEditorFields f = zel::editorFieldsFromRow(row);
    QVERIFY(f.frequency.isEmpty());
    QCOMPARE(f.comment, QStringLiteral("uno\ndos"));
    QCOMPARE(f.references, (QStringList{"A @ X", "B @ Y"}));
    QVERIFY(f.qslSent);
    QVERIFY(!f.qslReceived);
    row[colFrecuencia] = "0";
    QVERIFY(zel::editorFieldsFromRow(row).frequency.isEmpty());
    row[colFrecuencia] = "14.074";
    QCOMPARE(zel::editorFieldsFromRow(row).frequency, QStringLiteral("14.074"));

    // Opening and saving unchanged gives the row back (the Unix time recomputed).
    row[colUnix] = QString::number(QDateTime(QDate(2026, 1, 5), QTime(14, 5), Qt::UTC).toSecsSinceEpoch());
    row[colRSTEnviado] = "59";
    row[colRSTRecibido] = "59";
    row[colBanda] = "20M";
    row[colQSLRecibida] = "N";
    row[colEQSLEnviada] = "N";
    row[colEQSLRecibida] = "N";
    row[colDiplomas] = "A @ X+B @ Y+";
    const EditorSaveResult again = buildEditedRow(zel::editorFieldsFromRow(row), row, {});
    QVERIFY(again.ok());
    QCOMPARE(again.cells, row);
}

QTEST_GUILESS_MAIN(TestViewsCore)
#include "tst_views_core.moc"
