// The label queue and label sheet windows: the main window's entries, marks and files,
// and sheets printed to PDF read back with pdftotext and pdftoppm.
#include "logbook/grid_views_wiring.h"
#include "logbook/log_files.h"
#include "logbook/main_window.h"
#include "printing/label_painter.h"
#include "printing/label_queue_window.h"
#include "printing/label_sheet_window.h"
#include "printing/printing_wiring.h"
#include "printing/shell_open.h"
#include "support/test_app.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>

using namespace zel;

namespace {

// Builds one QSO row for the label tests. The minutes of the UTC come from the number modulo 60,
// so QSO 7 gets "10:07" and QSO 61 gets "10:01". The operator EA4OP is what the queue's station
// column later shows.
LogRow qso(int number, const QString& call, const QString& mode = QStringLiteral("SSB")) {
    LogRow r = LogGrid::emptyRow();
    r[colNumeral] = formatQsoNumber(number);
    r[colDistintivo] = call;
    r[colFecha] = QStringLiteral("2026/03/01");
    r[colUTC] = QStringLiteral("10:%1").arg(number % 60, 2, 10, QLatin1Char('0'));
    r[colModo] = mode;
    r[colBanda] = QStringLiteral("40M");
    r[colRSTEnviado] = QStringLiteral("59");
    r[colOperador] = QStringLiteral("EA4OP");
    return r;
}

// A main window on a named, empty log, with the three windows and the printing wiring that the
// tests drive through Form24, Form28 and Form29. Members are destroyed in reverse order of
// declaration, so main goes before the app whose ctx it was built with.
struct Station {
    test::TestApp app;
    std::unique_ptr<TForm1> main;
    Station() {
        main = std::make_unique<TForm1>(app.ctx);
        app.nameLog(main->logbook().session(), QStringLiteral("Etiquetas"), QStringLiteral("EA4ZZ"));
        LogGrid& grid = main->logbook().grid();
        // Every test starts from a log with no QSOs. The only rows are the ones add() appends.
        grid.clear();
        new TForm24(app.ctx.urlOpener, main.get());
        new TForm28(app.ctx, main.get(), main.get());
        new TForm29(app.ctx, main.get(), main.get());
        installPrinting(app.ctx, main.get());
    }
    // Numbers each new QSO as qsoCount() + 1, so {"EA1AA", "EA2BB", "EA1AA"} gets numbers 1, 2 and
    // 3 in that order. The same callsign may appear more than once.
    void add(const QStringList& calls) {
        LogGrid& grid = main->logbook().grid();
        for (const QString& c : calls)
            grid.addQsoAtEntryRow(qso(grid.qsoCount() + 1, c));
    }
    // The caption must match the menu text exactly, ampersand included. The tests check the
    // returned pointer before they trigger it.
    QAction* entry(const QString& caption) { return main->entries.value(caption); }
};

// Words pdftotext -bbox finds, with their boxes in millimetres.
struct Word {
    QString text;
    QRectF box;
    // Zero-based. pdfWords counts it up from -1 at each page tag, so words on the first page get
    // 0.
    int page = 0;
};

// Runs pdftotext -bbox to standard output and waits at most 20 s. If it has not finished by then,
// the result is empty and the tests' non-empty checks fail. pdftotext gives coordinates in points;
// each one is scaled by 25.4 / 72, so an xMin of 72 becomes 25.4 mm.
QList<Word> pdfWords(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(20000)) return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<Word> words;
    int page = -1;
    // The alternation matches either the opening of a page or a whole word element. Captures 1 to
    // 4 are the box corners and capture 5 is the text. The expression is static, so it is compiled
    // once for all calls.
    static const QRegularExpression re(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    const double mm = 25.4 / 72.0;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        QString text = m.captured(5);
        // &amp; is decoded last so that "&amp;lt;" turns into the literal "&lt;" rather than into
        // "<".
        text.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&apos;"), QLatin1String("'"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        words.append({text,
                      QRectF(QPointF(m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm),
                             QPointF(m.captured(3).toDouble() * mm, m.captured(4).toDouble() * mm)),
                      page});
    }
    return words;
}

} // namespace

