// Contest definitions through the log creation dialog: importing a file into it and
// writing one from it with the band and mode choosers.
#include "contest/definitions/contest_choosers.h"
#include "contest/definitions/contest_definition.h"
#include "contest/definitions/contest_definition_buttons.h"
#include "logbook/log_dialog.h"
#include "logbook/log_files.h"
#include "logbook/main_window.h"
#include "platform/text_codec.h"
#include "support/main_controls.h"
#include "support/test_app.h"

#include <QtTest>

#include <memory>

using namespace zel;

namespace {

// Only the main window is owned by the unique_ptr. The choosers and the log dialog are created
// with it passed in, then the definitions are installed and the dialog is put into its new-log
// state before any test touches it.
struct Windows {
    explicit Windows(test::TestApp& app) : main(std::make_unique<TForm1>(app.ctx)) {
        bands = new TForm48(app.ctx, main.get());
        modes = new TForm49(app.ctx, main.get());
        dialog = new TForm4(app.ctx, main.get());
        installContestDefinitions(app.ctx, main.get());
        dialog->prepareNew();
        dialog->FormShow();
    }
    std::unique_ptr<TForm1> main;
    TForm48* bands;
    TForm49* modes;
    TForm4* dialog;
};

// The helper returns the combo box texts in display order, so comparisons also check the order.
QStringList items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// A written file with some lines replaced.
QString definitionFile(const test::TestApp& app, const QString& name, const QMap<int, QString>& changes) {
    ContestDefinition d;
    d.name = "EL CONCURSO";
    d.bands = {"12M", "2M"};
    d.modes = {"SSB"};
    d.puntosEA = "1";
    d.puntosDX = "3";
    d.multiDX = "2";
    d.multiMatricula = "1";
    d.multiDistritos = true;
    d.numeral = true;
    d.message = contestDefinitionMessage();
    QStringList lines = contestDefinitionLines(d);
    for (auto it = changes.begin(); it != changes.end(); ++it)
        lines[it.key()] = it.value();
    const QString path = app.dir.filePath(name);
    text::writeLines(path, lines);
    return path;
}

} // namespace

class TestContestDefinitionDialogs : public QObject {
    Q_OBJECT
  private slots:
    void importFillsDialogAndLists();
    void importedBandsReachTheNewLog();
    void spanishDistricts_data();
    void spanishDistricts();
    void damagedFileChangesNothing();
    void exportWalk();
    void exportRefusalsAndCancels();
};

void TestContestDefinitionDialogs::importFillsDialogAndLists() {
    test::TestApp app;
    Windows w(app);
    TForm4& d = *w.dialog;
    QVERIFY(d.ImportarConcurso->isEnabled());
    d.Edit1->setText("MI LOG");
    d.Edit5->setText("M");
    w.main->fc = 2.5;
    // The prompter hands this path to the next open-file dialog, and the import reads that file.
    app.prompter.fileNext(definitionFile(app, "a.cso", {{5, "FT8,SSB"}}));
    d.ImportarConcurso->click();

    QCOMPARE(d.importar, 1);
    // The log name typed before the import survives it, while the mode letter in Edit5 is cleared
    // and disabled.
    QCOMPARE(d.Edit1->text(), QString("MI LOG")); // the name is never imported
    QCOMPARE(d.ComboBox1->currentText(), QString("Si"));
    QCOMPARE(items(ui(w.main).ComboBox1), QStringList({"12M", "2M"}));
    QCOMPARE(ui(w.main).ComboBox1->currentIndex(), 0);
    // The file lists FT8 before SSB, but the entry list keeps the fixed mode order.
    QCOMPARE(items(ui(w.main).ComboBox2), QStringList({"SSB", "FT8"}));
    QCOMPARE(d.ComboBox2->currentText(), QString("1"));
    QCOMPARE(d.ComboBox3->currentText(), QString("3"));
    QCOMPARE(d.ComboBox4->currentText(), QString("2"));
    QCOMPARE(d.ComboBox5->currentText(), QString("1"));
    QVERIFY(d.ComboBox2->isEnabled() && d.ComboBox5->isEnabled());
    QVERIFY(d.CheckBox3->isChecked());
    QVERIFY(d.CheckBox5->isChecked());
    QVERIFY(d.Edit5->text().isEmpty());
    QVERIFY(!d.Edit5->isEnabled());
    QVERIFY(d.CheckBox1->isEnabled() && d.CheckBox2->isEnabled() && d.ExportarConcurso->isEnabled());
    // The import resets the main window's fc value to zero.
    QCOMPARE(w.main->fc, 0.0);
    QCOMPARE(app.prompter.lastText(), contestDefinitionMessage());
}

