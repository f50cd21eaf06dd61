#include "radio/cat/cat_wiring.h"

#include "app/startup.h"
#include "logbook/main_window.h"
#include "platform/gui/window_showing.h"
#include "radio/cat/cat_window.h"
#include "radio/cat/transceiver_dialog.h"

#include <QEvent>
#include <QStatusBar>

namespace {

// The main window's close stores the panel's place while it is on screen.
class CatPositionKeeper : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && Form13 && Form13->isVisible()) Form13->storePosition();
        return QObject::eventFilter(watched, event);
    }
};

void openTransceiverDialog() {
    if (!Form12) return;
    Form12->loadChoice();
    zel::showOrBringBack(Form12);
}

} // namespace

void registerCatWindows() {
    using zel::AppContext;
    zel::StartupBlock::registerForm(QStringLiteral("TForm12"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm12(ctx, main, main);
    });
    zel::StartupBlock::registerForm(QStringLiteral("TForm13"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm13(ctx, main, main);
    });
}

void installCat(zel::AppContext& ctx, TForm1* main) {
    Q_UNUSED(ctx);
    if (!main) return;
    main->bindEntry(QStringLiteral("&Configurar CAT"), [] { openTransceiverDialog(); });
    // The digital-modes menu opens the same dialog, unless its own window took the entry.
    if (QAction* a = main->entries.value(QStringLiteral("&Configuración")); a && !a->isEnabled())
        main->bindEntry(QStringLiteral("&Configuración"), [] { openTransceiverDialog(); });
    main->bindEntry(QStringLiteral("Control del Transceptor"), [main] {
        if (Form12 && Form13 && Form12->transceiverIndex() == 2) {
            Form13->connectFromToolbar();
            return;
        }
        // Nothing to link yet: tell where the rig is set up instead of doing nothing.
        main->statusBar()->showMessage(kCatNotChosenText, 10000);
    });
    main->addLinkCheck(TForm1::Link::Cat, [] { return Form13 && Form13->conectado; });
    main->installEventFilter(new CatPositionKeeper(main));
}
