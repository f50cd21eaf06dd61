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
#include "platform/gui/window_showing.h"
#include "services/callbook/callbook_windows.h"
#include "services/callbook/callbooks.h"

#include <QNetworkInformation>
#include <QPointer>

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
    const QModelIndex index = main->logView()->currentIndex();
    return index.isValid() ? LogGridModel::gridRow(index.row()) : -1;
}

void openStationPage(AppContext& ctx, const QUrl& base, const QString& call) {
    if (!ctx.urlOpener || call.trimmed().isEmpty()) return;
    ctx.urlOpener->open(base.toString() + QString::fromLatin1(QUrl::toPercentEncoding(call.trimmed())));
}

void showLocator(TForm1* main, const QString& locator) {
    auto* panel = main->findChild<ContactoActualPanel*>();
    if (!panel) return;
    panel->Label6->setText(locator);
    if (Form3)
        panel->Label7->setText(dameDistanciaLocator(locator, Form3->Edit13->text(), Form3->Edit14->text()));
}

void editorLookup(Callbooks* callbooks, TForm1* main) {
    if (!Form5 || !main) return;
    // The QSO the editor shows now; a reply that comes once the editor shows another QSO,
    // or another call, is dropped.
    const int row = Form5->filaEditada;
    const quint64 rowId = main->logbook().grid().rowId(row);
    // What the fields hold as the look-up is asked: a field the user changes while the
    // reply travels keeps what the user typed.
    const QsoEditorFields asked = Form5->fields();
    QPointer<TForm1> window(main);
    callbooks->lookupForEditor(
        asked.call, asked.band, Form5, [row, rowId, window, asked](const EditorLookup& result) {
            if (!result.replied || !Form5 || !window) return;
            if (Form5->Edit1->text().trimmed().compare(result.call, Qt::CaseInsensitive) != 0) return;
            if (Form5->filaEditada != row || window->logbook().grid().rowId(row) != rowId) return;
            QsoEditorFields replied = asked;
            QString* fields[] = {&replied.name,    &replied.address1, &replied.address2, &replied.postalCode,
                                 &replied.country, &replied.locator,  &replied.email,    &replied.qslInfo};
            // Only the fields a reply filled change.
            for (int i = 0; i < 8; ++i)
                if (!result.cells.value(i).isEmpty()) *fields[i] = result.cells.value(i);
            Form5->applyArrivedValues(asked, replied, asked);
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

CallbookWiring::CallbookWiring(AppContext& ctx, TForm1* main)
    : QObject(main), ctx_(ctx), main_(main), cb_(callbooksOf(main)) {
    setObjectName(QStringLiteral("CallbookWiring"));
    using S = CallbookService;
    Callbooks* cb = cb_;

    connect(cb, &Callbooks::panelChanged, main, &TForm1::setPanelText);
    connect(cb, &Callbooks::switchChanged, this, [main](int service, bool on) {
        QAction* item = service == int(S::HamQTH) ? main->DatosHamQTH1 : main->DatosQRZ1;
        const QSignalBlocker block(item);
        item->setChecked(on);
    });
    connect(main->DatosHamQTH1, &QAction::triggered, this, &CallbookWiring::DatosdeQRZcom1Click);
    connect(main->DatosQRZ1, &QAction::triggered, this, &CallbookWiring::DatosdeQRZcom2Click);
    connect(cb, &Callbooks::busyChanged, this, [](bool busy) {
        if (Form43) Form43->setVisible(busy);
    });
    connect(cb, &Callbooks::loginFailed, this, [this](const QString& text) {
        if (ctx_.prompter) ctx_.prompter->message(text, Prompter::Kind::Confirmation);
    });
    connect(cb, &Callbooks::accountMissing, this, [](int service) {
        if (Form42) Form42->openForSwitch(service);
    });
    connect(cb, &Callbooks::accountRefused, this, [this](int service, const QString& text) {
        if (ctx_.prompter) ctx_.prompter->message(text, Prompter::Kind::Warning);
        if (Form42) Form42->openForSwitch(service);
    });
    connect(cb, &Callbooks::clubFlagChanged, this, [main](int flag) { main->conexion_zel = flag; });
    connect(cb, &Callbooks::locatorFound, this, [main](const QString& l) { showLocator(main, l); });
    // A look-up's change of a row travels to the sharing stations as an edit would.
    connect(cb, &Callbooks::rowFilled, this, [main](int row) { sendSyncEdit(main, row); });

    // The look-ups after an add, and after an edit (the editor's or another station's).
    Logbook* book = &main->logbook();
    connect(book, &Logbook::qsoAdded, cb, [cb](int row) { cb->lookupAfterChange(row); });
    connect(book, &Logbook::qsoReplaced, cb, [cb](int row) {
        if (!cb->applying()) cb->lookupAfterChange(row);
    });

    // Start-up logins when the window is first shown; the switches keep their state.
    main->callbookLoginHook = [cb] { cb->startupLogins(); };

    // Reconnection cycle: one run at a time, the next 5 s after the last ended.
    cb->clubPasswordFieldFilled = [] { return Form21 && !Form21->Edit2->text().isEmpty(); };
    connect(&main->Timer5, &QTimer::timeout, this, &CallbookWiring::Timer5Timer);
    connect(cb, &Callbooks::reconnectFinished, this, &CallbookWiring::ReconexionTerminada);
    main->Timer5.start();

    if (LogGridViews* views = installGridViews(main)) {
        connect(views->menuItem(menuDescargarInfoHamQTH), &QAction::triggered, this,
                &CallbookWiring::DescargarInfo1Click);
        connect(views->menuItem(menuDescargarInfoQRZ), &QAction::triggered, this,
                &CallbookWiring::DescargarInfoQRZcom1Click);
        connect(views->menuItem(menuVerQRZ), &QAction::triggered, this, &CallbookWiring::QRZcom1Click);
        connect(views->menuItem(menuVerHamQTH), &QAction::triggered, this, &CallbookWiring::HamQTHcom1Click);
    }
    connect(main, &TForm1::stationPageRequested, this, &CallbookWiring::SpeedButton10Click);
    if (Form5) connect(Form5, &TForm5::downloadInfoRequested, this, [cb, main] { editorLookup(cb, main); });
    main->bindEntry(QStringLiteral("Descarga Masiva de DB"), [this] { DescargaMasivadeQRZ1Click(); });
    main->bindEntry(QStringLiteral("Servicios Externos"), [] {
        if (Form42) Form42->openModal();
    });
    main->bindEntry(QStringLiteral("Acceso ZEL"), [] {
        if (Form21) Form21->openModal();
    });
}

void CallbookWiring::DatosdeQRZcom1Click(bool ticked) {
    cb_->setSwitch(CallbookService::HamQTH, ticked);
}

void CallbookWiring::DatosdeQRZcom2Click(bool ticked) {
    cb_->setSwitch(CallbookService::QRZ, ticked);
}

void CallbookWiring::DescargarInfo1Click() {
    cb_->lookupGridRow(CallbookService::HamQTH, selectedRow(main_));
}

void CallbookWiring::DescargarInfoQRZcom1Click() {
    cb_->lookupGridRow(CallbookService::QRZ, selectedRow(main_));
}

QString CallbookWiring::selectedCall() const {
    const int row = selectedRow(main_);
    const LogGrid& grid = main_->logbook().grid();
    return row >= 1 && row <= grid.rowCount() - 2 ? grid.cell(colDistintivo, row) : QString();
}

void CallbookWiring::QRZcom1Click() {
    openStationPage(ctx_, cb_->endpoints().qrzWeb, selectedCall());
}

void CallbookWiring::HamQTHcom1Click() {
    openStationPage(ctx_, cb_->endpoints().hamQthWeb, selectedCall());
}

void CallbookWiring::SpeedButton10Click() {
    const CallbookEndpoints e = cb_->endpoints();
    if (main_->entryPanel().band() != QLatin1String("11M")) {
        openStationPage(ctx_, e.qrzWeb, main_->entryPanel().callsign());
    } else if (e.myEqslWeb.isEmpty()) {
        if (ctx_.prompter)
            ctx_.prompter->message(QStringLiteral("La página de MyeQSL no está configurada."),
                                   Prompter::Kind::Warning);
    } else {
        openStationPage(ctx_, e.myEqslWeb.resolved(QUrl(QStringLiteral("qrzinfo.php?call="))),
                        main_->entryPanel().callsign());
    }
}

void CallbookWiring::DescargaMasivadeQRZ1Click() {
    if (!Form47 || !ctx_.prompter) return;
    if (ctx_.prompter->question(
            QStringLiteral("Dependiendo de la cantidad de QSOs este proceso puede tardar; podrá "
                           "detenerlo en cualquier momento con \"Cancelar\". ¿Deseas continuar?...")))
        showOrBringBack(Form47);
}

void CallbookWiring::Timer5Timer() {
    main_->Timer5.stop();
    cb_->reconnectTick();
}

void CallbookWiring::ReconexionTerminada() {
    main_->Timer5.start();
}

void installCallbooks(AppContext& ctx, TForm1* main) {
    if (!main ||
        main->findChild<CallbookWiring*>(QStringLiteral("CallbookWiring"), Qt::FindDirectChildrenOnly))
        return;
    new CallbookWiring(ctx, main);
}

} // namespace zel
