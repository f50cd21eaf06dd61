// The QSO editor, the columns dialog, the order boxes, the grid's pop-up menu and the
// earlier-QSOs window, driven offscreen through the real main window.
#include "logbook/awards.h"
#include "logbook/columns_dialog.h"
#include "logbook/earlier_qsos.h"
#include "logbook/grid_views_wiring.h"
#include "logbook/log_files.h"
#include "logbook/log_grid_model.h"
#include "logbook/main_window.h"
#include "logbook/qso_editor.h"
#include "support/main_controls.h"
#include "support/rows.h"
#include "support/test_doubles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace zel;

namespace {
// Builds a complete QSO row for the grid. The day digit is 1 + number % 9 and the minute digit is
// number % 10, so QSO 3 gets day digit 4 and minute "10:03". Only an "11M" band gets 27.165; every
// other band, 40M included, carries 14.200. The CQ zone defaults to "14".
LogRow qso(int number, const QString& call, const QString& band = "20M", const QString& cq = "14") {
    return test::QsoRow(number, call)
        .when("2026/01/0" + QString::number(1 + number % 9), "10:0" + QString::number(number % 10))
        .band(band)
        .mode("SSB")
        .rst("59", "59")
        .set(colCQ, cq)
        .noQsl()
        .frequency(band == "11M" ? "27.165" : "14.200");
}

// One station: a temporary program folder, scripted prompts and the main window with
// the views and their three windows, holding an open log.
struct Station {
    // Members are built in declaration order, so the directory must come before paths, which reads
    // dir.path(). It is deleted with the Station, taking the settings and log files with it.
    QTemporaryDir dir;
    AppPaths paths{dir.path(), {}};
    SettingsStore settings;
    ScriptedPrompter prompter;
    FakeClock clock;
    RecordingNotifier notifier;
    RecordingUrlOpener opener;
    // Holds pointers to the members above, so the context is valid only while this Station lives
    // and only because it is declared after them.
    AppContext ctx{&paths, &settings, &prompter, &clock, &notifier, &opener};
    // Only main is deleted in the destructor; editor, earlier and columns are expected to go with
    // it (see mainWindowGoesWithEditorOpen).
    TForm1* main = nullptr;
    LogGridViews* views = nullptr;
    TForm5* editor = nullptr;
    TForm17* earlier = nullptr;
    TForm37* columns = nullptr;
    // Counts score recalculation requests: +1 for each request that does not store in the header,
    // +100 for each that does. A value of 101 means one of each.
    int rescorings = 0;

    // The home folder and settings file exist before start() builds any window that reads them.
    Station() {
        paths.ensureHome();
        settings.open(paths.settingsFile());
    }
    ~Station() {
        // Hidden first: the window's log goes before its widgets, which must not ask it.
        if (main) main->hide();
        delete main;
    }

    // The views are installed on the main window before the three windows are built on it. The
    // session paths and header are set before rows are added, so the rows belong to that log.
    void start(const QList<LogRow>& qsos) {
        main = new TForm1(ctx);
        views = installGridViews(main);
        editor = new TForm5(ctx, main, main);
        earlier = new TForm17(ctx, main, main);
        columns = new TForm37(ctx, main, main);
        // Passing main as the context object drops the lambda when main is deleted, so it never
        // runs on a dead Station.
        QObject::connect(main, &TForm1::scoreRecalculationRequested, main,
                         [this](bool storeInHeader) { rescorings += storeInHeader ? 100 : 1; });
        LogSession& s = main->logbook().session();
        s.headerPath = dir.filePath("logs/PRUEBA.zlb");
        s.rutaLog = dir.filePath("logs/PRUEBA.zlg");
        // The header is padded to its full length; later tests write index 14 directly, which
        // relies on this padding.
        s.header = padHeader({"PRUEBA", "--", "EA4ZZZ"});
        for (const LogRow& r : qsos)
            main->logbook().grid().addQsoAtEntryRow(r);
        main->setEntryPanelEnabled(true);
        main->show();
        // Cleared after show, so a test's lastText() only reflects prompts raised by its own
        // actions.
        prompter.clear();
    }
    LogGrid& grid() { return main->logbook().grid(); }
    QTableView* view() { return ui(main).StringGrid1; }
    // Grid rows and view rows are numbered differently, so the row goes through
    // LogGridModel::viewRow. It is scrolled into view first so visualRect gives a point on screen
    // that a mouse click will hit.
    QPoint cellCentre(int row, int col) {
        const QModelIndex i = view()->model()->index(LogGridModel::viewRow(row), col);
        view()->scrollTo(i);
        return view()->visualRect(i).center();
    }
    // Flushes the writer and reads the data file back from disk. A failed load or a row past the
    // end yields an empty LogRow, so a comparison fails instead of reading out of range.
    LogRow savedRow(int row) {
        main->logbook().writer().flush();
        const GridLoadResult r = loadGridDump(main->logbook().session().rutaLog);
        return r.ok && row < r.dump.store.rowCount() ? r.dump.store.row(row) : LogRow();
    }
};

// Grid rows 1 to 3: EA1AAA on 20M (zone 14), DL1BBB on 40M (zone 5), and EA1AAA again on 11M at
// 27.165. The repeated call and the 11 m row are what several tests depend on.
QList<LogRow> threeQsos() {
    return {qso(1, "EA1AAA"), qso(2, "DL1BBB", "40M", "5"), qso(3, "EA1AAA", "11M")};
}
} // namespace

