#include "app/program.h"

#include "app/about_dialog.h"
#include "app/contest_wiring.h"
#include "app/startup.h"
#include "logbook/log_dialog.h"
#include "logbook/main_window.h"
#include "logbook/open_log_dialog.h"
#include "platform/app_context.h"
#include "platform/gui/qt_seams.h"

#include <QApplication>
#include <QMetaObject>

namespace zel {

void registerWindows() {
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

void wireWindows(AppContext&, TForm1* main) {
    installContestScoring(main);
    if (Form19)
        main->openLogWindowHook = [] {
            Form19->exec();
        };
    if (Form16)
        main->bindEntry(QStringLiteral("&Acerca de..."), [] { Form16->exec(); });
}

int runProgram(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZEL Ridevav"));
    AppPaths paths = AppPaths::fromArguments(app.arguments());
    QtPrompter prompter;
    QString error;
    if (!paths.ensureHome(&error))
        prompter.message(error, Prompter::Kind::Error);
    SettingsStore settings;
    // A failure may be seen on a worker thread; the message is always shown on this one.
    settings.setFailureHandler([&prompter, &app](const QString&, const QString& message) {
        QMetaObject::invokeMethod(&app, [&prompter, message] { prompter.message(message, Prompter::Kind::Error); },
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
    main->show();
    const int rc = app.exec();
    delete main;
    return rc;
}

} // namespace zel
