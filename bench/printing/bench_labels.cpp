// Label sheets for a 5,000-QSO queue: from "Generar etiquetas" to the first page painted
// as the preview paints it, and the whole document painted into a PDF.
// Usage: bench_labels [seed] [folder to keep the PDFs in]
#include "common/synthetic_log.h"
#include "foundation/bench_support.h"
#include "printing/label_painter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>

using namespace zel;
using namespace zel::bench;

namespace {

void verdict(const char* name, const QList<double>& runs, double target) {
    const double m = median(runs);
    std::printf("%-44s median %8.1f ms  target <= %6.0f ms  %s\n", name, m, target,
                m <= target ? "PASS" : "FAIL");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const quint32 seed = argc > 1 ? quint32(QByteArray(argv[1]).toUInt()) : 7;
    SyntheticLogOptions options;
    options.qsoCount = 5000;
    options.seed = seed;
    options.stations = 1800;
    LogGrid grid;
    grid.replaceAll(generateSyntheticLog(options));
    LabelQueue queue;
    queue.fillFromLog(grid, QueueStation::Operator);
    QTemporaryDir home;
    const QString keep = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    AppPaths paths(home.path());
    std::printf("label sheets: %d QSOs queued (seed %u)\n", queue.qsoCount(), seed);

    for (int item : {0, 1, 5}) {
        const LabelTemplate& sheet = labelTemplates().at(item);
        QList<double> first, whole;
        int pages = 0, labels = 0;
        for (int run = 0; run < 5; ++run) {
            const qint64 t0 = monotonicNs();
            LabelDocumentLoad loaded = loadLabelDocument(paths, sheet);
            if (!loaded.ok) {
                std::printf("cannot load %s: %s\n", qPrintable(sheet.file), qPrintable(loaded.error));
                return 1;
            }
            LabelDocument doc = std::move(loaded.doc);
            for (const LabelGroup& g : queue.groups(sheet.qsosPerLabel))
                doc.labels.append(labelData(queue, g, QStringLiteral("EA4ZZ"),
                                            QStringLiteral("Thank you for this QSO, 73!")));
            doc.plan = planLabels(sheet, int(doc.labels.size()), 1);
            // The preview paints a page at screen resolution.
            QImage page(QSize(2100, 2970) * 96 / 254, QImage::Format_RGB32);
            page.fill(Qt::white);
            {
                QPainter p(&page);
                paintLabelPage(p, doc, 0, 96 / 254.0);
            }
            first << msSince(t0);

            QPdfWriter pdf(keep.isEmpty() ? home.filePath(QStringLiteral("labels.pdf"))
                                          : keep + QStringLiteral("/labels_%1.pdf").arg(item));
            pdf.setResolution(300);
            printLabelDocument(pdf, doc, 300);
            whole << msSince(t0); // from "Generar etiquetas", as the user waits
            pages = doc.pageCount();
            labels = int(doc.labels.size());
        }
        std::printf("%s: %d labels on %d sheets\n", qPrintable(sheet.caption), labels, pages);
        verdict("  first page painted", first, 200);
        verdict("  whole document painted (PDF)", whole, 2000);
    }
    return 0;
}
