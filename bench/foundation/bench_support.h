#pragma once
// Small helpers shared by the foundation benchmarks: a monotonic clock that means the
// same in every process, medians, resident memory, and the report line format.
#include "platform/app_context.h"
#include "support/test_doubles.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace zel::bench {

// Nanoseconds of CLOCK_MONOTONIC: comparable between a parent and the child it starts.
inline qint64 monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

inline double msSince(qint64 startNs) {
    return double(monotonicNs() - startNs) / 1e6;
}

// CPU time of the whole process (every thread) in milliseconds: beside the wall clock it
// tells waiting on a shared machine apart from working.
inline double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

inline double median(QList<double> values) {
    if (values.isEmpty()) return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// VmRSS of this process in kB; 0 when /proc is not there.
inline qint64 residentKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// "name: median 12.3 ms (runs 12.1 12.3 ...) target <= 20 ms: ok"
inline void report(const char* name, const QList<double>& runs, double target, const char* unit) {
    QString all;
    for (double v : runs)
        all += QString::number(v, 'f', v < 10 ? 3 : 1) + QLatin1Char(' ');
    const double m = median(runs);
    std::printf("%-48s median %10.3f %s  (runs %s) target <= %g %s: %s\n", name, m, unit,
                qPrintable(all.trimmed()), target, unit, m <= target ? "ok" : "FAIL");
    std::fflush(stdout);
}

inline void note(const QString& text) {
    std::printf("  %s\n", qPrintable(text));
    std::fflush(stdout);
}

// The seams a window needs, on a temporary home; questions are answered Yes.
struct BenchContext {
    QTemporaryDir dir;
    AppPaths paths{dir.path() + QStringLiteral("/home")};
    SettingsStore settings;
    ScriptedPrompter prompter;
    SystemClock clock;
    RecordingNotifier notifier;
    RecordingUrlOpener opener;
    AppContext ctx{&paths, &settings, &prompter, &clock, &notifier, &opener};

    BenchContext() {
        paths.ensureHome();
        settings.open(paths.settingsFile());
        for (int i = 0; i < 8; ++i)
            prompter.answerNext(Prompter::Answer::Yes);
    }
};

} // namespace zel::bench
