// The entity windows driven headless: the tables holder, the "Contacto Actual" panel,
// the station dialog and the locator calculator.
#include "entities/contact_panel.h"
#include "entities/entity_holder_window.h"
#include "entities/locator_calculator.h"
#include "logbook/log_grid.h"
#include "logbook/station_dialog.h"
#include "platform/app_context.h"
#include "support/rows.h"
#include "support/test_doubles.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;

namespace {

const QByteArray kEntities = "Spain:14:37:EU:40.32:3.43:-1.0:EA:EA;\r\n"
                             "Canary Islands:33:36:AF:28.32:15.85:0.0:EA8:EA8;\r\n"
                             "France:14:27:EU:46.00:-2.00:-1.0:F:F;\r\n";
const QByteArray kDivisions = "30,Spain,EU,IN80dk\r\n14,France,EU,JN18eu\r\n";
const QByteArray kClusters = "dx.example.org;8000;Example;\r\n";

// A program folder of its own, with the seams a window takes.
struct Fixture {
    QTemporaryDir home;
    AppPaths paths{home.path(), {}};
    SettingsStore settings;
    ScriptedPrompter prompter;
    FakeClock clock{QDateTime(QDate(2026, 5, 1), QTime(10, 15), Qt::UTC)};
    AppContext ctx;