// QtTest runs these private slots in the order they are declared here. largeLogoFitsItsSlot
// therefore runs last even though it is defined earlier. The _data slot supplies the rows for the
// test of the same name.
class LabelsUiTest : public QObject {
    Q_OBJECT
  private slots:
    void entriesFillTheQueue();
    void queueFilesAskBeforeOverwriting();
    void slaveMayNotOpenTheQueue();
    void restoringKeepsTheMarks();
    void escapeClosesThroughTheClosingSteps();
    void emptyQueuePrintsNothing();
    void sheetsPrintEachCallOnItsLabel();
    void lastLabelOfASheet();
    void longestValuesStayInTheirElements_data();
    void longestValuesStayInTheirElements();
    void a5SheetsUseTheirOwnPaper();
    void shellOpenHandsOnToTheDesktop();
    void largeLogoFitsItsSlot();
};

// Three QSOs, with EA1AA twice: the queue lists all 3 rows, while the callsign table merges them
// into 2 rows, whose first row counts "2" for EA1AA. Edit2 shows the log's owner, EA4ZZ, while the
// station cell shows the QSO's operator.
void LabelsUiTest::entriesFillTheQueue() {
    Station s;
    s.add({"EA1AA", "EA2BB", "EA1AA"});
    QAction* whole = s.entry(QStringLiteral("&Etiquetar todo el Libro Actual"));
    QVERIFY(whole && whole->isEnabled());
    whole->trigger();
    QVERIFY(Form28->isVisible());
    QCOMPARE(Form28->Edit2->text(), QStringLiteral("EA4ZZ"));
    QCOMPARE(Form28->queue().qsoCount(), 3);
    QCOMPARE(Form28->queue().cell(lqStation, 0), QStringLiteral("EA4OP"));
    QCOMPARE(Form28->StringGrid3->model()->rowCount(), 2);
    QCOMPARE(Form28->StringGrid3->model()->index(0, 1).data().toString(), QStringLiteral("2"));
    // Both tables say what their columns hold, and a date is read whole.
    const QStringList queueHeadings = {"Impr.", "Para", "Vía", "Fecha", "UTC",
                                       "Banda", "Modo", "RST", "QSL",   "Estación"};
    for (int c = 0; c < queueHeadings.size(); ++c)
        QCOMPARE(Form28->StringGrid1->model()->headerData(c, Qt::Horizontal).toString(), queueHeadings[c]);
    QCOMPARE(Form28->StringGrid3->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Indicativo"));
    QCOMPARE(Form28->StringGrid3->model()->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("Contactos"));
    QVERIFY(Form28->StringGrid1->columnWidth(lqDate) >=
            Form28->StringGrid1->fontMetrics().horizontalAdvance(QStringLiteral("2026/03/01")));

    // "Manual" unmarks, a double click marks one row again.
    Form28->RadioButton2->click();
    // With the whole log queued, every row starts as "SI". "Manual" turns row 1 to "NO", and the
    // double click turns it back.
    QCOMPARE(Form28->queue().cell(lqMark, 1), QStringLiteral("NO"));
    Form28->StringGrid1->setCurrentIndex(Form28->StringGrid1->model()->index(1, 0));
    Form28->StringGrid1DblClick();
    QCOMPARE(Form28->queue().cell(lqMark, 1), QStringLiteral("SI"));
    Form28->SpeedButton4Click();
    // Only row 1 is marked after the switch to "Manual", so generating gives one group: EA2BB's.
    QCOMPARE(Form28->groups().size(), 1);
    QCOMPARE(Form28->groups()[0].call, QStringLiteral("EA2BB"));
    Form29->close();

    // A callsign's double click shows its QSOs only; "Mostrar Todos" brings the log back.
    Form28->StringGrid3->setCurrentIndex(Form28->StringGrid3->model()->index(0, 0));
    Form28->StringGrid3DblClick();
    QCOMPARE(Form28->queue().qsoCount(), 2);
    Form28->Button2->click();
    QCOMPARE(Form28->queue().qsoCount(), 3);

    // One row from the grid's menu joins the queue.
    LogGridViews* views = installGridViews(s.main.get());
    QVERIFY(views->menuItem(menuColaImpresion)->hasHandler());
    // The argument 2 picks the grid row holding EA2BB, the second QSO added. It is appended as the
    // queue's fourth row, with no station, unlike the rows the whole-log entry filled in.
    EnviaraColadeImpresin1Click(s.main.get(), 2);
    QCOMPARE(Form28->queue().qsoCount(), 4);
    QCOMPARE(Form28->queue().cell(lqCall, 3), QStringLiteral("EA2BB"));
    QVERIFY(Form28->queue().cell(lqStation, 3).isEmpty());
}

void LabelsUiTest::queueFilesAskBeforeOverwriting() {
    Station s;
    s.add({"EA1AA", "EA2BB"});
    s.entry(QStringLiteral("&Etiquetar todo el Libro Actual"))->trigger();
    const QString path = s.app.dir.filePath(QStringLiteral("cola"));
    // fileNext answers the next file dialog. The bare name is given, and the window adds ".cie"
    // itself.
    s.app.prompter.fileNext(path);
    Form28->SpeedButton2Click();
    QVERIFY(QFile::exists(path + QStringLiteral(".cie")));
    // The only prompt is the save dialog. A file that does not exist yet raises no overwrite
    // question.
    for (const auto& shown : s.app.prompter.shown())
        QCOMPARE(shown.what, QStringLiteral("save, caller asks")); // no question for a new file

    // Saving over it asks; No leaves the file as it was.
    Form28->queue().toggleMark(0);
    s.app.prompter.fileNext(path + QStringLiteral(".cie"));
    s.app.prompter.answerNext(Prompter::Answer::No);
    Form28->SpeedButton2Click();
    QCOMPARE(s.app.prompter.lastText(), QStringLiteral("¿Sobreinscribir archivo?..."));
    LabelQueue onDisk;
    QString error;
    QVERIFY(onDisk.load(path + QStringLiteral(".cie"), &error));
    QCOMPARE(onDisk.cell(lqMark, 0), QStringLiteral("SI"));

    // Opening the file brings its queue back; a damaged file changes nothing.
    Form28->clearQueue();
    s.app.prompter.fileNext(path + QStringLiteral(".cie"));
    Form28->SpeedButton1Click();
    // Opening a file sets queueFromFile. The FormCloseQuery call below clears it again.
    QVERIFY(Form28->queueFromFile());
    QCOMPARE(Form28->queue().qsoCount(), 2);
    QFile damaged(s.app.dir.filePath(QStringLiteral("rota.cie")));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // The loader rejects these contents. The queue opened before stays as it was, with 2 QSOs.
    damaged.write("10\r\n3\r\nnueve\r\n");
    damaged.close();
    s.app.prompter.fileNext(damaged.fileName());
    Form28->SpeedButton1Click();
    QVERIFY(s.app.prompter.lastText().startsWith(
        QStringLiteral("La cola de impresión de etiquetas no se puede leer")));
    QCOMPARE(Form28->queue().qsoCount(), 2);
    QVERIFY(Form28->FormCloseQuery());
    QVERIFY(!Form28->queueFromFile());

    // A logo picked for the labels is stored as the program's own BMP, in place of the
    // old one whole, however large that was.
    QImage old(200, 300, QImage::Format_RGB32);
    old.fill(Qt::blue);
    QVERIFY(QDir().mkpath(s.app.paths.home() + QStringLiteral("/etiquetas/logos")));
    QVERIFY(old.save(s.app.paths.home() + QStringLiteral("/etiquetas/logos/personal.bmp"), "BMP"));
    // The picked image is red and much smaller than the 200 x 300 blue BMP already stored, so any
    // blue left over would show the old file was not fully replaced.
    QImage picked(20, 30, QImage::Format_RGB32);
    picked.fill(Qt::red);
    const QString jpeg = s.app.dir.filePath(QStringLiteral("logo.jpg"));
    QVERIFY(picked.save(jpeg, "JPG"));
    s.app.prompter.fileNext(jpeg);
    Form28->Button1Click();
    const QImage stored(s.app.paths.home() + QStringLiteral("/etiquetas/logos/personal.bmp"), "BMP");
    QVERIFY(!stored.isNull());
    QCOMPARE(stored.size(), QSize(kLabelLogoWidth, kLabelLogoHeight));
    // These points include both bottom corners of a 40 x 64 logo, so the red covers the whole
    // stored image. The colour test uses thresholds rather than exact values because JPEG
    // compression shifts colours.
    for (const QPoint& at : {QPoint(5, 5), QPoint(39, 63), QPoint(0, 63)})
        QVERIFY2(QColor(stored.pixel(at)).red() > 200 && QColor(stored.pixel(at)).blue() < 100,
                 qPrintable(QColor(stored.pixel(at)).name()));
}

// A logo larger than its slot (carried over from an older installation) is fitted into
// the slot on paper, its proportions kept, and prints over nothing else.
void LabelsUiTest::largeLogoFitsItsSlot() {
    // A 300 x 200 blue logo is wider in proportion than the 40 x 64 slot. The slot's width is
    // therefore what limits it.
    test::TestApp app;
    QImage big(300, 200, QImage::Format_RGB32);
    big.fill(Qt::blue);
    QVERIFY(QDir().mkpath(app.paths.home() + QStringLiteral("/etiquetas/logos")));
    QVERIFY(big.save(app.paths.home() + QStringLiteral("/etiquetas/logos/personal.bmp"), "BMP"));
    int checked = 0;
    // Only templates with a logo element are painted. checked counts them, and the final check
    // ensures at least one was exercised.
    for (const LabelTemplate& sheet : labelTemplates()) {
        LabelDocumentLoad loaded = loadLabelDocument(app.paths, sheet);
        QVERIFY2(loaded.ok, qPrintable(loaded.error));
        LabelDocument doc = loaded.doc;
        const auto logo = std::find_if(doc.elements.cbegin(), doc.elements.cend(),
                                       [](const LabelElement& e) { return e.isLogo(); });
        if (logo == doc.elements.cend()) continue;
        ++checked;
        doc.labels.append(LabelData{});
        // One empty label at start position 1 is enough, because only the logo is looked at.
        doc.plan = planLabels(sheet, 1, 1);
        const QSize paper = labelPaper(sheet);
        const double dots = 0.5; // per tenth of a millimetre
        // labelPaper is in tenths of a millimetre and dots is 0.5 per tenth, i.e. 5 pixels per
        // millimetre. A paper of 2100 x 2970 tenths becomes a 1051 x 1486 image.
        QImage page(int(paper.width() * dots) + 1, int(paper.height() * dots) + 1, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter p(&page);
            paintLabelPage(p, doc, 0, dots);
        }
        // The slot: 40 x 64 pixels of a 96 dpi screen, 2.4 mm in from the logo's place.
        const QRectF slot(QPointF(doc.plan[0].rect.left() + logo->offset.x() + 24,
                                  doc.plan[0].rect.top() + logo->offset.y()) *
                              dots,
                          QSizeF(kLabelLogoWidth, kLabelLogoHeight) * 254.0 / 96.0 * dots);
        // The bounding box of every clearly blue pixel. An empty QRect united with a pixel's rect
        // gives that pixel's rect.
        QRect inked;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (QColor(page.pixel(x, y)).blue() > 200 && QColor(page.pixel(x, y)).red() < 100)
                    inked |= QRect(x, y, 1, 1);
        QVERIFY2(!inked.isEmpty(), qPrintable(sheet.caption));
        // Worked example: 40 px at 96 dpi is 105.8 tenths, or 52.9 dots. 64 px is 169.3 tenths, or
        // 84.7 dots. The fitted logo is 52.9 dots wide and about 35.3 high, within one pixel of
        // the slot.
        QVERIFY2(slot.adjusted(-1, -1, 1, 1).contains(QRectF(inked)),
                 qPrintable(QStringLiteral("%1: logo over %2,%3 %4x%5")
                                .arg(sheet.caption)
                                .arg(inked.x())
                                .arg(inked.y())
                                .arg(inked.width())
                                .arg(inked.height())));
        // Proportions kept: 3 wide for 2 high, as wide as the slot.
        QVERIFY(qAbs(inked.width() - slot.width()) <= 2);
        // A 3:2 image fitted to the slot's width is two thirds as high as it is wide.
        QVERIFY(qAbs(inked.width() * 2.0 / 3.0 - inked.height()) <= 2);
    }
    QVERIFY(checked > 0);
}

void LabelsUiTest::slaveMayNotOpenTheQueue() {
    Station s;
    // The link check makes the station count as a slave. The action stays enabled, but triggering
    // it only shows the refusal.
    s.main->addLinkCheck(TForm1::Link::Slave, [] { return true; });
    QAction* button = s.entry(QStringLiteral("Cola Impresión de etiquetas"));
    QVERIFY(button && button->isEnabled());
    button->trigger();
    QCOMPARE(s.app.prompter.lastText(), QStringLiteral("En modo Esclavo no puedes utilizar esto..."));
}

// Minimising and restoring the queue (a spontaneous show) keeps the marks set by hand;
// a new opening sets them all again.
void LabelsUiTest::restoringKeepsTheMarks() {
    Station s;
    s.add({"EA1AA", "EA2BB", "EA3CC"});
    s.entry(QStringLiteral("&Etiquetar todo el Libro Actual"))->trigger();
    QVERIFY(Form28->RadioButton1->isChecked()); // "Todos"
    Form28->StringGrid1->setCurrentIndex(Form28->StringGrid1->model()->index(1, 0));
    Form28->StringGrid1DblClick();
    QCOMPARE(Form28->queue().cell(lqMark, 1), QStringLiteral("NO"));
    Form28->showMinimized();
    Form28->showNormal();
    QVERIFY(Form28->isVisible());
    QCOMPARE(Form28->queue().cell(lqMark, 1), QStringLiteral("NO"));
    Form28->SpeedButton4Click();
    QCOMPARE(Form28->groups().size(), 2); // the unticked row does not print
    Form29->close();
    Form28->close();
    // Reopening after a close sets every mark again, which undoes the hand-set "NO".
    s.entry(QStringLiteral("&Abrir Etiquetado"))->trigger();
    QCOMPARE(Form28->queue().cell(lqMark, 1), QStringLiteral("SI"));
}

// Escape closes the queue and the sheet window through their closing steps: the queue
// forgets it came from a file, the sheets drop their pages, and a sheet of another
// template is never printed from the old pages.
void LabelsUiTest::escapeClosesThroughTheClosingSteps() {
    Station s;
    s.add({"EA1AA", "EA2BB", "EA3CC"});
    s.entry(QStringLiteral("&Etiquetar todo el Libro Actual"))->trigger();
    const QString path = s.app.dir.filePath(QStringLiteral("cola.cie"));
    QString error;
    // The queue is saved and then reopened through the file dialog, so that queueFromFile is set
    // before Escape must clear it.
    QVERIFY2(Form28->queue().save(path, &error), qPrintable(error));
    s.app.prompter.fileNext(path);
    Form28->SpeedButton1Click();
    QVERIFY(Form28->queueFromFile());

    Form28->ComboBox1->setCurrentIndex(0);
    Form28->SpeedButton4Click();
    Form29->SpeedButton1Click();
    // Template 0 with three QSOs fits on one sheet. Printing is enabled only once pages exist.
    QCOMPARE(Form29->pageCount(), 1);
    QVERIFY(Form29->SpeedButton2->isEnabled());
    QTest::keyClick(Form29, Qt::Key_Escape);
    QVERIFY(!Form29->isVisible());
    QCOMPARE(Form29->pageCount(), 0);
    QCOMPARE(Form29->TabSet1->count(), 0);
    QVERIFY(!Form29->SpeedButton2->isEnabled());

    // Another template: what prints is what is generated for it.
    Form28->ComboBox1->setCurrentIndex(10); // A5
    Form28->SpeedButton4Click();
    // Generating groups for the A5 template leaves printing off until its sheets are built. The
    // pages dropped on Escape cannot be printed under the new template.
    QVERIFY(!Form29->SpeedButton2->isEnabled());
    Form29->SpeedButton1Click();
    QVERIFY(Form29->document().sheet.a5);
    Form29->close();

    QTest::keyClick(Form28, Qt::Key_Escape);
    QVERIFY(!Form28->isVisible());
    QVERIFY(!Form28->queueFromFile());
}

// An empty queue generates no sheet and leaves "Imprimir Etiquetas" off.
void LabelsUiTest::emptyQueuePrintsNothing() {
    Station s;
    // "Abrir Etiquetado" on an empty log opens an empty queue. Generating then gives no page and
    // printing stays disabled.
    s.entry(QStringLiteral("&Abrir Etiquetado"))->trigger();
    QCOMPARE(Form28->queue().qsoCount(), 0);
    Form28->SpeedButton4Click();
    Form29->SpeedButton1Click();
    QCOMPARE(Form29->pageCount(), 0);
    QVERIFY(!Form29->SpeedButton2->isEnabled());
    Form29->close();
}

// The start position reaches every label of an A4 sheet, its last one too.
void LabelsUiTest::lastLabelOfASheet() {
    Station s;
    s.add({"EA1AA"});
    s.entry(QStringLiteral("&Etiquetar todo el Libro Actual"))->trigger();
    Form28->ComboBox1->setCurrentIndex(0);
    // Template 0 has 24 places on its sheet.
    QCOMPARE(Form28->SpinEdit1->maximum(), 24);
    Form28->SpinEdit1->setValue(24);
    QCOMPARE(Form28->SpinEdit1->value(), 24);
    Form28->SpeedButton4Click();
    Form29->SpeedButton1Click();
    QCOMPARE(Form29->pageCount(), 1);
    // In tenths of a millimetre: a 70 mm label in the third column starts at 2 x 700 = 1400. The
    // eighth row starts at the 85 top margin plus 7 rows of 350, which is 2535.
    QCOMPARE(Form29->document().plan[0].rect.topLeft(), QPoint(1400, 85 + 7 * 350));
    Form29->close();
}

void LabelsUiTest::longestValuesStayInTheirElements_data() {
    // One row per template, named by its caption and holding its index into labelTemplates().
    QTest::addColumn<int>("item");
    for (int i = 0; i < labelTemplates().size(); ++i)
        QTest::newRow(qPrintable(labelTemplates()[i].caption)) << i;
}

// Every template printed to PDF with the longest values the queue window and the log let
// through: every word prints whole inside its label, and no element's text reaches into
// another's (or the logo).
void LabelsUiTest::longestValuesStayInTheirElements() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("poppler-utils is not installed");
    QFETCH(int, item);
    const LabelTemplate& sheet = labelTemplates().at(item);
    test::TestApp app;
    LabelDocumentLoad loaded = loadLabelDocument(app.paths, sheet);
    QVERIFY2(loaded.ok, qPrintable(loaded.error));
    LabelDocument doc = loaded.doc;

    // Two labels: long values as operators write them, and the widest the fields take.
    struct Values {
        // Own call, the call worked, the route and the comment of one label.
        QString own, call, route, comment;
    };
    const QList<Values> values = {
        {"EA8/DL1ABC/QRP", "VP2V/EA4ABC/MM", "EA4ABC VIA BUREAU OR DIRECT WITH SASE",
         "MUCHAS GRACIAS POR EL QSO, 73 Y BUEN DX!"},
        {"WWWWWWWWWWWWWWWW", "MMMMMMMMMMMMMMMM", "WWWWWWWWWWWWWWWWWWWWWWWW", QString(40, QLatin1Char('W'))},
    };
    // Only whole words are keys. A word that a label cut or wrapped mid-word prints as a fragment
    // that is not found, and the test reports it as "not whole". The call and route go in the
    // heading, even though each QSO row carries them too.
    QHash<QString, int> elementOf; // word -> 0 heading, 1 QSOs, 2 comment
    for (const Values& v : values) {
        LabelData label;
        label.ownCall = v.own;
        label.comment = v.comment;
        // Every QSO slot of the template is filled, so the table prints as many rows as the label
        // can hold.
        for (int q = 0; q < sheet.qsosPerLabel; ++q)
            label.qsos.append(
                {"SI", v.call, v.route, "2026/12/31", "23:59", "2190M", "DIGITALVOICE", "599+40", "PSE", ""});
        doc.labels.append(label);
        for (const QString& w : (QStringList{"DE", "Para:", "via>>", v.own, v.call} + v.route.split(' ')))
            elementOf.insert(w, 0);
        for (const QString& w : v.comment.split(' '))
            elementOf.insert(w, 2);
    }
    const QStringList table = {"Fecha",      "UTC",   "Banda", "Modo",         "RST",    "QSL",
                               "2026/12/31", "23:59", "2190M", "DIGITALVOICE", "599+40", "PSE"};
    for (const QString& w : table)
        elementOf.insert(w, 1);
    // The labels are placed from start position 1, one place per label in doc.labels.
    doc.plan = planLabels(sheet, int(doc.labels.size()), 1);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("largas.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // Printed at the printer's own resolution, so that pdftotext reads the sizes the real output
    // would have.
    QVERIFY(printLabelDocument(printer, doc, printer.resolution()));
    const QList<Word> words = pdfWords(pdf);
    QVERIFY(!words.isEmpty());

    const double slack = 0.05; // millimetres: the rounding of pdftotext's boxes
    for (qsizetype i = 0; i < doc.labels.size(); ++i) {
        // The plan is in tenths of a millimetre, and the word boxes are in millimetres.
        const QRectF label(doc.plan[i].rect.left() / 10.0, doc.plan[i].rect.top() / 10.0,
                           doc.plan[i].rect.width() / 10.0, doc.plan[i].rect.height() / 10.0);
        // One box per element: 0 heading, 1 QSO table, 2 comment. Each starts as a null QRectF
        // until its first word is found.
        QList<QRectF> extent(3);
        QString comment;
        for (const Word& w : words) {
            // A word belongs to the label whose rectangle holds its centre on the same page. Only
            // then is its whole box required to stay inside the label.
            if (w.page != doc.plan[i].page || !label.contains(w.box.center())) continue;
            const QString where = QStringLiteral("\"%1\" at %2,%3-%4,%5 on label %6 (%7,%8-%9,%10)")
                                      .arg(w.text)
                                      .arg(w.box.left())
                                      .arg(w.box.top())
                                      .arg(w.box.right())
                                      .arg(w.box.bottom())
                                      .arg(i)
                                      .arg(label.left())
                                      .arg(label.top())
                                      .arg(label.right())
                                      .arg(label.bottom());
            QVERIFY2(elementOf.contains(w.text), qPrintable(QStringLiteral("not whole: ") + where));
            QVERIFY2(label.adjusted(-slack, -slack, slack, slack).contains(w.box),
                     qPrintable(QStringLiteral("outside its label: ") + where));
            const int e = elementOf.value(w.text);
            extent[e] = extent[e].isNull() ? w.box : extent[e].united(w.box);
            // The comment words are joined in the order pdftotext reads them. The comparison below
            // then requires the comment to print whole and in order.
            if (e == 2) comment += (comment.isEmpty() ? QString() : QStringLiteral(" ")) + w.text;
        }
        QCOMPARE(comment, values[i].comment);
        for (int a = 0; a < 3; ++a) {
            QVERIFY2(!extent[a].isNull(),
                     qPrintable(QStringLiteral("element %1 missing on label %2").arg(a).arg(i)));
            for (int b = a + 1; b < 3; ++b) {
                const QRectF both = extent[a].intersected(extent[b]);
                // Two elements may share an edge. Any overlap must be thinner than the slack in
                // one direction.
                QVERIFY2(
                    both.isEmpty() || both.height() < slack || both.width() < slack,
                    qPrintable(QStringLiteral("elements %1 and %2 touch on label %3").arg(a).arg(b).arg(i)));
            }
        }
        // The logo of the templates that have one stands clear of the text.
        for (const LabelElement& e : doc.elements) {
            if (!e.isLogo() || doc.logo.isNull()) continue;
            // The logo slot starts 2.4 mm in from the element's offset. Its size is the image's
            // pixel size at 96 dpi, so a 40-pixel-wide logo is 10.6 mm wide.
            const QRectF logo(label.left() + (e.offset.x() + 24) / 10.0, label.top() + e.offset.y() / 10.0,
                              doc.logo.width() * 25.4 / 96, doc.logo.height() * 25.4 / 96);
            for (const QRectF& text : extent)
                QVERIFY2(!text.intersects(logo),
                         qPrintable(QStringLiteral("text over the logo on label %1").arg(i)));
        }
    }
}

void LabelsUiTest::sheetsPrintEachCallOnItsLabel() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("poppler-utils is not installed");
    Station s;
    QStringList calls;
    // The callsigns run from EA1LBA to EA3LBD. The letter repeats every 26 calls, but a repeat
    // comes with a digit shifted by 8 modulo 9, so all 30 calls differ and each forms its own
    // group.
    for (int i = 0; i < 30; ++i)
        calls << QStringLiteral("EA%1LB%2").arg(i % 9 + 1).arg(QChar('A' + i % 26));
    s.add(calls);
    s.entry(QStringLiteral("&Etiquetar todo el Libro Actual"))->trigger();
    Form28->ComboBox1->setCurrentIndex(0); // 70 x 35 mm, one QSO and the logo
    Form28->SpinEdit1->setValue(3);
    Form28->CheckBox1->setChecked(true);
    Form28->SpeedButton4Click();
    QCOMPARE(Form28->groups().size(), 30);
    QVERIFY(!Form29->SpeedButton2->isEnabled());
    Form29->SpeedButton1Click();
    // With 24 places per sheet and a start at place 3, the first sheet takes 22 labels and the
    // second takes the remaining 8.
    QCOMPARE(Form29->pageCount(), 2); // 22 labels on the first sheet from position 3, 8 on the next
    QCOMPARE(Form29->TabSet1->count(), 2);
    QVERIFY(Form29->SpeedButton2->isEnabled());

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("etiquetas.pdf"));
    QString jobTitle;
    // The hook sends the job to a PDF file and records the title the window gave the job.
    Form29->printerSetupHook = [&](QPrinter& printer) {
        jobTitle = printer.docName();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    Form29->SpeedButton2Click();
    QCOMPARE(s.app.prompter.lastText(),
             QStringLiteral("Recuerda seleccionar el tamaño del papel A4 en tu impresora..."));
    QCOMPARE(jobTitle, QStringLiteral("Etiquetas EA4ZZ"));

    // Groups print newest first: the log's last call on the first label (position 3).
    const QList<Word> words = pdfWords(pdf);
    QVERIFY(!words.isEmpty());
    const QList<PlacedLabel> plan = planLabels(labelTemplates().at(0), 30, 3);
    for (int i = 0; i < 30; ++i) {
        // Newest first: label 0 holds calls[29], EA3LBD, and label 29 holds calls[0], EA1LBA.
        const QString call = calls[29 - i];
        const QRectF label(plan[i].rect.left() / 10.0, plan[i].rect.top() / 10.0, 70, 35);
        bool found = false;
        for (const Word& w : words)
            if (w.text == call && w.page == plan[i].page && label.contains(w.box.center())) found = true;
        QVERIFY2(found, qPrintable(call));
    }
    // The leading space in " SSB" is trimmed before the comparison. Each word only needs to appear
    // somewhere in the PDF.
    for (const QString& word : {QStringLiteral("EA4ZZ"), QStringLiteral(" SSB"), QStringLiteral("Thank")}) {
        bool found = false;
        for (const Word& w : words)
            found |= w.text == word.trimmed();
        QVERIFY2(found, qPrintable(word));
    }

    // The logo stands at the top left of the first label: blue on the paper there.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) return;
    QProcess p;
    // Renders only page 1, at 100 dpi, as PNG files prefixed "page".
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                         QStringLiteral("-png"), pdf, dir.filePath(QStringLiteral("page"))});
    QVERIFY(p.waitForFinished(20000));
    QImage page(dir.filePath(QStringLiteral("page-1.png")));
    // The page number in the output name may or may not be zero-padded, so both names are tried.
    if (page.isNull()) page.load(dir.filePath(QStringLiteral("page-01.png")));
    QVERIFY(!page.isNull());
    const double px = 100 / 25.4; // pixels per millimetre
    // The probed point is 3 mm into the logo slot, which starts 2.4 mm in from the label's left,
    // and 9 mm below the label's top.
    const QPointF logo((plan[0].rect.left() / 10.0 + 2.4 + 3) * px, (plan[0].rect.top() / 10.0 + 3 + 6) * px);
    const QColor c = page.pixelColor(logo.toPoint());
    QVERIFY2(c.blue() > c.red() + 60, qPrintable(c.name()));
}