// Each test slot builds its own Station, so no test sees another's log, settings or temporary
// folder.
class TestViewsUi : public QObject {
    Q_OBJECT
  private slots:
    // QSignalSpy stores signal arguments as QVariant. Without this registration editSaved's
    // QsoEditorFields could not be recorded or read back with value<>().
    void initTestCase() { qRegisterMetaType<QsoEditorFields>(); }
    void editorOpensAndSaves();
    void editorRefuses_data();
    void editorRefuses();
    void editorFindsItsQsoAgain_data();
    void editorFindsItsQsoAgain();
    void editorKeepsCommentLinesAndReferences();
    void editorAwards();
    void editorOnSlave();
    void mainWindowGoesWithEditorOpen();
    void columnsDialog();
    void importIntoAnEmptyLogSizesTheColumns();
    void storedNumberColumnHidden();
    void shortDataFileIsWidened();
    void sortBoxes();
    void popupMenu();
    void fontItems();
    void earlierQsos();
    void contactPanelShowsTheRowItself();
};

// Opens the editor by double-clicking a cell, edits several fields and saves with Enter. It then
// checks the grid, the saved file, the QSL counter, the rescore request and the editSaved signal,
// followed by the silent save during a remote message and the cancel.
void TestViewsUi::editorOpensAndSaves() {
    Station st;
    st.start(threeQsos());
    // Stub entity lookup: any call starting with "EA" gets four fixed values, all others get
    // dashes. After the call is changed from DL1BBB to EA4XYZ, the entity columns must be refilled
    // from the new call.
    st.main->logbook().setEntityColumns([](const QString& call, const QString&) {
        return call.startsWith("EA") ? QStringList{"EA", "EU", "14", "37"}
                                     : QStringList{"--", "--", "--", "--"};
    });
    st.main->logbook().session().header[14] = "Si"; // a contest log: the editor's hide rescores
    QSignalSpy edits(st.editor, &TForm5::editSaved);
    const QPoint at = st.cellCentre(2, colDistintivo);
    QTest::mouseClick(st.view()->viewport(), Qt::LeftButton, {}, at);
    // A single click only selects; the editor must still be hidden before the double click.
    QVERIFY(!st.editor->isVisible());
    QTest::mouseDClick(st.view()->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(st.editor->isVisible());
    // filaEditada is the grid row being edited, here row 2 (DL1BBB).
    QCOMPARE(st.editor->filaEditada, 2);
    QCOMPARE(st.editor->Edit1->text(), QStringLiteral("DL1BBB"));
    QCOMPARE(st.editor->Edit14->text(), QStringLiteral("14.200"));
    QCOMPARE(st.editor->TabbedNotebook1->currentIndex(), 0);

    // Typing a call goes upper case; a new frequency picks its band at the save.
    st.editor->Edit1->clear();
    QTest::keyClicks(st.editor->Edit1, "ea4xyz");
    QCOMPARE(st.editor->Edit1->text(), QStringLiteral("EA4XYZ"));
    // 27.405 lies in the band the test expects as "11M" once saved, like the 27.165 of threeQsos'
    // third row.
    st.editor->Edit14->setText("27.405");
    // CheckBox2 ends up as "Y" in colQSLRecibida, which is also what the received-QSL counter
    // Label59 counts afterwards.
    st.editor->CheckBox2->setChecked(true);
    // The memo keeps a real line break, while the grid cell stores it as the two characters
    // backslash and n. The editSaved signal still carries the real break.
    st.editor->Memo3->setPlainText("línea uno\nlínea dos");
    QTest::keyClick(st.editor->Edit4, Qt::Key_Return); // Enter saves

    QVERIFY(!st.editor->isVisible());
    QCOMPARE(st.rescorings, 1); // the editor's hide rescores without storing the scoreboard
    const LogRow row = st.grid().row(2);
    QCOMPARE(row[colNumeral], QStringLiteral("00002"));
    QCOMPARE(row[colDistintivo], QStringLiteral("EA4XYZ"));
    QCOMPARE(row[colBanda], QStringLiteral("11M"));
    QCOMPARE(row[colFrecuencia], QStringLiteral("27.405"));
    QCOMPARE(row[colQSLRecibida], QStringLiteral("Y"));
    QCOMPARE(row.mid(colDXCC, 4), (QStringList{"EA", "EU", "14", "37"}));
    QCOMPARE(row[colComentarios], QStringLiteral("línea uno\\nlínea dos"));
    // The row written to disk must match the row held in memory cell for cell.
    QCOMPARE(st.savedRow(2), row);
    QCOMPARE(ui(st.main).Label59->text(), QStringLiteral("1")); // QSL counters recounted
    QCOMPARE(edits.size(), 1);
    // Argument 0 of editSaved is the grid row, argument 1 is the QsoEditorFields that were saved.
    QCOMPARE(edits[0][0].toInt(), 2);
    const auto sent = edits[0][1].value<QsoEditorFields>();
    QCOMPARE(sent.band, QStringLiteral("11M"));
    QCOMPARE(sent.comment, QStringLiteral("línea uno\nlínea dos"));

    // While a message from another station is applied nothing is announced.
    st.main->FProcesandoRemoto = true;
    QVERIFY(st.editor->openRow(1));
    st.editor->SpeedButton2->click();
    QCOMPARE(edits.size(), 1);
    st.main->FProcesandoRemoto = false;

    // "&Cancelar" writes nothing.
    QVERIFY(st.editor->openRow(1));
    st.editor->Edit1->setText("ZZ9ZZZ");
    const int rescoredBefore = st.rescorings;
    st.editor->SpeedButton1->click();
    QVERIFY(!st.editor->isVisible());
    QCOMPARE(st.rescorings, rescoredBefore); // nothing changed, nothing to rescore
    QCOMPARE(st.grid().cell(colDistintivo, 1), QStringLiteral("EA1AAA"));
}

// An empty message column expects the prompter's last text to stay empty. An empty redField skips
// the red-colour check, because that refusal is reported by a message instead.
void TestViewsUi::editorRefuses_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("redField");
    // "EA" has only two characters and is refused as a call.
    QTest::newRow("short call") << "Edit1"
                                << "EA"
                                << ""
                                << "Edit1";
    QTest::newRow("short rst received") << "Edit2"
                                        << "5"
                                        << ""
                                        << "Edit2";
    QTest::newRow("short rst sent") << "Edit3"
                                    << ""
                                    << ""
                                    << "Edit3";
    // 2.5 parses as a number but is refused as outside the accepted range, with the same message
    // as non-numeric text.
    QTest::newRow("frequency outside") << "Edit14"
                                       << "2.5" << frequencyFormatMessage() << "";
    QTest::newRow("frequency not a number") << "Edit14"
                                            << "siete" << frequencyFormatMessage() << "";
    // Month 13 makes the date invalid. findChild<QLineEdit*> must find MaskEdit2, so that field is
    // a QLineEdit.
    QTest::newRow("bad date") << "MaskEdit2"
                              << "2026/13/01" << dateTimeInvalidMessage() << "";
}

