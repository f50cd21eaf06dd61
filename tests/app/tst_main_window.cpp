// The main window offscreen: what create and show take from the settings, and QSOs typed
// into the real entry panel of a log made by hand.
#include "app/entity_wiring.h"
#include "logbook/log_files.h"
#include "logbook/main_window.h"
#include "logbook/station_dialog.h"
#include "platform/gui/visual_style.h"
#include "platform/version.h"
#include "support/main_controls.h"
#include "support/test_app.h"

#include <QInputMethodEvent>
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
    ui(main).Edit5->setEnabled(!exchange.isEmpty());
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
    ui(m).Edit1->clear();
    typeInto(ui(m).Edit1, call);
    enter(ui(m).Edit1);
    if (ui(m).Edit5->isEnabled())
        enter(ui(m).Edit5);
    else {
        enter(ui(m).Edit2);
        enter(ui(m).Edit3);
    }
}

// The band and mode boxes are editable; a choice from the list is what the user makes.
void choose(QComboBox* box, const QString& text) {
    box->setCurrentIndex(box->findText(text));
}

QStringList partialList(TForm1& m) {
    return ui(m).ListBox1Items->stringList();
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
    void openingAnEmptyLogClearsQslCounters();
    void typedEntriesAreLoggedInCapitals_data();
    void typedEntriesAreLoggedInCapitals();
    void typedLettersTheLogHoldsAreKept_data();
    void typedLettersTheLogHoldsAreKept();
    void permanentCommentIsOneSwitch();
    void restoredBandThenPicked();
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
    QCOMPARE(ui(m).StatusBar1.size(), 8);
    // Its classic width while the bar has room (it gives up spare width only when the bar lacks it).
    QCOMPARE(ui(m).StatusBar1[5]->sizeHint().width(), 235);
    QCOMPARE(ui(m).ComboBox1->currentText(), QString("40M"));
    QCOMPARE(ui(m).ComboBox2->currentText(), QString("SSB"));
    QCOMPARE(ui(m).Edit4->text(), QString("00000"));
    QCOMPARE(ui(m).Edit2->text(), QString("59"));
    QCOMPARE(ui(m).Edit3->text(), QString("59"));
    QVERIFY(!ui(m).Panel3->isEnabled());
    QVERIFY(!m.ProcesarLog1->isEnabled());
    QVERIFY(!m.DatosHamQTH1->isChecked());
    QCOMPARE(m.logbook().grid().row(0), logColumnTitles());
    QCOMPARE(ui(m).StringGrid1->model()->headerData(16, Qt::Horizontal).toString(), QString("QSL Vía"));
    QCOMPARE(ui(m).MaskEdit1->text(), QString("10:15"));
    QCOMPARE(ui(m).MaskEdit2->text(), QString("2026/12/14"));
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
    QCOMPARE(ui(m).ComboBox1->currentText(), band);
    // Everything the create step does after the bad key still happened.
    QCOMPARE(ui(m).Edit4->text(), QString("14.070"));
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
    ui(m).Edit1->setFocus();
    typeInto(ui(m).Edit1, "ea1abc");
    QCOMPARE(ui(m).Edit1->text(), QString("EA1ABC"));
    enter(ui(m).Edit1);
    QCOMPARE(m.focusWidget(), ui(m).Edit2);
    enter(ui(m).Edit2);
    QCOMPARE(m.focusWidget(), ui(m).Edit3);
    QCOMPARE(m.logbook().grid().qsoCount(), 0);
    enter(ui(m).Edit3);
    const LogGrid& g = m.logbook().grid();
    QCOMPARE(g.qsoCount(), 1);
    QCOMPARE(g.row(1).mid(0, 8),
             (QStringList{"00001", "EA1ABC", "10:15", "2026/12/14", "40M", "SSB", "59", "59"}));
    QCOMPARE(g.cell(colNumeral, 2), QString(">>"));
    QCOMPARE(g.cell(colUnix, 1), QString("1797243300"));
    QCOMPARE(m.panelText(5), QString("QSO añadido (EA1ABC)"));
    QVERIFY(ui(m).Label39->isVisible());
    QCOMPARE(ui(m).Label39->text(), QString("QSO Añadido"));
    QCOMPARE(ui(m).Edit1->text(), QString());
    QCOMPARE(m.focusWidget(), ui(m).Edit1);
    QCOMPARE(ui(m).Label37->text(), QString("1"));
    QCOMPARE(m.logbook().progresivo, 2);
    QVERIFY(ui(m).StringGrid1->isColumnHidden(colUnix));
    m.Timer2Timer();
    QVERIFY(!ui(m).Label39->isVisible());
}

