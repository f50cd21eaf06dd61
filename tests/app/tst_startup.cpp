// The real start-up block, offscreen: window order, splash steps and bar, the pause, the
// main window shown and closed with both answers to the final question.
#include "app/program.h"
#include "app/splash.h"
#include "app/startup.h"
#include "logbook/main_window.h"
#include "platform/version.h"
#include "support/test_app.h"

#include <QApplication>
#include <QProgressBar>
#include <QTest>

#include <memory>
#include <set>

using namespace zel;

namespace {

// The full creation table: the main window first, the splash (TForm36) twelfth. The
// creationOrder() test matches it exactly, and the run test filters it down to the windows that
// have a factory.
const QStringList kWindowOrder = {
    "TForm1",  "TForm46", "TForm47", "TForm48", "TForm49", "TForm50", "TForm52", "TForm54", "TForm55",
    "TForm44", "TForm45", "TForm57", "TForm51", "TForm36", "TForm38", "TForm39", "TForm40", "TForm41",
    "TForm42", "TForm43", "TForm2",  "TForm3",  "TForm4",  "TForm5",  "TForm6",  "TForm7",  "TForm8",
    "TForm9",  "TForm10", "TForm11", "TForm12", "TForm13", "TForm14", "TForm17", "TForm16", "TForm18",
    "TForm19", "TForm20", "TForm21", "TForm22", "TForm25", "TForm24", "TForm26", "TForm27", "TForm28",
    "TForm29", "TForm30", "TForm31", "TForm32", "TForm33", "TForm34", "TForm35", "TForm37"};

// Seven step texts in the order the splash announces them; the block's stepTexts must equal this
// list one for one.
const QStringList kSteps = {"Cargando Ventanas",
                            "Cargando DX CLúster",
                            "Cargando Macros",
                            "Cargando Entitades y Divisones",
                            "Cargando Configuraciones",
                            "Cargando Gestores de QSL´s",
                            "Cargando Gestores de Servicios Externos"};

// Finds the first top-level widget that is a TForm36, or returns null when there is none. After
// run() it must return null, meaning the splash is gone.
QWidget* findSplash() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<TForm36*>(w)) return w;
    }
    return nullptr;
}

// Runs the block with the pause recorded instead of slept.
struct Started {
    // The block runs inside the constructor, so every recorded field is already filled when a test
    // reads it.
    explicit Started(test::TestApp& app) : block(app.ctx) {
        // Pauses are recorded instead of slept; a run that pauses once for half a second leaves
        // pauses equal to {500}.
        block.pause = [this](int ms) { pauses << ms; };
        // Each time the block pumps events with the splash present, its state is copied, so the
        // values kept are those of the last such pump. splashTextMismatch never resets: one pump
        // where the label lags the newest step text is enough to fail the test.
        block.pump = [this] {
            if (auto* splash = qobject_cast<TForm36*>(findSplash())) {
                splashSeen = splash->isVisible();
                splashVersion = splash->Label2->text();
                splashMaximum = splash->ProgressBar1->maximum();
                // Checked only once a step has been announced, and only against the newest step
                // text.
                if (!block.stepTexts.isEmpty() && splash->Label1->text() != block.stepTexts.last())
                    splashTextMismatch = true;
            }
            QCoreApplication::processEvents();
        };
        // run() returns the main window; the unique_ptr owns it from here on.
        main.reset(block.run());
    }
    // A visible main window is closed with Yes queued, so the exit question is answered without
    // blocking; a hidden one is just deleted.
    ~Started() {
        if (main && main->isVisible()) {
            prompter()->answerNext(Prompter::Answer::Yes);
            main->close();
        }
    }
    // Assumes the context's prompter is the ScriptedPrompter set up by test::TestApp.
    ScriptedPrompter* prompter() { return static_cast<ScriptedPrompter*>(main->context().prompter); }

    StartupBlock block;
    std::unique_ptr<TForm1> main;
    QList<int> pauses;
    bool splashSeen = false;
    bool splashTextMismatch = false;
    QString splashVersion;
    int splashMaximum = 0;
};

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
  private slots:
    // Runs once, before the first test function.
    void initTestCase() { registerWindows(); }
    void creationTableIsTheWindowOrder();
    void startUpBlock();
    void everyWindowJoinsAtItsStep();
    void closeAnsweringYes();
    void closeAnsweringNoStaysUp();
};

