// Creating, opening and deleting log books through their windows.
#include "logbook/log_dialog.h"
#include "logbook/log_files.h"
#include "logbook/log_grid_model.h"
#include "logbook/main_window.h"
#include "logbook/open_log_dialog.h"
#include "support/main_controls.h"
#include "support/rows.h"
#include "support/test_app.h"

#include <QFile>
#include <QtTest>

#include <memory>

using namespace zel;

namespace {

struct Windows {
    explicit Windows(test::TestApp& app)
        : main(std::make_unique<TForm1>(app.ctx)), create(new TForm4(app.ctx, main.get())),
          open(new TForm19(app.ctx, main.get())) {}
    std::unique_ptr<TForm1> main;
    TForm4* create;
    TForm19* open;
};

// Fills the creation dialog as the user would after "C&rear nuevo log".
void fillNew(TForm4& d, const QString& name, const QString& dme, const QString& call) {
    d.prepareNew();
    d.FormShow();
    d.Edit1->setText(name);
    d.Edit2->setText(dme);
    d.Edit3->setText(call);
}

// Creates log `name` through the dialog, saying Yes to "no operators".
bool createLog(test::TestApp& app, TForm4& d, const QString& name) {
    fillNew(d, name, "28079", "EA4ZZ");
    app.prompter.answerNext(Prompter::Answer::Yes);
    return d.SpeedButton1Click();
}

QStringList headerOf(const test::TestApp& app, const QString& name) {
    return readHeader(app.paths.logsDir() + "/" + name + ".zlb").lines;
}

void selectLog(TForm19& w, const QString& file) {
    w.FormShow();
    const auto items = w.ListBox1->findItems(file, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    w.ListBox1->setCurrentItem(items.first());
}

} // namespace

class TestLogWindows : public QObject {
    Q_OBJECT
  private slots:
    void creationChecks();
    void contestThenOrdinary();
    void openAndDelete();
    void damagedLogKeepsTheOpenOne();
    void switchingLogsLeavesNothingBehind();
    void destroyingNeedsMoreThanEnter();
    void newsOfTheLastAddGoes();
};

void TestLogWindows::creationChecks() {
    test::TestApp app;
    Windows w(app);
    fillNew(*w.create, "AB", "28079", "EA4ZZ");
    QVERIFY(!w.create->SpeedButton1Click());
    QCOMPARE(app.prompter.lastText(), QString("Tienes que darle un nombre al Log o al concurso..."));
    QVERIFY(!QFile::exists(app.paths.logsDir() + "/AB.zlb"));

    // A name that is a path is refused before anything is written.
    fillNew(*w.create, "../FUERA", "28079", "EA4ZZ");
    QVERIFY(!w.create->SpeedButton1Click());
    QVERIFY(!QFile::exists(app.paths.home() + "/FUERA.zlb"));

    // Three characters are enough; the questions for the empty municipality and the
    // missing operators are answered Yes.
    fillNew(*w.create, "ABC", "", "EA4ZZ");
    app.prompter.answerNext(Prompter::Answer::Yes);
    app.prompter.answerNext(Prompter::Answer::Yes);
    QVERIFY(w.create->SpeedButton1Click());
    const QStringList h = headerOf(app, "ABC");
    QCOMPARE(h.size(), 101);
    QCOMPARE(h[0], QString("ABC"));
    QCOMPARE(h[1], QString());
    QCOMPARE(h[14], QString("No"));
    QCOMPARE(h[52], QString("160M"));
    // The header keeps the whole band list; the entry panel starts on "40M".
    QCOMPARE(ui(w.main).ComboBox1->currentText(), QString("40M"));
    // ...with the band's default frequency, as choosing the band gives it.
    QCOMPARE(ui(w.main).Edit4->text(), QString("7.042"));
    QCOMPARE(w.main->logbook().session().rutaLog, app.paths.logsDir() + "/ABC.zlg");
    QCOMPARE(loadGridDump(app.paths.logsDir() + "/ABC.zlg").dump.rows, 2);
    QVERIFY(ui(w.main).Panel3->isEnabled());
    QVERIFY(w.main->windowTitle().endsWith("[ABC]"));
    // A new log's counters read 0 straight away, the QSL ones too.
    {
        const MainControls c = ui(w.main);
        for (const QLabel* l :
             {c.Label37, c.Label34, c.Label57, c.Label58, c.Label59, c.Label61, c.Label64, c.Label65})
            QCOMPARE(l->text(), QString("0"));
    }

    // The same name again asks first; No leaves the log alone.
    fillNew(*w.create, "ABC", "28079", "EA4ZZ");
    app.prompter.answerNext(Prompter::Answer::No);
    QVERIFY(!w.create->SpeedButton1Click());
}

void TestLogWindows::contestThenOrdinary() {
    test::TestApp app;
    Windows w(app);
    fillNew(*w.create, "CONCURSO", "28079", "EA4ZZ");
    w.create->ComboBox1->setCurrentIndex(1);        // "Si"
    w.create->CheckBox5->setChecked(true);          // "Numeral": no exchange text needed
    app.prompter.answerNext(Prompter::Answer::Yes); // no operators
    QVERIFY(w.create->SpeedButton1Click());
    QStringList h = headerOf(app, "CONCURSO");
    QCOMPARE(h[14], QString("Si"));
    QCOMPARE(h[20], QString("numeral"));
    QVERIFY(ui(w.main).Edit5->isEnabled());
    QVERIFY(w.main->RecalcularPuntos1->isEnabled());

    // Every box, "Numeral" included, is reset when the dialog shows again.
    fillNew(*w.create, "DIARIO", "28079", "EA4ZZ");
    QVERIFY(!w.create->CheckBox5->isChecked());
    app.prompter.answerNext(Prompter::Answer::Yes);
    QVERIFY(w.create->SpeedButton1Click());
    h = headerOf(app, "DIARIO");
    QCOMPARE(h[20], QString());
    QVERIFY(!ui(w.main).Edit5->isEnabled());
    QVERIFY(!w.main->RecalcularPuntos1->isEnabled());
}

void TestLogWindows::openAndDelete() {
    test::TestApp app;
    Windows w(app);
    // A log written by hand: numbers 1, 2, 4, so the next serial is 5.
    const QString logs = app.paths.logsDir();
    QStringList header = padHeader({"VIEJO", "28079", "EA4ZZ", "1", "EA4ZZ"});
    header[14] = "No";
    QVERIFY(writeHeader(logs + "/VIEJO.zlb", header));
    LogGrid grid;
    for (const char* n : {"00001", "00002", "00004"}) {
        grid.addQsoAtEntryRow(test::QsoRow(n, "EA1ABC").band("20M").mode("CW"));
    }
    QVERIFY(SaveStringGrid(grid, logs + "/VIEJO.zlg"));
    fillNew(*w.create, "NUEVO", "28079", "EA4ZZ");
    app.prompter.answerNext(Prompter::Answer::Yes);
    QVERIFY(w.create->SpeedButton1Click());

    selectLog(*w.open, "VIEJO.zlb");
    QVERIFY(w.open->AbrirLog->isEnabled());
    QVERIFY(w.open->AbrirLogClick());
    QCOMPARE(w.main->logbook().grid().qsoCount(), 3);
    QCOMPARE(w.main->logbook().progresivo, 5);
    QCOMPARE(ui(w.main).ComboBox2->currentText(), QString("CW"));
    QCOMPARE(ui(w.main).ComboBox1->currentText(), QString("20M"));
    QCOMPARE(ui(w.main).Label57->text(), QString("0"));

    // The open log cannot be deleted; another one goes with both of its files.
    selectLog(*w.open, "VIEJO.zlb");
    w.open->EliminarClick();
    QCOMPARE(app.prompter.lastText(), QString("No puedes eliminar el log porque lo estas utilizando..."));
    QVERIFY(QFile::exists(logs + "/VIEJO.zlg"));
    selectLog(*w.open, "NUEVO.zlb");
    app.prompter.answerNext(Prompter::Answer::Yes);
    w.open->EliminarClick();
    QVERIFY(!QFile::exists(logs + "/NUEVO.zlb"));
    QVERIFY(!QFile::exists(logs + "/NUEVO.zlg"));
    QCOMPARE(w.open->ListBox1->count(), 1);
}

void TestLogWindows::damagedLogKeepsTheOpenOne() {
    test::TestApp app;
    Windows w(app);
    fillNew(*w.create, "BUENO", "28079", "EA4ZZ");
    app.prompter.answerNext(Prompter::Answer::Yes);
    QVERIFY(w.create->SpeedButton1Click());
    const QString logs = app.paths.logsDir();
    QStringList header = padHeader({"ROTO"});
    QVERIFY(writeHeader(logs + "/ROTO.zlb", header));
    QFile bad(logs + "/ROTO.zlg");
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("30\r\n5\r\n29\r\n"); // counts promise far more lines than follow
    bad.close();
    QVERIFY(!w.main->AbreLog("ROTO"));
    QCOMPARE(app.prompter.lastText(), QString("Este log contiene errores..."));
    QCOMPARE(w.main->logbook().session().name(), QString("BUENO"));
    QCOMPARE(w.main->logbook().session().rutaLog, logs + "/BUENO.zlg");
}

// Nothing of the log left behind stays in view: its calls in the partial list, the
// search text, the last add's status.
void TestLogWindows::switchingLogsLeavesNothingBehind() {
    test::TestApp app;
    Windows w(app);
    QVERIFY(createLog(app, *w.create, "PRIMERO"));
    MainControls c = ui(w.main);
    c.Edit1->setText("EA1ABC");
    w.main->SpeedButton1Click();
    QCOMPARE(w.main->panelText(5), QString("QSO añadido (EA1ABC)"));
    c.Edit6->setText("EA1");
    QCOMPARE(c.ListBox1Items->stringList(), QStringList{"EA1ABC"});

    QVERIFY(createLog(app, *w.create, "SEGUNDO"));
    QVERIFY(c.ListBox1Items->stringList().isEmpty());
    QVERIFY(c.Edit6->text().isEmpty());
    QVERIFY(w.main->panelText(5).isEmpty());

    // The same when the other log is opened from disk.
    c.Edit1->setText("EA2XYZ");
    w.main->SpeedButton1Click();
    c.Edit6->setText("EA2");
    QCOMPARE(c.ListBox1Items->stringList(), QStringList{"EA2XYZ"});
    selectLog(*w.open, "PRIMERO.zlb");
    QVERIFY(w.open->AbrirLogClick());
    QVERIFY(c.ListBox1Items->stringList().isEmpty());
    QVERIFY(c.Edit6->text().isEmpty());
    QVERIFY(w.main->panelText(5).isEmpty());
}

// The button Enter presses for the question that came with `text`.
Prompter::Answer defaultOf(const ScriptedPrompter& p, const QString& text) {
    for (const auto& s : p.shown())
        if (s.what == QLatin1String("question") && s.text.startsWith(text)) return s.defaultAnswer;
    return Prompter::Answer::Ok;
}

// A question whose Yes loses a log or a QSO defaults to No; the open log cannot be
// created again over itself; the creation dialog takes the typing in its name field.
void TestLogWindows::destroyingNeedsMoreThanEnter() {
    test::TestApp app;
    Windows w(app);
    w.main->show();
    w.create->Edit3->setFocus(); // where the last use left it
    w.create->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.create));
    QCOMPARE(w.create->focusWidget(), w.create->Edit1);
    w.create->reject();

    QVERIFY(createLog(app, *w.create, "ABIERTO"));
    MainControls c = ui(w.main);
    c.Edit1->setText("EA1ABC");
    w.main->SpeedButton1Click();
    QVERIFY(w.main->logbook().saveNow());
    const QString logs = app.paths.logsDir();

    // Its own name, in any letter case: refused with a message, nothing asked or written.
    app.prompter.clear();
    fillNew(*w.create, "abierto", "28079", "EA4ZZ");
    QVERIFY(!w.create->SpeedButton1Click());
    QVERIFY(app.prompter.lastText().contains("es el que está abierto"));
    QCOMPARE(app.prompter.shown().size(), 1);
    QCOMPARE(loadGridDump(logs + "/ABIERTO.zlg").dump.rows, 3);
    QCOMPARE(w.main->logbook().grid().qsoCount(), 1);

    // Another log's name asks, with No as the default.
    QVERIFY(createLog(app, *w.create, "OTRO"));
    fillNew(*w.create, "ABIERTO", "28079", "EA4ZZ");
    app.prompter.clear();
    QVERIFY(!w.create->SpeedButton1Click());
    QCOMPARE(defaultOf(app.prompter, "Ya existe un Log con este nombre"), Prompter::Answer::No);
    QCOMPARE(loadGridDump(logs + "/ABIERTO.zlg").dump.rows, 3);

    // Deleting a log and deleting a QSO.
    selectLog(*w.open, "ABIERTO.zlb");
    w.open->EliminarClick();
    QCOMPARE(defaultOf(app.prompter, "Estas a punto de eliminar un log"), Prompter::Answer::No);
    QVERIFY(QFile::exists(logs + "/ABIERTO.zlb"));
    selectLog(*w.open, "ABIERTO.zlb");
    QVERIFY(w.open->AbrirLogClick());
    c.StringGrid1->selectRow(LogGridModel::viewRow(1));
    w.main->EliminarQSOClick();
    QCOMPARE(defaultOf(app.prompter, "¿De verdad quieres borrar este contacto?"), Prompter::Answer::No);
    QCOMPARE(w.main->logbook().grid().qsoCount(), 1);
    w.main->hide();
}