void TestMainWindow::directAddAndExchangeRoute() {
    test::TestApp app;
    Window w(app);
    TForm1& m = *w.main;
    QVERIFY(openLogByHand(m, app.paths.logsDir(), "CONCURSO", "numeral"));
    QVERIFY(w.show());
    // Enter in the callsign field goes to the exchange while the log has one.
    typeInto(ui(m).Edit1, "ea2bcd");
    enter(ui(m).Edit1);
    QCOMPARE(m.focusWidget(), ui(m).Edit5);
    typeInto(ui(m).Edit5, "7");
    enter(ui(m).Edit5);
    const LogGrid& g = m.logbook().grid();
    QCOMPARE(g.qsoCount(), 1);
    QCOMPARE(g.cell(colRSTRecibido, 1), QString("59 007"));
    QCOMPARE(g.cell(colRSTEnviado, 1), QString("59 001"));
    QCOMPARE(ui(m).Edit5->text(), QString("007"));
    // With the box beside the callsign ticked, Enter there adds at once.
    ui(m).CheckBox2->setChecked(true);
    ui(m).Edit5->setText("12");
    typeInto(ui(m).Edit1, "f5xyz");
    enter(ui(m).Edit1);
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
    enter(ui(m).Edit3);
    QVERIFY(isRed(ui(m).Edit1));
    QCOMPARE(m.focusWidget(), ui(m).Edit1);
    typeInto(ui(m).Edit1, "ea 1 abc");
    QVERIFY(!isRed(ui(m).Edit1)); // typing clears the colour
    // A one-character RST: refused, and nothing typed is lost.
    ui(m).Edit2->clear();
    typeInto(ui(m).Edit2, "5");
    enter(ui(m).Edit3);
    QVERIFY(isRed(ui(m).Edit2));
    QCOMPARE(m.focusWidget(), ui(m).Edit2);
    QCOMPARE(ui(m).Edit1->text().remove(u' '), QString("EA1ABC"));
    QCOMPARE(g.qsoCount(), 0);
    typeInto(ui(m).Edit2, "9");
    QVERIFY(!isRed(ui(m).Edit2));
    ui(m).Edit3->clear();
    enter(ui(m).Edit3);
    QVERIFY(isRed(ui(m).Edit3));
    QCOMPARE(g.qsoCount(), 0);
    // ROS takes the QSO with whatever RST is there; blanks leave the call.
    choose(ui(m).ComboBox2, "ROS");
    ui(m).Edit2->clear();
    ui(m).Edit3->clear();
    enter(ui(m).Edit3);
    QCOMPARE(g.qsoCount(), 1);
    QCOMPARE(g.cell(colDistintivo, 1), QString("EA1ABC"));
    QCOMPARE(g.cell(colModo, 1), QString("ROS"));
    QCOMPARE(g.cell(colRSTRecibido, 1), QString());
    // A log with an exchange refuses an add without one.
    m.logbook().intercambio = "MD";
    ui(m).Edit5->setEnabled(true);
    typeInto(ui(m).Edit1, "ea3x");
    enter(ui(m).Edit3);
    QVERIFY(isRed(ui(m).Edit5));
    QCOMPARE(m.focusWidget(), ui(m).Edit5);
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

    typeInto(ui(m).Edit1, "e");
    QCOMPARE(ui(m).SpeedButton1->text(), normal);
    QCOMPARE(partialList(m), QStringList{});
    typeInto(ui(m).Edit1, "a");
    QCOMPARE(ui(m).SpeedButton1->text(), QString("DUPE!"));
    QVERIFY(ui(m).SpeedButton1->styleSheet().remove(' ').contains("rgb(255,0,0)"));
    QCOMPARE(partialList(m), (QStringList{"EA1ABC", "EA1ABC", "EA1XYZ", "EA3AAA"}));
    typeInto(ui(m).Edit1, "1x");
    QCOMPARE(partialList(m), QStringList{"EA1XYZ"});
    QCOMPARE(ui(m).SpeedButton1->text(), QString("DUPE!"));
    // Another mode or band is not a duplicate.
    choose(ui(m).ComboBox2, "CW");
    QCOMPARE(ui(m).SpeedButton1->text(), normal);
    QCOMPARE(partialList(m), QStringList{"EA1XYZ"});
    choose(ui(m).ComboBox2, "SSB");
    QCOMPARE(ui(m).SpeedButton1->text(), QString("DUPE!"));
    choose(ui(m).ComboBox1, "20M");
    QCOMPARE(ui(m).SpeedButton1->text(), normal);
    QCOMPARE(ui(m).Edit4->text(), QString("14.070")); // the band's frequency, no CAT link
    choose(ui(m).ComboBox1, "40M");
    // Blanks typed in the call do not count; one character clears the list.
    ui(m).Edit1->clear();
    typeInto(ui(m).Edit1, "ea 1");
    QCOMPARE(partialList(m).size(), 3);
    ui(m).Edit1->clear();
    typeInto(ui(m).Edit1, "f");
    QCOMPARE(partialList(m), QStringList{});
    QCOMPARE(ui(m).SpeedButton1->text(), normal);
    // The search box lists without marking duplicates.
    ui(m).Edit1->clear();
    typeInto(ui(m).Edit6, "ea1a");
    QCOMPARE(partialList(m), (QStringList{"EA1ABC", "EA1ABC"}));
    QCOMPARE(ui(m).SpeedButton1->text(), normal);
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
    ui(m).Edit1->clear();
    enter(ui(m).Edit3);
    QVERIFY(isRed(ui(m).Edit1));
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
    QCOMPARE(ui(w.main).Label37->text(), QString("4"));
    // An emptied log reads 0, not the counts of the log before.
    w.main->BorraLog();
    w.main->Button1Click();
    w.main->dameconfirmados();
    QCOMPARE(ui(w.main).Label37->text(), QString("0"));
    QCOMPARE(ui(w.main).Label57->text(), QString("0"));
}