// A refused save leaves the editor open and the grid row exactly as before, shows the expected
// message, and marks the offending field red where one is named.
void TestViewsUi::editorRefuses() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QString, redField);
    Station st;
    st.start(threeQsos());
    const LogRow before = st.grid().row(1);
    QVERIFY(st.editor->openRow(1));
    auto* edit = st.editor->findChild<QLineEdit*>(field);
    QVERIFY(edit);
    edit->setText(text);
    st.editor->SpeedButton2->click();

    QVERIFY(st.editor->isVisible());
    QCOMPARE(st.grid().row(1), before);
    QCOMPARE(st.prompter.lastText(), message);
    if (!redField.isEmpty()) {
        auto* red = st.editor->findChild<QLineEdit*>(redField);
        // The refusal is shown as a stylesheet containing the RGB triple 255,0,0. A single typed
        // key must empty the stylesheet again.
        QVERIFY(red->styleSheet().contains("255,0,0"));
        // Typing in the refused field gives it its colour back.
        QTest::keyClicks(red, "9");
        QVERIFY(red->styleSheet().isEmpty());
    }
    // Cancel closes the editor so the Station can be torn down with no dialog open.
    st.editor->SpeedButton1->click();
}

// saved is true where the QSO still exists in the same log at another index. It is false where the
// QSO was deleted or the session now points at another data file.
void TestViewsUi::editorFindsItsQsoAgain_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("saved");
    QTest::newRow("deleted by another station") << "delete" << false;
    QTest::newRow("log sorted meanwhile") << "sort" << true;
    QTest::newRow("log read again") << "reload" << true;
    QTest::newRow("another log opened") << "other log" << false;
}

// The editor stays open on DL1BBB while the log changes under it. A save must either follow QSO
// 00002 to its new row or write nothing.
void TestViewsUi::editorFindsItsQsoAgain() {
    QFETCH(QString, change);
    QFETCH(bool, saved);
    Station st;
    st.start(threeQsos());
    QVERIFY(st.editor->openRow(2)); // DL1BBB, QSO 00002
    st.editor->Edit12->setText("VIA EA4ZZZ");

    if (change == "delete") {
        QVERIFY(st.main->logbook().deleteQso(2));
    } else if (change == "sort") {
        st.views->Sortgrid(colDistintivo, false); // DL1BBB moves to the last row
    } else if (change == "reload") {
        // Snapshot rows share the grid's indexes (row 0 is the title). Swapping 1 and 2 moves
        // DL1BBB to row 1, as if the file had been read again in another order.
        QList<LogRow> rows = st.grid().snapshot().rows;
        std::swap(rows[1], rows[2]);
        st.grid().replaceAll(rows);
    } else {
        // Only the session's data path changes; the rows stay as they were, so the same index
        // still holds a DL1BBB row from the editor's point of view.
        st.main->logbook().session().rutaLog = st.dir.filePath("logs/OTRO.zlg");
    }
    // Taken after the change and before the save, so the checks below compare against the already
    // moved or shrunk log.
    const QList<LogRow> before = st.grid().snapshot().rows;
    st.editor->SpeedButton2->click();

    if (saved) {
        QVERIFY(!st.editor->isVisible());
        const QList<int> rows = st.grid().rowsOfCall("DL1BBB");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(st.grid().cell(colQSLInfo, rows[0]), QStringLiteral("VIA EA4ZZZ"));
        QCOMPARE(st.grid().cell(colNumeral, rows[0]), QStringLiteral("00002"));
        // The editor's row index follows the QSO to where it was found.
        QCOMPARE(st.editor->filaEditada, rows[0]);
        // Every other QSO row must be untouched; only the found row may differ.
        for (int r = 1; r < st.grid().rowCount(); ++r)
            if (r != rows[0]) QCOMPARE(st.grid().row(r), before[r]);
    } else {
        // Nothing is written over whatever row now has that index.
        QVERIFY(st.editor->isVisible());
        QCOMPARE(st.grid().snapshot().rows, before);
        QVERIFY(st.prompter.lastText().startsWith("No se ha guardado el QSO"));
        st.editor->SpeedButton1->click();
    }
}

