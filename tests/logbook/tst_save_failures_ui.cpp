// The main window when the log cannot be saved: the "&General" save and the background
// saves are marked in the status bar and told once; closing offers retry, another file
// or leaving knowingly, and never reports a failed save as done. The log's header and the
// settings take the same path.
#include "app/contest_wiring.h"
#include "logbook/log_files.h"
#include "logbook/main_window.h"
#include "logbook/save_status.h"
#include "platform/text_codec.h"
#include "printing/qsl_designer_window.h"
#include "printing/qsl_layout.h"
#include "support/file_size_limit.h"
#include "support/test_app.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QStatusBar>
#include <QTest>

#include <memory>

#include <csignal>
#include <sys/resource.h>

using namespace zel;

namespace {

// A main window holding a two-QSO log whose folder is a plain file, so no write can
// succeed until `unblock()`.
struct UnsavableLog {
    explicit UnsavableLog(test::TestApp& app) : app(app), main(std::make_unique<TForm1>(app.ctx)) {
        folder = app.dir.path() + QStringLiteral("/logs");
        block();
        LogSession& s = main->logbook().session();
        s.header = padHeader({"PRUEBA", "--", "EA4ZZ", "0"});
        s.headerPath = folder + QStringLiteral("/PRUEBA.zlb");
        s.rutaLog = dataPathForHeader(s.headerPath);
        QList<LogRow> rows{LogGrid::titleRow()};
        for (int i = 1; i <= 2; ++i) {
            LogRow r = LogGrid::emptyRow();
            r[colNumeral] = formatQsoNumber(i);
            r[colDistintivo] = QStringLiteral("EA%1XYZ").arg(i);
            rows << r;
        }
        LogRow entry = LogGrid::emptyRow();
        entry[colNumeral] = QStringLiteral(">>");
        rows << entry;
        main->logbook().grid().replaceAll(rows);
    }
    ~UnsavableLog() {
        // Let the window go without questions.
        unblock();
        app.prompter.answerNext(Prompter::Answer::Yes);
        main->close();
    }
    void block() {
        QDir(folder).removeRecursively();
        QFile f(folder);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    void unblock() {
        if (QFileInfo(folder).isFile()) QFile::remove(folder);
        QDir().mkpath(folder);
    }
    QLabel* mark() const { return main->statusBar()->findChild<QLabel*>(QStringLiteral("UnsavedLogMark")); }
    QString dataPath() const { return main->logbook().session().rutaLog; }
    bool dataOnDiskMatchesGrid() const {
        LogGrid onDisk;
        return LoadStringGrid(onDisk, dataPath()) &&
               onDisk.snapshot().rows == main->logbook().grid().snapshot().rows;
    }

    test::TestApp& app;
    std::unique_ptr<TForm1> main;
    QString folder;
};

// Runs a step of the user's before answering the three-way question.
struct UnblockingPrompter : ScriptedPrompter {
    Answer questionWithCancel(const QString& text) override {
        if (beforeAnswer) beforeAnswer();
        return ScriptedPrompter::questionWithCancel(text);
    }
    std::function<void()> beforeAnswer;
};

int countOf(const QStringList& texts, const QString& part) {
    int n = 0;
    for (const QString& t : texts)
        n += t.contains(part) ? 1 : 0;
    return n;
}

} // namespace

class TestSaveFailuresUi : public QObject {
    Q_OBJECT
  private slots:
    void generalMenuSaveFailureIsMarkedUntilSaved();
    void closeStaysWhenTheUserGoesBack();
    void closeAfterSavingElsewhere();
    void closeAfterRetrySucceeds();
    void closeKnowinglyWithoutSaving();
    void settingsSaveFailuresAreMarkedRetriedAndAskedAtClose();
    void headerSaveFailureIsMarkedAndRetried();
    void earlierLogIsSavedOrAskedAboutAtClose_data();
    void earlierLogIsSavedOrAskedAboutAtClose();
    void reopenedLogOpensWithWhatItKept();
    void fileReplacedSinceTheFailureIsNotOverwritten();
    void qslDesignThatCannotBeWrittenIsKept();
};

// The QSL design is written by the program on its own (choosing a card, printing,
// closing the designer): a failure follows the log's rule.
void TestSaveFailuresUi::qslDesignThatCannotBeWrittenIsKept() {
    test::TestApp app;
    auto main = std::make_unique<TForm1>(app.ctx);
    new TForm52(main.get());
    auto* designer = new TForm44(app.ctx, main.get(), main.get());
    auto* mark = main->statusBar()->findChild<QLabel*>(QStringLiteral("UnsavedLogMark"));
    auto* status = main->findChild<SaveStatus*>(QStringLiteral("SaveStatus"));
    QVERIFY(mark && status);
    const QString path = designer->layoutPath();
    // A folder in the file's place: no write can replace it until it goes.
    QVERIFY(QDir().mkpath(path));
    QVERIFY(!designer->writeLayout(QslWriter::Seleccionar, false));
    QVERIFY(!mark->isHidden());
    QCOMPARE(mark->text(), QString("Fichero sin guardar: vudidoze.prt"));
    const QString told = "No se ha podido guardar el fichero vudidoze.prt del programa";
    QTRY_COMPARE_WITH_TIMEOUT(countOf(app.prompter.texts(), told), 1, 5000);

    // Asked about at close; going back keeps the program.
    app.prompter.clear();
    app.prompter.answerNext(Prompter::Answer::Cancel);
    QVERIFY(!main->FormCloseQuery());
    QCOMPARE(countOf(app.prompter.texts(), told), 1);

    // With the way clear the retry writes the design, and the mark goes.
    QVERIFY(QDir(path).removeRecursively());
    app.clock.advanceMs(SaveStatus::kLongestRetryMs);
    QCOMPARE(status->tick(), 1);
    QVERIFY(mark->isHidden());
    const text::ReadResult onDisk = text::readLines(path);
    QVERIFY(onDisk.ok);
    QVERIFY(!onDisk.lines.isEmpty());
    app.prompter.answerNext(Prompter::Answer::Yes);
    QVERIFY(main->FormCloseQuery());
}

namespace {

// A log on disk in a folder of its own that can be taken away (as a full disk refuses
// every write) and given back whole, its files as they were.
struct FolderLog {
    FolderLog(test::TestApp& app, const QString& name, const QStringList& calls)
        : folder(app.dir.path() + "/" + name) {
        QDir().mkpath(folder);
        headerPath = folder + "/" + name + ".zlb";
        LogGrid grid;
        for (int i = 0; i < calls.size(); ++i) {
            LogRow r = LogGrid::emptyRow();
            r[colNumeral] = formatQsoNumber(i + 1);
            r[colDistintivo] = calls[i];
            grid.addQsoAtEntryRow(r);
        }
        QVERIFY(writeHeader(headerPath, padHeader({name, "--", "EA4ZZ", "0"})));
        QVERIFY(SaveStringGrid(grid, dataPath()));
    }
    QString dataPath() const { return dataPathForHeader(headerPath); }
    void takeAway() {
        QVERIFY(QDir().rename(folder, folder + ".aparte"));
        QFile f(folder);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    void giveBack() {
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().rename(folder + ".aparte", folder));
    }
    QStringList callsOnDisk() const {
        LogGrid onDisk;
        if (!LoadStringGrid(onDisk, dataPath())) return {"unreadable"};
        QStringList out;
        for (int r = 1; r <= onDisk.qsoCount(); ++r)
            out << onDisk.cell(colDistintivo, r);
        return out;
    }
    QString folder;
    QString headerPath;
};

QStringList callsIn(TForm1& main) {
    QStringList out;
    for (int r = 1; r <= main.logbook().grid().qsoCount(); ++r)
        out << main.logbook().grid().cell(colDistintivo, r);
    return out;
}

void addCall(TForm1& main, const QString& call) {
    LogRow r = LogGrid::emptyRow();
    r[colNumeral] = formatQsoNumber(main.logbook().grid().qsoCount() + 1);
    r[colDistintivo] = call;
    main.logbook().grid().addQsoAtEntryRow(r);
    main.logbook().saveInBackground();
    main.logbook().writer().flush();
}

} // namespace

void TestSaveFailuresUi::earlierLogIsSavedOrAskedAboutAtClose_data() {
    QTest::addColumn<bool>("freed");
    QTest::newRow("space freed before leaving") << true;
    QTest::newRow("still full at close") << false;
}

// A log whose save failed and which another log has replaced since is not forgotten at
// exit: its QSOs are written, or the user is asked as for the open log.
void TestSaveFailuresUi::earlierLogIsSavedOrAskedAboutAtClose() {
    QFETCH(bool, freed);
    test::TestApp app;
    FolderLog first(app, "PRIMERO", {"EA1AAA"});
    FolderLog second(app, "SEGUNDO", {"EA2BBB"});
    auto main = std::make_unique<TForm1>(app.ctx);
    QVERIFY(main->openLogFile(first.headerPath));
    first.takeAway();
    addCall(*main, "EA1NEW");
    QVERIFY(main->openLogFile(second.headerPath));
    QCOMPARE(callsIn(*main), QStringList{"EA2BBB"});
    if (freed) {
        first.giveBack();
        app.prompter.answerNext(Prompter::Answer::Yes); // "De verdad quieres salir?"
        QVERIFY(main->FormCloseQuery());
        QCOMPARE(app.prompter.lastText(), QString("De verdad quieres salir?"));
        QCOMPARE(first.callsOnDisk(), QStringList({"EA1AAA", "EA1NEW"}));
        return;
    }
    app.prompter.clear();
    app.prompter.answerNext(Prompter::Answer::Cancel); // back to the program
    QVERIFY(!main->FormCloseQuery());
    QCOMPARE(countOf(app.prompter.texts(), "No se ha podido guardar el log PRIMERO.zlg"), 1);
    QVERIFY(!app.prompter.texts().contains("De verdad quieres salir?"));
    // Saved elsewhere, the program may go.
    const QString copy = app.dir.path() + "/COPIA.zlg";
    app.prompter.answerNext(Prompter::Answer::No);
    app.prompter.fileNext(copy);
    app.prompter.answerNext(Prompter::Answer::Yes); // "De verdad quieres salir?"
    QVERIFY(main->FormCloseQuery());
    LogGrid onDisk;
    QVERIFY(LoadStringGrid(onDisk, copy));
    QCOMPARE(onDisk.cell(colDistintivo, 2), QString("EA1NEW"));
    first.giveBack();
}

// Opened again once there is room, the log shows the QSOs its failed save held, and they
// are on disk.
void TestSaveFailuresUi::reopenedLogOpensWithWhatItKept() {
    test::TestApp app;
    FolderLog first(app, "PRIMERO", {"EA1AAA"});
    FolderLog second(app, "SEGUNDO", {"EA2BBB"});
    auto main = std::make_unique<TForm1>(app.ctx);
    QVERIFY(main->openLogFile(first.headerPath));
    first.takeAway();
    addCall(*main, "EA1NEW");
    QVERIFY(main->openLogFile(second.headerPath));
    first.giveBack();
    QVERIFY(main->openLogFile(first.headerPath));
    QCOMPARE(callsIn(*main), QStringList({"EA1AAA", "EA1NEW"}));
    QCOMPARE(first.callsOnDisk(), QStringList({"EA1AAA", "EA1NEW"}));
    QVERIFY(main->logbook().writer().failedFiles().isEmpty());
    app.prompter.answerNext(Prompter::Answer::Yes);
    QVERIFY(main->FormCloseQuery());
}

// A file put in place since its save failed (a backup restored over it) is newer than
// what the failed save kept: the retry leaves it, opening it shows it, and the mark goes.
void TestSaveFailuresUi::fileReplacedSinceTheFailureIsNotOverwritten() {
    test::TestApp app;
    FolderLog first(app, "PRIMERO", {"EA1AAA"});
    FolderLog second(app, "SEGUNDO", {"EA2BBB"});
    auto main = std::make_unique<TForm1>(app.ctx);
    auto* status = main->findChild<SaveStatus*>(QStringLiteral("SaveStatus"));
    QVERIFY(status);
    QVERIFY(main->openLogFile(first.headerPath));
    {
        // No file may grow past a few bytes: the save fails as on a full disk, the file
        // left as it was.
        test::FileSizeLimit full(100);
        QVERIFY(full.ok());
        addCall(*main, "EA1NEW");
        main->logbook().session().header[0] = "CAMBIADO";
        QVERIFY(!main->saveLogHeader());
    }
    QCOMPARE(main->logbook().writer().failedFiles(), QStringList{first.dataPath()});
    QVERIFY(main->openLogFile(second.headerPath));
    QTRY_VERIFY_WITH_TIMEOUT(status->failing(), 5000);
    LogGrid restored;
    LogRow r = LogGrid::emptyRow();
    r[colNumeral] = formatQsoNumber(1);
    r[colDistintivo] = "EA9RST";
    restored.addQsoAtEntryRow(r);
    QVERIFY(SaveStringGrid(restored, first.dataPath()));
    QVERIFY(writeHeader(first.headerPath, padHeader({"RESTAURADO", "--", "EA4ZZ", "0"})));
    app.clock.advanceMs(SaveStatus::kLongestRetryMs);
    status->tick();
    main->logbook().writer().flush();
    QCOMPARE(first.callsOnDisk(), QStringList{"EA9RST"});
    QCOMPARE(readHeader(first.headerPath).lines.value(0), QString("RESTAURADO"));
    QTRY_VERIFY_WITH_TIMEOUT(!status->failing(), 5000);
    QVERIFY(main->openLogFile(first.headerPath));
    QCOMPARE(callsIn(*main), QStringList{"EA9RST"});
    QCOMPARE(main->logbook().session().header.value(0), QString("RESTAURADO"));
    app.prompter.answerNext(Prompter::Answer::Yes);
    QVERIFY(main->FormCloseQuery());
    QCOMPARE(first.callsOnDisk(), QStringList{"EA9RST"});
}

void TestSaveFailuresUi::generalMenuSaveFailureIsMarkedUntilSaved() {
    test::TestApp app;
    UnsavableLog log(app);
    QVERIFY(log.mark());
    QVERIFY(log.mark()->isHidden());
    emit log.main->General1->aboutToShow();
    QTRY_VERIFY_WITH_TIMEOUT(!log.mark()->isHidden(), 5000);
    QCOMPARE(log.mark()->text(), QString("Log sin guardar: PRUEBA.zlg"));
    QTRY_COMPARE_WITH_TIMEOUT(countOf(app.prompter.texts(), "No se ha podido guardar el log PRUEBA.zlg"), 1,
                              5000);

    // Opening the menu again fails again: still marked, not told twice.
    emit log.main->General1->aboutToShow();
    QTest::qWait(50);
    QVERIFY(!log.mark()->isHidden());
    QCOMPARE(countOf(app.prompter.texts(), "No se ha podido guardar el log PRUEBA.zlg"), 1);

    // The retry timer's tick writes the log once the folder is back; the mark goes.
    log.unblock();
    auto* status = log.main->findChild<SaveStatus*>(QStringLiteral("SaveStatus"));
    QVERIFY(status);
    app.clock.advanceMs(SaveStatus::kLongestRetryMs);
    QCOMPARE(status->tick(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(log.mark()->isHidden(), 5000);
    QVERIFY(log.dataOnDiskMatchesGrid());
}

void TestSaveFailuresUi::closeStaysWhenTheUserGoesBack() {
    test::TestApp app;
    UnsavableLog log(app);
    app.prompter.answerNext(Prompter::Answer::Cancel);
    QVERIFY(!log.main->FormCloseQuery());
    const QStringList texts = app.prompter.texts();
    QCOMPARE(texts.size(), 1);
    QVERIFY(texts.first().contains("No se ha podido guardar el log PRUEBA.zlg"));
    QVERIFY(!texts.contains("De verdad quieres salir?"));
    QVERIFY(app.settings.isOpen());
    // Marked, and the writer's own report of the failure is not told a second time.
    QTRY_VERIFY_WITH_TIMEOUT(!log.mark()->isHidden(), 5000);
    QTest::qWait(50);
    QCOMPARE(app.prompter.texts().size(), 1);
}

void TestSaveFailuresUi::closeAfterSavingElsewhere() {
    test::TestApp app;
    UnsavableLog log(app);
    const QString copy = app.dir.path() + QStringLiteral("/COPIA.zlg");
    app.prompter.answerNext(Prompter::Answer::No);
    app.prompter.fileNext(copy);
    app.prompter.answerNext(Prompter::Answer::Yes); // "De verdad quieres salir?"
    QVERIFY(log.main->FormCloseQuery());
    QCOMPARE(app.prompter.texts().last(), QString("De verdad quieres salir?"));
    LogGrid onDisk;
    QVERIFY(LoadStringGrid(onDisk, copy));
    QCOMPARE(onDisk.snapshot().rows, log.main->logbook().grid().snapshot().rows);
}

void TestSaveFailuresUi::closeAfterRetrySucceeds() {
    test::TestApp app;
    UnsavableLog log(app);
    // The user frees the folder while the question is on the screen, then tries again.
    UnblockingPrompter prompter;
    prompter.beforeAnswer = [&] { log.unblock(); };
    app.ctx.prompter = &prompter;
    prompter.answerNext(Prompter::Answer::Yes); // try again
    prompter.answerNext(Prompter::Answer::Yes); // "De verdad quieres salir?"
    QVERIFY(log.main->FormCloseQuery());
    const QStringList texts = prompter.texts();
    QCOMPARE(texts.size(), 2);
    QVERIFY(texts.first().contains("No se ha podido guardar el log PRUEBA.zlg"));
    QCOMPARE(texts.last(), QString("De verdad quieres salir?"));
    QVERIFY(log.dataOnDiskMatchesGrid());
    app.ctx.prompter = &app.prompter;
}

void TestSaveFailuresUi::closeKnowinglyWithoutSaving() {
    test::TestApp app;
    UnsavableLog log(app);
    app.prompter.answerNext(Prompter::Answer::No);  // not again
    app.prompter.fileNext(QString());               // no other file
    app.prompter.answerNext(Prompter::Answer::Yes); // leave without saving
    app.prompter.answerNext(Prompter::Answer::Yes); // "De verdad quieres salir?"
    QVERIFY(log.main->FormCloseQuery());
    const QStringList texts = app.prompter.texts();
    QVERIFY(countOf(texts, "¿Salir sin guardar el log PRUEBA.zlg?") == 1);
    for (const auto& s : app.prompter.shown())
        if (s.text.startsWith("¿Salir sin guardar")) QCOMPARE(s.defaultAnswer, Prompter::Answer::No);
    QCOMPARE(texts.last(), QString("De verdad quieres salir?"));
    QVERIFY(!QFile::exists(log.dataPath()));
}

void TestSaveFailuresUi::settingsSaveFailuresAreMarkedRetriedAndAskedAtClose() {
    test::TestApp app;
    auto main = std::make_unique<TForm1>(app.ctx);
    auto* mark = main->statusBar()->findChild<QLabel*>(QStringLiteral("UnsavedLogMark"));
    QVERIFY(mark);
    const QString ini = app.paths.settingsFile();
    QVERIFY(app.settings.write("Callsign", "EA4ZZ"));
    // A folder in the file's place: no save can replace it until it goes.
    QVERIFY(QFile::remove(ini));
    QVERIFY(QDir().mkdir(ini));
    const QString told = "No se ha podido guardar la configuración (config.ini)";
    QVERIFY(!app.settings.write("Height", "700"));
    QVERIFY(!mark->isHidden());
    QCOMPARE(mark->text(), QString("Configuración sin guardar: config.ini"));
    QTRY_COMPARE_WITH_TIMEOUT(countOf(app.prompter.texts(), told), 1, 5000);
    // A later failure (a dialog's "Guardar", a band change) is still marked, not told again.
    QVERIFY(!app.settings.write("Banda", "20M"));
    QVERIFY(!mark->isHidden());
    QTest::qWait(50);
    QCOMPARE(countOf(app.prompter.texts(), told), 1);

    // Closing asks about the settings as about the log; going back keeps the program.
    app.prompter.answerNext(Prompter::Answer::Cancel);
    QVERIFY(!main->FormCloseQuery());
    QVERIFY(app.prompter.lastText().startsWith(told));
    QVERIFY(app.settings.isOpen());

    // With the way clear the retry writes every value held, and the mark goes.
    QVERIFY(QDir(ini).removeRecursively());
    auto* status = main->findChild<SaveStatus*>(QStringLiteral("SaveStatus"));
    QVERIFY(status);
    app.clock.advanceMs(SaveStatus::kLongestRetryMs);
    QCOMPARE(status->tick(), 1);
    QVERIFY(mark->isHidden());
    QCOMPARE(app.keyOnDisk("Banda"), QString("20M"));
    QCOMPARE(app.keyOnDisk("Callsign"), QString("EA4ZZ"));

    // Failing again, then freed while the close question is on the screen: "Sí" saves it.
    QVERIFY(QFile::remove(ini));
    QVERIFY(QDir().mkdir(ini));
    UnblockingPrompter prompter;
    prompter.beforeAnswer = [&] { QDir(ini).removeRecursively(); };
    app.ctx.prompter = &prompter;
    prompter.answerNext(Prompter::Answer::Yes); // try again
    prompter.answerNext(Prompter::Answer::Yes); // "De verdad quieres salir?"
    QVERIFY(main->FormCloseQuery());
    QCOMPARE(prompter.texts().last(), QString("De verdad quieres salir?"));
    QVERIFY(mark->isHidden());
    app.ctx.prompter = &app.prompter;
    main.reset();
}

void TestSaveFailuresUi::headerSaveFailureIsMarkedAndRetried() {
    test::TestApp app;
    UnsavableLog log(app);
    installContestScoring(log.main.get());
    // The scoreboard goes into the header after an add; the folder refuses it.
    emit log.main->scoreRecalculationRequested(true);
    QVERIFY(!log.mark()->isHidden());
    QCOMPARE(log.mark()->text(), QString("Log sin guardar: PRUEBA.zlb"));
    QTRY_COMPARE_WITH_TIMEOUT(
        countOf(app.prompter.texts(), "No se ha podido guardar la cabecera del log PRUEBA.zlb"), 1, 5000);
    const QStringList header = log.main->logbook().session().header;

    log.unblock();
    auto* status = log.main->findChild<SaveStatus*>(QStringLiteral("SaveStatus"));
    QVERIFY(status);
    app.clock.advanceMs(SaveStatus::kLongestRetryMs);
    QCOMPARE(status->tick(), 1);
    QVERIFY(log.mark()->isHidden());
    const HeaderLoadResult onDisk = readHeader(log.main->logbook().session().headerPath);
    QVERIFY(onDisk.ok);
    QCOMPARE(onDisk.lines, header);
}

QTEST_MAIN(TestSaveFailuresUi)
#include "tst_save_failures_ui.moc"