// The QSL counters describe the log that is open, also when it has no QSO yet.
void TestMainWindow::openingAnEmptyLogClearsQslCounters() {
    test::TestApp app;
    Window w(app);
    auto writeLog = [&app](const QString& name, int qsos) {
        QList<LogRow> rows{LogGrid::titleRow()};
        for (int i = 1; i <= qsos; ++i) {
            LogRow r = LogGrid::emptyRow();
            r[colNumeral] = formatQsoNumber(i);
            r[colDistintivo] = QStringLiteral("EA%1ABC").arg(i);
            for (int c : {colQSLEnviada, colQSLRecibida, colEQSLEnviada, colEQSLRecibida})
                r[c] = QStringLiteral("Y");
            rows << r;
        }
        LogRow entry = LogGrid::emptyRow();
        entry[colNumeral] = QStringLiteral(">>");
        rows << entry;
        QStringList header = padHeader({name, "--", "EA4ZZ", "1", "EA4ZZ"});
        header[14] = "No";
        const QString headerPath = app.paths.logsDir() + "/" + name + ".zlb";
        return writeHeader(headerPath, header) &&
                       saveGridDump(dataPathForHeader(headerPath), rows, QList<int>(kLogColumnCount, 64))
                   ? headerPath
                   : QString();
    };
    const QString withCards = writeLog("CARTAS", 3);
    const QString empty = writeLog("VACIO", 0);
    QVERIFY(!withCards.isEmpty() && !empty.isEmpty());
    const auto c = ui(w.main);
    const QList<QLabel*> counters{c.Label57, c.Label58, c.Label59, c.Label61, c.Label64, c.Label65};
    auto shown = [&counters] {
        QStringList out;
        for (QLabel* l : counters)
            out << l->text();
        return out;
    };
    QVERIFY(w.main->openLogFile(withCards));
    QCOMPARE(shown(), (QStringList{"6", "3", "3", "6", "3", "3"}));
    QVERIFY(w.main->openLogFile(empty));
    QCOMPARE(w.main->logbook().grid().qsoCount(), 0);
    QCOMPARE(shown(), QStringList(6, "0"));
}