// References are stored in colDiplomas as "reference @ award" entries joined by "+". The stored
// value lacks the trailing "+", yet it still yields two list entries, and the save writes the
// trailing "+" back.
void TestViewsUi::editorKeepsCommentLinesAndReferences() {
    Station st;
    QList<LogRow> rows = threeQsos();
    rows[0][colDiplomas] = "EU-001 @ IOTA+28001 @ DME"; // written without the last "+"
    st.start(rows);
    QVERIFY(st.editor->openRow(1));
    QCOMPARE(st.editor->ListBox1->count(), 2);
    QCOMPARE(st.editor->ListBox1->item(1)->text(), QStringLiteral("28001 @ DME"));

    // Shift+Enter starts a new line in the comment; Enter saves.
    st.editor->Memo3->clear();
    QTest::keyClicks(st.editor->Memo3, "uno");
    // Shift+Return inserts a line break and leaves the editor open; a plain Return in the memo
    // saves and closes it.
    QTest::keyClick(st.editor->Memo3, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(st.editor->Memo3, "dos");
    QVERIFY(st.editor->isVisible());
    QTest::keyClick(st.editor->Memo3, Qt::Key_Return);
    QVERIFY(!st.editor->isVisible());
    QCOMPARE(st.grid().cell(colComentarios, 1), QStringLiteral("uno\\ndos"));
    QCOMPARE(st.grid().cell(colDiplomas, 1), QStringLiteral("EU-001 @ IOTA+28001 @ DME+"));

    QVERIFY(st.editor->openRow(1));
    // Reopening turns the stored backslash-n back into a real line break, so the comment survives
    // a save and reopen unchanged.
    QCOMPARE(st.editor->Memo3->toPlainText(), QStringLiteral("uno\ndos"));
    st.editor->SpeedButton1->click();
}

// Covers the awards list: reading it from its file, adding an award, refusing bad names, adding,
// editing and deleting references, and replacing the list from a received message.
void TestViewsUi::editorAwards() {
    Station st;
    st.start(threeQsos());
    QVERIFY(saveAwardsList(awardsFilePath(st.paths), {"WAE", "DME"}));
    QSignalSpy lists(st.editor, &TForm5::awardsListChanged);
    QVERIFY(st.editor->openRow(1));
    // The file holds WAE, DME in that order; the editor reads it when shown and lists the names
    // sorted.
    QCOMPARE(st.editor->awardNames(), (QStringList{"DME", "WAE"})); // read at show, sorted

    // inputNext scripts the answer to the next input prompt. The award is stored upper-cased, the
    // file is rewritten sorted, and awardsListChanged fires once.
    st.prompter.inputNext("iota");
    st.editor->SpeedButton7->click();
    QCOMPARE(st.editor->awardNames(), (QStringList{"DME", "IOTA", "WAE"}));
    QCOMPARE(loadAwardsList(awardsFilePath(st.paths)), (QStringList{"DME", "IOTA", "WAE"}));
    QCOMPARE(lists.size(), 1);
    // The list sent to other stations is the names joined with "|".
    QCOMPARE(awardsMessageValue(lists[0][0].toStringList()), QStringLiteral("DME|IOTA|WAE"));
    // The new award is the chosen one; without an award a reference is refused.
    QCOMPARE(st.editor->ComboBox4->currentText(), QStringLiteral("IOTA"));
    // With no award chosen, adding a reference is refused with a message and the list stays empty.
    st.editor->ComboBox4->setCurrentIndex(-1);
    st.editor->ComboBox4->clearEditText();
    st.editor->Edit13->setText("EU-156");
    st.editor->SpeedButton6->click();
    QCOMPARE(st.editor->ListBox1->count(), 0);
    QVERIFY(st.prompter.lastText().contains("Elige el diploma"));
    st.editor->Edit13->clear();

    // A name that would break the references is refused; an empty answer does nothing.
    st.prompter.inputNext("A+B");
    st.editor->SpeedButton7->click();
    QVERIFY(st.prompter.lastText().contains("no puede contener"));
    st.prompter.inputNext("");
    st.editor->SpeedButton7->click();
    QCOMPARE(st.editor->awardNames().size(), 3);
    QCOMPARE(lists.size(), 1);

    // Enter in the reference field adds the reference with the chosen award.
    st.editor->ComboBox4->setCurrentIndex(st.editor->ComboBox4->findText("IOTA"));
    // The reference is upper-cased and paired with the chosen award. Both fields are emptied after
    // it is added.
    QTest::keyClicks(st.editor->Edit13, "eu-001");
    QTest::keyClick(st.editor->Edit13, Qt::Key_Return);
    QVERIFY(st.editor->isVisible());
    QCOMPARE(st.editor->ListBox1->count(), 1);
    QCOMPARE(st.editor->ListBox1->item(0)->text(), QStringLiteral("EU-001 @ IOTA"));
    QVERIFY(st.editor->Edit13->text().isEmpty());
    QVERIFY(st.editor->ComboBox4->currentText().isEmpty());
    // "EU+002" contains the reference separator and is not added; the count stays 1.
    st.editor->Edit13->setText("EU+002");
    st.editor->SpeedButton6->click();
    QCOMPARE(st.editor->ListBox1->count(), 1);

    // "&Editar Entrada": both answers upper-cased; a cancelled box keeps its part.
    st.editor->ListBox1->setCurrentRow(0);
    // Only the first of the two prompts is scripted, so the award prompt goes unanswered and IOTA
    // is kept while the reference becomes EU-002.
    st.prompter.inputNext("eu-002");
    st.editor->EditarEntrada1->trigger();
    QCOMPARE(st.editor->ListBox1->item(0)->text(), QStringLiteral("EU-002 @ IOTA"));
    st.prompter.inputNext("EU-003");
    // The award answer contains "|", the character the list message joins names with. The whole
    // entry stays as it was, reference included.
    st.prompter.inputNext("X | Y");
    st.editor->EditarEntrada1->trigger();
    QCOMPARE(st.editor->ListBox1->item(0)->text(), QStringLiteral("EU-002 @ IOTA"));

    st.editor->SpeedButton2->click();
    // The saved column ends with the "+" separator, even for a single reference.
    QCOMPARE(st.grid().cell(colDiplomas, 1), QStringLiteral("EU-002 @ IOTA+"));

    // "E&liminar Entrada" asks first.
    QVERIFY(st.editor->openRow(1));
    st.editor->ListBox1->setCurrentRow(0);
    st.editor->EliminarEntrada1->trigger(); // unscripted answer: No
    QCOMPARE(st.editor->ListBox1->count(), 1);
    QCOMPARE(st.prompter.lastText(), QStringLiteral("¿De verdad quieres borrar esta referencia?"));
    // With Yes scripted, the same action deletes the selected reference.
    st.prompter.answerNext(Prompter::Answer::Yes);
    st.editor->EliminarEntrada1->trigger();
    QCOMPARE(st.editor->ListBox1->count(), 0);

    // A DIPLOMA from another station replaces list and file.
    const ReceivedAwards got = st.editor->applyReceivedAwards("WAS|dxcc|BAD+NAME");
    QCOMPARE(got.refused, QStringList{"BAD+NAME"});
    QCOMPARE(st.editor->awardNames(), (QStringList{"dxcc", "WAS"}));
    QCOMPARE(loadAwardsList(awardsFilePath(st.paths)), (QStringList{"dxcc", "WAS"}));
    st.editor->SpeedButton1->click();
}

// The link check reads the local flag by reference, so changing it takes effect on the next
// openRow. The editor decides which fields are enabled when it opens, not when it saves.
void TestViewsUi::editorOnSlave() {
    Station st;
    st.start(threeQsos());
    bool slave = true;
    st.main->addLinkCheck(TForm1::Link::Slave, [&slave] { return slave; });
    QVERIFY(st.editor->openRow(1));
    for (QWidget* w :
         {static_cast<QWidget*>(st.editor->CheckBox1), static_cast<QWidget*>(st.editor->ComboBox3),
          static_cast<QWidget*>(st.editor->Edit5), static_cast<QWidget*>(st.editor->Edit12),
          static_cast<QWidget*>(st.editor->SpeedButton4)})
        QVERIFY(!w->isEnabled());
    for (QWidget* w : {static_cast<QWidget*>(st.editor->Edit10), static_cast<QWidget*>(st.editor->Edit11),
                       static_cast<QWidget*>(st.editor->Memo3), static_cast<QWidget*>(st.editor->ListBox1)})
        QVERIFY(w->isEnabled());
    // Edit10 stays editable on a slave, and its save reaches colLocator.
    st.editor->Edit10->setText("IN80");
    st.editor->SpeedButton2->click();
    QCOMPARE(st.grid().cell(colLocator, 1), QStringLiteral("IN80"));
    slave = false;
    QVERIFY(st.editor->openRow(1));
    QVERIFY(st.editor->CheckBox1->isEnabled());
    st.editor->SpeedButton1->click();
}

// A unique_ptr lets the Station be destroyed at a chosen point while the editor and the columns
// dialog are open. The header flag makes it a contest log, whose editor hide would ask for a
// rescore.
void TestViewsUi::mainWindowGoesWithEditorOpen() {
    auto st = std::make_unique<Station>();
    st->start(threeQsos());
    st->main->logbook().session().header[14] = "Si";
    QVERIFY(st->editor->openRow(1));
    st->columns->open();
    st.reset(); // the windows go with the main window, nothing asks the log on the way
}

void TestViewsUi::importIntoAnEmptyLogSizesTheColumns() {
    Station st;
    st.start({});
    const QList<LogRow> rows = threeQsos();
    // The callback receives an array of kLogColumnCount cell pointers for row i and points them
    // into rows, which outlives the call.
    st.main->logbook().appendImported(rows.size(), [&rows](qsizetype i, const QString** cells) {
        for (int c = 0; c < kLogColumnCount; ++c)
            cells[c] = &rows.at(i).at(c);
    });
    // As for a first QSO typed in: the columns take the width of what came in.
    for (int c : {int(colDistintivo), int(colUTC), int(colFecha), int(colBanda)})
        QTRY_VERIFY2_WITH_TIMEOUT(
            st.grid().colWidth(c) > st.view()->fontMetrics().horizontalAdvance(rows[0][c]),
            qPrintable(QStringLiteral("column %1: %2").arg(c).arg(st.grid().colWidth(c))), 10000);
}

// With no ColCheck keys stored, the default columns show and the hidden ones have width -1. The
// number column's box can never be changed, so it is disabled.
void TestViewsUi::columnsDialog() {
    Station st;
    st.start(threeQsos());
    // First start: only the default columns show.
    for (int c = 0; c < kLogColumnCount; ++c) {
        QCOMPARE(st.grid().colWidth(c) > 0, defaultVisibleColumns()[c]);
        QCOMPARE(st.view()->isColumnHidden(c), !defaultVisibleColumns()[c]);
    }
    QVERIFY(!st.columns->CheckBoxes[0]->isEnabled());
    QVERIFY(st.settings.read("ColCheck1").isEmpty());

    // "&Cancelar" puts the boxes back as they were when the dialog opened.
    st.views->VerColumnasenelLog1->trigger();
    QVERIFY(st.columns->isVisible());
    st.columns->CheckBoxes[colComentarios]->setChecked(false);
    st.columns->CheckBoxes[colDiplomas]->setChecked(true);
    st.columns->Button2->click();
    QVERIFY(!st.columns->isVisible());
    QCOMPARE(st.columns->boxStates(), defaultVisibleColumns());
    // Re-laying out after a cancel must still follow the boxes: Comentarios shown, Diplomas at -1.
    st.views->Fuente101Click(); // a later layout still follows the shown choice
    QVERIFY(st.grid().colWidth(colComentarios) > 0);
    QCOMPARE(st.grid().colWidth(colDiplomas), -1);

    // "&Guardar" with no change stores all thirty keys.
    st.columns->open();
    st.columns->Button1->click();
    for (int c = 0; c < kLogColumnCount; ++c)
        QCOMPARE(st.settings.read(columnCheckKey(c)), QString(defaultVisibleColumns()[c] ? "TRUE" : "FALSE"));

    st.columns->open();
    st.columns->CheckBoxes[colDiplomas]->setChecked(true);
    st.columns->Button1->click();
    QCOMPARE(st.settings.read("ColCheck29"), QStringLiteral("TRUE"));
    QVERIFY(st.grid().colWidth(colDiplomas) > 0);
    QVERIFY(!st.view()->isColumnHidden(colDiplomas));
    // The widest text sets the width.
    const int before = st.grid().colWidth(colDistintivo);
    st.grid().setCell(colDistintivo, 1, "EA1AAA/MM/P/QRP/LONGER");
    st.views->colocacolumnas();
    QVERIFY(st.grid().colWidth(colDistintivo) > before);
    QCOMPARE(st.grid().colWidth(colDistintivo),
             st.view()->fontMetrics().horizontalAdvance("EA1AAA/MM/P/QRP/LONGER") + 16);

    // A log saved with other columns shown opens with the chosen ones: the boxes tell
    // what the grid shows, and a shown column keeps the width its file gives it.
    st.columns->open();
    st.columns->CheckBoxes[colPais]->setChecked(true);
    st.columns->CheckBoxes[colFrecuencia]->setChecked(true);
    st.columns->Button1->click();
    // A second log saved with every default column at width 77, Diplomas hidden and QSLVia at 55.
    // After opening it, visibility follows the dialog's boxes, not the file, while a column shown
    // in both keeps the file's 77.
    LogGrid other;
    other.addQsoAtEntryRow(qso(1, "JA1XYZ"));
    for (int c = 0; c < kLogColumnCount; ++c)
        other.setColWidth(c, defaultVisibleColumns()[c] ? 77 : -1);
    other.setColWidth(colDiplomas, -1);
    other.setColWidth(colQSLVia, 55);
    const QString logs = st.dir.filePath("logs");
    QVERIFY(QDir().mkpath(logs));
    QVERIFY(writeHeader(logs + "/OTRO.zlb", padHeader({"OTRO", "--", "EA4ZZZ"})));
    QVERIFY(SaveStringGrid(other, logs + "/OTRO.zlg"));
    // Opening goes through the header file; the data file beside it supplies the rows and widths.
    QVERIFY(st.main->openLogFile(logs + "/OTRO.zlb"));
    const QList<bool> boxes = st.columns->boxStates();
    for (int c = 0; c < kLogColumnCount; ++c) {
        QCOMPARE(st.grid().colWidth(c) > 0, boxes[c]);
        QCOMPARE(st.view()->isColumnHidden(c), !boxes[c]);
    }
    QCOMPARE(st.grid().colWidth(colDistintivo), 77);
}

// Visibility is written before start(), so the main window reads it while being built. The number
// column then stays hidden, and its box is unchecked as well as disabled.
void TestViewsUi::storedNumberColumnHidden() {
    Station st;
    QList<bool> stored = defaultVisibleColumns();
    stored[0] = false;
    writeColumnVisibility(st.settings, stored);
    st.start(threeQsos());
    QVERIFY(!st.columns->CheckBoxes[0]->isChecked());
    QVERIFY(!st.columns->CheckBoxes[0]->isEnabled());
    QCOMPARE(st.grid().colWidth(colNumeral), -1);

    // The first QSO of a new log keeps the chosen columns.
    st.main->BorraLog();
    QCOMPARE(st.grid().colWidth(colNumeral), -1);
    ui(st.main).Edit1->setText("EA4ABC");
    st.main->SpeedButton1Click();
    QCOMPARE(st.grid().qsoCount(), 1);
    // Lets any queued layout run before the widths are checked.
    QCoreApplication::processEvents();
    QCOMPARE(st.grid().colWidth(colNumeral), -1);
    QCOMPARE(st.grid().colWidth(colUnix), -1);
    QVERIFY(st.grid().colWidth(colDistintivo) > 0);
}

void TestViewsUi::shortDataFileIsWidened() {
    Station st;
    st.start({});
    // Rows of 25 cells (an older data layout): the grid keeps its 30 columns, the old
    // cells stay, and the layout sizes all thirty.
    QList<LogRow> rows;
    // Title row, one QSO and an empty row, each cut to 25 cells. Every width is set to 50 first,
    // so the results below show what colocacolumnas itself chose.
    for (const LogRow& r : {LogGrid::titleRow(), qso(1, "EA1AAA"), LogRow(kLogColumnCount)})
        rows << r.mid(0, 25);
    st.grid().replaceAll(rows);
    for (int c = 0; c < kLogColumnCount; ++c)
        st.grid().setColWidth(c, 50);
    st.views->colocacolumnas();
    QCOMPARE(st.grid().row(1).size(), kLogColumnCount);
    QCOMPARE(st.grid().cell(colDistintivo, 1), QStringLiteral("EA1AAA"));
    QCOMPARE(st.grid().colWidth(colFrecuencia), -1);
    QCOMPARE(st.grid().colWidth(colDiplomas), -1);
    QVERIFY(st.grid().colWidth(colComentarios) > 0);
    QCOMPARE(st.view()->isColumnHidden(colFrecuencia), true);
}

// The sort boxes are disabled with a single QSO and while the log is shared. Choosing a method
// re-sorts at once, and the direction box applies only to some methods.
void TestViewsUi::sortBoxes() {
    Station st;
    st.start({qso(1, "EA1AAA")});
    QComboBox* method = st.views->ComboBox4;
    QComboBox* direction = st.views->ComboBox5;
    QCOMPARE(method->currentIndex(), -1);
    QCOMPARE(direction->currentText(), QStringLiteral("Asc."));
    QVERIFY(!method->isEnabled() && !direction->isEnabled()); // one QSO only

    st.grid().addQsoAtEntryRow(qso(2, "DL1BBB", "40M", "5"));
    st.grid().addQsoAtEntryRow(qso(3, "W1CCC", "40M", "4"));
    QVERIFY(method->isEnabled() && direction->isEnabled());
    auto choose = [&](const QString& item) {
        method->setCurrentIndex(method->findText(item));
        // setCurrentIndex from code does not emit activated, which only user interaction does, so
        // the signal is emitted by hand to run the sort.
        emit method->activated(method->currentIndex());
    };
    auto calls = [&] {
        QStringList out;
        for (int r = 1; r <= st.grid().qsoCount(); ++r)
            out << st.grid().cell(colDistintivo, r);
        return out;
    };
    choose("Zona CQ");
    // Zones are compared as text: "14" < "4" < "5" gives EA1AAA, W1CCC, DL1BBB. The entry row
    // keeps its ">>" marker after the sort.
    QCOMPARE(calls(), (QStringList{"EA1AAA", "W1CCC", "DL1BBB"})); // "14" before "4" and "5"
    QCOMPARE(st.grid().cell(colNumeral, st.grid().entryRow()), QStringLiteral(">>"));

    direction->setCurrentIndex(1);
    emit direction->activated(1);
    QCOMPARE(calls(), (QStringList{"DL1BBB", "W1CCC", "EA1AAA"}));

    st.grid().setCell(colQSLRecibida, 2, "Y");
    choose("QSL Rc.");
    QVERIFY(!direction->isEnabled());
    // Only row 2 has "Y"; after the sort it is last, so empty values come first whatever direction
    // the box shows.
    QCOMPARE(st.grid().cell(colQSLRecibida, 3), QStringLiteral("Y")); // ascending whatever the box says
    choose("Indicativo");
    QVERIFY(direction->isEnabled());

    // While the log is shared, rows keep their order.
    st.main->Master1->setEnabled(true);
    st.main->Master1->setChecked(true);
    QVERIFY(!method->isEnabled() && !direction->isEnabled());
    const QStringList before = calls();
    st.views->Sortgrid(colDistintivo, true);
    QCOMPARE(calls(), before);
    st.main->Master1->setChecked(false);
    QVERIFY(method->isEnabled());
}

void TestViewsUi::popupMenu() {
    Station st;
    st.start(threeQsos());
    QMenu* menu = st.views->PopupMenu1;
    // Items are fetched by index constants, which must match their position in the menu.
    GridMenuAction* eqsl = st.views->menuItem(menuEnviarleEQSL);
    GridMenuAction* myeqsl = st.views->menuItem(menuEnviarleMyeQSL);
    GridMenuAction* del = st.views->menuItem(menuEliminarQSO);
    GridMenuAction* print = st.views->menuItem(menuConfirmarImprimir);
    // Items of windows not built yet keep their place, disabled.
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("&Editar QSO"));
    QCOMPARE(menu->actions().at(menuVerMyeQSL)->text(), QStringLiteral("Ver en M&yeQSL"));
    QCOMPARE(menu->actions().last()->text(), QStringLiteral("Ver &Columnas en el Log"));
    QVERIFY(!print->isEnabled() && !eqsl->isEnabled());
    int eqslSent = 0;
    // bindEntry attaches a handler to a menu entry by its text. eQSL becomes usable once bound,
    // while the print item stays disabled throughout.
    st.main->bindEntry("Enviarle e&QSL", [&] { ++eqslSent; });
    st.main->bindEntry("Enviarle &MyeQSL", [] {});

    // An 11 m row while an HF row is selected: MyeQSL, not eQSL.
    st.view()->selectRow(LogGridModel::viewRow(1));
    // Row 1 (HF) is selected, but the right click on row 3 moves the current row there, and the
    // items follow the clicked 11 m row.
    QTest::mouseClick(st.view()->viewport(), Qt::RightButton, {}, st.cellCentre(3, colBanda));
    QVERIFY(menu->isVisible());
    QCOMPARE(st.view()->currentIndex().row(), LogGridModel::viewRow(3));
    QVERIFY(myeqsl->isEnabled());
    QVERIFY(!eqsl->isEnabled());
    QVERIFY(!print->isEnabled());
    QVERIFY(del->isEnabled());
    menu->hide();

    QTest::mouseClick(st.view()->viewport(), Qt::RightButton, {}, st.cellCentre(1, colBanda));
    QVERIFY(eqsl->isEnabled() && !myeqsl->isEnabled());
    eqsl->trigger();
    QCOMPARE(eqslSent, 1);
    // Paper QSL marks on the selected row, counters recounted, log saved.
    st.views->menuItem(menuQSLEnviada)->trigger();
    QCOMPARE(st.grid().cell(colQSLEnviada, 1), QStringLiteral("Y"));
    QCOMPARE(ui(st.main).Label65->text(), QStringLiteral("1"));
    QCOMPARE(st.savedRow(1)[colQSLEnviada], QStringLiteral("Y"));
    menu->hide();

    // On a slave the per-row items go grey.
    st.main->addLinkCheck(TForm1::Link::Slave, [] { return true; });
    QTest::mouseClick(st.view()->viewport(), Qt::RightButton, {}, st.cellCentre(1, colBanda));
    QVERIFY(!eqsl->isEnabled());
    QVERIFY(!st.views->menuItem(menuQSLRecibida)->isEnabled());
    menu->hide();

    // The entry row is selected but offers no menu.
    QTest::mouseClick(st.view()->viewport(), Qt::RightButton, {}, st.cellCentre(st.grid().entryRow(), 0));
    QVERIFY(!menu->isVisible());
    QCOMPARE(st.view()->currentIndex().row(), LogGridModel::viewRow(st.grid().entryRow()));

    // "&Editar QSO" opens the editor on the selected row; the entry row opens nothing.
    st.views->menuItem(menuEditarQSO)->trigger();
    QVERIFY(!st.editor->isVisible());
    st.view()->selectRow(LogGridModel::viewRow(2));
    st.views->menuItem(menuEditarQSO)->trigger();
    QVERIFY(st.editor->isVisible());
    QCOMPARE(st.editor->Edit1->text(), QStringLiteral("DL1BBB"));
    st.editor->SpeedButton1->click();

    // "Eli&minar QSO" deletes the selected QSO once confirmed.
    st.prompter.answerNext(Prompter::Answer::Yes);
    del->trigger();
    QCOMPARE(st.grid().qsoCount(), 2);
    QVERIFY(st.grid().rowsOfCall("DL1BBB").isEmpty());
}

