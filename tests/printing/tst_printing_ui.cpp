// The printed log on paper: pages painted into images, a PDF read back with pdftotext,
// and "Imprimir &Log" from the main window writing lista.rtf and opening the preview.
#include "logbook/log_files.h"
#include "logbook/main_window.h"
#include "printing/listing_painter.h"
#include "printing/log_listing.h"
#include "printing/log_print_window.h"
#include "printing/printing_wiring.h"
#include "support/rows.h"
#include "support/test_app.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace zel;

namespace {
LogRow qso(int number, const QString& call) {
    return test::QsoRow(number, call)
        .when("2026/03/01", "10:15")
        .mode("CW")
        .band("40M")
        .set(colRSTEnviado, "599")
        .operatorName("ANA");
}

void fill(LogGrid& grid, int count) {
    grid.clear();
    for (int i = 1; i <= count; ++i)
        grid.addQsoAtEntryRow(qso(i, QString("EA%1TST%2").arg(i % 10).arg(i)));
}

// The text pdftotext finds in `pdf`; empty when the tool failed.
QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(10000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString& text) {
    return int(text.count(QLatin1Char('\f')));
}
} // namespace

class PrintingUiTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void pagesAdvanceAndCoverEveryLine();
    void pdfHoldsEveryCall();
    void longLinesKeepEveryValue_data();
    void longLinesKeepEveryValue();
    void menuEntryWritesFileAndShowsPreview();
    void printButtonUsesTheChosenPrinter();
    void previewPagesAreThePapersPages_data();
    void previewPagesAreThePapersPages();
};

void PrintingUiTest::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
}

void PrintingUiTest::pagesAdvanceAndCoverEveryLine() {
    LogGrid grid;
    fill(grid, 40);
    const RtfDocument doc = buildLogListing(grid, {"EA4ZZ", "Paginas", "hoy"});
    QImage image(600, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QRectF area(10, 10, 580, 280);
    int next = 0, pages = 0;
    while (next < doc.paragraphs().size()) {
        const int after = paintListingPage(painter, area, doc, next);
        QVERIFY2(after > next, "a page must always move on");
        next = after;
        ++pages;
        QVERIFY(pages < 100);
    }
    QVERIFY(pages > 1);
    QCOMPARE(next, doc.paragraphs().size());
    // Something dark was painted inside the area and nothing outside it.
    painter.end();
    bool inked = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool dark = qGray(image.pixel(x, y)) < 128;
            if (dark && !area.contains(QPointF(x, y)))
                QFAIL(qPrintable(QString("ink outside the area at %1,%2").arg(x).arg(y)));
            inked = inked || dark;
        }
    QVERIFY(inked);
}

void PrintingUiTest::pdfHoldsEveryCall() {
    QTemporaryDir dir;
    LogGrid grid;
    fill(grid, 120); // more than one A4 page
    const RtfDocument doc = buildLogListing(grid, {"EA4ZZ", "Concurso", "01/03/2026"});
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(dir.filePath("log.pdf"));
    QVERIFY(printListing(printer, doc));

    const QString text = pdfText(dir.filePath("log.pdf"));
    QVERIFY(text.contains("Libro de Guardia de EA4ZZ"));
    QVERIFY(text.contains("Referencia: Concurso"));
    QVERIFY(pdfPages(text) >= 2);
    for (int i = 1; i <= 120; ++i)
        QVERIFY2(text.contains(QString("EA%1TST%2 ").arg(i % 10).arg(i)), qPrintable(QString::number(i)));
    // Order on paper follows the grid.
    QVERIFY(text.indexOf("EA1TST1 ") < text.indexOf("EA9TST119 "));
}

void PrintingUiTest::longLinesKeepEveryValue_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("op");
    QTest::newRow("a little too long: painted smaller") << "DIGITALVOICE"
                                                        << "MARIA DEL CARMEN FERNANDEZ";
    QTest::newRow("far too long: goes on the next line")
        << "DIGITALVOICE"
        << "MARIA DEL CARMEN FERNANDEZ DE LA SANTISIMA TRINIDAD Y TODOS LOS SANTOS DEL CIELO";
}

// A line wider than the paper loses nothing at the right edge: read back from the PDF,
// the operator is whole, and the QSO after it is still there.
void PrintingUiTest::longLinesKeepEveryValue() {
    QFETCH(QString, mode);
    QFETCH(QString, op);
    QTemporaryDir dir;
    LogGrid grid;
    grid.addQsoAtEntryRow(test::QsoRow(1, "EA1AAA")
                              .when("2026/03/01", "10:15")
                              .mode(mode)
                              .band("40M")
                              .set(colRSTEnviado, "599")
                              .operatorName(op));
    grid.addQsoAtEntryRow(qso(2, "EA2BBB"));
    const RtfDocument doc = buildLogListing(grid, {"EA4ZZ", "Largas", "hoy"});
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(dir.filePath("log.pdf"));
    QVERIFY(printListing(printer, doc));
    const QString text = pdfText(dir.filePath("log.pdf"));
    QVERIFY(!text.isEmpty());
    const QString line = text.simplified();
    for (const QString& value : {QString("EA1AAA 2026/03/01 10:15"), mode, QString("599 ") + op})
        QVERIFY2(line.contains(value), qPrintable(value + "\n" + text));
    QVERIFY(text.contains("EA2BBB "));
}

