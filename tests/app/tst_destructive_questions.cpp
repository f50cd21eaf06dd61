// Every question whose Yes destroys, clears, replaces or overwrites something answers No
// to an Enter pressed without reading: asked in the program as it starts, each caller in
// turn. And Enter in the log-creation dialog creates the log, never asks for an operator.
#include "interchange/export_window.h"
#include "logbook/grid_views_wiring.h"
#include "logbook/log_dialog.h"
#include "logbook/log_grid_model.h"
#include "logbook/open_log_dialog.h"
#include "logbook/qso_editor.h"
#include "logbook/save_status.h"
#include "printing/label_queue_window.h"
#include "printing/qsl_designer_window.h"
#include "printing/qsl_preview_window.h"
#include "radio/digital/macro_editor.h"
#include "support/main_controls.h"
#include "support/started_program.h"

#include <QFile>
#include <QTest>

#include <functional>

using namespace zel;
using test::StartedProgram;

namespace {

// A file that is there already, for the save dialogs to choose.
QString existingFile(const StartedProgram& p, const QString& name) {
    // The file is written before its path is returned, so the save dialog's choice names a file
    // that already exists and the caller reaches its overwrite question.
    const QString path = p.app.dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write("antes\r\n");
    return path;
}

using Ask = std::function<void(StartedProgram&)>;

} // namespace

// Registering the std::function type lets it serve as a QTest data column, which addColumn<Ask>
// and QFETCH(Ask, ask) both need.
Q_DECLARE_METATYPE(Ask)

class TestDestructiveQuestions : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { registerWindows(); }
    void enterAnswersNo_data();
    void enterAnswersNo();
    void enterInTheCreationDialogCreates();
};

// Each row pairs an action that leads the program to one destructive question with the exact text
// of that question. enterAnswersNo runs the action, finds that text among the prompts shown and
// checks its default answer.
void TestDestructiveQuestions::enterAnswersNo_data() {
    QTest::addColumn<Ask>("ask");
    QTest::addColumn<QString>("question");
    QTest::newRow("label queue: Limpiar") << Ask([](StartedProgram&) { Form28->SpeedButton3Click(); })
                                          << "¿De verdad quieres borrar la cola de impresión?";
    QTest::newRow("label queue: save over a file") << Ask([](StartedProgram& p) {
        // The prompter is told which file the next save dialog returns before the button that
        // opens the dialog is clicked.
        p.app.prompter.fileNext(existingFile(p, "cola.cie"));
        Form28->SpeedButton2Click();
    }) << "¿Sobreinscribir archivo?...";
    QTest::newRow("editor: award reference") << Ask([](StartedProgram& p) {
        // A failing QVERIFY inside the lambda only returns from the lambda; the row is already
        // marked failed when enterAnswersNo goes on.
        QVERIFY(Form5->openRow(1));
        Form5->ListBox1->addItem("EU-002 @ IOTA");
        Form5->ListBox1->setCurrentRow(0);
        Form5->EliminarEntrada1->trigger();
        Q_UNUSED(p);
    }) << "¿De verdad quieres borrar esta referencia?";
    QTest::newRow("log creation: operator") << Ask([](StartedProgram&) {
        Form4->prepareNew();
        Form4->ListBox1->addItem("EA4ZZ");
        Form4->ListBox1->setCurrentRow(0);
        Form4->RemoveOperatorClick();
    }) << "¿De verdad quieres borrar a EA4ZZ de la lista?";
    QTest::newRow("log creation: a log of that name") << Ask([](StartedProgram& p) {
        // A log named "Viejo" is written first; typing "VIEJO" still meets it, so the name check
        // ignores case.
        QVERIFY(p.writeLog("Viejo", {"EA1AA"}));
        Form4->prepareNew();
        Form4->Edit1->setText("VIEJO");
        Form4->Edit3->setText("EA4ZZ");
        Form4->SpeedButton1Click();
    }) << "Ya existe un Log con este nombre y se eliminará.\r¿Quiéres continuar?...";
    QTest::newRow("open logs: delete") << Ask([](StartedProgram& p) {
        QVERIFY(p.writeLog("Viejo", {"EA1AA"}));
        Form19->FormShow();
        const auto items = Form19->ListBox1->findItems("Viejo.zlb", Qt::MatchExactly);
        QVERIFY(!items.isEmpty());
        Form19->ListBox1->setCurrentItem(items.first());
        Form19->EliminarClick();
    }) << "Estas a punto de eliminar un log, ¿seguro que deseas continuar?...";
    QTest::newRow("main window: QSO") << Ask([](StartedProgram& p) {
        ui(p.main).StringGrid1->selectRow(LogGridModel::viewRow(1));
        p.main->EliminarQSOClick();
    }) << "¿De verdad quieres borrar este contacto?";
    QTest::newRow("closing with an unsaved log") << Ask([](StartedProgram& p) {
        // The queued No answers the second question that follows a failed save, so the close path
        // ends there.
        p.app.prompter.answerNext(Prompter::Answer::No); // not again: another file, or leave
        resolveUnsavedLogAtClose(
            p.app.prompter, "/nada/Dx.zlg", "disco lleno",
            {[](QString*) { return false; }, [](const QString&, QString*) { return false; }});
    }) << "¿Salir sin guardar el log Dx.zlg? Los cambios que no se hayan guardado se perderán.";
    QTest::newRow("QSL preview: save over a picture") << Ask([](StartedProgram& p) {
        p.app.prompter.fileNext(existingFile(p, "qsl.jpg"));
        Form45->SpeedButton1Click();
    }) << "¿Quieres sobreinscribir archivo?...";
    QTest::newRow("QSL designer: save over a design") << Ask([](StartedProgram& p) {
        p.app.prompter.fileNext(existingFile(p, "mia.prt"));
        Form44->Button1Click();
    }) << "¿Quieres sobreinscribir archivo?...";
    QTest::newRow("macro editor: save over a set") << Ask([](StartedProgram& p) {
        p.app.prompter.fileNext(existingFile(p, "macros.zmc"));
        Form14->Button1Click();
    }) << "¿Sobreinscribir archivo?...";
    QTest::newRow("export: save over a file") << Ask([](StartedProgram& p) {
        Form9->FormShow();
        // An ADIF text is generated first, so the save button has something to write.
        Form9->SpeedButton3Click(); // "Generar ADIF"
        p.app.prompter.fileNext(existingFile(p, "salida.adi"));
        Form9->SpeedButton2Click();
    }) << "¿Sobreinscribir archivo?...";
    QTest::newRow("restore a backup over every log") << Ask([](StartedProgram& p) {
        p.app.prompter.fileNext(existingFile(p, "copia.zip"));
        // The backup restore is reached through the menu entry looked up by its caption, just as a
        // user would choose it.
        p.main->entries.value("Recuperar Copia de Seguridad")->trigger();
    })
                                                     << "¿Estas seguro de PISAR todos los datos actuales con "
                                                        "los que se encuentran en la copia de seguridad?";
}

