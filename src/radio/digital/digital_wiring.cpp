#include "radio/digital/digital_wiring.h"

#include "app/startup.h"
#include "logbook/main_window.h"
#include "radio/digital/digital_window.h"

void registerDigitalWindows() {
    zel::StartupBlock::registerForm(
        QStringLiteral("TForm11"),
        [](zel::AppContext& ctx, TForm1* main) -> QWidget* { return new TForm11(ctx, main, main); });
}

void installDigital(zel::AppContext& ctx, TForm1* main) {
    Q_UNUSED(ctx);
    if (!main || !Form11) return;
    main->bindEntry(QStringLiteral("&Mostrar"), [] { Form11->showFromMain(); });
    main->bindEntry(QStringLiteral("Modos Digitales"), [] { Form11->showFromMain(); });
}
