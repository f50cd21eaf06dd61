#include "services/eqsl/eqsl_wiring.h"

#include "app/startup.h"
#include "logbook/grid_views_wiring.h"
#include "logbook/log_columns.h"
#include "logbook/log_grid_model.h"
#include "logbook/main_window.h"
#include "logbook/qso_editor.h"
#include "platform/app_context.h"
#include "platform/settings_keys.h"
#include "platform/settings_store.h"
#include "services/callbook/callbook_requests.h"
#include "services/callbook/callbook_windows.h"
#include "services/eqsl/eqsl_service.h"
#include "services/eqsl/eqsl_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QStatusBar>

namespace zel {

namespace {
constexpr auto kServiceName = "EqslService";
}

EqslService* eqslServiceOf(TForm1* main) {
    if (!main) return nullptr;
    if (auto* existing =
            main->findChild<EqslService*>(QLatin1String(kServiceName), Qt::FindDirectChildrenOnly))
        return existing;
    auto* service = new EqslService(main->context().settings, main->logbook(), main);
    service->setObjectName(QLatin1String(kServiceName));
    return service;
}

void registerEqslWindows() {
    StartupBlock::registerForm(QStringLiteral("TForm25"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm25(ctx, main);
    });
    StartupBlock::registerForm(QStringLiteral("TForm26"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm26(ctx, main, eqslServiceOf(main), main);
    });
    StartupBlock::registerForm(QStringLiteral("TForm27"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm27(ctx, main);
    });
}

EqslWiring::EqslWiring(AppContext& ctx, TForm1* main)
    : QObject(main), ctx_(ctx), main_(main), service_(eqslServiceOf(main)) {
    setObjectName(QStringLiteral("EqslWiring"));
    connect(service_, &EqslService::panelChanged, main, &TForm1::setPanelText);
    connect(&main->logbook(), &Logbook::qsoAdded, this,
            [this](int row) { lastAddedRowId_ = main_->logbook().grid().rowId(row); });
    connect(service_, &EqslService::uploadMarked, this, [this, main](int row) {
        // An earlier QSO's upload answering after a later add says nothing of that add.
        if (lastAddedRowId_ != 0 && main->logbook().grid().rowId(row) == lastAddedRowId_)
            main->setAddStatusText(QStringLiteral("QSO/eQSL Añadido"));
        // An editor open on that QSO shows the marks, so its save keeps them.
        if (Form5 && Form5->editedRow() == row) Form5->rowChangedElsewhere();
        main->dameconfirmados();
    });

    // The upload after an add, whatever the add's source: the QSO's own row and message
    // are taken now, so a later add cannot change what this one sends.
    connect(&main->logbook(), &Logbook::qsoAdded, this, [this](int row) {
        if (!main_->EnviareQSL1->isChecked() || slave()) return;
        if (main_->logbook().grid().cell(colBanda, row) == QLatin1String("11M")) return;
        EnviarleeQSLHilo(row, Form25 ? Form25->Edit3->text() : QString(), false);
    });
    connect(main->EnviareQSL1, &QAction::triggered, this, &EqslWiring::EnviareQSL1Click);
    // The panels leave mouse events to the bar, so one filter sees every double click.
    statusBar_ = main->statusBar();
    statusBar_->installEventFilter(this);

    if (LogGridViews* views = installGridViews(main)) {
        connect(views->menuItem(menuEnviarleEQSL), &QAction::triggered, this,
                &EqslWiring::EnviarleeQSL1Click);
        connect(views->menuItem(menuEQSLEnviada), &QAction::triggered, this, &EqslWiring::eQSLEnviada1Click);
        connect(views->menuItem(menuEQSLRecibida), &QAction::triggered, this,
                &EqslWiring::eQSLRecibida1Click);
        connect(views->menuItem(menuVerMyeQSL), &QAction::triggered, this, &EqslWiring::VerenMyeQSL1Click);
        connect(views->menuItem(menuEnviarleMyeQSL), &QAction::triggered, this,
                &EqslWiring::EnviarleMyeQSL1Click);
    }
    main->bindEntry(QStringLiteral("Acceso eQSL"), [] {
        if (Form25) Form25->openModal();
    });
    main->bindEntry(QStringLiteral("Gestión de eQSL"), [this] { SpeedButton2Click(); });
}

bool EqslWiring::slave() const {
    return main_->isSlave();
}

int EqslWiring::selectedRow() const {
    const QModelIndex index = main_->logView()->currentIndex();
    if (!index.isValid()) return -1;
    const int row = LogGridModel::gridRow(index.row());
    const LogGrid& grid = main_->logbook().grid();
    return row >= 1 && row <= grid.rowCount() - 2 ? row : -1;
}

void EqslWiring::EnviarleeQSLHilo(int row, const QString& message, bool fromMenu) {
    const EqslAccount account = Form25 ? Form25->account() : EqslAccount{};
    if (account.user.isEmpty()) {
        if (fromMenu && !main_->EnviareQSL1->isChecked() && Form25) Form25->openModal();
        return;
    }
    service_->upload(row, account, message);
}

void EqslWiring::EnviarleeQSL1Click() {
    const int row = selectedRow();
    if (row < 0) return;
    EnviarleeQSLHilo(row, QString(), true);
    main_->dameconfirmados();
}

void EqslWiring::markByHand(int column) {
    const int row = selectedRow();
    if (row < 0 || slave()) return;
    main_->logbook().grid().setCell(column, row, QStringLiteral("Y"));
    main_->dameconfirmados();
    main_->logbook().saveInBackground();
}

void EqslWiring::eQSLEnviada1Click() {
    markByHand(colEQSLEnviada);
}

void EqslWiring::eQSLRecibida1Click() {
    markByHand(colEQSLRecibida);
}

void EqslWiring::EnviareQSL1Click(bool ticked) {
    SettingsStore* s = ctx_.settings;
    const QString pass = s ? s->read(zel::keys::keQSLPass) : QString();
    const QString user = s ? s->read(zel::keys::keQSLUser) : QString();
    if (pass.isEmpty() || user.isEmpty()) {
        if (ctx_.prompter)
            ctx_.prompter->message(
                QStringLiteral("No se puede conectar a eQSL, compruebe la configuración..."),
                Prompter::Kind::Warning);
        if (Form42) Form42->openModal();
        return;
    }
    if (s) s->write(zel::keys::kSendeQSL, ticked ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

void EqslWiring::StatusBar1DblClick() {
    if (main_->panelText(3) != QLatin1String("ERROR eQSL") || !ctx_.prompter) return;
    ctx_.prompter->message(stripMarkup(service_->lastReply()).trimmed());
}

bool EqslWiring::eventFilter(QObject* watched, QEvent* event) {
    // Compared by the pointer kept: the filter also sees events while the window goes.
    if (event->type() == QEvent::MouseButtonDblClick && watched == statusBar_) StatusBar1DblClick();
    return QObject::eventFilter(watched, event);
}

void EqslWiring::SpeedButton2Click() {
    if (slave()) {
        if (ctx_.prompter)
            ctx_.prompter->message(QStringLiteral("En modo Esclavo no puedes utilizar esto..."));
        return;
    }
    if (Form26) Form26->openModal();
}

void EqslWiring::VerenMyeQSL1Click() {
    const int row = selectedRow();
    if (row < 0) return;
    const QUrl base = endpointsFromSettings(ctx_.settings).myEqslWeb;
    if (!base.isValid() || base.host().isEmpty()) {
        if (ctx_.prompter)
            ctx_.prompter->message(QStringLiteral("La página de MyeQSL no está configurada."),
                                   Prompter::Kind::Warning);
        return;
    }
    QString address = base.toString();
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    // The call goes in as it is stored; a "/" of a portable call stays a "/".
    const QString call = main_->logbook().grid().cell(colDistintivo, row);
    address += QStringLiteral("/qrzinfo.php?call=") +
               QString::fromLatin1(call.toUtf8().toPercentEncoding(QByteArrayLiteral("/")));
    if (ctx_.urlOpener) ctx_.urlOpener->open(address);
}

void EqslWiring::EnviarleMyeQSL1Click() {
    main_->dameconfirmados();
}

void installEqsl(AppContext& ctx, TForm1* main) {
    if (!main || main->findChild<EqslWiring*>(QStringLiteral("EqslWiring"), Qt::FindDirectChildrenOnly))
        return;
    new EqslWiring(ctx, main);
}

} // namespace zel
