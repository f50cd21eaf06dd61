// A 1366 x 768 screen (the offscreen platform configured to that size): every window the
// program has opens wholly on it, the print previews with their page tabs in reach, the
// QSL designer below the screen's top edge, and a window kept over the one it belongs to.
#include "app/program.h"
#include "app/startup.h"
#include "logbook/main_window.h"
#include "platform/gui/window_positions.h"
#include "printing/label_sheet_window.h"
#include "printing/log_print_window.h"
#include "printing/printing_wiring.h"
#include "printing/qsl_designer_window.h"
#include "printing/qsl_preview_window.h"
#include "radio/cat/cat_window.h"
#include "services/callbook/callbook_windows.h"
#include "services/cluster/cluster_window.h"
#include "services/eqsl/eqsl_windows.h"
#include "support/test_app.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QNetworkProxy>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

using namespace zel;

namespace {

const QSize kScreen(1366, 768);

QString describe(const QWidget* w) {
    const QRect f = w->frameGeometry();
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle())
        .arg(f.x())
        .arg(f.y())
        .arg(f.width())
        .arg(f.height());
}

// Empty when every shown window is wholly on the screen, else the ones that are not.
QString windowsOffScreen(const QRect& area) {
    QStringList off;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || qobject_cast<QMenu*>(w) || w->windowType() == Qt::ToolTip) continue;
        if (!area.contains(w->frameGeometry())) off << describe(w);
    }
    return off.join(QStringLiteral("; "));
}

bool contains(const QRect& area, const QWidget* child) {
    return area.contains(QRect(child->mapToGlobal(QPoint(0, 0)), child->size()));
}

// A window shown out of its usual order may open a modal dialog of its own (a panel that
// loads when its date field loses the focus): each is checked for its place and closed at
// once, so nothing waits on it.
class ModalCloser : public QObject {
  public:
    QPointer<QWidget> current;
    QRect area;
    QStringList off;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!w->isWindow() || w == current || !w->testAttribute(Qt::WA_ShowModal)) return false;
        QPointer<QWidget> guard(w);
        QTimer::singleShot(0, w, [this, guard] {
            if (!guard) return;
            if (!area.contains(guard->frameGeometry())) off << describe(guard);
            if (auto* d = qobject_cast<QDialog*>(guard.data()))
                d->reject();
            else
                guard->close();
        });
        return false;
    }
};

// The whole program, made by its own start-up block and wiring.
struct Program {
    test::TestApp app;
    std::unique_ptr<TForm1> main;
    ModalCloser closer;

    Program() {
        qApp->installEventFilter(&closer);
        StartupBlock block(app.ctx);
        block.pause = [](int) {};
        block.pump = [] { QCoreApplication::processEvents(); };
        main.reset(block.run());
        wireWindows(app.ctx, main.get());
        closer.area = area();
    }
    ~Program() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != main.get() && w->isVisible()) w->hide();
        if (main && main->isVisible()) {
            app.prompter.answerNext(Prompter::Answer::Yes);
            main->close();
        }
        qApp->removeEventFilter(&closer);
    }
    QRect area() const { return main->screen()->availableGeometry(); }
};

} // namespace

class TestSmallScreen : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void everyWindowOpensOnTheScreen();
    void printPreviewsShowTheirPageTabs();
    void designerOpensBelowTheTopEdge();
    void previewStaysOverTheDesigner();
    void waitWindowStaysOverTheEqslPanel();
    void placesFromALargerScreenOpenOnThisOne_data();
    void placesFromALargerScreenOpenOnThisOne();
    void placeAskedBeforeTheFrameIsKnownStaysOnTheScreen();
};

void TestSmallScreen::initTestCase() {
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), kScreen);
    registerWindows();
    // What the program installs as it starts.
    installDialogsOverStayOnTop(qApp);
    installWindowPlacement(qApp);
}