    Fixture() {
        settings.open(home.filePath(QStringLiteral("config.ini")));
        ctx.paths = &paths;
        ctx.settings = &settings;
        ctx.prompter = &prompter;
        ctx.clock = &clock;
    }
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(home.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void writeTables() {
        write(QStringLiteral("dxfile.dat"), kEntities);
        write(QStringLiteral("divisiones.csv"), kDivisions);
        write(QStringLiteral("dxclist.qdx"), kClusters);
    }
};

LogRow qso(const QString& number, const QString& call, const QString& band, const QString& locator = {}) {
    return test::QsoRow(number, call).band(band).locator(locator);
}

void typeInto(QLineEdit* edit, const QString& text) {
    edit->clear();
    QTest::keyClicks(edit, text);
}

bool flashing(QWidget* w) {
    return w->property("zelFlashing").toBool();
}

} // namespace

class TestEntityWindows : public QObject {
    Q_OBJECT
  private slots:
    void holderLoadsEveryTable();
    void holderTellsMissingTablesOnce_data();
    void holderTellsMissingTablesOnce();
    void panelShowsTypedCall();
    void panelLooksUpSelectedRowInBackground();
    void panelDropsStaleRowResults();
    void stationFirstStart();
    void stationOpensOnceWithoutLongitude();
    void stationSaveRefusals_data();
    void stationSaveRefusals();
    void stationLocatorGivesPosition_data();
    void stationLocatorGivesPosition();
    void stationSaveWritesKeysAndComment();
    void stationCanBeLeftWithoutSaving();
    void calculator();
};

void TestEntityWindows::holderLoadsEveryTable() {
    Fixture fx;
    fx.writeTables();
    TForm2 form(fx.ctx);
    QCOMPARE(Form2, &form);
    QVERIFY(fx.prompter.shown().isEmpty());
    QCOMPARE(form.StringGrid1->model()->rowCount(), 3);
    QCOMPARE(form.StringGrid1->model()->columnCount(), 9);
    QCOMPARE(form.StringGrid1->model()->index(1, 8).data().toString(), QStringLiteral("EA8"));
    QCOMPARE(form.StringGrid3->model()->rowCount(), 2);
    QCOMPARE(form.StringGrid2->model()->rowCount(), 2); // one extra empty row
    QCOMPARE(form.tables().clusterNames(), QStringList{QStringLiteral("dx.example.org")});
}

void TestEntityWindows::holderTellsMissingTablesOnce_data() {
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("named");
    QTest::addColumn<int>("divisionRows");
    QTest::newRow("no entity table") << QStringList{"divisiones.csv", "dxclist.qdx"}
                                     << QStringList{"dxfile.dat"} << 2;
    QTest::newRow("no division table")
        << QStringList{"dxfile.dat", "dxclist.qdx"} << QStringList{"divisiones.csv"} << 0;
    QTest::newRow("nothing") << QStringList{} << QStringList{"dxfile.dat", "divisiones.csv", "dxclist.qdx"}
                             << 0;
}

void TestEntityWindows::holderTellsMissingTablesOnce() {
    QFETCH(QStringList, present);
    QFETCH(QStringList, named);
    QFETCH(int, divisionRows);
    Fixture fx;
    if (present.contains("dxfile.dat")) fx.write("dxfile.dat", kEntities);
    if (present.contains("divisiones.csv")) fx.write("divisiones.csv", kDivisions);
    if (present.contains("dxclist.qdx")) fx.write("dxclist.qdx", kClusters);
    TForm2 form(fx.ctx);
    QCOMPARE(fx.prompter.shown().size(), 1);
    for (const QString& file : named)
        QVERIFY2(fx.prompter.lastText().contains(file), qPrintable(fx.prompter.lastText()));
    QCOMPARE(form.StringGrid3->model()->rowCount(), divisionRows);
    QCOMPARE(form.tables().hasEntities(), present.contains("dxfile.dat"));
}

void TestEntityWindows::panelShowsTypedCall() {
    Fixture fx;
    fx.writeTables();
    fx.settings.write(QStringLiteral("Latitud"), QStringLiteral("43.021"));
    fx.settings.write(QStringLiteral("Longitud"), QStringLiteral("-5.958"));
    TForm2 form(fx.ctx);
    ContactoActualPanel panel(fx.ctx);
    panel.setEntityTables(form.tables());

    panel.damedatos(QStringLiteral("ea4xx"), QStringLiteral("20M"));
    QCOMPARE(panel.Label1->text(), QStringLiteral("EA"));
    QCOMPARE(panel.Label2->text(), QStringLiteral("Spain"));
    QCOMPARE(panel.Label3->text(), QStringLiteral("37"));
    QCOMPARE(panel.Label4->text(), QStringLiteral("14"));
    QCOMPARE(panel.Label5->text(), QStringLiteral("EU"));
    QCOMPARE(panel.Label22->text(), QStringLiteral("EA"));
    QCOMPARE(panel.Label28->text(), QStringLiteral("11:15"));
    QCOMPARE(panel.Label6->text(), QStringLiteral("IN80GH"));
    QVERIFY(panel.Label7->text().endsWith(QStringLiteral(" km")));
    QVERIFY(panel.Label26->text().endsWith(QStringLiteral("\u00B0")));

    // The current row's own locator wins over the entity's.
    panel.damedatos(QStringLiteral("EA4XX"), QStringLiteral("20M"), QStringLiteral("jn18eu"));
    QCOMPARE(panel.Label6->text(), QStringLiteral("JN18EU"));

    // 11 metres: the division.
    panel.damedatos(QStringLiteral("30AT100"), QStringLiteral("11M"));
    QCOMPARE(panel.Label1->text(), QStringLiteral("30"));
    QCOMPARE(panel.Label2->text(), QStringLiteral("Spain"));
    QCOMPARE(panel.Label6->text(), QStringLiteral("IN80DK"));

    panel.damedatos(QStringLiteral("XX1XX"), QStringLiteral("20M"));
    QCOMPARE(panel.texts(), ContactPanelTexts{});
}

void TestEntityWindows::panelLooksUpSelectedRowInBackground() {
    Fixture fx;
    fx.writeTables();
    TForm2 form(fx.ctx);
    LogGrid grid;
    grid.clear();
    grid.addQsoAtEntryRow(qso("00001", "EA4XX", "20M"));
    grid.addQsoAtEntryRow(qso("00002", "EA8ZZ", "40M", "IL18qi"));
    ContactoActualPanel panel(fx.ctx);
    panel.setEntityTables(form.tables());
    panel.setLogGrid(&grid);
    QSignalSpy shown(&panel, &ContactoActualPanel::rowLookupShown);

    panel.selectLogRow(2);
    QCOMPARE(panel.Label2->text(), QStringLiteral("--")); // cleared while the look-up runs
    QTRY_COMPARE_WITH_TIMEOUT(panel.pendingLookups(), 0, 3000);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(panel.Label2->text(), QStringLiteral("Canary Islands"));
    QCOMPARE(panel.Label6->text(), QStringLiteral("IL18QI"));
    QCOMPARE(panel.FLastRowInfo, 2);

    // The same row again, the title row and the entry row start nothing.
    panel.selectLogRow(2);
    panel.selectLogRow(0);
    panel.selectLogRow(grid.entryRow());
    QCOMPARE(panel.pendingLookups(), 0);

    // Sorting, reloading or deleting rows makes the next selection look up again.
    grid.deleteRow(1);
    QCOMPARE(panel.FLastRowInfo, -1);
}

void TestEntityWindows::panelDropsStaleRowResults() {
    Fixture fx;
    fx.writeTables();
    TForm2 form(fx.ctx);
    LogGrid grid;
    grid.clear();
    grid.addQsoAtEntryRow(qso("00001", "EA4XX", "20M"));
    grid.addQsoAtEntryRow(qso("00002", "EA8ZZ", "40M"));
    ContactoActualPanel panel(fx.ctx);
    panel.setEntityTables(form.tables());
    panel.setLogGrid(&grid);

    // A call typed after the selection is newer: the row's result must not replace it.
    panel.selectLogRow(1);
    panel.damedatos(QStringLiteral("F5AB"), QStringLiteral("20M"));
    QTRY_COMPARE_WITH_TIMEOUT(panel.pendingLookups(), 0, 3000);
    QCOMPARE(panel.Label2->text(), QStringLiteral("France"));

    // A row deleted while its look-up runs shows nothing.
    panel.selectLogRow(2);
    grid.deleteRow(2);
    QTRY_COMPARE_WITH_TIMEOUT(panel.pendingLookups(), 0, 3000);
    QCOMPARE(panel.Label2->text(), QStringLiteral("--"));

    // Of two selections in a row, the later one is shown.
    panel.selectLogRow(1);
    grid.addQsoAtEntryRow(qso("00003", "EA8ZZ", "40M"));
    panel.selectLogRow(2);
    QTRY_COMPARE_WITH_TIMEOUT(panel.pendingLookups(), 0, 3000);
    QCOMPARE(panel.Label2->text(), QStringLiteral("Canary Islands"));
}

void TestEntityWindows::stationFirstStart() {
    Fixture fx;
    TForm3 dialog(fx.ctx);
    QCOMPARE(Form3, &dialog);
    int opened = 0;
    dialog.modalRunner = [&](TForm3& d) {
        ++opened;
        typeInto(d.Edit2, QStringLiteral("ea4xx"));
        typeInto(d.Edit1, QStringLiteral("Pepe"));
        typeInto(d.Edit7, QStringLiteral("in73"));
        d.BitBtn1->click();
    };
    QVERIFY(dialog.requireStationData());
    QCOMPARE(opened, 1); // a valid save ends it: no second opening
    // Nothing was typed yet: no complaint about the locator before the dialog opens.
    QVERIFY(fx.prompter.texts().isEmpty());
    QCOMPARE(fx.settings.read("Callsign"), QStringLiteral("EA4XX"));
    QCOMPARE(fx.settings.read("Locator"), QStringLiteral("IN73"));
    QCOMPARE(fx.settings.read("Latitud"), QStringLiteral("43.021"));
    QCOMPARE(fx.settings.read("Longitud"), QStringLiteral("-5.958"));
    QCOMPARE(fx.settings.read("Mantener"), QStringLiteral("0"));
}

void TestEntityWindows::stationOpensOnceWithoutLongitude() {
    Fixture fx;
    fx.settings.write("Callsign", "EA4XX");
    fx.settings.write("Name", "Pepe");
    fx.settings.write("Locator", "IN73");
    fx.settings.write("Latitud", "43.021");
    TForm3 dialog(fx.ctx);
    int opened = 0;
    dialog.modalRunner = [&](TForm3& d) {
        ++opened;
        d.BitBtn1->click();
    };
    QVERIFY(dialog.requireStationData());
    QCOMPARE(opened, 1);
    QVERIFY(fx.prompter.shown().isEmpty());
    QCOMPARE(fx.settings.read("Longitud"), QStringLiteral("-5.958"));

    // Complete data: the start-up goes on without the dialog.
    TForm3 again(fx.ctx);
    again.modalRunner = [&](TForm3&) { ++opened; };
    QVERIFY(again.requireStationData());
    QCOMPARE(opened, 1);
}

void TestEntityWindows::stationSaveRefusals_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("locator");
    QTest::addColumn<QString>("flashed");
    QTest::addColumn<bool>("message");
    QTest::newRow("no call") << ""
                             << "Pepe"
                             << "IN73"
                             << "Edit2" << false;
    QTest::newRow("no name") << "EA4XX"
                             << ""
                             << "IN73"
                             << "Edit1" << false;
    QTest::newRow("five-character locator") << "EA4XX"
                                            << "Pepe"
                                            << "IN73D"
                                            << "Edit7" << true;
    QTest::newRow("locator out of range") << "EA4XX"
                                          << "Pepe"
                                          << "ZZ73"
                                          << "Edit7" << true;
}

