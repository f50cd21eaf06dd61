// The macro editor offscreen: the default set at start, AUTO TIME, the colour grid,
// "&Aceptar", "&Guardar Macros" and "&Abrir Macros" with scripted file dialogs, and the
// files read back on their own.
#include "logbook/main_window.h"
#include "platform/text_codec.h"
#include "radio/digital/macro_color_grid.h"
#include "radio/digital/macro_editor.h"
#include "radio/digital/macro_wiring.h"
#include "support/test_app.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <memory>

using namespace zel;

namespace {

// Drives the macro editor offscreen through one fixture: `Editor` may write a set of its own into
// the program folder, then builds a `MacroRunner` and the editor around it, and replaces the modal
// run with a counter so that opening never blocks. Each test fills the tabs' fields, clicks the
// colour grid and presses Button3 ("&Aceptar"), Button1 ("&Guardar Macros") or Button2 ("&Abrir
// Macros"). The file dialogs and yes/no answers come from the scripted prompter (`fileNext`,
// `answerNext`), which also records every message (`lastText`). Results are checked on the
// runner's captions and colours and on the files read back through `text::readLines` and
// `decodeMacroSet`, apart from the editor.
struct Editor {
    // `ownSet`: lines put in the program folder before the editor starts; none: the
    // folder has no set of its own.
    explicit Editor(const QStringList& ownSet = {}) {
        // The set is written before the runner and editor exist, so the editor finds it at start
        // and keeps it; with no lines the folder starts empty and the installed set is copied in.
        if (!ownSet.isEmpty()) text::writeLines(defaultSetPath(), ownSet);
        // The runner comes first because the editor is built around it and pushes captions,
        // colours and AUTO TIME into it.
        runner = new MacroRunner(app.ctx);
        editor = std::make_unique<TForm14>(app.ctx, runner);
        // Opening the editor only counts here, so `openForButton` and the menu entry can be
        // checked without a modal loop.
        editor->modalRunner = [this](TForm14&) { ++opened; };
    }
    // This is the same file "&Aceptar" writes, so tests can read it back or replace it with a
    // folder to make writing fail.
    QString defaultSetPath() const { return app.paths.home() + QStringLiteral("/pordefecto.zmc"); }
    QStringList fileLines(const QString& path) const { return text::readLines(path).lines; }
    // Decodes the file on its own, so a comparison with `editorSet()` shows that what was written
    // is what the editor holds.
    MacroSet fileSet(const QString& path) const { return decodeMacroSet(fileLines(path)).set; }
    // True only once a press has set the dialog's result; tests call `setResult(0)` between
    // presses so that each check sees only the latest press.
    bool accepted() const { return editor->result() == QDialog::Accepted; }
    // Clicks the centre of grid cell `cell`. As the tests use it, the left button picks the text
    // colour and the right button picks the panel colour.
    void click(Qt::MouseButton button, int cell) {
        QTest::mouseClick(editor->ColorGrid1, button, {}, editor->ColorGrid1->cellRect(cell).center());
    }

    test::TestApp app;
    MacroRunner* runner = nullptr;
    std::unique_ptr<TForm14> editor;
    // Counts calls of `modalRunner`, that is, how many times the editor was opened.
    int opened = 0;
};

// Differs from the defaults in macro 1's caption and text and in macro 2's panel, so a test can
// tell whether this set survived start-up. Index 0 is macro 1.
QStringList ownSet() {
    MacroSet s = MacroSet::defaults();
    s.captions[0] = QStringLiteral("Llamada");
    s.texts[0] = QStringLiteral("<TX>\r\nCQ de <MIINDI>\r\n<AUTO>\r\n");
    s.panels[1] = MacroColor{0x0000FF};
    return encodeMacroSet(s);
}

} // namespace

// Every test builds its own `Editor`, so each one starts from a fresh program folder and a fresh
// runner.
class MacroEditorTest : public QObject {
    Q_OBJECT
  private slots:
    void startUp_data();
    void startUp();
    void autoTimeAtMostTwenty();
    void aceptarWritesTheDefaultSet();
    void aceptarFailuresKeepTheEditorOpen();
    void buttonsShowOnlyWhatTheSetKeeps();
    void saveThenOpen();
    void openDamagedOrMissing();
    void rightPressOnAButton();
    void menuEntryOpensTheEditor();
};

