// The main window offscreen: what create and show take from the settings, and QSOs typed
// into the real entry panel of a log made by hand.
#include "logbook/log_files.h"
#include "logbook/main_window.h"
#include "platform/gui/visual_style.h"
#include "platform/version.h"
#include "test_app.h"

#include <QStringListModel>
#include <QTest>

#include <memory>

using namespace zel;

namespace {

struct Window {
    explicit Window(test::TestApp& app) : app(app), main(std::make_unique<TForm1>(app.ctx)) {}
    ~Window() {
        if (main && main->isVisible()) {
            app.prompter.answerNext(Prompter::Answer::Yes);
            main->close();
        }
        applyVisualStyle(QStringLiteral("Windows"));
    }
    bool show() {
        main->show();
        main->activateWindow();
        return QTest::qWaitForWindowExposed(main.get());
    }
    test::TestApp& app;
    std::unique_ptr<TForm1> main;
};

// What the log dialog does when it creates a log: header, empty data file, open session.
bool openLogByHand(TForm1& main, const QString& logsDir, const QString& name, const QString& exchange = {}) {
    QStringList header = padHeader({name, "--", "EA4ZZ", "1", "EA4ZZ"});
    header[14] = "No";
    if (!exchange.isEmpty()) header[20] = exchange;
    LogSession& session = main.logbook().session();
    session.header = header;
    session.headerPath = logsDir + "/" + name + ".zlb";
    session.rutaLog = dataPathForHeader(session.headerPath);
    main.logbook().intercambio = exchange;
    main.Edit5->setEnabled(!exchange.isEmpty());
    if (!writeHeader(session.headerPath, header) || !SaveStringGrid(main.logbook().grid(), session.rutaLog))
        return false;
    main.setEntryPanelEnabled(true);
    return true;
}

void typeInto(QWidget* w, const QString& text) {
    QTest::keyClicks(w, text);
}
void enter(QWidget* w) {
    QTest::keyClick(w, Qt::Key_Return);
}

// Types a call and adds it through the panel, callsign -> RST -> RST -> add.
void addByKeys(TForm1& m, const QString& call) {
    m.Edit1->clear();
    typeInto(m.Edit1, call);
    enter(m.Edit1);
    if (m.Edit5->isEnabled())
        enter(m.Edit5);
    else {
        enter(m.Edit2);
        enter(m.Edit3);
    }
}

// The band and mode boxes are editable; a choice from the list is what the user makes.
void choose(QComboBox* box, const QString& text) {
    box->setCurrentIndex(box->findText(text));
}

QStringList partialList(const TForm1& m) {
    return m.ListBox1Items->stringList();
}

bool isRed(const QWidget* w) {
    return w->styleSheet().remove(' ').contains("255,0,0");
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
  private slots:
    void firstStartWithoutSettings();
    void savedBounds_data();
    void savedBounds();
    void badNumbersDoNotStopCreate_data();
    void badNumbersDoNotStopCreate();
    void enterRoutesAndAdd();
    void directAddAndExchangeRoute();
    void refusedFieldsTurnRed();
    void dupeAndPartialList();
    void stagedValuesAreUsedOnce();
    void everyQsoIsOnDiskAfterClose();
};

void TestMainWindow::firstStartWithoutSettings() {
    test::TestApp app;
    QVERIFY(!QFile::exists(app.paths.settingsFile()));
    Window w(app);
    TForm1& m = *w.main;
    QCOMPARE(m.windowTitle(), QString("ZEL Ridevav") + appVersionText() + " (Beta) Murna");
    QVERIFY(m.EstiloNormal1->isChecked());
    QVERIFY(!m.EstiloOscuro1->isChecked());
    QVERIFY(!m.ActivarComentario1->isChecked());
    QCOMPARE(m.Permanente, QString("0"));
    QCOMPARE(m.panelText(6), QString());
    QCOMPARE(m.panelText(4), QString("API Desactivado"));
    QCOMPARE(m.FLastRowInfo, -1);
    QCOMPARE(m.StatusBar1.size(), 8);
    QCOMPARE(m.StatusBar1[5]->width(), 235);
    QCOMPARE(m.ComboBox1->currentText(), QString("40M"));
    QCOMPARE(m.ComboBox2->currentText(), QString("SSB"));
    QCOMPARE(m.Edit4->text(), QString("00000"));
    QCOMPARE(m.Edit2->text(), QString("59"));
    QCOMPARE(m.Edit3->text(), QString("59"));
    QVERIFY(!m.Panel3->isEnabled());
    QVERIFY(!m.ProcesarLog1->isEnabled());
    QVERIFY(!m.DatosHamQTH1->isChecked());
    QCOMPARE(m.logbook().grid().row(0), logColumnTitles());
    QCOMPARE(m.StringGrid1->model()->headerData(16, Qt::Horizontal).toString(), QString("QSL Vía"));
    QCOMPARE(m.MaskEdit1->text(), QString("10:15"));
    QCOMPARE(m.MaskEdit2->text(), QString("2026/12/14"));
    QVERIFY(w.show());
    QCOMPARE(m.size(), QSize(1180, 760));
    QCOMPARE(m.panelText(0), QString("Desconectado de ZEL"));
    QCOMPARE(m.panelText(1), QString("Desconectado de HamQTH"));
    QCOMPARE(m.panelText(2), QString("Desconectado de QRZ"));
    QCOMPARE(app.keyOnDisk("VerQRZ"), QString("FALSE"));
    QCOMPARE(app.prompter.texts(), QStringList{});
}

void TestMainWindow::savedBounds_data() {
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("maximised");
    QTest::addColumn<bool>("applied");
    QTest::newRow("height 100") << "100"
                                << "1300"
                                << "0" << false;
    QTest::newRow("width 200") << "900"
                               << "200"
                               << "0" << false;
    QTest::newRow("101 and 201") << "101"
                                 << "201"
                                 << "0" << true;
    QTest::newRow("large") << "900"
                           << "1300"
                           << "0" << true;
    QTest::newRow("height not a number") << "9OO"
                                         << "1300"
                                         << "" << false;
    QTest::newRow("maximised wins") << "900"
                                    << "1300"
                                    << "1" << false;
}

void TestMainWindow::savedBounds() {
    QFETCH(QString, height);
    QFETCH(QString, width);
    QFETCH(QString, maximised);
    QFETCH(bool, applied);
    test::TestApp app;
    app.settings.write("Height", height);
    app.settings.write("Width", width);
    app.settings.write("Left", "37");
    app.settings.write("Top", "41");
    app.settings.write("windows", maximised);
    Window w(app);
    QVERIFY(w.show());
    const QRect g = w.main->geometry();
    QCOMPARE(w.main->isMaximized(), maximised == "1");
    if (maximised == "1") return;
    if (applied) {
        QCOMPARE(g.topLeft(), QPoint(37, 41));
        // The layout keeps a minimum size; a size above it is taken exactly.
        QCOMPARE(g.width(), std::max(width.toInt(), w.main->minimumSize().width()));
        QCOMPARE(g.height(), std::max(height.toInt(), w.main->minimumSize().height()));
    } else {
        QVERIFY(g.topLeft() != QPoint(37, 41));
        QCOMPARE(g.size(), QSize(1180, 760));
    }
}

void TestMainWindow::badNumbersDoNotStopCreate_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("band");
    QTest::newRow("LastBand not a number") << "LastBand"
                                           << "abc"
                                           << "40M";
    QTest::newRow("LastBand out of range") << "LastBand"
                                           << "99"
                                           << "40M";
    QTest::newRow("LastBand 5") << "LastBand"
                                << "5"
                                << "20M";
    QTest::newRow("TamanoGrid not a number") << "TamanoGrid"
                                             << "grande"
                                             << "40M";
    QTest::newRow("AltoGrid not a number") << "AltoGrid"
                                           << "x"
                                           << "40M";
    QTest::newRow("estilo not a number") << "estilo"
                                         << "oscuro"
                                         << "40M";
}