// Each window the start-up block makes, shown on its own over the main window: it and
// whatever it opens with it stand wholly on the screen.
void TestSmallScreen::everyWindowOpensOnTheScreen() {
    Program p;
    p.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.main.get()));
    QCoreApplication::processEvents();
    QVERIFY2(windowsOffScreen(p.area()).isEmpty(), qPrintable(windowsOffScreen(p.area())));
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows << w;
    int shown = 0;
    for (const QPointer<QWidget>& w : windows) {
        if (!w || w == p.main.get() || w->isVisible() || qobject_cast<QMenu*>(w)) continue;
        const Qt::WindowType type = w->windowType();
        if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool) continue;
        p.closer.current = w;
        w->show();
        ++shown;
        // The rule applies as the window is shown and once its own show handler is done.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QString off = windowsOffScreen(p.area());
        QVERIFY2(off.isEmpty(), qPrintable(off));
        for (QWidget* v : QApplication::topLevelWidgets())
            if (v != p.main.get() && v->isVisible()) v->hide();
    }
    QVERIFY2(p.closer.off.isEmpty(), qPrintable(p.closer.off.join(QStringLiteral("; "))));
    QVERIFY(shown >= 35);
}

// "Impimir Log" and "Documento de etiquetas", taller than this screen as they were made:
// opened as the menus open them, their page tabs are on the screen.
void TestSmallScreen::printPreviewsShowTheirPageTabs() {
    Program p;
    p.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.main.get()));
    p.app.nameLog(p.main->logbook().session(), QStringLiteral("Pequena"), QStringLiteral("EA4ZZ"));
    ImprimirLog1Click(p.app.ctx, p.main.get());
    QVERIFY(Form18 && Form18->isVisible());
    QCoreApplication::processEvents();
    QVERIFY2(p.area().contains(Form18->frameGeometry()), qPrintable(describe(Form18)));
    QVERIFY(contains(p.area(), Form18->PageNavigator));
    Form18->hide();

    QVERIFY(Form29);
    Form29->show();
    QCoreApplication::processEvents();
    QVERIFY2(p.area().contains(Form29->frameGeometry()), qPrintable(describe(Form29)));
    QVERIFY(contains(p.area(), Form29->TabSet1));
    Form29->hide();
}

// The card picture is missing: that is said once the designer is on screen, not while it
// is being shown (a message there leaves the designer's title bar above the screen).
void TestSmallScreen::designerOpensBelowTheTopEdge() {
    Program p;
    p.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.main.get()));
    const auto told = [&p] {
        for (const QString& t : p.app.prompter.texts())
            if (t.startsWith(QStringLiteral("No ha sido posible cargar la QSL"))) return true;
        return false;
    };
    p.main->entries.value(QStringLiteral("Confirmar/VudidOZE"))->trigger();
    QVERIFY(Form44 && Form44->isVisible());
    QVERIFY2(!told(), "the message was asked inside the designer's show");
    QTRY_VERIFY_WITH_TIMEOUT(told(), 10000);
    QVERIFY2(Form44->frameGeometry().top() >= p.area().top(), qPrintable(describe(Form44)));
    const QString off = windowsOffScreen(p.area());
    QVERIFY2(off.isEmpty(), qPrintable(off));
}

// The card preview belongs to the designer: however often eQSL mode is switched, it is
// kept over the designer, on the screen.
void TestSmallScreen::previewStaysOverTheDesigner() {
    Program p;
    p.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.main.get()));
    p.main->entries.value(QStringLiteral("Confirmar/VudidOZE"))->trigger();
    QVERIFY(Form44 && Form45);
    for (int i = 0; i < 2; ++i) {
        Form44->CheckBox18->click();
        QCoreApplication::processEvents();
        QVERIFY(Form45->isVisible());
        QVERIFY(Form45->windowHandle());
        QCOMPARE(Form45->windowHandle()->transientParent(), Form44->windowHandle());
        const QString off = windowsOffScreen(p.area());
        QVERIFY2(off.isEmpty(), qPrintable(off));
    }
    // Closed and opened again, as the next session finds it.
    Form44->Button3Click();
    QVERIFY(!Form44->isVisible());
    p.main->entries.value(QStringLiteral("Confirmar/VudidOZE"))->trigger();
    QCoreApplication::processEvents();
    QVERIFY(Form45->isVisible());
    QCOMPARE(Form45->windowHandle()->transientParent(), Form44->windowHandle());
}