// Each row gives the lines placed in the folder, then what tab 1's caption field, macro 1's text
// and button 1's caption must show at start.
void MacroEditorTest::startUp_data() {
    QTest::addColumn<QStringList>("own");
    QTest::addColumn<QString>("caption1");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("button1");
    QTest::newRow("the installed set is copied in")
        << QStringList() << "CQ"
        << "<TX>\r\nCQ CQ CQ de <MIINDI> <MIINDI> pse K\r\n<RX>\r\n"
        << "CQ";
    // The short row keeps the first 20 lines, which hold the caption/text pairs of macros 1 to 10.
    // The editor reads those, but button 1 still shows "CQ TEST" rather than the file's caption.
    QTest::newRow("a set of its own is kept") << ownSet() << "Llamada"
                                              << "<TX>\r\nCQ de <MIINDI>\r\n<AUTO>\r\n"
                                              << "Llamada";
    // Too short to hold every text: what is there is read, the buttons keep their captions.
    QTest::newRow("a short set") << ownSet().mid(0, 20) << "Llamada"
                                 << "<TX>\r\nCQ de <MIINDI>\r\n<AUTO>\r\n"
                                 << "CQ TEST";
}

// Beyond the rows, start-up must leave AUTO TIME at 10 and must leave a default set in the folder.
void MacroEditorTest::startUp() {
    QFETCH(QStringList, own);
    QFETCH(QString, caption1);
    QFETCH(QString, text1);
    QFETCH(QString, button1);
    Editor e(own);
    QCOMPARE(e.editor->texto[0]->text(), caption1);
    QCOMPARE(e.editor->macroText(1), text1);
    QCOMPARE(e.runner->caption(1), button1);
    QCOMPARE(e.editor->Edit1->text(), QStringLiteral("10"));
    // The installed set is looked up under `ZEL_SOURCE_DIR`; without that variable the open fails
    // and so does the test.
    QFile installed(qEnvironmentVariable("ZEL_SOURCE_DIR") + QStringLiteral("/data/pordefecto.zmc"));
    QVERIFY(installed.open(QIODevice::ReadOnly));
    QFile home(e.defaultSetPath());
    QVERIFY(home.open(QIODevice::ReadOnly));
    // With no set of its own, the folder's file must be a byte-for-byte copy of the installed one,
    // decoding as Windows-1252 into a complete set of `kMacroSetLines` lines.
    if (own.isEmpty()) {
        const QByteArray bytes = home.readAll();
        QCOMPARE(bytes, installed.readAll());
        QCOMPARE(text::splitLines(text::decodeCp1252(bytes)).size(), kMacroSetLines);
        QVERIFY(decodeMacroSet(text::splitLines(text::decodeCp1252(bytes))).complete());
    } else {
        // A set of its own is left exactly as written, even when it is short.
        QCOMPARE(text::splitLines(text::decodeCp1252(home.readAll())), own);
    }
    // Only the short row has 20 lines. Tab 11 lies past its end, so that field keeps the default
    // caption.
    if (own.size() == 20) QCOMPARE(e.editor->texto[10]->text(), MacroSet::defaults().captions[10]);
}

// Edit1 is the AUTO TIME field. Typing "35" leaves "20", and the non-digit in "1x5" is dropped,
// leaving "15".
void MacroEditorTest::autoTimeAtMostTwenty() {
    Editor e;
    e.editor->Edit1->clear();
    QTest::keyClicks(e.editor->Edit1, QStringLiteral("35"));
    QCOMPARE(e.editor->Edit1->text(), QStringLiteral("20"));
    e.editor->Edit1->clear();
    QTest::keyClicks(e.editor->Edit1, QStringLiteral("1x5"));
    QCOMPARE(e.editor->Edit1->text(), QStringLiteral("15"));
}

