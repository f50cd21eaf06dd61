// Dialogs opened while a stay-on-top window is on screen open over it: the macro editor over
// the digital-modes window, the transceiver dialog over the CAT panel, the log dialogs and
// the mail settings over the QSL designer and preview. Offscreen, what the window system is
// told: the dialog stays on top and, when its owner does not, stands on its own.
#include "logbook/log_dialog.h"
#include "logbook/main_window.h"
#include "logbook/open_log_dialog.h"
#include "platform/gui/window_positions.h"
#include "printing/qsl_designer_window.h"
#include "printing/qsl_preview_window.h"
#include "radio/cat/cat_window.h"
#include "radio/cat/cat_wiring.h"
#include "radio/cat/transceiver_dialog.h"
#include "radio/digital/digital_window.h"
#include "radio/digital/macro_editor.h"
#include "radio/digital/macro_runner.h"
#include "radio/digital/macro_wiring.h"
#include "services/mail/mail_dialog.h"
#include "support/test_app.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace zel;

namespace {

// What the window system is told about a dialog that has just opened.
bool staysOnTopOnScreen(QWidget* dialog) {
    return dialog->isVisible() && dialog->windowHandle() &&
           dialog->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint) &&
           dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}
QWindow* ownerOnScreen(QWidget* dialog) {
    return dialog->windowHandle() ? dialog->windowHandle()->transientParent() : nullptr;
}

struct Program {
    test::TestApp app;
    std::unique_ptr<TForm1> main;
    Program() {
        installDialogsOverStayOnTop(qApp);
        main = std::make_unique<TForm1>(app.ctx);
        main->show();
    }
    void show(QWidget* w) {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
};

} // namespace

class TestDialogStacking : public QObject {
    Q_OBJECT
  private slots:
    void macroEditorOverTheDigitalModesWindow();
    void transceiverDialogOverTheCatPanel();
    void logDialogsOverTheDigitalModesWindow();
    void mailSettingsOverTheQslDesigner();
    void withNothingOnTopDialogsKeepTheirOwner();
};

void TestDialogStacking::macroEditorOverTheDigitalModesWindow() {
    Program p;
    auto* digi = new TForm11(p.app.ctx, p.main.get(), p.main.get());
    auto* editor = new TForm14(p.app.ctx, new MacroRunner(p.app.ctx), p.main.get());
    editor->modalRunner = [](TForm14& d) { d.show(); };
    installMacros(p.app.ctx, p.main.get());
    p.show(digi);
    QTest::mousePress(digi->macroButtons[2], Qt::RightButton);
    QTRY_VERIFY_WITH_TIMEOUT(editor->isVisible(), 5000);
    QVERIFY(staysOnTopOnScreen(editor));
    QCOMPARE(ownerOnScreen(editor), nullptr);
    editor->hide();
    digi->close();
}

void TestDialogStacking::transceiverDialogOverTheCatPanel() {
    Program p;
    auto* dialog = new TForm12(p.app.ctx, p.main.get(), p.main.get());
    auto* panel = new TForm13(p.app.ctx, p.main.get(), p.main.get());
    installCat(p.app.ctx, p.main.get());
    p.show(panel);
    p.main->entries.value(QStringLiteral("&Configurar CAT"))->trigger();
    QVERIFY(dialog->isVisible());
    QVERIFY(staysOnTopOnScreen(dialog));
    QCOMPARE(ownerOnScreen(dialog), nullptr);
    // "Configurar CAT" inside it shows the rig settings in the same dialog, still in front.
    dialog->configureButton->click();
    QVERIFY(staysOnTopOnScreen(dialog));
    dialog->hide();
}

void TestDialogStacking::logDialogsOverTheDigitalModesWindow() {
    Program p;
    auto* digi = new TForm11(p.app.ctx, p.main.get(), p.main.get());
    auto* open = new TForm19(p.app.ctx, p.main.get(), p.main.get());
    auto* log = new TForm4(p.app.ctx, p.main.get());
    p.show(digi);
    p.show(open);
    QVERIFY(staysOnTopOnScreen(open));
    QCOMPARE(ownerOnScreen(open), nullptr);
    p.show(log);
    QVERIFY(staysOnTopOnScreen(log));
    QCOMPARE(ownerOnScreen(log), nullptr);
    log->hide();
    open->hide();
    digi->close();
}

void TestDialogStacking::mailSettingsOverTheQslDesigner() {
    Program p;
    auto* mail = new TForm55(p.app.ctx, p.main.get(), p.main.get());
    mail->modalRunner = [](TForm55& d) { d.show(); };
    auto* designer = new TForm44(p.app.ctx, p.main.get(), p.main.get());
    auto* preview = new TForm45(p.app.ctx, p.main.get(), p.main.get());
    p.show(designer);
    p.show(preview);
    QVERIFY(preview->mailSettingsHook);
    preview->mailSettingsHook();
    QVERIFY(mail->isVisible());
    QVERIFY(staysOnTopOnScreen(mail));
    QCOMPARE(ownerOnScreen(mail), nullptr);
    mail->hide();
    preview->hide();
    designer->hide();
}

void TestDialogStacking::withNothingOnTopDialogsKeepTheirOwner() {
    Program p;
    auto* open = new TForm19(p.app.ctx, p.main.get(), p.main.get());
    p.show(open);
    QVERIFY(!open->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(ownerOnScreen(open), p.main->windowHandle());
    open->hide();
    // Lifted once while a window stayed on top, it is as it was made the next time.
    auto* panel = new TForm13(p.app.ctx, p.main.get(), p.main.get());
    p.show(panel);
    p.show(open);
    QCOMPARE(ownerOnScreen(open), nullptr);
    open->hide();
    panel->hide();
    p.show(open);
    QVERIFY(!open->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!open->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(ownerOnScreen(open), p.main->windowHandle());
    open->hide();
    // A dialog owned by a window that stays on top keeps that owner, over it.
    auto* child = new QDialog(panel);
    p.show(panel);
    p.show(child);
    QVERIFY(staysOnTopOnScreen(child));
    QCOMPARE(ownerOnScreen(child), panel->windowHandle());
    child->hide();
    panel->hide();
}

QTEST_MAIN(TestDialogStacking)
#include "tst_dialog_stacking.moc"
