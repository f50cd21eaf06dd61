#include "services/dxcc_panel/award_windows.h"

#include "app/startup.h"
#include "logbook/main_window.h"
#include "services/dxcc_panel/cb_statistics.h"
#include "services/dxcc_panel/dxcc_panel.h"

namespace zel {

void registerAwardWindows() {
    StartupBlock::registerForm(QStringLiteral("TForm34"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm34(ctx, main);
    });
    StartupBlock::registerForm(QStringLiteral("TForm35"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm35(ctx, main);
    });
}

void installAwardWindows(AppContext&, TForm1* main) {
    if (Form34) main->bindEntry(QStringLiteral("Control de Entidades DXCC"), [] { Form34->exec(); });
    if (Form35) main->bindEntry(QStringLiteral("Control de Divisiones CB"), [] { Form35->exec(); });
}

} // namespace zel
