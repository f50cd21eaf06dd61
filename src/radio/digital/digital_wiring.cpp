/*
 * Registers a factory that builds the digital-modes window with the main window as its parent, and
 * joins that window to the rest of the program once it exists. Two main-window entries show it,
 * the transceiver dialog's and the CAT window's signals reach its keying handlers, a frequency
 * change clears SmartScan's hits, and a call captured in it is looked up in the callbooks. Every
 * hook reads the global Form11, so installDigital does nothing while it is still null.
 */
#include "radio/digital/digital_wiring.h"

#include "app/startup.h"
#include "logbook/main_window.h"
#include "radio/cat/cat_window.h"
#include "radio/cat/transceiver_dialog.h"
#include "radio/digital/digital_window.h"
#include "services/callbook/callbook_wiring.h"
#include "services/callbook/callbooks.h"

#include <QPointer>

void registerDigitalWindows() {
    zel::StartupBlock::registerForm(
        QStringLiteral("TForm11"),
        [](zel::AppContext& ctx, TForm1* main) -> QWidget* { return new TForm11(ctx, main, main); });
}

void installDigital(zel::AppContext& ctx, TForm1* main) {
    Q_UNUSED(ctx);
    // Without the main window or the digital window nothing is bound, and the later hooks are
    // skipped too.
    if (!main || !Form11) return;
    // The lambdas read Form11 when the entry is used instead of capturing a pointer now.
    main->bindEntry(QStringLiteral("&Mostrar"), [] { Form11->showFromMain(); });
    main->bindEntry(QStringLiteral("Modos Digitales"), [] { Form11->showFromMain(); });
    // The rig moved to another frequency: SmartScan's hits were heard somewhere else.
    if (Form13)
        Form13->hitListResetHook = [] {
            if (Form11) Form11->smartScan().resetHitList();
        };
    if (Form12) QObject::connect(Form12, &TForm12::pttClosed, Form11, &TForm11::pttLineClosed);
    if (Form13) {
        QObject::connect(Form13, &TForm13::pttLost, Form11, &TForm11::catPttLost);
        QObject::connect(Form13, &TForm13::pttKeyed, Form11, &TForm11::catPttKeyed);
    }
    // A call taken in the window is looked up in the callbooks; the reply fills its fields.
    Form11->lookupHook = [main](const QString& call) {
        zel::Callbooks* callbooks = zel::callbooksOf(main);
        if (!callbooks || !Form11) return;
        // The callbook reply can arrive after the window is gone; the QPointer is then null and
        // the reply is dropped instead of reaching a deleted object.
        QPointer<TForm11> window = Form11;
        callbooks->lookupForDigitalModes(call, window, [window, call](const zel::DigitalModesContact& c) {
            if (window) window->callbookReply(call, c.name, c.city, c.country, c.locator);
        });
    };
}
