// Start-up: from process start to the main window shown (first painted), with the
// splash pause taken out. The program starts itself five times (after one warm-up run)
// as a child that runs the real start-up block offscreen; the child reports the time
// from main() and from the moment its parent was about to start it.
#include "app/program.h"
#include "app/startup.h"
#include "bench_support.h"
#include "logbook/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstring>

using namespace zel;
using namespace zel::bench;

namespace {

class PaintWatch : public QObject {
  public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted = true;
        return false;
    }
};

int runChild(qint64 entryNs, int argc, char** argv) {
    const qint64 spawnNs = qEnvironmentVariable("ZEL_BENCH_SPAWN_NS").toLongLong();
    QApplication app(argc, argv);
    BenchContext bc;
    registerWindows();
    StartupBlock block(bc.ctx);
    block.pause = [](int) {}; // the splash's 500 ms are not start-up work
    TForm1* main = block.run();
    wireWindows(bc.ctx, main);
    PaintWatch watch;
    main->installEventFilter(&watch);
    main->show();
    QElapsedTimer limit;
    limit.start();
    while (!watch.painted && limit.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 shownNs = monotonicNs();
    std::printf("%.3f %.3f %d\n", double(shownNs - entryNs) / 1e6,
                spawnNs ? double(shownNs - spawnNs) / 1e6 : -1.0, watch.painted ? 1 : 0);
    std::fflush(stdout);
    main->removeEventFilter(&watch);
    delete main;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const qint64 entryNs = monotonicNs();
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return runChild(entryNs, argc, argv);

    QList<double> fromMain, fromSpawn;
    for (int run = 0; run < 6; ++run) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The stamp is taken last, just before the process is created.
        env.insert(QStringLiteral("ZEL_BENCH_SPAWN_NS"), QString::number(monotonicNs()));
        child.setProcessEnvironment(env);
        child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--child")});
        if (!child.waitForFinished(60000)) {
            std::fprintf(stderr, "start-up child did not finish\n");
            return 1;
        }
        const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
        if (parts.size() != 3 || parts[2] != "1") {
            std::fprintf(stderr, "start-up child: main window never painted\n");
            return 1;
        }
        if (run == 0) continue; // warm-up: fills the page cache
        fromMain << parts[0].toDouble();
        fromSpawn << parts[1].toDouble();
    }
    report("start-up: main() to main window shown", fromMain, 1000, "ms");
    report("start-up: process start to main window shown", fromSpawn, 1000, "ms");
    return 0;
}