// Band, mode and operator typed in small letters are logged in capitals, so the duplicate
// check and the RST rules see them; a band typed into its box runs the band change as one
// picked from the list does (`LastBand`, the band's usual frequency).
void TestMainWindow::typedEntriesAreLoggedInCapitals_data() {
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("bandLogged");
    QTest::addColumn<QString>("modeLogged");
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("rst");
    QTest::newRow("ft8 on 20m") << "20m"
                                << "ft8"
                                << "20M"
                                << "FT8"
                                << "14.070"
                                << "+00";
    QTest::newRow("cw on 80m") << "80m"
                               << "cw"
                               << "80M"
                               << "CW"
                               << "3.580"
                               << "599";
    QTest::newRow("band outside the list") << "9cm"
                                           << "ssb"
                                           << "9CM"
                                           << "SSB"
                                           << "7.042"
                                           << "59";
}

void TestMainWindow::typedLettersTheLogHoldsAreKept_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("composed"); // through the input method, as a dead key gives it
    QTest::addColumn<QString>("shown");
    QTest::newRow("n with tilde") << QString::fromUtf8("Muñoz") << false << QString::fromUtf8("MUÑOZ");
    QTest::newRow("n with tilde, dead key")
        << QString::fromUtf8("Muñoz") << true << QString::fromUtf8("MUÑOZ");
    QTest::newRow("accents and cedilla")
        << QString::fromUtf8("josé çà") << false << QString::fromUtf8("JOSÉ ÇÀ");
    QTest::newRow("beyond the log's letters")
        << QString::fromUtf8("łukasz") << true << QString::fromUtf8("LUKASZ");
}

void TestMainWindow::typedLettersTheLogHoldsAreKept() {
    QFETCH(QString, typed);
    QFETCH(bool, composed);
    QFETCH(QString, shown);
    test::TestApp app;
    Window w(app);
    TForm1& m = *w.main;
    QVERIFY(openLogByHand(m, app.paths.logsDir(), "PRUEBA"));
    QVERIFY(w.show());
    MainControls c = ui(m);
    QLineEdit* opEdit = c.ComboBox3->lineEdit();
    opEdit->setFocus();
    opEdit->clear();
    for (QChar ch : typed) {
        if (ch.unicode() < 0x80) {
            typeInto(opEdit, QString(ch));
        } else if (composed) {
            QInputMethodEvent e;
            e.setCommitString(QString(ch));
            QCoreApplication::sendEvent(opEdit, &e);
        } else {
            // A key of the keyboard that gives the letter itself (Ñ on a Spanish one).
            QKeyEvent press(QEvent::KeyPress, ch == u'ñ' ? Qt::Key_Ntilde : Qt::Key_unknown, Qt::NoModifier,
                            QString(ch));
            QCoreApplication::sendEvent(opEdit, &press);
        }
    }
    QCOMPARE(opEdit->text(), shown);
    QCOMPARE(m.entryPanel().operatorName(), shown);
    // The QSO is logged with the operator as the box shows it.
    addByKeys(m, "EA1ABC");
    QCOMPARE(m.logbook().grid().cell(colOperador, 1), shown);
}