// The table must match in full, including windows that have no factory in this build.
void TestStartup::creationTableIsTheWindowOrder() {
    QCOMPARE(StartupBlock::creationOrder(), kWindowOrder);
}

void TestStartup::startUpBlock() {
    test::TestApp app;
    Started s(app);
    QVERIFY(s.main);
    QCOMPARE(Form1, s.main.get());

    // The windows this build has, in the table's order.
    std::set<QString> have{"TForm1", "TForm36"};
    // The expected order keeps only TForm1, TForm36 and registered names, in table order. With
    // only TForm2 registered it would be TForm1, TForm36, TForm2.
    for (const auto& [name, factory] : StartupBlock::factories())
        have.insert(name);
    QStringList expected;
    for (const QString& name : kWindowOrder) {
        if (have.count(name)) expected << name;
    }
    QCOMPARE(s.block.createdOrder, expected);
    QCOMPARE(s.block.createdOrder.first(), QString("TForm1"));
    // Windows created before the splash must be exactly those that come before TForm36 in the
    // table.
    const int splashAt = int(s.block.createdOrder.indexOf("TForm36"));
    for (int i = 0; i < s.block.createdOrder.size(); ++i) {
        const int inTable = int(kWindowOrder.indexOf(s.block.createdOrder[i]));
        QCOMPARE(i < splashAt, inTable < kWindowOrder.indexOf("TForm36"));
    }

    QCOMPARE(s.block.stepTexts, kSteps);
    // Eight bar moves: 15 once, then 30 seven times, which equals the bar's maximum checked below.
    QCOMPARE(s.block.barPositions, (QList<int>{15, 30, 30, 30, 30, 30, 30, 30}));
    QCOMPARE(s.pauses, QList<int>{500});
    QVERIFY(s.splashSeen);
    QVERIFY(!s.splashTextMismatch);
    QCOMPARE(s.splashVersion, QString("Ver") + appVersionText() + " (Beta) - Murna");
    QCOMPARE(s.splashMaximum, 30);
    QCOMPARE(findSplash(), nullptr);
    QVERIFY(!s.main->isVisible()); // the program shows it when the loop starts

    // The menu entries checked next are read only after wireWindows has run on the main window.
    wireWindows(app.ctx, s.main.get());
    QVERIFY(s.main->entries.value("&Acerca de...")->isEnabled());
    // The QSL designer, its preview and its help exist from the start, so the tools menu
    // reaches them.
    QVERIFY(s.main->entries.value("Confirmar/VudidOZE")->isEnabled());
    s.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.main.get()));
    QCOMPARE(s.main->panelText(0), QString("Desconectado de ZEL"));
    QCOMPARE(s.main->panelText(4), QString("API Desactivado"));
    // TLS is available here, so start-up asked and said nothing.
    QCOMPARE(app.prompter.texts(), QStringList{});
}