void TestMainWindow::badNumbersDoNotStopCreate() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, band);
    test::TestApp app;
    app.settings.write(key, value);
    app.settings.write("LastFreq", "14.070");
    app.settings.write("VerQRZ2", "TRUE");
    app.settings.write("Comentario", "Concurso de invierno");
    app.settings.write("Mantener", "1");
    Window w(app);
    TForm1& m = *w.main;
    QCOMPARE(m.ComboBox1->currentText(), band);
    // Everything the create step does after the bad key still happened.
    QCOMPARE(m.Edit4->text(), QString("14.070"));
    QVERIFY(m.DatosQRZ1->isChecked());
    QCOMPARE(m.ComentarioPermanente, QString("Concurso de invierno"));
    QCOMPARE(m.Permanente, QString("1"));
    QCOMPARE(m.panelText(6), QString("Comentario Activado"));
    QVERIFY(m.ActivarComentario1->isChecked());
    QVERIFY(m.EstiloNormal1->isChecked());
    QCOMPARE(app.prompter.texts(), QStringList{});
}

void TestMainWindow::enterRoutesAndAdd() {
    test::TestApp app;
    Window w(app);
    TForm1& m = *w.main;
    QVERIFY(openLogByHand(m, app.paths.logsDir(), "DIARIO"));
    QVERIFY(w.show());
    m.Edit1->setFocus();
    typeInto(m.Edit1, "ea1abc");
    QCOMPARE(m.Edit1->text(), QString("EA1ABC"));
    enter(m.Edit1);
    QCOMPARE(m.focusWidget(), m.Edit2);
    enter(m.Edit2);
    QCOMPARE(m.focusWidget(), m.Edit3);
    QCOMPARE(m.logbook().grid().qsoCount(), 0);
    enter(m.Edit3);
    const LogGrid& g = m.logbook().grid();
    QCOMPARE(g.qsoCount(), 1);
    QCOMPARE(g.row(1).mid(0, 8),
             (QStringList{"00001", "EA1ABC", "10:15", "2026/12/14", "40M", "SSB", "59", "59"}));
    QCOMPARE(g.cell(colNumeral, 2), QString(">>"));
    QCOMPARE(g.cell(colUnix, 1), QString("1797243300"));
    QCOMPARE(m.panelText(5), QString("QSO añadido (EA1ABC)"));
    QVERIFY(m.Label39->isVisible());
    QCOMPARE(m.Label39->text(), QString("QSO Añadido"));
    QCOMPARE(m.Edit1->text(), QString());
    QCOMPARE(m.focusWidget(), m.Edit1);
    QCOMPARE(m.Label37->text(), QString("1"));
    QCOMPARE(m.logbook().progresivo, 2);
    QVERIFY(m.StringGrid1->isColumnHidden(colUnix));
    m.Timer2Timer();
    QVERIFY(!m.Label39->isVisible());
}

