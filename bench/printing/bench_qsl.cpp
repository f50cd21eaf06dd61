// The QSL card preview and e-mailer on a 100,000-QSO log: the redraw when the selected
// row changes, and the longest stall of the UI thread while cards are e-mailed to a local
// SMTP server (aiosmtpd, started here on loopback).
// Usage: bench_qsl [seed]
#include "common/synthetic_log.h"
#include "foundation/bench_support.h"
#include "logbook/main_window.h"
#include "peers/peer_process.h"
#include "printing/qsl_designer_window.h"
#include "printing/qsl_preview_window.h"
#include "services/mail/mail_settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <cstdio>

using namespace zel;
using namespace zel::bench;

namespace {

qint64 threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2)
                                       : QString();
}

void verdict(const char* name, double value, double target) {
    std::printf("%-52s %8.2f ms  target <= %5.0f ms  %s\n", name, value, target,
                value <= target ? "PASS" : "FAIL");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("ZEL_SOURCE_DIR")) qputenv("ZEL_SOURCE_DIR", ZEL_BENCH_SOURCE_DIR);
    QApplication app(argc, argv);
    const quint32 seed = argc > 1 ? quint32(QByteArray(argv[1]).toUInt()) : 11;
    BenchContext bench;
    TForm1 main(bench.ctx);
    SyntheticLogOptions options;
    options.seed = seed;
    QList<LogRow> rows = generateSyntheticLog(options);
    for (qsizetype r = 1; r + 1 < rows.size(); ++r) {
        rows[r][colOperador] = QStringLiteral("EA4OP");
        rows[r][colEmail] = QStringLiteral("dx%1@example.org").arg(r);
    }
    main.logbook().grid().replaceAll(rows);
    // As after opening a log: indexes and tallies built.
    main.logbook().grid().rowOfNumber(QStringLiteral("00001"));
    main.logbook().grid().tally();
    const int qsos = main.logbook().grid().qsoCount();
    new TForm44(bench.ctx, &main, &main);
    new TForm45(bench.ctx, &main, &main);
    for (int e = 0; e < kQslElementCount; ++e) {
        Form44->showBoxes[e]->setChecked(true);
        Form44->topBoxes[e]->setText(QString::number(20 + e * 18));
        Form44->leftBoxes[e]->setText(QString::number(30 + e * 9));
    }
    Form45->resize(517, 432);
    std::printf("QSL card: %d QSOs in the log (seed %u)\n", qsos, seed);

    // Redraw after a row change, as the window paints it.
    QImage frame(Form45->size(), QImage::Format_RGB32);
    QList<double> redraws;
    for (int i = 0; i < 300; ++i) {
        const qint64 t0 = monotonicNs();
        emit main.logRowSelected(1 + int((quint64(i) * 7919u * seed) % quint64(qsos)));
        Form45->render(&frame);
        redraws << msSince(t0);
    }
    std::sort(redraws.begin(), redraws.end());
    verdict("preview redraw after a row change (median)", median(redraws), 16);
    verdict("preview redraw after a row change (worst)", redraws.last(), 16);

    // E-mail: the UI thread's longest stall while five cards go out.
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("out")));
    test::PeerProcess smtp;
    const QString started = smtp.start(QStringLiteral("smtp_peer.py"),
                                       {QStringLiteral("--outdir"), dir.filePath(QStringLiteral("out"))});
    if (!started.isEmpty()) {
        std::printf("no SMTP peer: %s\n", qPrintable(started));
        return 1;
    }
    saveMailSettings(bench.settings, {QStringLiteral("127.0.0.1"), QString::number(smtp.port()),
                                      QStringLiteral("ea4zz@example.org"), QStringLiteral("pw"), false});
    Form45->portSecurity = [](int) { return net::SmtpSecurity::Plain; };
    // Between two beats of a 1 ms timer, the UI thread's own CPU time is what our work
    // kept it busy; the wall-clock gap also holds the time the system gave other programs.
    double worstBusy = 0, worstGap = 0;
    QElapsedTimer beat;
    qint64 lastCpu = threadCpuNs();
    QTimer heartbeat;
    heartbeat.setInterval(1);
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 cpu = threadCpuNs();
        worstBusy = qMax(worstBusy, (cpu - lastCpu) / 1e6);
        worstGap = qMax(worstGap, beat.nsecsElapsed() / 1e6);
        lastCpu = cpu;
        beat.restart();
    });
    QList<double> sends;
    int sent = 0;
    QObject::connect(Form45, &TForm45::mailFinished, [&](bool ok, const QString&) { sent += ok ? 1 : 0; });

    for (int i = 0; i < 5; ++i) {
        Form45->setCardRow(1 + i * 977);
        beat.start();
        lastCpu = threadCpuNs();
        heartbeat.start();
        const qint64 t0 = monotonicNs();
        const int before = sent;
        Form45->SpeedButton2Click();
        QElapsedTimer guard;
        guard.start();
        while (Form45->sending() && guard.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        heartbeat.stop();
        sends << msSince(t0);
        if (sent == before) std::printf("card %d was not sent\n", i + 1);
    }
    std::printf("%d of 5 cards sent, each in %.0f ms (median, 1654 x 1063 JPEG)\n", sent, median(sends));
    verdict("longest UI-thread busy spell while e-mailing", worstBusy, 20);
    std::printf("  (longest wall-clock gap between beats: %.1f ms, load %s)\n", worstGap,
                qPrintable(loadAverage()));
    return sent == 5 ? 0 : 1;
}