void TestViewsUi::fontItems() {
    Station st;
    st.start(threeQsos());
    // Index 3 is the 14-point item. It stores size 14 and row height 21 in the settings and
    // applies both to the view.
    st.views->FontItems[3]->trigger(); // "Fuente 14"
    QCOMPARE(st.views->FontItems[3]->text(), QStringLiteral("Fuente 14"));
    QCOMPARE(st.settings.read("TamanoGrid"), QStringLiteral("14"));
    QCOMPARE(st.settings.read("AltoGrid"), QStringLiteral("21"));
    QCOMPARE(st.view()->font().pointSize(), 14);
    QCOMPARE(st.view()->verticalHeader()->defaultSectionSize(), 21);
    const int wide = st.grid().colWidth(colDistintivo);
    st.views->Fuente81Click();
    QCOMPARE(st.view()->verticalHeader()->defaultSectionSize(), 15);
    // Column widths are remeasured in the new font, so the 8-point layout gives Distintivo a
    // smaller width.
    QVERIFY(st.grid().colWidth(colDistintivo) < wide); // widths measured in the new font
}

// EA1AAA has three QSOs, and EA1AAAB must not match it. The window lists the three matches plus
// one empty row, 4 rows in all. Row 1 comes from QSO 3 (40M) and row 2 from QSO 4.
void TestViewsUi::earlierQsos() {
    Station st;
    st.start({qso(1, "EA1AAA"), qso(2, "DL1BBB"), qso(3, "EA1AAA", "40M"), qso(4, "EA1AAA", "11M"),
              qso(5, "EA1AAAB")});
    st.main->ListBox1DblClick("EA1AAA");
    QVERIFY(st.earlier->isVisible());
    QCOMPARE(st.earlier->windowTitle(), QStringLiteral("QSO`s con: EA1AAA"));
    QTableWidget* list = st.earlier->StringGrid1;
    QCOMPARE(list->rowCount(), 4);
    QCOMPARE(list->item(1, 3)->text(), QStringLiteral("40M"));
    QCOMPARE(list->item(2, 5)->text(), QStringLiteral("4"));
    QVERIFY(!list->item(3, 5));

    // The log is sorted while the list shows: the double click still finds its QSO.
    st.views->Sortgrid(colNumeral, false);
    st.views->Sortgrid(colBanda, true);
    st.view()->clearSelection();
    st.earlier->StringGrid1DblClick(1);
    const int row = LogGridModel::gridRow(st.view()->currentIndex().row());
    QCOMPARE(st.grid().cell(colNumeral, row), QStringLiteral("00003"));
    // Double-clicking the trailing empty row leaves the current grid row where it was.
    st.earlier->StringGrid1DblClick(3); // the empty row does nothing
    QCOMPARE(LogGridModel::gridRow(st.view()->currentIndex().row()), row);
}