void TestDestructiveQuestions::enterAnswersNo() {
    QFETCH(Ask, ask);
    QFETCH(QString, question);
    // Each row gets a freshly started program with a log open, so rows share no state.
    StartedProgram p;
    QVERIFY(p.openLog());
    // Clearing the prompter first means only prompts raised by the row's action are searched.
    p.app.prompter.clear();
    ask(p);
    const ScriptedPrompter::Shown* asked = nullptr;
    // When the same text is asked more than once, the last matching question is the one checked.
    for (const auto& s : p.app.prompter.shown())
        if (s.what == "question" && s.text == question) asked = &s;
    QVERIFY2(asked, qPrintable(p.app.prompter.texts().join(" | ")));
    // A default of No is what makes an Enter pressed without reading answer No.
    QCOMPARE(asked->defaultAnswer, Prompter::Answer::No);
    // A file replaced is asked about once: the save dialog leaves the question to its caller.
    if (question.contains("obreinscribir")) {
        bool dialogAsksNothing = false;
        for (const auto& s : p.app.prompter.shown())
            if (s.what == "save, caller asks") dialogAsksNothing = true;
        QVERIFY2(dialogAsksNothing, qPrintable(p.app.prompter.texts().join(" | ")));
    }
}

void TestDestructiveQuestions::enterInTheCreationDialogCreates() {
    StartedProgram p;
    p.main->show();
    Form4->prepareNew();
    Form4->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form4));
    p.app.prompter.clear();
    // Enter with no name yet: the dialog says what is missing, and asks for no operator.
    QTest::keyClick(Form4->Edit1, Qt::Key_Return);
    QCOMPARE(p.app.prompter.texts(), QStringList{"Tienes que darle un nombre al Log o al concurso..."});
    // A name, a call, a town and an operator: Enter creates the log.
    Form4->Edit1->setText("NUEVO");
    Form4->Edit2->setText("28079");
    Form4->Edit3->setText("EA4ZZ");
    // With one operator already listed, creating the log has no reason to ask for an operator.
    Form4->ListBox1->addItem("EA4ZZ");
    p.app.prompter.clear();
    QTest::keyClick(Form4->Edit3, Qt::Key_Return);
    // An "input" prompt here would be an operator being asked for, which Enter must not cause.
    for (const auto& s : p.app.prompter.shown())
        QVERIFY2(s.what != "input", qPrintable(s.text));
    // The log counts as created only when its header file, named after the upper-case name, is in
    // the logs directory.
    QVERIFY(QFile::exists(p.app.paths.logsDir() + "/NUEVO.zlb"));
}

// The class is declared in this .cpp, so its moc output has to be included at the end of the file.
QTEST_MAIN(TestDestructiveQuestions)
#include "tst_destructive_questions.moc"