void TestMainWindow::directAddAndExchangeRoute() {
    test::TestApp app;
    Window w(app);
    TForm1& m = *w.main;
    QVERIFY(openLogByHand(m, app.paths.logsDir(), "CONCURSO", "numeral"));
    QVERIFY(w.show());
    // Enter in the callsign field goes to the exchange while the log has one.
    typeInto(m.Edit1, "ea2bcd");
    enter(m.Edit1);
    QCOMPARE(m.focusWidget(), m.Edit5);
    typeInto(m.Edit5, "7");
    enter(m.Edit5);
    const LogGrid& g = m.logbook().grid();
    QCOMPARE(g.qsoCount(), 1);
    QCOMPARE(g.cell(colRSTRecibido, 1), QString("59 007"));
    QCOMPARE(g.cell(colRSTEnviado, 1), QString("59 001"));
    QCOMPARE(m.Edit5->text(), QString("007"));
    // With the box beside the callsign ticked, Enter there adds at once.
    m.CheckBox2->setChecked(true);
    m.Edit5->setText("12");
    typeInto(m.Edit1, "f5xyz");
    enter(m.Edit1);
    QCOMPARE(g.qsoCount(), 2);
    QCOMPARE(g.row(2).mid(0, 2), (QStringList{"00002", "F5XYZ"}));
    QCOMPARE(g.cell(colRSTEnviado, 2), QString("59 002"));
    QCOMPARE(g.cell(colRSTRecibido, 2), QString("59 012"));
}

