#include "interchange/interchange_wiring.h"

#include "app/startup.h"
#include "interchange/export_window.h"
#include "interchange/import_preview_window.h"
#include "interchange/import_progress_window.h"
#include "logbook/main_window.h"
#include "platform/gui/window_showing.h"

namespace zel {

namespace {

bool logIsOpen(AppContext& ctx, TForm1* main) {
    if (main->logbook().session().isOpen()) return true;
    ctx.prompter->message(QStringLiteral("No hay ningún log abierto."), Prompter::Kind::Warning);
    return false;
}

// A second import while the preview of the first is open would clear rows the user is
// still choosing from; it is refused and the open preview brought forward.
bool previewIsFree(AppContext& ctx, QWidget* preview) {
    if (!preview->isVisible()) return true;
    ctx.prompter->message(
        QStringLiteral("Ya hay una importación en curso. Termínala o cancélala antes de empezar "
                       "otra."),
        Prompter::Kind::Warning);
    showOrBringBack(preview);
    return false;
}

// Stations sharing the log address its rows by index, and imported rows would reach
// none of them.
bool notShared(AppContext& ctx, TForm1* main) {
    if (!main->isSharing()) return true;
    ctx.prompter->message(QStringLiteral("No se puede importar mientras el log se comparte con otras "
                                         "estaciones."),
                          Prompter::Kind::Warning);
    return false;
}

} // namespace

void registerInterchangeWindows() {
    StartupBlock::registerForm(QStringLiteral("TForm38"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm38(ctx, main, main);
    });
    StartupBlock::registerForm(QStringLiteral("TForm40"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm40(ctx, main, main);
    });
    StartupBlock::registerForm(QStringLiteral("TForm6"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm6(ctx, main, main);
    });
    StartupBlock::registerForm(QStringLiteral("TForm9"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm9(ctx, main, main);
    });
    StartupBlock::registerForm(QStringLiteral("TForm10"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm10(ctx, main, main);
    });
}

void startAdifImport(AppContext& ctx, TForm1* main) {
    if (!Form6 || !Form38 || !logIsOpen(ctx, main) || !notShared(ctx, main) || !previewIsFree(ctx, Form6))
        return;
    const QString path = ctx.prompter->openFileName(QStringLiteral("Importar ADIF al log"),
                                                    QStringLiteral("Fichero ADIF (*.adi)|*.adi"));
    if (path.isEmpty()) return;
    ficheroImportar = path;
    Form6->limpiaimporta();
    Form38->FormShow();
}

void startCabrilloImport(AppContext& ctx, TForm1* main) {
    if (!Form10 || !Form40 || !logIsOpen(ctx, main) || !notShared(ctx, main) || !previewIsFree(ctx, Form10))
        return;
    const QString path = ctx.prompter->openFileName(QStringLiteral("Importar cabrillo"),
                                                    QStringLiteral("Fichero Cabrillo (*.log)|*.log"));
    if (path.isEmpty()) return;
    Form10->limpiaimporta();
    ficheroImportar = path;
    Form40->FormShow();
}

void installInterchange(AppContext& ctx, TForm1* main) {
    if (Form9) main->bindEntry(QStringLiteral("&Exportar Log"), [] { Form9->openModal(); });
    main->bindEntry(QStringLiteral("Importar &ADIF"), [&ctx, main] { startAdifImport(ctx, main); });
    main->bindEntry(QStringLiteral("I&mportar Cabrillo"), [&ctx, main] { startCabrilloImport(ctx, main); });
}

} // namespace zel