void MacroEditorTest::aceptarWritesTheDefaultSet() {
    Editor e;
    e.editor->texto[2]->setText(QStringLiteral("Señal"));
    e.editor->macro[2]->setPlainText(QStringLiteral("<TX>\nRST <SIGNAL>\n<RX>"));
    e.editor->Edit1->setText(QStringLiteral("7"));
    // Colours picked on tab 3, then tab 5 chosen and coloured: only macro 5 takes them.
    e.editor->TabbedNotebook1->setCurrentIndex(2);
    // Tab index 2 is macro 3's tab, where the grid is enabled.
    QVERIFY(e.editor->ColorGrid1->isEnabled());
    e.click(Qt::LeftButton, 9);  // red text
    e.click(Qt::RightButton, 4); // on navy
    // Switching to tab 5 reloads the grid from macro 5's current colours. The picks made on tab 3
    // are dropped, and macro 3 stays clSilver.
    e.editor->TabbedNotebook1->setCurrentIndex(4);
    // Macro 5 as the buttons were built: white on silver.
    QCOMPARE(e.editor->ColorGrid1->backgroundIndex(), 7);
    QCOMPARE(e.editor->ColorGrid1->foregroundIndex(), 15);
    e.click(Qt::LeftButton, 11);
    e.click(Qt::RightButton, 2);
    e.editor->Button3->click();
    QVERIFY(e.accepted());
    // After acceptance the runner holds the new AUTO TIME and the caption typed on tab 3.
    QCOMPARE(e.runner->AutoTime(), 7);
    QCOMPARE(e.runner->caption(3), QStringLiteral("Señal"));
    QCOMPARE(e.runner->panelColour(5).text(), QStringLiteral("clGreen"));
    QCOMPARE(e.runner->fontColour(5).text(), QStringLiteral("clYellow"));
    QCOMPARE(e.runner->panelColour(3).text(), QStringLiteral("clSilver"));

    const QStringList lines = e.fileLines(e.defaultSetPath());
    QCOMPARE(lines.size(), kMacroSetLines);
    QCOMPARE(lines[4], QStringLiteral("Señal"));
    // Each line break of the text is stored as "<BR>", including one after the last line, which
    // the text itself did not end with.
    QCOMPARE(lines[5], QStringLiteral("<TX><BR>RST <SIGNAL><BR><RX><BR>"));
    QCOMPARE(lines[24 + 8], QStringLiteral("clGreen"));
    QCOMPARE(lines[25 + 8], QStringLiteral("clYellow"));
    QCOMPARE(lines[24 + 4], QStringLiteral("clSilver"));
    // The written file decodes to exactly the editor's set, so nothing else in the file changed.
    QCOMPARE(e.fileSet(e.defaultSetPath()), e.editor->editorSet());
    // Tab 1 changes no colour.
    e.editor->TabbedNotebook1->setCurrentIndex(0);
    QVERIFY(!e.editor->ColorGrid1->isEnabled());
}

// A press that fails must leave the dialog unaccepted, keep the user's fields and report why.
void MacroEditorTest::aceptarFailuresKeepTheEditorOpen() {
    Editor e;
    const QStringList before = e.fileLines(e.defaultSetPath());
    e.editor->texto[1]->setText(QStringLiteral("Respuesta"));
    e.editor->Edit1->clear();
    e.editor->Button3->click();
    QVERIFY(!e.accepted());
    QVERIFY(e.app.prompter.lastText().contains(QStringLiteral("AUTO TIME")));
    // An empty AUTO TIME is refused: the runner keeps 10 and the file is not touched, although the
    // new caption has already reached the runner.
    QCOMPARE(e.runner->AutoTime(), 10);
    QCOMPARE(e.fileLines(e.defaultSetPath()), before);
    QCOMPARE(e.runner->caption(2), QStringLiteral("Respuesta")); // the captions are set first

    // A set that cannot be written: the editor says so and stays open.
    e.editor->Edit1->setText(QStringLiteral("5"));
    // A folder with the file's name makes the write fail while AUTO TIME is now valid, so only the
    // write path is tested.
    QVERIFY(QFile::remove(e.defaultSetPath()));
    QVERIFY(QDir(e.app.paths.home()).mkdir(QStringLiteral("pordefecto.zmc")));
    // Clearing the prompter makes `lastText` show only this press's message.
    e.app.prompter.clear();
    e.editor->Button3->click();
    QVERIFY(!e.accepted());
    QCOMPARE(e.app.prompter.lastText(),
             QStringLiteral("No se ha podido guardar el archivo de macros pordefecto.zmc."));
    QCOMPARE(e.editor->texto[1]->text(), QStringLiteral("Respuesta"));
}

// A caption the default set cannot hold is refused with the set: its button keeps the caption
// the file keeps.
void MacroEditorTest::buttonsShowOnlyWhatTheSetKeeps() {
    // An emoji caption is refused before anything is written: the file, the stored caption and the
    // caption on the button all stay as they were.
    Editor e;
    const QStringList before = e.fileLines(e.defaultSetPath());
    const QString caption = e.runner->caption(1);
    e.editor->texto[0]->setText(QStringLiteral("CQ \U0001F600"));
    e.editor->Button3->click();
    QVERIFY(!e.accepted());
    QVERIFY(!e.app.prompter.lastText().isEmpty());
    QCOMPARE(e.fileLines(e.defaultSetPath()), before);
    QCOMPARE(e.runner->caption(1), caption);
    QCOMPARE(e.runner->shownCaption(1), caption);

    // Once the set takes it, the button shows it, with the colours picked on the open tab.
    e.editor->texto[0]->setText(QStringLiteral("CQ DX"));
    e.editor->TabbedNotebook1->setCurrentIndex(4);
    e.click(Qt::RightButton, 12);
    e.editor->Button3->click();
    QVERIFY(e.accepted());
    QCOMPARE(e.runner->caption(1), QStringLiteral("CQ DX"));
    QCOMPARE(e.fileLines(e.defaultSetPath()).value(0), QStringLiteral("CQ DX"));
    QCOMPARE(e.fileLines(e.defaultSetPath()).value(24 + 8), e.runner->panelColour(5).text());
    QCOMPARE(e.runner->panelColour(5).text(), QStringLiteral("clBlue"));
}

