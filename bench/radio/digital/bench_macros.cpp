// Expanding a macro when its button is pressed: the plan of its control tags and every
// value tag, on the longest macro a set line holds in practice (4 KB with every tag many
// times over); then the whole press as the window makes it, through the macro runner (the
// editor's lines joined, the values gathered, the text handed to the transmit pane).
// Usage: bench_macros [seed]
#include "foundation/bench_support.h"
#include "radio/digital/macro_expansion.h"
#include "radio/digital/macro_runner.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cstdio>
#include <ctime>

using namespace zel;

namespace {

// The window's side of a press costs what its panes cost; here it only keeps the text.
struct BenchWindow : MacroWindow {
    MacroValues values;
    qsizetype appended = 0;
    void appendToTransmitPane(const QString& text) override { appended = text.size(); }
    void clearTransmitPane() override {}
    bool isTransmitting() const override { return false; }
    void startTransmit() override {}
    void requestReceive() override {}
    void clickTxButton() override {}
    QString txButtonCaption() const override { return QStringLiteral("TX"); }
    void setTxButtonCaption(const QString&) override {}
    bool pttByCat() const override { return false; }
    bool catConnected() const override { return false; }
    void setRigReceive() override {}
    void clearQsoFields() override {}
    void showMacroButton(int, const QString&, MacroColor, MacroColor) override {}
    void setKeyPanelRed(int) override {}
    MacroValues macroValues() const override { return values; }
    MacroReportContext reportContext() const override { return {}; }
};

// The editor keeps a macro as the lines of its memo.
struct BenchSource : MacroSource {
    QStringList lines;
    QString macroText(int) const override {
        QString out;
        for (const QString& l : lines)
            out += l + QStringLiteral("\r\n");
        return out;
    }
    QString autoTimeText() const override { return QStringLiteral("10"); }
};

// Thread CPU time in ms: what the press costs the UI thread, without the time other
// processes on a busy machine take the core away.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// 200 runs; the figure is the slowest run's CPU time, printed beside the wall times.
template <typename F> void measure(const char* name, F&& run) {
    QList<double> wall, cpu;
    for (int i = 0; i < 200; ++i) {
        const double c0 = threadCpuMs();
        const qint64 t0 = bench::monotonicNs();
        run();
        wall << bench::msSince(t0);
        cpu << threadCpuMs() - c0;
    }
    const double worstCpu = *std::max_element(cpu.begin(), cpu.end());
    std::printf("%-30s wall median %.3f ms, worst %.3f ms; CPU worst %.3f ms  target <= 1 ms  %s\n", name,
                bench::median(wall), *std::max_element(wall.begin(), wall.end()), worstCpu,
                worstCpu <= 1.0 ? "PASS" : "FAIL");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const quint32 seed = argc > 1 ? quint32(QByteArray(argv[1]).toUInt()) : 3;
    QRandomGenerator rng(seed);
    const QStringList tags = {"<MIINDI>",   "<INDI>",       "<SIGNAL>",   "<REFERENCIA>", "<LOCATOR>",
                              "<MINOMBRE>", "<FRECUENCIA>", "<BANDA>",    "<SOFTWARE>",   "<VERSION>",
                              "<FECHA>",    "<HORA>",       "<SUNOMBRE>", "<NUMERAL>",    "<INTER>",
                              "<indi>",     "CQ ",          "de ",        "pse K\r\n",    "73 "};
    QString text = QStringLiteral("<TX>\r\n");
    while (text.size() < 4096)
        text += tags[rng.bounded(int(tags.size()))];
    text += QStringLiteral("<RX>\r\n");
    MacroValues v;
    v.miIndi = QStringLiteral("EA4ZZ");
    v.indi = QStringLiteral("EA1ABC/P");
    v.signal = QStringLiteral("-12");
    v.referencia = QStringLiteral("Concurso de invierno");
    v.locator = QStringLiteral("IN80DJ");
    v.miNombre = QStringLiteral("Ana");
    v.frecuencia = QStringLiteral("14070");
    v.banda = QStringLiteral("20M");
    v.version = QStringLiteral(" 1.0.0.1");
    v.suNombre = QStringLiteral("Pepe");
    v.numeral = QStringLiteral("1234");
    v.inter = QStringLiteral("M");
    v.local = QDateTime::currentDateTime();
    qsizetype length = 0;
    measure("macro expansion", [&] {
        const MacroPlan plan = planMacro(2, text);
        length = expandMacroVars(plan.text, v).size();
    });
    std::printf("macro of %lld characters expands to %lld\n", qlonglong(text.size()), qlonglong(length));

    BenchWindow window;
    window.values = v;
    BenchSource source;
    source.lines =
        QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    AppContext ctx;
    FakeClock clock;
    ctx.clock = &clock;
    MacroRunner runner(ctx);
    runner.setSource(&source);
    runner.attachWindow(&window);
    measure("macro button press (runner)", [&] { runner.sendMacro(2); });
    return 0;
}