void TestEntityWindows::stationSaveRefusals() {
    QFETCH(QString, call);
    QFETCH(QString, name);
    QFETCH(QString, locator);
    QFETCH(QString, flashed);
    QFETCH(bool, message);
    Fixture fx;
    TForm3 dialog(fx.ctx);
    dialog.Edit2->setText(call);
    dialog.Edit1->setText(name);
    dialog.Edit7->setText(locator);
    QSignalSpy saved(&dialog, &TForm3::stationSaved);
    dialog.BitBtn1->click();
    QCOMPARE(saved.size(), 0);
    QVERIFY(fx.settings.keys().isEmpty()); // nothing written
    auto* field = dialog.findChild<QLineEdit*>(flashed);
    QVERIFY(flashing(field));
    QCOMPARE(fx.prompter.texts().contains(
                 "Necesitas introducir tu Locator correcto de cuatro o seis caracteres..."),
             message);
    QTRY_VERIFY_WITH_TIMEOUT(!flashing(field), 2000);
}

void TestEntityWindows::stationLocatorGivesPosition_data() {
    QTest::addColumn<QString>("locator");
    QTest::addColumn<QString>("lat");
    QTest::addColumn<QString>("lon");
    QTest::newRow("IN73") << "IN73"
                          << "43.021"
                          << "-5.958";
    QTest::newRow("IN73dl") << "IN73DL"
                            << "43.479"
                            << "-5.708";
    QTest::newRow("5 characters leave it") << "IN73D"
                                           << "1.000"
                                           << "2.000";
}