// The wait window shown while "Panel de eQSL" loads stands over the panel, kept above it.
void TestSmallScreen::waitWindowStaysOverTheEqslPanel() {
    Program p;
    p.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.main.get()));
    QVERIFY(Form26 && Form43);
    Form26->setWindowModality(Qt::ApplicationModal);
    p.closer.current = Form26;
    Form26->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form26));
    Form43->show();
    QCoreApplication::processEvents();
    QVERIFY(Form43->windowHandle());
    QCOMPARE(Form43->windowHandle()->transientParent(), Form26->windowHandle());
    QVERIFY(Form26->frameGeometry().contains(Form43->frameGeometry().center()));
    Form43->hide();
    Form26->hide();
    // A callbook login with no panel open: over the main window.
    Form43->show();
    QCoreApplication::processEvents();
    QCOMPARE(Form43->windowHandle()->transientParent(), p.main->windowHandle());
    Form43->hide();
}

void TestSmallScreen::placesFromALargerScreenOpenOnThisOne_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("leftKey");
    QTest::addColumn<QString>("topKey");
    QTest::newRow("CAT panel") << "Form13"
                               << "CatLeft"
                               << "CatTop";
    QTest::newRow("DX cluster") << "Form33"
                                << "SpotLeft"
                                << "SpotTop";
}

// Places kept on a 1920 x 1080 screen, title bar on this one but the rest below it: the
// window's own show puts it wholly on this screen through the one placement rule, at once and
// at every showing.
void TestSmallScreen::placesFromALargerScreenOpenOnThisOne() {
    QFETCH(QString, window);
    QFETCH(QString, leftKey);
    QFETCH(QString, topKey);
    Program p;
    p.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.main.get()));
    QWidget* w = window == QLatin1String("Form13") ? static_cast<QWidget*>(Form13) : Form33;
    QVERIFY(w);
    for (int showing = 0; showing < 2; ++showing) {
        p.app.settings.write(leftKey, QStringLiteral("1100"));
        p.app.settings.write(topKey, QStringLiteral("740"));
        w->show();
        QVERIFY2(p.area().contains(w->frameGeometry()), qPrintable(describe(w)));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY2(p.area().contains(w->frameGeometry()), qPrintable(describe(w)));
        w->close();
        QCoreApplication::processEvents();
    }
}

// A place asked for while a window is hidden is applied again once the window is framed; the
// placement rule applied at its showing is not undone by it afterwards.
void TestSmallScreen::placeAskedBeforeTheFrameIsKnownStaysOnTheScreen() {
    QWidget w;
    w.setWindowTitle(QStringLiteral("Ventana"));
    w.resize(400, 300);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.hide();
    const QRect area = w.screen()->availableGeometry();
    moveFrameOnScreen(&w, QPoint(900, 600));
    w.show();
    // The helpers that wait for the frame go once they have placed the window.
    static const QRegularExpression helpers(QStringLiteral("^zelFrame"));
    QTRY_VERIFY_WITH_TIMEOUT(w.findChildren<QObject*>(helpers, Qt::FindDirectChildrenOnly).isEmpty(), 10000);
    QCoreApplication::processEvents();
    QVERIFY2(area.contains(w.frameGeometry()), qPrintable(describe(&w)));
}

int main(int argc, char** argv) {
    // The offscreen platform takes its screens from a file.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly)) return 2;
    f.write(QStringLiteral("{\"screens\": [{\"name\": \"small\", \"x\": 0, \"y\": 0, \"width\": %1, "
                           "\"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                .arg(kScreen.width())
                .arg(kScreen.height())
                .toUtf8());
    f.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.toLocal8Bit());
    // Loopback only: whatever a window starts on its own goes to a closed local port.
    qputenv("ALL_PROXY", "socks5://127.0.0.1:9");
    qputenv("all_proxy", "socks5://127.0.0.1:9");
    qunsetenv("NO_PROXY");
    qunsetenv("no_proxy");
    QApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), 9));
    TestSmallScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_small_screen.moc"
