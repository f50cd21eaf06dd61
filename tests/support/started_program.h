#pragma once
// The program as it starts: every window the start-up creates, wired as the program wires
// them, with the test seams; and a small log opened as "Abrir" opens one.
#include "app/program.h"
#include "app/startup.h"
#include "logbook/log_columns.h"
#include "logbook/log_files.h"
#include "logbook/log_grid.h"
#include "logbook/main_window.h"
#include "logbook/station_dialog.h"
#include "radio/digital/macro_editor.h"
#include "services/callbook/callbook_windows.h"
#include "services/cloud/cloud_windows.h"
#include "services/eqsl/eqsl_windows.h"
#include "services/mail/mail_dialog.h"
#include "support/test_app.h"

#include <QDir>

#include <memory>

namespace zel::test {

struct StartedProgram {
    TestApp app;
    std::unique_ptr<TForm1> main;

    // registerWindows() must have run once in the test program. The dialogs that would run
    // an event loop of their own only show, so nothing waits on one.
    StartedProgram() {
        StartupBlock block(app.ctx);
        block.pause = [](int) {};
        main.reset(block.run());
        wireWindows(app.ctx, main.get());
        showOnly(Form3);
        showOnly(Form14);
        showOnly(Form21);
        showOnly(Form22);
        showOnly(Form25);
        showOnly(Form26);
        showOnly(Form27);
        showOnly(Form42);
        showOnly(Form55);
    }
    template <class Dialog> static void showOnly(Dialog* d) {
        if (d) d->modalRunner = [](Dialog& shown) { shown.show(); };
    }
    ~StartedProgram() {
        if (main && main->isVisible()) {
            app.prompter.answerNext(Prompter::Answer::Yes);
            main->close();
        }
    }
    // Writes log `name` (a QSO per call) into the log folder.
    bool writeLog(const QString& name, const QStringList& calls) const {
        const QString logs = app.paths.logsDir();
        QDir().mkpath(logs);
        QList<LogRow> rows{LogGrid::titleRow()};
        for (const QString& call : calls) {
            LogRow r(kLogColumnCount);
            r[colNumeral] = QString::number(rows.size());
            r[colDistintivo] = call;
            rows << r;
        }
        rows << LogRow(kLogColumnCount);
        return writeHeader(logs + '/' + name + ".zlb", padHeader({name, "--", "EA4ZZ", "1", "EA4ZZ"})) &&
               saveGridDump(logs + '/' + name + ".zlg", rows, QList<int>(kLogColumnCount, 64));
    }
    // Log "Dx" of two QSOs, open.
    bool openLog() {
        return writeLog("Dx", {"EA4ZZ", "F5ABC"}) && main->openLogFile(app.paths.logsDir() + "/Dx.zlb");
    }
};

} // namespace zel::test
