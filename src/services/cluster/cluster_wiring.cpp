/*
 * Makes the cluster window part of start-up, opens it from two menu texts and shuts it down when
 * the main window closes.
 */
#include "services/cluster/cluster_wiring.h"

#include "app/startup.h"
#include "logbook/main_window.h"
#include "platform/gui/window_showing.h"
#include "services/cluster/cluster_window.h"

namespace zel {

void registerClusterWindows() {
    StartupBlock::registerForm(QStringLiteral("TForm33"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm33(ctx, main, main);
    });
}

void installCluster(AppContext&, TForm1* main) {
    const auto open = [] { showOrBringBack(Form33); };
    main->bindEntry(QStringLiteral("DX Spider CLúster"), open);
    main->bindEntry(QStringLiteral("DX Spider Clúster"), open);
    // The check skips shutDownForExit when no cluster window exists.
    QObject::connect(main, &TForm1::closing, main, [] {
        if (Form33) Form33->shutDownForExit();
    });
}

} // namespace zel