void PrintingUiTest::menuEntryWritesFileAndShowsPreview() {
    test::TestApp app;
    auto main = std::make_unique<TForm1>(app.ctx);
    app.nameLog(main->logbook().session(), QStringLiteral("Expedicion"), QStringLiteral("EA4ZZ"));
    fill(main->logbook().grid(), 3);
    installPrinting(app.ctx, main.get());

    QAction* entry = main->entries.value(QStringLiteral("Imprimir &Log"));
    QVERIFY(entry && entry->isEnabled());
    entry->trigger();
    QVERIFY(Form18);
    std::unique_ptr<TForm18> preview(Form18);
    const QString path = app.paths.home() + "/lista.rtf";
    QFile first(path);
    QVERIFY(first.open(QIODevice::ReadOnly));
    const QByteArray firstBytes = first.readAll();
    first.close();
    QVERIFY(firstBytes.contains("Libro de Guardia de EA4ZZ"));
    QVERIFY(firstBytes.contains("Referencia: Expedicion"));
    QVERIFY(firstBytes.contains("EA3TST3"));
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->windowTitle(), QStringLiteral("Impimir Log"));
    QCOMPARE(preview->PageNavigator->count(), preview->PrintPreview->pageCount());
    QCOMPARE(preview->PageNavigator->tabText(0), QStringLiteral("1"));

    // A longer log the second time: the file is replaced and the tabs follow the pages.
    fill(main->logbook().grid(), 150);
    entry->trigger();
    QCOMPARE(Form18, preview.get());
    QFile second(path);
    QVERIFY(second.open(QIODevice::ReadOnly));
    const QByteArray secondBytes = second.readAll();
    QVERIFY(secondBytes.contains("EA0TST150"));
    QVERIFY(preview->PrintPreview->pageCount() >= 2);
    QCOMPARE(preview->PageNavigator->count(), preview->PrintPreview->pageCount());
    preview->PageNavigator->setCurrentIndex(1);
    QCOMPARE(preview->PrintPreview->currentPage(), 2);
    preview->close();

    // Opened again, the listing starts at its first page, its tab with it.
    entry->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(preview->isVisible(), 10000);
    QCOMPARE(preview->PrintPreview->currentPage(), 1);
    QCOMPARE(preview->PageNavigator->currentIndex(), 0);
    preview->close();
}

void PrintingUiTest::printButtonUsesTheChosenPrinter() {
    test::TestApp app;
    QTemporaryDir out;
    TForm18 window(app.ctx, nullptr);
    LogGrid grid;
    fill(grid, 5);
    window.showListing(buildLogListing(grid, {"EA4ZZ", "Impresa", "hoy"}));

    QString jobTitle;
    window.printerSetupHook = [&](QPrinter&) { return false; };
    window.Button1->click();
    QVERIFY(QDir(out.path()).isEmpty());

    window.printerSetupHook = [&](QPrinter& printer) {
        jobTitle = printer.docName();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out.filePath("printed.pdf"));
        return true;
    };
    window.Button1->click();
    QCOMPARE(jobTitle, QStringLiteral("Logbook"));
    const QString text = pdfText(out.filePath("printed.pdf"));
    QVERIFY(text.contains("Referencia: Impresa"));
    QVERIFY(text.contains("EA5TST5"));
}

void PrintingUiTest::previewPagesAreThePapersPages_data() {
    QTest::addColumn<int>("qsos");
    QTest::newRow("a few") << 5;
    QTest::newRow("seventy") << 70;
    QTest::newRow("500") << 500;
    QTest::newRow("1234") << 1234;
}

// The preview (screen resolution) shows the pages the printer (here a 1200 dpi PDF)
// prints: as many, breaking at the same QSO.
void PrintingUiTest::previewPagesAreThePapersPages() {
    QFETCH(int, qsos);
    test::TestApp app;
    QTemporaryDir out;
    TForm18 window(app.ctx, nullptr);
    LogGrid grid;
    fill(grid, qsos);
    window.showListing(buildLogListing(grid, {"EA4ZZ", "Paginas", "hoy"}));
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(window.PrintPreview->pageCount() > 0, 10000);
    window.printerSetupHook = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out.filePath("log.pdf"));
        return true;
    };
    window.Button1->click();
    const QString text = pdfText(out.filePath("log.pdf"));
    QVERIFY(!text.isEmpty());
    QCOMPARE(window.PrintPreview->pageCount(), pdfPages(text));
    QCOMPARE(window.PageNavigator->count(), pdfPages(text));
    // Each page of paper begins with the QSO its preview page begins with: paint the
    // preview's pages at screen resolution and compare where they break.
    QPrinter screen(QPrinter::ScreenResolution);
    screen.setPageSize(QPageSize(QPageSize::A4));
    screen.setOutputFormat(QPrinter::PdfFormat);
    screen.setOutputFileName(out.filePath("screen.pdf"));
    QVERIFY(printListing(screen, window.RichEdit1));
    const QStringList paper = text.split(QLatin1Char('\f'));
    const QStringList shown = pdfText(out.filePath("screen.pdf")).split(QLatin1Char('\f'));
    QCOMPARE(shown.size(), paper.size());
    for (qsizetype p = 0; p < paper.size(); ++p)
        QCOMPARE(shown[p].simplified().left(60), paper[p].simplified().left(60));
    window.close();
}

QTEST_MAIN(PrintingUiTest)
#include "tst_printing_ui.moc"
