#include "services/mail/mail_wiring.h"

#include "app/startup.h"
#include "logbook/main_window.h"
#include "services/mail/mail_dialog.h"

namespace zel {

void registerMailWindows() {
    StartupBlock::registerForm(QStringLiteral("TForm55"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm55(ctx, main, main);
    });
}

void installMail(AppContext& ctx, TForm1* main) {
    main->bindEntry(QStringLiteral("&Correo"), [&ctx] {
        if (ctx.prompter)
            ctx.prompter->message(QStringLiteral("Antes de enviar una QSL por correo, asegúrate que el "
                                                 "corresponsal acepta este tipo de confirmación."));
        if (Form55) Form55->openModal();
    });
}

} // namespace zel