void TestMainWindow::refusedFieldsTurnRed() {
    test::TestApp app;
    Window w(app);
    TForm1& m = *w.main;
    QVERIFY(openLogByHand(m, app.paths.logsDir(), "DIARIO"));
    QVERIFY(w.show());
    const LogGrid& g = m.logbook().grid();
    // No callsign.
    enter(m.Edit3);
    QVERIFY(isRed(m.Edit1));
    QCOMPARE(m.focusWidget(), m.Edit1);
    typeInto(m.Edit1, "ea 1 abc");
    QVERIFY(!isRed(m.Edit1)); // typing clears the colour
    // A one-character RST: refused, and nothing typed is lost.
    m.Edit2->clear();
    typeInto(m.Edit2, "5");
    enter(m.Edit3);
    QVERIFY(isRed(m.Edit2));
    QCOMPARE(m.focusWidget(), m.Edit2);
    QCOMPARE(m.Edit1->text().remove(u' '), QString("EA1ABC"));
    QCOMPARE(g.qsoCount(), 0);
    typeInto(m.Edit2, "9");
    QVERIFY(!isRed(m.Edit2));
    m.Edit3->clear();
    enter(m.Edit3);
    QVERIFY(isRed(m.Edit3));
    QCOMPARE(g.qsoCount(), 0);
    // ROS takes the QSO with whatever RST is there; blanks leave the call.
    choose(m.ComboBox2, "ROS");
    m.Edit2->clear();
    m.Edit3->clear();
    enter(m.Edit3);
    QCOMPARE(g.qsoCount(), 1);
    QCOMPARE(g.cell(colDistintivo, 1), QString("EA1ABC"));
    QCOMPARE(g.cell(colModo, 1), QString("ROS"));
    QCOMPARE(g.cell(colRSTRecibido, 1), QString());
    // A log with an exchange refuses an add without one.
    m.logbook().intercambio = "MD";
    m.Edit5->setEnabled(true);
    typeInto(m.Edit1, "ea3x");
    enter(m.Edit3);
    QVERIFY(isRed(m.Edit5));
    QCOMPARE(m.focusWidget(), m.Edit5);
    QCOMPARE(g.qsoCount(), 1);
}

void TestMainWindow::dupeAndPartialList() {
    test::TestApp app;
    Window w(app);
    TForm1& m = *w.main;
    QVERIFY(openLogByHand(m, app.paths.logsDir(), "DIARIO"));
    QVERIFY(w.show());
    for (const QString call : {"EA1ABC", "EA3AAA", "EA1ABC", "EA1XYZ", "F5XYZ"})
        addByKeys(m, call);
    QCOMPARE(m.logbook().grid().qsoCount(), 5);
    const QString normal = QStringLiteral("&Añadir QSO");

    typeInto(m.Edit1, "e");
    QCOMPARE(m.SpeedButton1->text(), normal);
    QCOMPARE(partialList(m), QStringList{});
    typeInto(m.Edit1, "a");
    QCOMPARE(m.SpeedButton1->text(), QString("DUPE!"));
    QVERIFY(m.SpeedButton1->styleSheet().remove(' ').contains("rgb(255,0,0)"));
    QCOMPARE(partialList(m), (QStringList{"EA1ABC", "EA1ABC", "EA1XYZ", "EA3AAA"}));
    typeInto(m.Edit1, "1x");
    QCOMPARE(partialList(m), QStringList{"EA1XYZ"});
    QCOMPARE(m.SpeedButton1->text(), QString("DUPE!"));
    // Another mode or band is not a duplicate.
    choose(m.ComboBox2, "CW");
    QCOMPARE(m.SpeedButton1->text(), normal);
    QCOMPARE(partialList(m), QStringList{"EA1XYZ"});
    choose(m.ComboBox2, "SSB");
    QCOMPARE(m.SpeedButton1->text(), QString("DUPE!"));
    choose(m.ComboBox1, "20M");
    QCOMPARE(m.SpeedButton1->text(), normal);
    QCOMPARE(m.Edit4->text(), QString("14.070")); // the band's frequency, no CAT link
    choose(m.ComboBox1, "40M");
    // Blanks typed in the call do not count; one character clears the list.
    m.Edit1->clear();
    typeInto(m.Edit1, "ea 1");
    QCOMPARE(partialList(m).size(), 3);
    m.Edit1->clear();
    typeInto(m.Edit1, "f");
    QCOMPARE(partialList(m), QStringList{});
    QCOMPARE(m.SpeedButton1->text(), normal);
    // The search box lists without marking duplicates.
    m.Edit1->clear();
    typeInto(m.Edit6, "ea1a");
    QCOMPARE(partialList(m), (QStringList{"EA1ABC", "EA1ABC"}));
    QCOMPARE(m.SpeedButton1->text(), normal);
}