void TestEntityWindows::stationLocatorGivesPosition() {
    QFETCH(QString, locator);
    QFETCH(QString, lat);
    QFETCH(QString, lon);
    Fixture fx;
    TForm3 dialog(fx.ctx);
    dialog.Edit13->setText("1.000");
    dialog.Edit14->setText("2.000");
    dialog.Edit7->setText(locator);
    dialog.Edit7Exit();
    QCOMPARE(dialog.Edit13->text(), lat);
    QCOMPARE(dialog.Edit14->text(), lon);
}

void TestEntityWindows::stationSaveWritesKeysAndComment() {
    Fixture fx;
    TForm3 dialog(fx.ctx);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    typeInto(dialog.Edit2, "ea4xx");
    typeInto(dialog.Edit1, "Pepe");
    typeInto(dialog.Edit4, "3300123"); // at most 5 characters typed
    typeInto(dialog.Edit15, "qrv tarde");
    dialog.CheckBox1->setChecked(true);
    QSignalSpy comment(&dialog, &TForm3::permanentCommentChanged);
    // Enter in the locator field saves at once, with the position of the locator typed.
    dialog.Edit7->setFocus();
    typeInto(dialog.Edit7, "in73dl");
    QTest::keyClick(dialog.Edit7, Qt::Key_Return);
    QCOMPARE(comment.size(), 1);
    QCOMPARE(comment.first().at(0).toBool(), true);
    QCOMPARE(comment.first().at(1).toString(), QStringLiteral("QRV TARDE"));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(fx.settings.read("ZIP"), QStringLiteral("33001"));
    QCOMPARE(fx.settings.read("Locator"), QStringLiteral("IN73DL"));
    QCOMPARE(fx.settings.read("Latitud"), QStringLiteral("43.479"));
    QCOMPARE(fx.settings.read("Longitud"), QStringLiteral("-5.708"));
    QCOMPARE(fx.settings.read("Comentario"), QStringLiteral("QRV TARDE"));
    QCOMPARE(fx.settings.read("Mantener"), QStringLiteral("1"));
    QCOMPARE(fx.settings.keys().size(), 16);

    // Reopened, the fields are as left; clearing the box turns the comment off.
    TForm3 reread(fx.ctx);
    QCOMPARE(reread.fieldData(), dialog.fieldData());
    reread.CheckBox1->setChecked(false);
    QSignalSpy off(&reread, &TForm3::permanentCommentChanged);
    reread.BitBtn1->click();
    QCOMPARE(off.first().at(0).toBool(), false);
    QCOMPARE(fx.settings.read("Mantener"), QStringLiteral("0"));
}

