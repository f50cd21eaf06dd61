#include "app/program.h"

#include "app/about_dialog.h"
#include "app/contest_wiring.h"
#include "app/entity_wiring.h"
#include "app/program_folder_lock.h"
#include "app/signal_close.h"
#include "app/startup.h"
#include "contest/definitions/contest_definition_buttons.h"
#include "entities/entity_holder_window.h"
#include "entities/locator_calculator.h"
#include "interchange/interchange_wiring.h"
#include "logbook/grid_views_wiring.h"
#include "logbook/log_dialog.h"
#include "logbook/main_window.h"
#include "logbook/open_log_dialog.h"
#include "logbook/qso_editor.h"
#include "logbook/station_dialog.h"
#include "network/program_interface_wiring.h"
#include "network/sharing/log_sharing_wiring.h"
#include "platform/app_context.h"
#include "platform/gui/qt_seams.h"
#include "platform/gui/window_positions.h"
#include "platform/program_locale.h"
#include "printing/printing_wiring.h"
#include "radio/cat/cat_window.h"
#include "radio/cat/cat_wiring.h"
#include "radio/digital/digital_wiring.h"
#include "radio/digital/macro_wiring.h"
#include "radio/promotion/promotion_wiring.h"
#include "services/backup/local_backup.h"
#include "services/callbook/callbook_wiring.h"
#include "services/cloud/cloud_windows.h"
#include "services/cluster/cluster_window.h"
#include "services/cluster/cluster_wiring.h"
#include "services/dxcc_panel/award_windows.h"
#include "services/eqsl/eqsl_wiring.h"
#include "services/mail/mail_wiring.h"

#include <QApplication>
#include <QMetaObject>

namespace zel {

namespace {

// Once the program is ending on a signal nobody is there to answer: no box is shown and every
// question is taken as cancelled, so the close goes through without waiting. Messages go to
// standard error instead.
class SignalAwarePrompter : public QtPrompter {
  public:
    const SignalClose* closer = nullptr;
    void message(const QString& text, Kind kind = Kind::Information) override {
        if (!ending()) return QtPrompter::message(text, kind);
        qWarning("%s", qPrintable(text));
    }
    void titledMessage(const QString& title, const QString& text, Kind kind) override {
        if (!ending()) return QtPrompter::titledMessage(title, text, kind);
        qWarning("%s: %s", qPrintable(title), qPrintable(text));
    }
    bool question(const QString& text, Answer defaultAnswer = Answer::Yes) override {
        return !ending() && QtPrompter::question(text, defaultAnswer);
    }
    Answer questionWithCancel(const QString& text) override {
        return ending() ? Answer::Cancel : QtPrompter::questionWithCancel(text);
    }
    bool inputText(const QString& title, const QString& label, QString& value) override {
        return !ending() && QtPrompter::inputText(title, label, value);
    }
    QString openFileName(const QString& title, const QString& filter, const QString& dir = {}) override {
        return ending() ? QString() : QtPrompter::openFileName(title, filter, dir);
    }
    QString saveFileName(const QString& title, const QString& filter,
                         const QString& suggested = {}) override {
        return ending() ? QString() : QtPrompter::saveFileName(title, filter, suggested);
    }
    QString saveFileNameCallerConfirms(const QString& title, const QString& filter,
                                       const QString& suggested = {}) override {
        return ending() ? QString() : QtPrompter::saveFileNameCallerConfirms(title, filter, suggested);
    }

