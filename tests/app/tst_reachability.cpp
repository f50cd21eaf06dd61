// Every control of every window within the mouse's reach: the program as it starts (every
// window the start-up creates, wired as the program wires them), the main window with a
// log open, then each other window and dialog shown in turn. A click from code would press
// a button that a label or a forgotten child widget covers; the widget the window finds
// where the user aims is what the user presses.
#include "logbook/grid_views_wiring.h"
#include "logbook/log_grid_model.h"
#include "platform/gui/window_showing.h"
#include "printing/label_queue_window.h"
#include "printing/log_print_window.h"
#include "printing/qsl_designer_window.h"
#include "radio/cat/transceiver_dialog.h"
#include "radio/promotion/promotion_display.h"
#include "radio/promotion/promotion_panel.h"
#include "services/cluster/cluster_window.h"
#include "support/reachability.h"
#include "support/started_program.h"

#include <QApplication>
#include <QMenu>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace zel;
using test::StartedProgram;

namespace {

// The program's own windows besides the main one: every form the start-up made, except
// the ones that hold data or routines and never show.
QList<QWidget*> programWindows(const TForm1* main) {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == main || qobject_cast<QMenu*>(w) || qobject_cast<HolderForm*>(w)) continue;
        if (!QByteArray(w->metaObject()->className()).startsWith("TForm")) continue;
        out << w;
    }
    std::sort(out.begin(), out.end(), [](QWidget* a, QWidget* b) {
        return qstrcmp(a->metaObject()->className(), b->metaObject()->className()) < 0;
    });
    return out;
}

// How an entry is chosen, and the window it opens.
struct Opening {
    std::function<void(TForm1*)> choose;
    std::function<QWidget*()> window;
};

std::function<void(TForm1*)> entry(const char* caption) {
    return [caption](TForm1* main) { main->entries.value(QString::fromUtf8(caption))->trigger(); };
}

} // namespace

Q_DECLARE_METATYPE(Opening)

class TestReachability : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { registerWindows(); }
    void mainWindowWithALogOpen();
    void everyOtherWindowAndDialog();
    void holdersNeverShow();
    void openingAnOpenWindowBringsItBack_data();
    void openingAnOpenWindowBringsItBack();
};

void TestReachability::mainWindowWithALogOpen() {
    StartedProgram p;
    QVERIFY(p.openLog());
    p.main->resize(1366, 740);
    const QStringList faults = test::unreachableControlsShown(p.main.get());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

void TestReachability::everyOtherWindowAndDialog() {
    StartedProgram p;
    QVERIFY(p.openLog());
    p.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.main.get()));
    const QList<QWidget*> windows = programWindows(p.main.get());
    // Every window the program has, not a few: the designer, the digital modes, the queue...
    QVERIFY2(windows.size() >= 35, qPrintable(QString::number(windows.size())));
    QStringList faults;
    for (QWidget* w : windows)
        faults << test::unreachableControlsShown(w);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

void TestReachability::holdersNeverShow() {
    StartedProgram p;
    p.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.main.get()));
    QList<HolderForm*> holders;
    QSet<QByteArray> kinds;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* h = qobject_cast<HolderForm*>(w)) {
            holders << h;
            kinds << h->metaObject()->className();
        }
    }
    QCOMPARE(kinds, (QSet<QByteArray>{"TForm2", "TForm24"})); // the entity tables, the shell-open routine
    for (HolderForm* h : holders) {
        h->show();
        QVERIFY(h->isWindow());
        QVERIFY(!h->isVisible());
    }
    // None is a child laid over the main window.
    for (QWidget* child : p.main->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        QVERIFY2(child->isWindow() || !QByteArray(child->metaObject()->className()).startsWith("TForm"),
                 child->metaObject()->className());
}

void TestReachability::openingAnOpenWindowBringsItBack_data() {
    QTest::addColumn<Opening>("opening");
    QTest::newRow("Confirmar/VudidOZE") << Opening{entry("Confirmar/VudidOZE"), [] { return Form44; }};
    QTest::newRow("grid: Confirmar/Imprimir QSL")
        << Opening{[](TForm1* main) {
                       // A right press on the first QSO, as the user opens the grid's menu.
                       LogGridViews* views = installGridViews(main);
                       QTableView* grid = main->logView();
                       views->StringGrid1MouseUp(
                           grid->visualRect(grid->model()->index(LogGridModel::viewRow(1), 0)).center());
                       views->menuItem(menuConfirmarImprimir)->trigger();
                       if (QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                           menu->close();
                   },
                   [] { return Form44; }};
    QTest::newRow("labels toolbar: Abrir Cola de Impresión")
        << Opening{[](TForm1* main) {
                       for (QAction* a : main->findChild<QMenu*>("PopupMenuEtiquetas")->actions())
                           if (a->text() == "&Abrir Cola de Impresión") a->trigger();
                   },
                   [] { return Form28; }};
    QTest::newRow("Abrir Etiquetado") << Opening{entry("&Abrir Etiquetado"), [] { return Form28; }};
    QTest::newRow("Etiquetar todo el Libro Actual")
        << Opening{entry("&Etiquetar todo el Libro Actual"), [] { return Form28; }};
    QTest::newRow("DX Spider Clúster") << Opening{entry("DX Spider CLúster"), [] { return Form33; }};
    QTest::newRow("promotion: Control") << Opening{entry("&Control"), [] { return Form8; }};
    QTest::newRow("promotion: Pantalla") << Opening{entry("&Pantalla"), [] { return Form7; }};
    QTest::newRow("Configurar CAT") << Opening{entry("&Configurar CAT"), [] { return Form12; }};
    QTest::newRow("Imprimir Log") << Opening{entry("Imprimir &Log"), [] { return Form18; }};
}

void TestReachability::openingAnOpenWindowBringsItBack() {
    QFETCH(Opening, opening);
    StartedProgram p;
    QVERIFY(p.openLog());
    p.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.main.get()));
    opening.choose(p.main.get());
    QWidget* w = opening.window();
    QVERIFY(w);
    QTRY_VERIFY_WITH_TIMEOUT(w->isVisible(), 20000);
    // (The bounds are for a hang: each change of state is made at once.)
    w->showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(w->isMinimized(), 20000);
    opening.choose(p.main.get());
    QTRY_VERIFY_WITH_TIMEOUT(w->isVisible() && !w->isMinimized(), 20000);
    w->hide();
}

QTEST_MAIN(TestReachability)
#include "tst_reachability.moc"