void TestMainWindow::typedEntriesAreLoggedInCapitals() {
    QFETCH(QString, band);
    QFETCH(QString, mode);
    QFETCH(QString, bandLogged);
    QFETCH(QString, modeLogged);
    QFETCH(QString, frequency);
    QFETCH(QString, rst);
    test::TestApp app;
    Window w(app);
    TForm1& m = *w.main;
    QVERIFY(openLogByHand(m, app.paths.logsDir(), "PRUEBA"));
    QVERIFY(w.show());
    MainControls c = ui(m);
    c.Edit4->setText("7.042");

    QLineEdit* bandEdit = c.ComboBox1->lineEdit();
    bandEdit->setFocus();
    bandEdit->clear();
    typeInto(bandEdit, band);
    enter(bandEdit);
    QCOMPARE(m.entryPanel().band(), bandLogged);
    const int index = c.ComboBox1->findText(bandLogged);
    if (index >= 0) {
        QCOMPARE(app.keyOnDisk("LastBand"), QString::number(index));
        QCOMPARE(c.Edit4->text(), frequency);
    }

    QLineEdit* modeEdit = c.ComboBox2->lineEdit();
    modeEdit->setFocus();
    modeEdit->clear();
    typeInto(modeEdit, mode);
    enter(modeEdit);
    QCOMPARE(c.Edit2->text(), rst);
    QCOMPARE(c.Edit3->text(), rst);

    QLineEdit* opEdit = c.ComboBox3->lineEdit();
    opEdit->setFocus();
    opEdit->clear();
    typeInto(opEdit, "ea4zz");
    QCOMPARE(opEdit->text(), QString("EA4ZZ"));

    c.Edit1->setFocus();
    typeInto(c.Edit1, "ea1abc");
    m.SpeedButton1Click();
    const LogGrid& g = m.logbook().grid();
    QCOMPARE(g.qsoCount(), 1);
    QCOMPARE(g.cell(colBanda, 1), bandLogged);
    QCOMPARE(g.cell(colModo, 1), modeLogged);
    QCOMPARE(g.cell(colOperador, 1), QString("EA4ZZ"));
    // The same station again on the same band and mode is a duplicate.
    typeInto(c.Edit1, "ea1a");
    QCOMPARE(c.SpeedButton1->text(), QString("DUPE!"));
}

// "Activar Comentario" and the station dialog's box are one switch: ticking the menu item
// ticks the box, so the dialog's next "&Guardar" keeps the comment on.
void TestMainWindow::permanentCommentIsOneSwitch() {
    test::TestApp app;
    app.settings.write("Callsign", "EA4ZZ");
    app.settings.write("Name", "Pepe");
    app.settings.write("Locator", "IN80");
    app.settings.write("Latitud", "40.5");
    app.settings.write("Longitud", "-3.0");
    app.settings.write("Comentario", "QRP");
    Window w(app);
    TForm1& m = *w.main;
    auto dialog = std::make_unique<TForm3>(app.ctx);
    installEntities(app.ctx, &m);
    QVERIFY(!dialog->CheckBox1->isChecked());
    m.ActivarComentario1->trigger();
    QVERIFY(dialog->CheckBox1->isChecked());
    dialog->BitBtn1->click();
    QCOMPARE(app.keyOnDisk("Mantener"), QString("1"));
    QCOMPARE(m.Permanente, QString("1"));
    QCOMPARE(m.panelText(6), QString("Comentario Activado"));

    m.ActivarComentario1->trigger();
    QVERIFY(!dialog->CheckBox1->isChecked());
    dialog->BitBtn1->click();
    QCOMPARE(app.keyOnDisk("Mantener"), QString("0"));
    QCOMPARE(m.Permanente, QString("0"));
}

// The band restored at start is the one the panel compares with: picking another band
// afterwards, "40M" included, runs the band change.
void TestMainWindow::restoredBandThenPicked() {
    test::TestApp app;
    app.settings.write("LastBand", "5"); // "20M"
    app.settings.write("LastFreq", "14.200");
    Window w(app);
    TForm1& m = *w.main;
    QVERIFY(openLogByHand(m, app.paths.logsDir(), "PRUEBA"));
    MainControls c = ui(m);
    QCOMPARE(c.ComboBox1->currentText(), QString("20M"));
    QCOMPARE(c.Edit4->text(), QString("14.200"));
    choose(c.ComboBox1, "40M");
    QCOMPARE(c.Edit4->text(), QString("7.042"));
    QCOMPARE(app.keyOnDisk("LastBand"), QString("3"));
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
