/*
 * Joins the promotion display (TForm7) and its control panel (TForm8) to the program.
 * registerPromotionWindows gives the startup block a factory for each form, and installPromotion
 * binds two menu entries that show a form or bring it back.
 */
#include "radio/promotion/promotion_wiring.h"

#include "app/startup.h"
#include "logbook/main_window.h"
#include "platform/gui/window_showing.h"
#include "radio/promotion/promotion_display.h"
#include "radio/promotion/promotion_panel.h"

void registerPromotionWindows() {
    // Owned by the main window: closing it ends the program with these open, and takes them along.
    zel::StartupBlock::registerForm(
        QStringLiteral("TForm7"),
        [](zel::AppContext& ctx, TForm1* main) -> QWidget* { return new TForm7(ctx, main, main); });
    zel::StartupBlock::registerForm(
        QStringLiteral("TForm8"),
        [](zel::AppContext& ctx, TForm1* main) -> QWidget* { return new TForm8(ctx, main, main); });
}

void installPromotion(zel::AppContext& ctx, TForm1* main) {
    Q_UNUSED(ctx);
    // The lambdas capture nothing and read Form8 and Form7 only when the entry is chosen, so they
    // use whatever those globals hold at that moment.
    main->bindEntry(QStringLiteral("&Control"), [] { zel::showOrBringBack(Form8); });
    main->bindEntry(QStringLiteral("&Pantalla"), [] { zel::showOrBringBack(Form7); });
}