// "QSO añadido" tells of the last add only while it is the log's last news: a refused
// add or a deletion takes it away.
void TestLogWindows::newsOfTheLastAddGoes() {
    test::TestApp app;
    Windows w(app);
    w.main->show();
    QVERIFY(createLog(app, *w.create, "NOTICIAS"));
    MainControls c = ui(w.main);
    auto add = [&](const QString& call) {
        c.Edit1->setText(call);
        w.main->SpeedButton1Click();
    };
    add("EA1ABC");
    QCOMPARE(w.main->panelText(5), QString("QSO añadido (EA1ABC)"));
    QVERIFY(c.Label39->isVisible());
    add(""); // refused: no call
    QVERIFY(w.main->panelText(5).isEmpty());
    QVERIFY(!c.Label39->isVisible());

    add("EA2XYZ");
    QVERIFY(c.Label39->isVisible());
    c.StringGrid1->selectRow(LogGridModel::viewRow(2));
    app.prompter.answerNext(Prompter::Answer::Yes);
    w.main->EliminarQSOClick();
    QCOMPARE(w.main->logbook().grid().qsoCount(), 1);
    QVERIFY(w.main->panelText(5).isEmpty());
    QVERIFY(!c.Label39->isVisible());
    w.main->hide();
}

QTEST_MAIN(TestLogWindows)
#include "tst_log_windows.moc"