void TestMainWindow::stagedValuesAreUsedOnce() {
    test::TestApp app;
    Window w(app);
    TForm1& m = *w.main;
    QVERIFY(openLogByHand(m, app.paths.logsDir(), "DIARIO"));
    QVERIFY(w.show());
    const LogGrid& g = m.logbook().grid();
    m.horasocket = "23:59";
    m.freqsocket = "7.0745000";
    addByKeys(m, "EA1ABC");
    QCOMPARE(g.cell(colUTC, 1), QString("23:59"));
    QCOMPARE(g.cell(colFrecuencia, 1), QString("7.0745000"));
    QCOMPARE(m.horasocket, QString());
    addByKeys(m, "EA2ABC");
    QCOMPARE(g.cell(colUTC, 2), QString("10:15"));
    QCOMPARE(g.cell(colFrecuencia, 2), QString("00000")); // the form's own text

    // A refused add leaves no staged value behind for the next QSO.
    m.bandasocket = "2M";
    m.comment = "de la red";
    m.Edit1->clear();
    enter(m.Edit3);
    QVERIFY(isRed(m.Edit1));
    QCOMPARE(g.qsoCount(), 2);
    addByKeys(m, "EA3ABC");
    QCOMPARE(g.qsoCount(), 3);
    QCOMPARE(g.cell(colBanda, 3), QString("40M"));
    QCOMPARE(g.cell(colComentarios, 3), QString());
}

void TestMainWindow::everyQsoIsOnDiskAfterClose() {
    test::TestApp app;
    QString dataPath;
    {
        Window w(app);
        TForm1& m = *w.main;
        QVERIFY(openLogByHand(m, app.paths.logsDir(), "DIARIO"));
        dataPath = m.logbook().session().rutaLog;
        QVERIFY(w.show());
        for (const QString call : {"EA1ABC", "EA2ABC", "EA3ABC"})
            addByKeys(m, call);
        // Each add saved in the background.
        m.logbook().writer().flush();
        LogGrid onDisk;
        QVERIFY(LoadStringGrid(onDisk, dataPath));
        QCOMPARE(onDisk.qsoCount(), 3);
        addByKeys(m, "EA4ABC");
        app.prompter.answerNext(Prompter::Answer::Yes);
        QVERIFY(m.close());
    }
    // The program starts again and opens the log.
    test::TestApp again;
    Window w(again);
    LogGrid& g = w.main->logbook().grid();
    QVERIFY(LoadStringGrid(g, dataPath));
    QCOMPARE(g.qsoCount(), 4);
    QStringList calls;
    for (int r = 1; r <= g.qsoCount(); ++r)
        calls << g.cell(colDistintivo, r);
    QCOMPARE(calls, (QStringList{"EA1ABC", "EA2ABC", "EA3ABC", "EA4ABC"}));
    QCOMPARE(g.cell(colNumeral, 4), QString("00004"));
    QCOMPARE(g.cell(colNumeral, 5), QString(">>"));
    QCOMPARE(Logbook::serialAfterOpen(g), 5);
    w.main->Button1Click();
    QCOMPARE(w.main->Label37->text(), QString("4"));
    // An emptied log reads 0, not the counts of the log before.
    w.main->BorraLog();
    w.main->Button1Click();
    w.main->dameconfirmados();
    QCOMPARE(w.main->Label37->text(), QString("0"));
    QCOMPARE(w.main->Label57->text(), QString("0"));
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
