#pragma once
// A station of a shared log in the test process: a main window with the program
// interface and log sharing, on free loopback ports.
#include "network/network_test_support.h"
#include "support/test_app.h"

#include "logbook/log_files.h"
#include "logbook/main_window.h"
#include "network/program_interface_wiring.h"
#include "network/sharing/log_sharing_wiring.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace zel::test {

constexpr int kWaitMs = 5000;
inline const QString kNoRemoteName = QStringLiteral(
    "No se conoce el nombre del log remoto revisa el nombre del log que tiene el Master abierto.");

struct Station {
    TestApp app;
    TForm1* main = nullptr;
    LogSharingWiring* sharing = nullptr;

    Station() {
        app.settings.write(SharingSettings::kPortKey, "0");
        app.settings.write(SharingSettings::kTransferPortKey, "0");
        app.settings.write(SharingSettings::kBindAddressKey, "127.0.0.1");
        main = new TForm1(app.ctx);
        installProgramInterface(main);
        sharing = installLogSharing(app.ctx, main);
    }
    ~Station() {
        main->logbook().writer().flush();
        delete main;
    }
    // The program stops without a word and starts again on the same folder (a crash, a
    // power cut), then opens `logName`: what it knows now comes from its files.
    void restart(const QString& logName) {
        main->logbook().writer().flush();
        delete main;
        main = new TForm1(app.ctx);
        installProgramInterface(main);
        sharing = installLogSharing(app.ctx, main);
        QVERIFY(main->openLogFile(app.paths.logsDir() + "/" + logName + ".zlb"));
    }
    LogGrid& grid() { return main->logbook().grid(); }
    QStringList calls() {
        QStringList out;
        for (int r = 1; r <= grid().qsoCount(); ++r)
            out << grid().cell(colDistintivo, r);
        return out;
    }
    // The QSOs whatever their order and numbers: what every station must agree on.
    QStringList contents() {
        QStringList out;
        for (int r = 1; r <= grid().qsoCount(); ++r) {
            QStringList cells;
            for (int c : {colDistintivo, colUTC, colFecha, colBanda, colModo, colRSTEnviado, colRSTRecibido,
                          colOperador, colLocator, colComentarios, colFrecuencia})
                cells << grid().cell(c, r);
            out << cells.join('|');
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    int rowOf(const QString& call) {
        const QList<int> rows = grid().rowsOfCall(call);
        return rows.size() == 1 ? rows.first() : -1;
    }
    void createLog(const QString& name) {
        const QString header = app.paths.logsDir() + "/" + name + ".zlb";
        const QStringList lines = padHeader({name, "--", "EA4ZZZ"});
        QVERIFY(writeHeader(header, lines));
        main->adoptNewLog(lines, header);
    }
    void add(const QString& call, const QString& time = QStringLiteral("10:15")) {
        QVERIFY(main->logbook().addQso(typedQso(call, time)).ok());
    }
    void becomeMaster() {
        main->Master1->trigger();
        QVERIFY(sharing->link().isMaster());
    }
    void pointAt(Station& master) {
        app.settings.write(SharingSettings::kPortKey,
                           QString::number(master.sharing->link().listeningPort()));
        app.settings.write(SharingSettings::kTransferPortKey,
                           QString::number(master.sharing->transferServer().port()));
    }
    // Joins `master`'s log, answering the IP dialog with its address and `logName`.
    void join(Station& master, const QString& logName) {
        pointAt(master);
        app.prompter.inputNext("127.0.0.1");
        app.prompter.inputNext(logName);
        QSignalSpy joined(sharing, &LogSharingWiring::joinFinished);
        main->Esclavo1->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(joined.size(), 1, kWaitMs);
    }
    // "Esclavo" again with the master's address remembered: no dialog.
    bool rejoin() {
        QSignalSpy joined(sharing, &LogSharingWiring::joinFinished);
        main->Esclavo1->trigger();
        if (!joined.wait(kWaitMs) && joined.isEmpty()) return false;
        return joined.first().first().toBool();
    }
};

} // namespace zel::test
