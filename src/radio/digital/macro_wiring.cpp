#include "radio/digital/macro_wiring.h"

#include "app/startup.h"
#include "logbook/main_window.h"
#include "radio/digital/digital_window.h"
#include "radio/digital/macro_editor.h"

void registerMacroWindows() {
    zel::StartupBlock::registerForm(QStringLiteral("TForm14"),
                                    [](zel::AppContext& ctx, TForm1* main) -> QWidget* {
                                        // The editor keeps the runner; the digital-modes window attaches to
                                        // it through Form14->runner().
                                        return new TForm14(ctx, new zel::MacroRunner(ctx), main);
                                    });
}

void installMacros(zel::AppContext& ctx, TForm1* main) {
    Q_UNUSED(ctx);
    if (!Form14) return;
    main->bindEntry(QStringLiteral("M&acros"), [] {
        if (Form14) Form14->openEditor();
    });
    // The digital-modes window's macro buttons run through the editor's runner; a right press
    // on one opens the editor on its tab.
    if (Form11)
        Form11->attachMacros(Form14->runner(), [](int k) {
            if (Form14) Form14->openForButton(k);
        });
}
