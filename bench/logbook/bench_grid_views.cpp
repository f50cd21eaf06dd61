// Sorting a 100,000-QSO log by each order-box column, and laying out all 30 columns of
// it, through the main window. Prints the median of 5 runs of each in milliseconds.
//
//   QT_QPA_PLATFORM=offscreen bench_grid_views [qso count]
#include "common/synthetic_log.h"
#include "logbook/grid_sort.h"
#include "logbook/grid_views_wiring.h"
#include "logbook/main_window.h"
#include "support/test_doubles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
constexpr int kRuns = 5;

double medianMs(const std::function<void()>& prepare, const std::function<void()>& work) {
    QList<double> times;
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        QElapsedTimer t;
        t.start();
        work();
        times << t.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times[kRuns / 2];
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int count = argc > 1 ? std::max(2, atoi(argv[1])) : 100000;

    QTemporaryDir home;
    zel::AppPaths paths(home.path(), {});
    paths.ensureHome();
    zel::SettingsStore settings;
    settings.open(paths.settingsFile());
    zel::ScriptedPrompter prompter;
    zel::FakeClock clock;
    zel::RecordingNotifier notifier;
    zel::RecordingUrlOpener opener;
    zel::AppContext ctx{&paths, &settings, &prompter, &clock, &notifier, &opener};
    TForm1 main(ctx);
    LogGridViews* views = installGridViews(&main);
    main.show();

    zel::bench::SyntheticLogOptions options;
    options.qsoCount = count;
    const QList<zel::LogRow> log = zel::bench::generateSyntheticLog(options);
    zel::LogGrid& grid = main.logbook().grid();
    grid.replaceAll(log);
    std::printf("log: %d QSOs\n", grid.qsoCount());

    // Each run starts from the log as generated, so every sort does the full work.
    std::printf("%-22s %10s %10s\n", "order box item", "asc ms", "desc ms");
    double worst = 0;
    for (const zel::SortChoice& choice : zel::sortChoices()) {
        const auto reset = [&] { grid.replaceAll(log); };
        const double asc = medianMs(reset, [&] { views->Sortgrid(choice.column, true); });
        const double desc = medianMs(reset, [&] { views->Sortgrid(choice.column, false); });
        worst = std::max({worst, asc, desc});
        std::printf("%-22s %10.1f %10.1f\n", qPrintable(choice.item), asc, desc);
    }
    // The order alone (keys, collation, stable placement), without moving rows or views.
    double worstOrder = 0;
    for (int c = 0; c < zel::kLogColumnCount; ++c) {
        grid.replaceAll(log);
        worstOrder = std::max(worstOrder, medianMs([] {}, [&] { (void)zel::sortOrder(grid, c, false); }));
    }
    std::printf("order computation alone, slowest column: %.1f ms\n", worstOrder);
    grid.replaceAll(log);
    const QList<int> reversed = [&] {
        QList<int> o;
        for (int r = grid.qsoCount(); r >= 1; --r)
            o << r;
        return o;
    }();
    std::printf("moving the rows and refreshing the view: %.1f ms\n",
                medianMs([] {}, [&] { grid.permuteQsoRows(reversed); }));
    double worstOther = 0;
    for (int c = 0; c < zel::kLogColumnCount; ++c) {
        const double ms = medianMs([&] { grid.replaceAll(log); }, [&] { views->Sortgrid(c, true); });
        worstOther = std::max(worstOther, ms);
    }
    // One key outside the plain characters sends a whole column through the collation:
    // the worst case, 100,000 distinct keys collated.
    QList<zel::LogRow> accented = log;
    accented[1][colNumeral] += QStringLiteral("ñ");
    accented[1][colUTC] += QStringLiteral("ñ");
    accented[1][colDistintivo] += QStringLiteral("Ñ");
    double worstCollated = 0;
    for (int column : {int(colNumeral), int(colFecha), int(colDistintivo)}) {
        const double ms =
            medianMs([&] { grid.replaceAll(accented); }, [&] { views->Sortgrid(column, false); });
        worstCollated = std::max(worstCollated, ms);
    }
    std::printf("sort through the collation (number, date, call), slowest: %.1f ms (limit 500)\n",
                worstCollated);
    std::printf("sort, slowest order-box item: %.1f ms (limit 500)\n", worst);
    std::printf("sort, slowest of all 30 columns: %.1f ms (limit 500)\n", worstOther);

    grid.replaceAll(log);
    const double shownByDefault = medianMs([] {}, [&] { views->colocacolumnas(); });
    // Every column visible: every column measured.
    views->setVisibleColumns(QList<bool>(zel::kLogColumnCount, true));
    const double warm = medianMs([] {}, [&] { views->colocacolumnas(); });
    // A font change lays out with a fresh table of character widths.
    int size = 8;
    const double cold = medianMs([] {},
                                 [&] {
                                     size = size == 8 ? 10 : 8;
                                     views->setGridFontSize(size);
                                 });
    std::printf("layout with the first-start columns: %.1f ms\n", shownByDefault);
    std::printf("auto-size of all columns: %.1f ms (limit 300)\n", warm);
    std::printf("font change with auto-size (new character widths): %.1f ms\n", cold);
    std::fflush(stdout);
    main.hide(); // the window's widgets must not ask the log while it goes
    return 0;
}