// The "Contacto Actual" panel shows a selected or just saved QSO from its own row (its
// locator and distance), looked up once in the background: no look-up of the call's
// entity runs first, so the labels neither flicker nor end on the entity's locator.
void TestViewsUi::contactPanelShowsTheRowItself() {
    // Each of the three signals is logged with a prefix, so the order and kind of requests can be
    // compared as one list.
    Station st;
    st.start(threeQsos());
    QStringList asked;
    QObject::connect(st.main, &TForm1::contactLookupRequested, st.main,
                     [&](const QString& call, const QString&) { asked << "call " + call; });
    QObject::connect(st.main, &TForm1::logRowSelected, st.main,
                     [&](int row) { asked << "row " + QString::number(row); });
    QObject::connect(st.main, &TForm1::contactRowRequested, st.main,
                     [&](int row) { asked << "saved " + QString::number(row); });

    QTest::mouseClick(st.view()->viewport(), Qt::LeftButton, {}, st.cellCentre(2, colDistintivo));
    // Selecting a row asks only for that row's contact, with no lookup of the call.
    QCOMPARE(asked, QStringList{"row 2"});

    QVERIFY(st.editor->openRow(1));
    asked.clear();
    st.editor->SpeedButton2->click();
    QVERIFY(!st.editor->isVisible());
    QVERIFY(!asked.isEmpty());
    // After a save the last request names the saved row, and the row's call is never looked up on
    // the way.
    QCOMPARE(asked.last(), QStringLiteral("saved 1"));
    QVERIFY(!asked.contains("call " + st.grid().cell(colDistintivo, 1)));
}

// QTEST_MAIN builds the application the widgets need and runs the private slots in declaration
// order, each _data slot feeding its test.
QTEST_MAIN(TestViewsUi)
#include "tst_views_ui.moc"
