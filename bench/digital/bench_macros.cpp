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
    QList<double> runs;
    qsizetype length = 0;
    for (int i = 0; i < 200; ++i) {
        const qint64 t0 = bench::monotonicNs();
        const MacroPlan plan = planMacro(2, text);
        length = expandMacroVars(plan.text, v).size();
        runs << bench::msSince(t0);
    }
    const double m = bench::median(runs);
    std::sort(runs.begin(), runs.end());
    std::printf("macro of %lld characters expands to %lld\n", qlonglong(text.size()), qlonglong(length));
    std::printf("%-40s median %.3f ms, worst %.3f ms  target <= 1 ms  %s\n", "macro expansion", m,
                runs.last(), runs.last() <= 1.0 ? "PASS" : "FAIL");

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
    QList<double> presses;
    for (int i = 0; i < 200; ++i) {
        const qint64 t0 = bench::monotonicNs();
        runner.sendMacro(2);
        presses << bench::msSince(t0);
    }
    const double pm = bench::median(presses);
    std::sort(presses.begin(), presses.end());
    std::printf("%-40s median %.3f ms, worst %.3f ms  target <= 1 ms  %s\n", "macro button press (runner)",
                pm, presses.last(), presses.last() <= 1.0 ? "PASS" : "FAIL");
    return 0;
}