void TestContestDefinitionDialogs::importedBandsReachTheNewLog() {
    test::TestApp app;
    Windows w(app);
    TForm4& d = *w.dialog;
    definitionFile(app, "b.cso", {{3, "60M,160M"}});
    // The dialog's default extension completes a name typed without it.
    app.prompter.fileNext(app.dir.filePath("b"));
    d.ImportarConcurso->click();
    QCOMPARE(items(ui(w.main).ComboBox1), QStringList({"160M", "60M"}));

    d.Edit1->setText("CONCURSO");
    d.Edit2->setText("28079");
    d.Edit3->setText("EA4ZZ");
    // The Yes answer is queued for the question about having no operators, so the log creation
    // goes on.
    app.prompter.answerNext(Prompter::Answer::Yes); // no operators
    QVERIFY(d.SpeedButton1Click());
    // The header indices are zero-based. After the imported bands, the 54th line holds "--", which
    // ends the band list.
    const QStringList h = readHeader(app.paths.logsDir() + "/CONCURSO.zlb").lines;
    QCOMPARE(h[14], QString("Si"));
    QCOMPARE(h[15], QString("1"));
    QCOMPARE(h[20], QString("numeral"));
    QCOMPARE(h[52], QString("160M"));
    QCOMPARE(h[53], QString("60M"));
    QCOMPARE(h[54], QString("--"));
}

// line25 and line27 are the districts switch and the Spanish weight. CheckBox4 ends up ticked and
// enabled only for "1", and the weight combo box follows the tick. A "--" weight or an unticked
// switch shows "0".
void TestContestDefinitionDialogs::spanishDistricts_data() {
    QTest::addColumn<QString>("line25");
    QTest::addColumn<QString>("line27");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("weight");
    QTest::newRow("counted") << "1"
                             << "2" << true << true << "2";
    QTest::newRow("not counted") << "0"
                                 << "2" << false << false << "0";
    QTest::newRow("absent") << ""
                            << "3" << false << false << "0";
    QTest::newRow("counted, no weight") << "1"
                                        << "--" << true << true << "0";
}

void TestContestDefinitionDialogs::spanishDistricts() {
    QFETCH(QString, line25);
    QFETCH(QString, line27);
    QFETCH(bool, ticked);
    QFETCH(bool, enabled);
    QFETCH(QString, weight);
    test::TestApp app;
    Windows w(app);
    TForm4& d = *w.dialog;
    app.prompter.fileNext(definitionFile(app, "s.cso", {{25, line25}, {27, line27}}));
    d.ImportarConcurso->click();
    QCOMPARE(d.CheckBox4->isChecked(), ticked);
    QCOMPARE(d.CheckBox4->isEnabled(), enabled);
    QCOMPARE(d.ComboBox7->isEnabled(), ticked);
    QCOMPARE(d.ComboBox7->currentText(), weight);
}

void TestContestDefinitionDialogs::damagedFileChangesNothing() {
    test::TestApp app;
    Windows w(app);
    TForm4& d = *w.dialog;
    d.Edit1->setText("MI LOG");
    const QStringList bandsBefore = items(ui(w.main).ComboBox1);
    const QStringList modesBefore = items(ui(w.main).ComboBox2);
    // Emptying index 9, the Puntos DX line, makes the file incompatible. The import then shows the
    // refusal text and leaves the dialog and both lists as they were.
    app.prompter.fileNext(definitionFile(app, "bad.cso", {{9, ""}}));
    d.ImportarConcurso->click();
    QCOMPARE(app.prompter.lastText(), incompatibleDefinitionText());
    QCOMPARE(d.importar, 0);
    QCOMPARE(d.Edit1->text(), QString("MI LOG"));
    QCOMPARE(d.ComboBox1->currentText(), QString("No"));
    QCOMPARE(items(ui(w.main).ComboBox1), bandsBefore);
    QCOMPARE(items(ui(w.main).ComboBox2), modesBefore);

    // A cancelled open dialog shows nothing.
    app.prompter.clear();
    d.ImportarConcurso->click();
    QVERIFY(app.prompter.texts().filter("archivo").isEmpty());
}