// The save dialog returns a path without an extension, and ".zmc" is added to it. Saving also
// accepts and pushes captions and colours to the runner.
void MacroEditorTest::saveThenOpen() {
    Editor e;
    const QString path = e.app.dir.path() + QStringLiteral("/concurso");
    e.editor->texto[0]->setText(QStringLiteral("Concurso"));
    e.editor->macro[0]->setPlainText(QStringLiteral("<TX>\nCQ TEST <MIINDI><br>TEST\n<RX>"));
    e.editor->TabbedNotebook1->setCurrentIndex(3);
    e.click(Qt::RightButton, 13);
    e.app.prompter.fileNext(path);
    e.editor->Button1->click();
    QVERIFY(e.accepted());
    const QString written = path + QStringLiteral(".zmc");
    QCOMPARE(e.fileLines(written).size(), kMacroSetLines);
    QCOMPARE(e.fileLines(written)[24 + 6], QStringLiteral("clFuchsia")); // the colour the button shows
    QCOMPARE(e.runner->panelColour(4).text(), QStringLiteral("clFuchsia"));
    QCOMPARE(e.runner->caption(1), QStringLiteral("Concurso"));

    // An existing file is replaced only when the user says so.
    e.editor->setResult(0);
    e.editor->texto[0]->setText(QStringLiteral("Otro"));
    e.app.prompter.fileNext(written);
    // Answering No to the overwrite question keeps the earlier file, whose first line is still
    // "Concurso".
    e.app.prompter.answerNext(Prompter::Answer::No);
    e.editor->Button1->click();
    QVERIFY(!e.accepted());
    QCOMPARE(e.app.prompter.lastText(), QStringLiteral("¿Sobreinscribir archivo?..."));
    QCOMPARE(e.fileLines(written)[0], QStringLiteral("Concurso"));

    // Opened again: captions and texts come back ("<br>" as a line break), colours do not.
    e.runner->setColours(4, MacroColor{0x00FFFF}, MacroColor{0});
    e.editor->macro[0]->setPlainText(QStringLiteral("nada"));
    e.editor->TabbedNotebook1->setCurrentIndex(0); // so that no grid choice is applied either
    e.app.prompter.fileNext(written);
    e.editor->Button2->click();
    QVERIFY(e.accepted());
    QCOMPARE(e.editor->texto[0]->text(), QStringLiteral("Concurso"));
    // The lower-case "<br>" typed earlier comes back as a line break, and every line ends in CR
    // LF.
    QCOMPARE(e.editor->macroText(1), QStringLiteral("<TX>\r\nCQ TEST <MIINDI>\r\nTEST\r\n<RX>\r\n"));
    QCOMPARE(e.runner->caption(1), QStringLiteral("Concurso"));
    QCOMPARE(e.runner->panelColour(4).text(), QStringLiteral("clYellow"));

    // A character the file could only keep as "?" (an emoji) is told, and the file stays as
    // it was; a letter with a plain form is saved in that form.
    const QStringList before = e.fileLines(written);
    e.editor->setResult(0);
    // The emoji could only be kept as "?", so the save is refused and the message names the
    // character.
    e.editor->macro[1]->setPlainText(QString::fromUtf8("73 😀 <INDI>"));
    e.app.prompter.fileNext(written);
    e.app.prompter.answerNext(Prompter::Answer::Yes);
    e.editor->Button1->click();
    QVERIFY(!e.accepted());
    QVERIFY2(e.app.prompter.lastText().contains(QString::fromUtf8("😀")),
             qPrintable(e.app.prompter.lastText()));
    QCOMPARE(e.fileLines(written), before);
    // Letters with a plain form are saved in it: "Łódź" is written as "Lódz".
    e.editor->macro[1]->setPlainText(QString::fromUtf8("73 Łódź <INDI>"));
    e.app.prompter.fileNext(written);
    e.app.prompter.answerNext(Prompter::Answer::Yes);
    e.editor->Button1->click();
    QVERIFY(e.accepted());
    QVERIFY(e.fileLines(written).join(QLatin1Char('\n')).contains(QString::fromUtf8("73 Lódz <INDI>")));

    // Cancelled dialogs change nothing and keep the editor open.
    e.editor->setResult(0);
    e.editor->Button1->click();
    e.editor->Button2->click();
    QVERIFY(!e.accepted());
}

