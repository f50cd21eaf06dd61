// The main window offscreen with a generated 100,000-QSO log open: resident memory,
// one add through the entry panel (interface-thread time, ordinary log) and one
// keystroke of a callsign (duplicate and partial-call check with the list refresh).
// Medians of 5 runs; memory is measured in 5 fresh processes.
#include "bench_support.h"
#include "common/synthetic_log.h"
#include "logbook/log_files.h"
#include "logbook/main_window.h"
#include "support/main_controls.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringListModel>

#include <cstring>

using namespace zel;
using namespace zel::bench;

namespace {

// A log where a share of the stations have calls starting with `prefix`, so that typing
// those two characters matches tens of thousands of rows.
QList<LogRow> withCommonPrefix(QList<LogRow> rows, const QString& prefix, int percent) {
    for (qsizetype r = 1; r + 1 < rows.size(); ++r) {
        QString& call = rows[r][colDistintivo];
        if (int(qHash(call, 7) % 100) >= percent) continue;
        qsizetype digit = 0;
        while (digit < call.size() && !call[digit].isDigit())
            ++digit;
        call = prefix + call.mid(digit);
    }
    return rows;
}

void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Opens `rows` in the window the way the log dialog does; the data file goes to `dir`.
void openLog(TForm1& main, const QList<LogRow>& rows, const QString& dir) {
    LogSession& s = main.logbook().session();
    s.header = padHeader(
        {QStringLiteral("SINTETICO"), QStringLiteral("--"), QStringLiteral("EA4ZZ"), QStringLiteral("0")});
    s.headerPath = dir + QStringLiteral("/SINTETICO.zlb");
    s.rutaLog = dataPathForHeader(s.headerPath);
    main.logbook().grid().replaceAll(rows);
    main.setEntryPanelEnabled(true);
    main.Button1Click();
}

int runMemoryChild(int argc, char** argv) {
    QApplication app(argc, argv);
    BenchContext bc;
    QString path = qEnvironmentVariable("ZEL_BENCH_LOG");
    TForm1 main(bc.ctx);
    main.show();
    settle();
    if (!LoadStringGrid(main.logbook().grid(), path)) return 1;
    main.logbook().session().rutaLog = path;
    main.setEntryPanelEnabled(true);
    main.Button1Click();
    main.compruebapartereves(QStringLiteral("EA")); // builds the call indexes
    main.compruebapartereves(QString());
    settle();
    std::printf("%lld\n", residentKb());
    main.hide(); // the window is not destroyed while shown
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--memory") == 0) return runMemoryChild(argc, argv);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchContext bc;
    const QList<LogRow> rows = generateSyntheticLog();

    // Memory: each run a fresh process that opens the data file in the main window.
    {
        const QString path = bc.dir.filePath(QStringLiteral("MEMORIA.zlg"));
        if (!saveGridDump(path, rows, QList<int>(kLogColumnCount, 64))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        QList<double> mb;
        for (int run = 0; run < 5; ++run) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ZEL_BENCH_LOG"), path);
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--memory")});
            if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit ||
                child.exitCode() != 0) {
                std::fprintf(stderr, "memory child failed (%s, status %d)\n", qPrintable(child.errorString()),
                             child.exitCode());
                return 1;
            }
            mb << child.readAllStandardOutput().trimmed().toDouble() / 1024.0;
        }
        report("resident memory, 100k-QSO log open", mb, 150, "MB");
    }

    TForm1 main(bc.ctx);
    main.show();
    settle();

    // One add on an ordinary log: everything the add button does on this thread.
    {
        openLog(main, rows, bc.paths.logsDir());
        QList<double> add, statistics;
        for (int run = 0; run < 6; ++run) {
            ui(main).Edit1->setText(QStringLiteral("EA%1ZZ").arg(run + 1));
            settle();
            const qint64 t0 = monotonicNs();
            main.SpeedButton1Click();
            const double ms = msSince(t0);
            const qint64 t1 = monotonicNs();
            main.Button1Click();
            const double stats = msSince(t1);
            main.logbook().writer().flush();
            settle();
            if (run == 0) continue;
            add << ms;
            statistics << stats;
        }
        report("one add, interface thread (ordinary log)", add, 20, "ms");
        report("  of which the statistics refresh", statistics, 20, "ms");
    }

    // One keystroke: the second character of a call whose two-character prefix matches
    // tens of thousands of rows; the partial list is refreshed and laid out.
    {
        const QString prefix = QStringLiteral("EA");
        openLog(main, withCommonPrefix(rows, prefix, 40), bc.paths.logsDir());
        int matches = 0;
        main.logbook().grid().forEachCallWithPrefix(prefix, [&](const QString&, const QList<int>& r) {
            matches += int(r.size());
            return true;
        });
        note(QStringLiteral("rows whose call starts with \"%1\": %2").arg(prefix).arg(matches));
        // Types "E", then times the second and third characters.
        auto typeCall = [&](QList<double>& second, QList<double>& third) {
            for (int run = 0; run < 6; ++run) {
                ui(main).Edit1->setText(QStringLiteral("E"));
                settle();
                qint64 t0 = monotonicNs();
                ui(main).Edit1->setText(prefix);
                QCoreApplication::processEvents();
                const double ms2 = msSince(t0);
                if (ui(main).ListBox1Items->rowCount() != matches) return false;
                t0 = monotonicNs();
                ui(main).Edit1->setText(prefix + QStringLiteral("4"));
                QCoreApplication::processEvents();
                const double ms3 = msSince(t0);
                if (run == 0) continue;
                second << ms2;
                third << ms3;
            }
            return true;
        };
        QList<double> second, third, secondNoDupe, thirdNoDupe;
        if (!typeCall(second, third)) return 1;
        report("keystroke, 2-char prefix (tens of thousands of rows)", second, 5, "ms");
        report("keystroke, 3-char prefix", third, 5, "ms");
        // A mode no QSO has: no duplicate, so every matching row is looked at.
        ui(main).ComboBox2->setCurrentIndex(ui(main).ComboBox2->findText(QStringLiteral("SSTV")));
        if (!typeCall(secondNoDupe, thirdNoDupe)) return 1;
        report("keystroke, 2-char prefix, no duplicate", secondNoDupe, 5, "ms");
        report("keystroke, 3-char prefix, no duplicate", thirdNoDupe, 5, "ms");
        ui(main).ComboBox2->setCurrentIndex(0);
        // Where the time of the two-character keystroke goes.
        QList<double> search, check;
        for (int run = 0; run < 6; ++run) {
            qint64 t0 = monotonicNs();
            QStringList partial;
            main.logbook().grid().forEachCallWithPrefix(prefix, [&](const QString& c, const QList<int>& r) {
                for (qsizetype i = 0; i < r.size(); ++i)
                    partial.append(c);
                return true;
            });
            const double found = msSince(t0);
            t0 = monotonicNs();
            main.compruebapartereves(prefix);
            const double checked = msSince(t0);
            QCoreApplication::processEvents();
            if (run == 0) continue;
            search << found;
            check << checked;
        }
        note(
            QStringLiteral("prefix search in the grid's index: median %1 ms").arg(median(search), 0, 'f', 3));
        note(QStringLiteral("compruebapartereves without the view's relayout: median %1 ms")
                 .arg(median(check), 0, 'f', 3));
    }
    ui(main).Edit1->clear();
    bc.prompter.answerNext(Prompter::Answer::Yes);
    main.logbook().session().rutaLog.clear(); // nothing to keep from the benchmark
    main.close();
    return 0;
}