void TestStartup::everyWindowJoinsAtItsStep() {
    // Stand-ins for the windows this build does not have yet, each noting the step text
    // and bar count at its creation.
    struct Seen {
        // Counts of step texts and bar moves at the moment a window was created.
        qsizetype steps, bars;
    };
    // Static so the factory lambdas, which capture only the name, can reach them; running points
    // at the block only while run() is executing.
    static StartupBlock* running = nullptr;
    static QHash<QString, Seen> seen;
    // seen outlives each call because it is static, so entries from an earlier run are cleared
    // first.
    seen.clear();
    QStringList standIns;
    for (const QString& name : kWindowOrder) {
        // Plain widgets are registered only for names with no real factory, so every name in the
        // table gets created.
        if (name == "TForm1" || name == "TForm36" || StartupBlock::factories().count(name)) continue;
        standIns << name;
        // TForm29 expecting {5, 6} means five steps had been announced and the bar had moved six
        // times when it was made.
        StartupBlock::registerForm(name, [name](AppContext&, TForm1* main) -> QWidget* {
            seen.insert(name, {running->stepTexts.size(), running->barPositions.size()});
            return new QWidget(main);
        });
    }
    test::TestApp app;
    {
        StartupBlock block(app.ctx);
        block.pause = [](int) {};
        running = &block;
        std::unique_ptr<TForm1> main(block.run());
        running = nullptr;
        // With every name now creatable, the order must equal the whole table.
        QCOMPARE(block.createdOrder, kWindowOrder);
        app.prompter.answerNext(Prompter::Answer::Yes);
        main->close();
    }
    // Removing the added factories leaves later tests with only the real windows.
    for (const QString& name : standIns)
        StartupBlock::factories().erase(name);

    // Steps and bar moves that came before each window's creation.
    const QHash<QString, Seen> expected = {{"TForm46", {0, 0}}, {"TForm43", {0, 0}}, {"TForm2", {1, 1}},
                                           {"TForm6", {1, 1}},  {"TForm7", {2, 2}},  {"TForm11", {2, 2}},
                                           {"TForm12", {3, 3}}, {"TForm13", {3, 3}}, {"TForm14", {4, 4}},
                                           {"TForm22", {4, 4}}, {"TForm25", {5, 5}}, {"TForm28", {5, 5}},
                                           {"TForm29", {5, 6}}, {"TForm32", {5, 6}}, {"TForm33", {6, 6}},
                                           {"TForm34", {6, 6}}, {"TForm35", {6, 7}}, {"TForm37", {6, 7}}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // Names that gained a real factory were never recorded here, so there is nothing to
        // compare for them.
        if (!seen.contains(it.key())) continue; // a real window now
        // The window name is part of both strings, so a failure message shows which window joined
        // at the wrong step.
        QCOMPARE(QStringLiteral("%1: %2/%3").arg(it.key()).arg(seen[it.key()].steps).arg(seen[it.key()].bars),
                 QStringLiteral("%1: %2/%3").arg(it.key()).arg(it->steps).arg(it->bars));
    }
}

void TestStartup::closeAnsweringYes() {
    test::TestApp app;
    Started s(app);
    s.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.main.get()));
    s.main->setGeometry(40, 50, 1000, 700);
    // The geometry is read back rather than taken from the literal, so the check uses whatever the
    // window actually has.
    const QRect g = s.main->geometry();
    // Clearing first means the only text recorded is the exit question.
    app.prompter.clear();
    app.prompter.answerNext(Prompter::Answer::Yes);
    QVERIFY(s.main->close());
    QCOMPARE(app.prompter.texts(), QStringList{"De verdad quieres salir?"});
    QVERIFY(!s.main->isVisible());
    QCOMPARE(app.keyOnDisk("Height"), QString::number(g.height()));
    QCOMPARE(app.keyOnDisk("Width"), QString::number(g.width()));
    QCOMPARE(app.keyOnDisk("Left"), QString::number(g.left()));
    QCOMPARE(app.keyOnDisk("Top"), QString::number(g.top()));
    QCOMPARE(app.keyOnDisk("windows"), QString("0"));
    QVERIFY(!app.settings.isOpen()); // released on the confirmed close
}

// Answering No makes close() return false; the window stays up and the store stays open.
void TestStartup::closeAnsweringNoStaysUp() {
    test::TestApp app;
    Started s(app);
    s.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.main.get()));
    s.main->setGeometry(60, 70, 1100, 720);
    app.prompter.clear();
    app.prompter.answerNext(Prompter::Answer::No);
    QVERIFY(!s.main->close());
    QCOMPARE(app.prompter.texts(), QStringList{"De verdad quieres salir?"});
    QVERIFY(s.main->isVisible());
    QVERIFY(app.settings.isOpen());
    // The keys were written before the question.
    QCOMPARE(app.keyOnDisk("Height"), QString("720"));
    QCOMPARE(app.keyOnDisk("Width"), QString("1100"));
    QCOMPARE(app.keyOnDisk("Left"), QString("60"));
    QCOMPARE(app.keyOnDisk("Top"), QString("70"));
    QCOMPARE(app.keyOnDisk("windows"), QString("0"));
    // The program goes on: the store still writes.
    s.main->grabakey({}, "LastFreq", "7.100");
    QCOMPARE(app.keyOnDisk("LastFreq"), QString("7.100"));
}

// QTEST_MAIN builds a QApplication, which the widget windows need.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