// Opening a missing or damaged file must not accept the dialog and must not change any caption the
// runner shows.
void MacroEditorTest::openDamagedOrMissing() {
    Editor e;
    const QStringList captionsBefore = [&] {
        QStringList c;
        for (int k = 1; k <= kMacroCount; ++k)
            c << e.runner->caption(k);
        return c;
    }();
    e.app.prompter.fileNext(e.app.dir.path() + QStringLiteral("/no-existe.zmc"));
    e.editor->Button2->click();
    QVERIFY(!e.accepted());
    QCOMPARE(e.app.prompter.lastText(),
             QStringLiteral("No se ha podido leer el archivo de macros no-existe.zmc."));

    const QString shortSet = e.app.dir.path() + QStringLiteral("/corto.zmc");
    // The five lines hold the caption/text pairs of macros 1 and 2 and only the caption of macro
    // 3.
    text::writeLines(shortSet, {"Uno", "uno<BR>", "Dos", "dos<BR>", "Tres"});
    e.app.prompter.fileNext(shortSet);
    e.editor->Button2->click();
    QVERIFY(!e.accepted());
    // What is present is still read: "Tres" goes into tab 3, and "dos<BR>" becomes "dos\r\n".
    // Macro 3's text keeps the default.
    QVERIFY(e.app.prompter.lastText().contains(QStringLiteral("incompleto")));
    QCOMPARE(e.editor->texto[2]->text(), QStringLiteral("Tres"));
    QCOMPARE(e.editor->macroText(2), QStringLiteral("dos\r\n"));
    QVERIFY(e.editor->macroText(3).contains(QStringLiteral("<RX>"))); // kept what it had
    for (int k = 1; k <= kMacroCount; ++k)
        QCOMPARE(e.runner->caption(k), captionsBefore[k - 1]);
}

// `openForButton(k)` opens the editor on tab k and loads the grid with that button's colours, here
// grid indices 9 and 15.
void MacroEditorTest::rightPressOnAButton() {
    Editor e;
    e.runner->setColours(5, MacroColor{0x0000FF}, MacroColor{0xFFFFFF});
    e.editor->openForButton(5);
    QCOMPARE(e.opened, 1);
    QCOMPARE(e.editor->TabbedNotebook1->currentIndex(), 4);
    QVERIFY(e.editor->ColorGrid1->isEnabled());
    QCOMPARE(e.editor->ColorGrid1->backgroundIndex(), 9);
    QCOMPARE(e.editor->ColorGrid1->foregroundIndex(), 15);
    // Button 1 opens on tab 1, where the grid stays disabled.
    e.editor->openForButton(1);
    QCOMPARE(e.opened, 2);
    QVERIFY(!e.editor->ColorGrid1->isEnabled());
}

// `installMacros` adds a "M&acros" entry to the main window, and triggering it opens the editor
// through `modalRunner`.
void MacroEditorTest::menuEntryOpensTheEditor() {
    Editor e;
    TForm1 main(e.app.ctx);
    installMacros(e.app.ctx, &main);
    QAction* entry = main.entries.value(QStringLiteral("M&acros"));
    QVERIFY(entry && entry->isEnabled());
    entry->trigger();
    QCOMPARE(e.opened, 1);

    // At its smallest the editor shows all twelve tabs and every help line whole.
    e.editor->resize(e.editor->minimumSizeHint());
    e.editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(e.editor.get()));
    auto* tabs = e.editor->TabbedNotebook1->findChild<QTabBar*>();
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 12);
    // The right edge of tab 12 lies inside the bar, so no tab is scrolled out of sight.
    QVERIFY(tabs->tabRect(11).right() < tabs->width());
    QCOMPARE(tabs->tabText(11), QStringLiteral("Botón 12"));
    // The help list's viewport is at least as wide as its widest entry, so no help line is cut
    // off.
    QVERIFY(e.editor->ListBox1->viewport()->width() >=
            static_cast<QAbstractItemView*>(e.editor->ListBox1)->sizeHintForColumn(0));
}

// `QTEST_MAIN` builds an application object that can show the editor's widgets.
QTEST_MAIN(MacroEditorTest)
#include "tst_macro_editor.moc"