  private:
    bool ending() const { return closer && closer->ending(); }
};

} // namespace

void registerWindows() {
    registerGridViewWindows();
    registerMailWindows();
    registerClusterWindows();
    registerContestDefinitionWindows();
    registerPrintingWindows();
    registerPromotionWindows();
    registerAwardWindows();
    registerInterchangeWindows();
    registerCatWindows();
    registerCallbookWindows();
    registerEqslWindows();
    registerCloudWindows();
    registerDigitalWindows();
    registerMacroWindows();
    StartupBlock::registerForm(QStringLiteral("TForm2"),
                               [](AppContext& ctx, TForm1*) -> QWidget* { return new TForm2(ctx); });
    StartupBlock::registerForm(QStringLiteral("TForm3"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm3(ctx, main);
    });
    StartupBlock::registerForm(QStringLiteral("TForm54"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm54(ctx, main);
    });
    StartupBlock::registerForm(QStringLiteral("TForm4"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm4(ctx, main);
    });
    StartupBlock::registerForm(QStringLiteral("TForm19"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm19(ctx, main);
    });
    StartupBlock::registerForm(QStringLiteral("TForm16"), [](AppContext&, TForm1* main) -> QWidget* {
        return new TForm16(main ? main->styleName() : QStringLiteral("Windows"), main);
    });
}

void wireWindows(AppContext& ctx, TForm1* main) {
    installEntities(ctx, main);
    installGridViews(main);
    installMail(ctx, main);
    installCluster(ctx, main);
    installContestDefinitions(ctx, main);
    installPrinting(ctx, main);
    installPromotion(ctx, main);
    installAwardWindows(ctx, main);
    installLocalBackup(ctx, main);
    installInterchange(ctx, main);
    installLogSharing(ctx, main);
    installCat(ctx, main);
    installCallbooks(ctx, main);
    installEqsl(ctx, main);
    installCloud(ctx, main);
    installDigital(ctx, main);
    installMacros(ctx, main);
    if (Form33 && Form13)
        Form33->tuneRigHook = [](qint64 hz) {
            if (Form13->conectado && Form13->OmniRig) Form13->OmniRig->SetSimplexMode(hz);
        };
    if (ProgramInterfaceWiring* api = installProgramInterface(main)) {
        QObject::connect(main, &TForm1::logOpened, api, [api] { api->activateApiIfWanted(); });
        if (Form5) {
            QObject::connect(Form5, &TForm5::editSaved, main,
                             [main](int row, const QsoEditorFields&) { sendSyncEdit(main, row); });
            QObject::connect(Form5, &TForm5::awardsListChanged, main,
                             [main](const QStringList& names) { sendSyncAwards(main, names); });
        }
    }
    installContestScoring(main, [](const QString& call) {
        if (!Form2) return QString();
        const int r = Form2->tables().findDxccRow(call);
        return r < 0 ? QString() : Form2->tables().entityRow(r)[entDxcc];
    });
    if (Form19) QObject::connect(main, &TForm1::openLogWindowRequested, Form19, [] { Form19->exec(); });
    if (Form16) main->bindEntry(QStringLiteral("&Acerca de..."), [] { Form16->exec(); });
}

int runProgram(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZEL Ridevav"));
    installDialogsOverStayOnTop(&app);
    installWindowPlacement(&app);
    // Qt's own buttons and dialogs (Sí/No, Cancelar, file dialogs) speak the program's language.
    installQtSpanishTranslations(app);
    AppPaths paths = AppPaths::fromArguments(app.arguments());
    SignalAwarePrompter prompter;
    QString error;
    if (!paths.ensureHome(&error)) prompter.message(error, Prompter::Kind::Error);
    const auto folderLock = claimProgramFolder(paths, prompter);
    if (!folderLock) return 1;
    SettingsStore settings;
    // A file that cannot be read may be met on a worker thread; the message is always shown
    // on this one. Failed saves are followed by the main window's mark of unsaved files.
    settings.setFailureHandler([&prompter, &app](const QString&, const QString& message) {
        QMetaObject::invokeMethod(
            &app, [&prompter, message] { prompter.message(message, Prompter::Kind::Error); },
            Qt::QueuedConnection);
    });
    settings.open(paths.settingsFile());
    SystemClock clock;
    TrayNotifier notifier;
    DesktopUrlOpener opener;
    AppContext ctx{&paths, &settings, &prompter, &clock, &notifier, &opener};

    registerWindows();
    StartupBlock block(ctx);
    TForm1* main = block.run();
    prompter.setParentWidget(main);
    wireWindows(ctx, main);
    // Ended by a signal: the transmitter is unkeyed first, then the main window's own close
    // saves what it saves, its questions taken as cancelled, and the program ends.
    SignalClose signalClose([main] {
        if (Form13) Form13->FormClose();
        main->close();
        if (main->isVisible()) main->leaveUnasked();
        QCoreApplication::quit();
    });
    prompter.closer = &signalClose;
    main->show();
    // The station's own data is needed by distances and exports: ask for it before work.
    // Leaving that dialog without a station ends the program, writing nothing.
    if (Form3 && !Form3->requireStationData()) {
        main->leaveUnasked();
        delete main;
        return 0;
    }
    const int rc = app.exec();
    delete main;
    return rc;
}

} // namespace zel