void TestContestDefinitionDialogs::exportWalk() {
    test::TestApp app;
    Windows w(app);
    TForm4& d = *w.dialog;
    d.Edit1->setText("CONCURSO ÁGUILA");
    d.ComboBox1->setCurrentText("Si");
    d.ComboBox2->setCurrentText("2");
    d.ComboBox3->setCurrentText("3");
    d.ComboBox4->setCurrentText("4");
    d.ComboBox5->setCurrentText("1");
    d.CheckBox3->setChecked(true);
    d.CheckBox4->setChecked(true);
    d.ComboBox7->setCurrentText("3");
    d.Edit5->setText("MA");
    QVERIFY(d.ExportarConcurso->isEnabled());

    d.ExportarConcurso->click();
    // Clicking export only opens the band chooser, and the dialog's importar flag is already 1 at
    // this point.
    QVERIFY(w.bands->isVisible());
    QCOMPARE(d.importar, 1);
    w.bands->Button1->click();
    // Confirming with no band ticked shows the warning and keeps the chooser open.
    QCOMPARE(app.prompter.lastText(), QString("Tienes que seleccionar alguna banda..."));
    QVERIFY(w.bands->isVisible());

    for (const char* b : {"2M", "60M", "12M"})
        w.bands->box(b)->setChecked(true);
    w.bands->box("60M")->setChecked(false);
    // Unticking 60M leaves two ticked bands, and confirming then swaps the band chooser for the
    // mode chooser.
    QCOMPARE(w.bands->cuantos, 2);
    w.bands->Button1->click();
    QVERIFY(w.modes->isVisible());
    QVERIFY(!w.bands->isVisible());
    QCOMPARE(w.modes->estos, 2);

    w.modes->Button1->click();
    QCOMPARE(app.prompter.lastText(), QString("Tienes que seleccionar algún modo..."));
    w.modes->box("FT8")->setChecked(true);
    w.modes->box("SSB")->setChecked(true);

    // A cancelled save dialog writes nothing and keeps the chooser and its ticks.
    w.modes->Button1->click();
    QVERIFY(w.modes->isVisible());
    QVERIFY(w.modes->box("FT8")->isChecked());

    const QString path = app.dir.filePath("aguila");
    app.prompter.fileNext(path);
    // The queued name has no extension, and the file is written with ".cso" added, as the read
    // below shows.
    w.modes->Button1->click();
    QVERIFY(!w.modes->isVisible());
    const QStringList shown = app.prompter.texts();
    QCOMPARE(shown.at(shown.size() - 2), QString("El archivo de configuración ha sido guardado..."));
    QCOMPARE(shown.last(), contestDefinitionMessage());

    const text::ReadResult written = text::readLines(path + ".cso");
    QVERIFY(written.ok);
    QCOMPARE(written.lines.size(), kContestDefinitionLineCount);
    QCOMPARE(written.lines[1], QString("CONCURSO ÁGUILA"));
    QCOMPARE(written.lines[3], QString("12M,2ME"));
    QCOMPARE(written.lines[5], QString("SSB,FT8"));
    const QStringList values = {written.lines[7],  written.lines[9],  written.lines[11], written.lines[13],
                                written.lines[15], written.lines[17], written.lines[25], written.lines[27]};
    QCOMPARE(values, QStringList({"2", "3", "4", "1", "1", "0", "1", "3"}));

    // Applied back: the lists hold exactly the chosen bands and modes.
    QCOMPARE(items(ui(w.main).ComboBox1), QStringList({"12M", "2M"}));
    QCOMPARE(items(ui(w.main).ComboBox2), QStringList({"SSB", "FT8"}));
    QCOMPARE(d.Edit1->text(), QString("CONCURSO ÁGUILA"));
    QCOMPARE(d.ComboBox7->currentText(), QString("3"));
    QVERIFY(d.Edit5->isEnabled());
    // After the save, the written definition is applied back to the dialog and the main window's
    // lists, and Edit5 is enabled again.
    QCOMPARE(d.importar, 1);
}

void TestContestDefinitionDialogs::exportRefusalsAndCancels() {
    test::TestApp app;
    Windows w(app);
    TForm4& d = *w.dialog;
    d.ComboBox1->setCurrentText("Si");
    d.ExportarConcurso->click();
    // Without a name the export is refused before either chooser opens.
    QCOMPARE(app.prompter.lastText(), QString("Falta el nombre del concurso..."));
    QVERIFY(!w.bands->isVisible());

    d.Edit1->setText("PRUEBA");
    d.ExportarConcurso->click();
    QVERIFY(w.bands->isVisible());
    w.bands->Button2->click();
    // Cancelling the band chooser writes nothing and leaves the importar flag at 0.
    QVERIFY(!w.bands->isVisible());
    QCOMPARE(d.importar, 0);

    // The switch turned off while the mode chooser is open.
    d.ExportarConcurso->click();
    w.bands->box("40M")->setChecked(true);
    w.bands->Button1->click();
    // Switching ComboBox1 to "No" after the bands are chosen makes the mode chooser refuse to
    // save. It stays open until it is cancelled.
    d.ComboBox1->setCurrentText("No");
    w.modes->box("CW")->setChecked(true);
    w.modes->Button1->click();
    QCOMPARE(app.prompter.lastText(), QString("Solo concurso con nombre correcto del mismo..."));
    QVERIFY(w.modes->isVisible());
    w.modes->Button2->click();
    QVERIFY(!w.modes->isVisible());
    QCOMPARE(d.importar, 0);
}

QTEST_MAIN(TestContestDefinitionDialogs)
#include "tst_contest_definition_dialogs.moc"
