// Expanding a macro when its button is pressed: the plan of its control tags and every
// value tag, on the longest macro a set line holds in practice (4 KB with every tag many
// times over). Usage: bench_macros [seed]
#include "foundation/bench_support.h"
#include "radio/digital/macro_expansion.h"

#include <QRandomGenerator>

#include <cstdio>

using namespace zel;

int main(int argc, char** argv) {
    const quint32 seed = argc > 1 ? quint32(QByteArray(argv[1]).toUInt()) : 3;
    QRandomGenerator rng(seed);
    const QStringList tags = {"<MIINDI>", "<INDI>", "<SIGNAL>", "<REFERENCIA>", "<LOCATOR>", "<MINOMBRE>",
                              "<FRECUENCIA>", "<BANDA>", "<SOFTWARE>", "<VERSION>", "<FECHA>", "<HORA>",
                              "<SUNOMBRE>", "<NUMERAL>", "<INTER>", "<indi>", "CQ ", "de ", "pse K\r\n", "73 "};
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
    std::printf("%-40s median %.3f ms, worst %.3f ms  target <= 1 ms  %s\n", "macro expansion", m, runs.last(),
                runs.last() <= 1.0 ? "PASS" : "FAIL");
    return 0;
}