void LabelsUiTest::a5SheetsUseTheirOwnPaper() {
    Station s;
    s.add({"EA1AA", "EA1AA", "EA1AA", "EA1AA", "EA1AA"});
    s.entry(QStringLiteral("&Etiquetar todo el Libro Actual"))->trigger();
    Form28->ComboBox1->setCurrentIndex(10); // A5, 3 QSOs
    QCOMPARE(Form28->SpinEdit1->maximum(), 8);
    Form28->SpeedButton4Click();
    // Five QSOs with one call, at 3 QSOs per label, make two groups: one of 3 and one of 2.
    QCOMPARE(Form28->groups().size(), 2);
    Form29->SpeedButton1Click();
    QCOMPARE(Form29->pageCount(), 1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("a5.pdf"));
    Form29->printerSetupHook = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    Form29->SpeedButton2Click();
    QCOMPARE(s.app.prompter.lastText(),
             QStringLiteral("Recuerda seleccionar el tamaño del papel A5 en tu impresora..."));
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) return;
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(p.waitForFinished(10000));
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    // 160 x 215.6 mm in points.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+45[34](\\.\\d*)? x 61[01]"))),
             qPrintable(info));
    Form29->close();
    // Closing the sheet window drops its pages and tabs, just as Escape does.
    QCOMPARE(Form29->pageCount(), 0);
    QCOMPARE(Form29->TabSet1->count(), 0);
}

void LabelsUiTest::shellOpenHandsOnToTheDesktop() {
    Station s;
    Form24->Open(QStringLiteral("https://pskreporter.info/pskmap.html"));
    // A text of only spaces is not handed on. The opener records just the first address.
    Form24->Open(QStringLiteral("  "));
    QCOMPARE(s.app.opener.opened, QStringList{QStringLiteral("https://pskreporter.info/pskmap.html")});
}

// QTEST_MAIN builds a full GUI application, which the windows above need.
QTEST_MAIN(LabelsUiTest)
#include "tst_labels_ui.moc"
