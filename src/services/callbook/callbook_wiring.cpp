#include "services/callbook/callbook_wiring.h"

#include "app/startup.h"
#include "entities/contact_panel.h"
#include "entities/distance_texts.h"
#include "logbook/grid_views_wiring.h"
#include "logbook/log_columns.h"
#include "logbook/log_grid_model.h"
#include "logbook/main_window.h"
#include "logbook/qso_editor.h"
#include "logbook/station_dialog.h"
#include "network/program_interface_wiring.h"
#include "platform/app_context.h"
#include "services/callbook/callbook_windows.h"
#include "services/callbook/callbooks.h"

#include <QNetworkInformation>

namespace zel {

namespace {

constexpr auto kCallbooksName = "Callbooks";

// Reachability as the desktop's network service reports it; on line when it cannot tell.
bool systemSaysOnline() {
    static const bool loaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    const QNetworkInformation* info = loaded ? QNetworkInformation::instance() : nullptr;
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

int selectedRow(TForm1* main) {
    const QModelIndex index = main->StringGrid1->currentIndex();
    return index.isValid() ? LogGridModel::gridRow(index.row()) : -1;
}

void openStationPage(AppContext& ctx, const QUrl& base, const QString& call) {
    if (!ctx.urlOpener || call.trimmed().isEmpty()) return;
    ctx.urlOpener->open(base.toString() + QString::fromLatin1(QUrl::toPercentEncoding(call.trimmed())));
}

void showLocator(TForm1* main, const QString& locator) {
    auto* panel =
        main->ContactPanelHost ? main->ContactPanelHost->findChild<ContactoActualPanel*>() : nullptr;
    if (!panel) return;
    panel->Label6->setText(locator);
    if (Form3)
        panel->Label7->setText(dameDistanciaLocator(locator, Form3->Edit13->text(), Form3->Edit14->text()));
}

void editorLookup(Callbooks* callbooks) {
    if (!Form5) return;
    QLineEdit* fields[] = {Form5->Edit5, Form5->Edit6,  Form5->Edit7,  Form5->Edit8,
                           Form5->Edit9, Form5->Edit10, Form5->Edit11, Form5->Edit12};
    ContactCells current;
    for (QLineEdit* e : fields)
        current << e->text();
    callbooks->lookupForEditor(Form5->Edit1->text(), Form5->ComboBox1->currentText(), current, Form5,
                               [fields](const EditorLookup& result) {
                                   if (!result.replied) return;
                                   for (int i = 0; i < 8; ++i)
                                       fields[i]->setText(result.cells.value(i));
                               });
}

} // namespace

Callbooks* callbooksOf(TForm1* main) {
    if (!main) return nullptr;
    if (auto* existing =
            main->findChild<Callbooks*>(QLatin1String(kCallbooksName), Qt::FindDirectChildrenOnly))
        return existing;
    AppContext& ctx = main->context();
    auto* callbooks = new Callbooks(ctx.settings, ctx.clock, main->logbook(), main);
    callbooks->setObjectName(QLatin1String(kCallbooksName));
    callbooks->setOnlineProbe(&systemSaysOnline);
    return callbooks;
}

void registerCallbookWindows() {
    StartupBlock::registerForm(QStringLiteral("TForm47"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm47(ctx, main, main);
    });
    StartupBlock::registerForm(QStringLiteral("TForm42"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm42(ctx, main, main);
    });
    StartupBlock::registerForm(QStringLiteral("TForm43"),
                               [](AppContext&, TForm1* main) -> QWidget* { return new TForm43(main); });
    StartupBlock::registerForm(QStringLiteral("TForm21"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm21(ctx, main, main);
    });
}

void installCallbooks(AppContext& ctx, TForm1* main) {
    if (!main) return;
    Callbooks* cb = callbooksOf(main);
    using S = CallbookService;

    QObject::connect(cb, &Callbooks::panelChanged, main, &TForm1::setPanelText);
    QObject::connect(cb, &Callbooks::switchChanged, main, [main](int service, bool on) {
        QAction* item = service == int(S::HamQTH) ? main->DatosHamQTH1 : main->DatosQRZ1;
        const QSignalBlocker block(item);
        item->setChecked(on);
    });
    QObject::connect(main->DatosHamQTH1, &QAction::triggered, cb,
                     [cb](bool on) { cb->setSwitch(S::HamQTH, on); });
    QObject::connect(main->DatosQRZ1, &QAction::triggered, cb, [cb](bool on) { cb->setSwitch(S::QRZ, on); });
    QObject::connect(cb, &Callbooks::busyChanged, main, [](bool busy) {
        if (!Form43) return;
        if (busy && Form43->parentWidget())
            Form43->move(Form43->parentWidget()->geometry().center() - Form43->rect().center());
        Form43->setVisible(busy);
    });
    QObject::connect(cb, &Callbooks::loginFailed, main, [&ctx](const QString& text) {
        if (ctx.prompter) ctx.prompter->message(text, Prompter::Kind::Confirmation);
    });
    QObject::connect(cb, &Callbooks::accountMissing, main, [](int) {
        if (Form42) Form42->openModal();
    });
    QObject::connect(cb, &Callbooks::clubFlagChanged, main, [main](int flag) { main->conexion_zel = flag; });
    QObject::connect(cb, &Callbooks::locatorFound, main, [main](const QString& l) { showLocator(main, l); });
    // A look-up's change of a row travels to the sharing stations as an edit would.
    QObject::connect(cb, &Callbooks::rowFilled, main, [main](int row) { sendSyncEdit(main, row); });

    // The look-ups after an add, and after an edit (the editor's or another station's).
    Logbook* book = &main->logbook();
    QObject::connect(book, &Logbook::qsoAdded, cb, [cb](int row) { cb->lookupAfterChange(row); });
    QObject::connect(book, &Logbook::qsoReplaced, cb, [cb](int row) {
        if (!cb->applying()) cb->lookupAfterChange(row);
    });

    // Start-up logins when the window is first shown; the switches keep their state.
    main->callbookLoginHook = [cb] { cb->startupLogins(); };

    // Reconnection cycle: one run at a time, the next 5 s after the last ended.
    cb->clubPasswordFieldFilled = [] { return Form21 && !Form21->Edit2->text().isEmpty(); };
    QObject::connect(&main->Timer5, &QTimer::timeout, cb, [main, cb] {
        main->Timer5.stop();
        cb->reconnectTick();
    });
    QObject::connect(cb, &Callbooks::reconnectFinished, main, [main] { main->Timer5.start(); });
    main->Timer5.start();

    // Grid pop-up items and web pages.
    if (LogGridViews* views = installGridViews(main)) {
        QObject::connect(views->menuItem(menuDescargarInfoHamQTH), &QAction::triggered, cb,
                         [main, cb] { cb->lookupGridRow(S::HamQTH, selectedRow(main)); });
        QObject::connect(views->menuItem(menuDescargarInfoQRZ), &QAction::triggered, cb,
                         [main, cb] { cb->lookupGridRow(S::QRZ, selectedRow(main)); });
        QObject::connect(views->menuItem(menuVerQRZ), &QAction::triggered, cb, [&ctx, main, cb] {
            const int row = selectedRow(main);
            if (row >= 1 && row <= main->logbook().grid().rowCount() - 2)
                openStationPage(ctx, cb->endpoints().qrzWeb, main->logbook().grid().cell(colDistintivo, row));
        });
        QObject::connect(views->menuItem(menuVerHamQTH), &QAction::triggered, cb, [&ctx, main, cb] {
            const int row = selectedRow(main);
            if (row >= 1 && row <= main->logbook().grid().rowCount() - 2)
                openStationPage(ctx, cb->endpoints().hamQthWeb,
                                main->logbook().grid().cell(colDistintivo, row));
        });
    }
    QObject::connect(main->SpeedButton10, &QPushButton::clicked, cb, [&ctx, main, cb] {
        const CallbookEndpoints e = cb->endpoints();
        if (main->ComboBox1->currentText() != QLatin1String("11M")) {
            openStationPage(ctx, e.qrzWeb, main->Edit1->text());
        } else if (e.myEqslWeb.isEmpty()) {
            if (ctx.prompter)
                ctx.prompter->message(QStringLiteral("La página de MyeQSL no está configurada."),
                                      Prompter::Kind::Warning);
        } else {
            openStationPage(ctx, e.myEqslWeb.resolved(QUrl(QStringLiteral("qrzinfo.php?call="))),
                            main->Edit1->text());
        }
    });

    if (Form5) QObject::connect(Form5, &TForm5::downloadInfoRequested, cb, [cb] { editorLookup(cb); });

    main->bindEntry(QStringLiteral("Descarga Masiva de DB"), [&ctx] {
        if (!Form47 || !ctx.prompter) return;
        if (ctx.prompter->question(QStringLiteral("Dependiendo de la cantidad de QSOs este proceso puede "
                                                  "tardar y una vez haya comenzado no se podrá "
                                                  "detener hasta que finalice. ¿Deseas continuar?...")))
            Form47->show();
    });
    main->bindEntry(QStringLiteral("Acceso ZEL"), [] {
        if (Form21) Form21->openModal();
    });
}

} // namespace zel
