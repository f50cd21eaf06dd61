// Opening a 100,000-QSO log book from its files until the grid and statistics show it,
// deleting one QSO (interface-thread time; the save goes to the writer thread) and
// renumbering the log. Medians of 5 runs.
#include "bench_support.h"
#include "common/synthetic_log.h"
#include "logbook/log_files.h"
#include "logbook/main_window.h"

#include <QApplication>

using namespace zel;
using namespace zel::bench;

int main(int argc, char** argv) {
    // Keeps any platform the caller set and otherwise uses offscreen, so the benchmark runs
    // without a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    BenchContext bc;
    // The first argument sets the QSO count; a non-numeric argument gives 0 through toInt.
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const QString logs = bc.paths.logsDir();
    QStringList header = padHeader({QStringLiteral("GRANDE"), QStringLiteral("28079"), QStringLiteral("EA4ZZ"),
                                    QStringLiteral("0")});
    header[14] = QStringLiteral("No");
    // The header is written beside the data file in the logs folder, so that AbreLog("GRANDE")
    // opens the pair by name.
    if (!writeHeader(logs + QStringLiteral("/GRANDE.zlb"), header)) return 1;
    LogGrid source;
    SyntheticLogOptions options;
    options.qsoCount = count;
    source.replaceAll(generateSyntheticLog(options));
    if (!SaveStringGrid(source, logs + QStringLiteral("/GRANDE.zlg"))) return 1;
    note(QStringLiteral("%1 QSOs").arg(source.qsoCount()));

    TForm1 main(bc.ctx);
    main.show();
    QCoreApplication::processEvents();

    QList<double> open, remove, renumber;
    // Six runs are made and the first is dropped at the continue below, which leaves five values
    // for each median.
    for (int run = 0; run < 6; ++run) {
        qint64 t0 = monotonicNs();
        if (!main.AbreLog(QStringLiteral("GRANDE"))) return 1;
        QCoreApplication::processEvents();
        const double opened = msSince(t0);
        main.StringGrid1->selectRow(100);
        t0 = monotonicNs();
        // A Yes is queued just before the click, so the delete's question is answered without a
        // dialog.
        bc.prompter.answerNext(Prompter::Answer::Yes);
        main.EliminarQSOClick();
        QCoreApplication::processEvents();
        const double deleted = msSince(t0);
        // The writer is flushed outside the timed spans, so the delete's save does not fall into
        // the renumber time.
        main.logbook().writer().flush();
        main.StringGrid1->selectRow(100);
        bc.prompter.answerNext(Prompter::Answer::Yes);
        t0 = monotonicNs();
        main.ReEnumerarClick();
        QCoreApplication::processEvents();
        const double renumbered = msSince(t0);
        // Put the file back for the next run.
        if (!SaveStringGrid(source, logs + QStringLiteral("/GRANDE.zlg"))) return 1;
        if (run == 0) continue;
        open << opened;
        remove << deleted;
        renumber << renumbered;
    }
    {
        // Where the delete's time goes.
        QList<double> grid, stats, qsl, select;
        // These runs work on the log left open by the last run and delete row 50 directly in the
        // grid each time, with no warm-up run.
        for (int run = 0; run < 5; ++run) {
            qint64 t0 = monotonicNs();
            main.logbook().grid().deleteRow(50);
            grid << msSince(t0);
            t0 = monotonicNs();
            main.Button1Click();
            stats << msSince(t0);
            t0 = monotonicNs();
            main.dameconfirmados();
            qsl << msSince(t0);
            t0 = monotonicNs();
            // Selecting a row three from the end makes the view scroll and repaint, and that
            // repaint is included in the time.
            main.StringGrid1->selectRow(main.logbook().grid().rowCount() - 3);
            QCoreApplication::processEvents();
            select << msSince(t0);
        }
        note(QStringLiteral("grid %1 ms, statistics %2 ms, QSL counters %3 ms, select+paint %4 ms")
                 .arg(median(grid)).arg(median(stats)).arg(median(qsl)).arg(median(select)));
    }
    // Each line prints FAIL when its median is above the target: 400 ms, 10 ms and 100 ms in turn.
    report("open a log from the log window (grid + statistics)", open, 400, "ms");
    report("delete one QSO, interface thread", remove, 10, "ms");
    report("renumber the log", renumber, 100, "ms");
    // Answers any question the window asks as it closes.
    bc.prompter.answerNext(Prompter::Answer::Yes);
    main.close();
    return 0;
}