void TestEntityWindows::stationCanBeLeftWithoutSaving() {
    Fixture fx;
    TForm3 dialog(fx.ctx);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Escape and the close box leave the dialog; what was typed goes, nothing is written.
    typeInto(dialog.Edit2, QStringLiteral("ea4xx"));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QVERIFY(dialog.Edit2->text().isEmpty());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.close();
    QVERIFY(!dialog.isVisible());
    QVERIFY(fx.settings.read("Callsign").isEmpty());
    QVERIFY(!dialog.BitBtn2->isVisible());
    QVERIFY(!dialog.Edit13->isEnabled());
}

void TestEntityWindows::calculator() {
    Fixture fx;
    TForm54 calc(fx.ctx);
    calc.Edit3->setText("x");
    calc.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calc));
    QVERIFY(calc.Edit3->text().isEmpty()); // showing starts afresh
    QCOMPARE(calc.windowTitle(), QStringLiteral("Calculadora de Locator 1.0"));

    // Side 2 alone: its coordinates, and no figures yet.
    calc.Edit6->setText("IN73dl");
    calc.Button5->click();
    QCOMPARE(calc.Edit4->text(), QStringLiteral("43.479"));
    QCOMPARE(calc.Edit5->text(), QStringLiteral("-5.708"));
    QCOMPARE(calc.Label8->text(), QStringLiteral("0 Km"));
    QCOMPARE(calc.Label9->text(), QStringLiteral("0\u00BA"));

    // Side 1 filled: the pair is computed from side 1 to side 2.
    calc.Edit1->setText("43.479");
    calc.Edit2->setText("-4.708");
    calc.Button1->click();
    QCOMPARE(calc.Edit3->text(), QStringLiteral("IN73pl"));
    QCOMPARE(calc.Label8->text(), QStringLiteral("81 Km"));
    QVERIFY(calc.Label9->text().startsWith(QStringLiteral("-89.")));

    // Bad input is told, and the side keeps what it had.
    calc.Edit4->clear();
    calc.Button4->click();
    QCOMPARE(fx.prompter.lastText(), QStringLiteral("Las coordenadas no son correctas..."));
    calc.Edit3->setText("IN7");
    calc.Button2->click();
    QCOMPARE(fx.prompter.lastText(), QStringLiteral("Introduce un Locator correcto..."));
    QCOMPARE(calc.Edit1->text(), QStringLiteral("43.479"));
    calc.Edit1->setText("abc");
    calc.Button1->click();
    QCOMPARE(fx.prompter.lastText(), QStringLiteral("Las coordenadas no son correctas..."));
    calc.Button3->click();
    QVERIFY(!calc.isVisible());
}

QTEST_MAIN(TestEntityWindows)
#include "tst_entity_windows.moc"
