// The export window and both import previews offscreen, on a log opened from files.
#include "interchange/export_window.h"
#include "interchange/import_preview_window.h"
#include "interchange/import_progress_window.h"
#include "interchange/interchange_wiring.h"
#include "logbook/log_files.h"
#include "logbook/main_window.h"
#include "logbook/save_status.h"
#include "platform/text_codec.h"
#include "sample_log.h"
#include "support/main_controls.h"
#include "support/test_app.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include <memory>

using namespace zel;

namespace {

struct Fixture {
    test::TestApp app;
    std::unique_ptr<TForm1> main;
    TForm9* exporter = nullptr;
    QString logsDir;

    Fixture() : main(std::make_unique<TForm1>(app.ctx)) {
        exporter = new TForm9(app.ctx, main.get(), main.get());
        new TForm6(app.ctx, main.get(), main.get());
        new TForm10(app.ctx, main.get(), main.get());
        new TForm38(app.ctx, main.get(), main.get());
        new TForm40(app.ctx, main.get(), main.get());
        logsDir = app.dir.path() + "/logs";
        QDir().mkpath(logsDir);
    }
    ~Fixture() { main->logbook().writer().flush(); }

    bool openSampleLog() {
        QStringList header = padHeader({"PRUEBA", "--", "EA4ZZ", "1", "EA4ZZ"});
        header[14] = "No";
        const QString headerPath = logsDir + "/PRUEBA.zlb";
        LogGrid grid;
        test::fillSampleLog(grid);
        if (!writeHeader(headerPath, header) || !SaveStringGrid(grid, dataPathForHeader(headerPath)))
            return false;
        return main->openLogFile(headerPath);
    }
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = app.dir.path() + "/" + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    LogGrid& grid() { return main->logbook().grid(); }
};

QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

class TestInterchangeUi : public QObject {
    Q_OBJECT
  private slots:
    void exportAndSave();
    void adifImportThroughPreview();
    void cabrilloImportAndRefusals();
    void headerRefusedAtThePreviewsCloseIsMarkedAndRetried();
    void exportNotSavedKeepsTheWindowAndItsText();
};

void TestInterchangeUi::exportNotSavedKeepsTheWindowAndItsText() {
    Fixture fx;
    QVERIFY(fx.openSampleLog());
    TForm9& w = *fx.exporter;
    const QString existing = fx.file("antes.adi", "earlier export\r\n");

    // Edited, then not put over the file that exists (Enter): nothing written, the window
    // and the edits stay.
    w.FormShow();
    w.show();
    QTest::mouseClick(w.SpeedButton3, Qt::LeftButton);
    w.Memo2->appendPlainText("<COMMENT:6>edited <EOR>");
    const QString edited = w.Memo2->toPlainText();
    fx.app.prompter.fileNext(existing);
    QTest::mouseClick(w.SpeedButton2, Qt::LeftButton);
    QCOMPARE(fx.app.prompter.lastText(), QString("¿Sobreinscribir archivo?..."));
    QCOMPARE(readAll(existing), QByteArray("earlier export\r\n"));
    QVERIFY(w.isVisible());
    QCOMPARE(w.Memo2->toPlainText(), edited);

    // Yes then writes the edited text and closes.
    fx.app.prompter.fileNext(existing);
    fx.app.prompter.answerNext(Prompter::Answer::Yes);
    QTest::mouseClick(w.SpeedButton2, Qt::LeftButton);
    QVERIFY(readAll(existing).contains("<COMMENT:6>edited <EOR>\r\n"));
    QVERIFY(!w.isVisible());

    // Shown again, the box is empty: nothing is written, not even over no file, and no
    // file is asked for.
    w.FormShow();
    w.show();
    QVERIFY(w.SpeedButton2->isEnabled());
    fx.app.prompter.clear();
    const QString fresh = fx.app.dir.path() + "/vacio";
    fx.app.prompter.fileNext(fresh);
    fx.app.prompter.fileNext(existing);
    fx.app.prompter.answerNext(Prompter::Answer::Yes);
    QTest::mouseClick(w.SpeedButton2, Qt::LeftButton);
    QTest::mouseClick(w.SpeedButton2, Qt::LeftButton);
    QVERIFY(!QFile::exists(fresh + ".adi"));
    QVERIFY(readAll(existing).contains("<COMMENT:6>edited <EOR>\r\n"));
    QVERIFY(w.isVisible());
    QCOMPARE(fx.app.prompter.shown().size(), 2);
    for (const auto& shown : fx.app.prompter.shown()) {
        QCOMPARE(shown.what, QString("message"));
        QVERIFY(shown.text.startsWith("El fichero resultante está vacío"));
    }
}

void TestInterchangeUi::exportAndSave() {
    Fixture fx;
    QVERIFY(fx.openSampleLog());
    TForm9& w = *fx.exporter;
    w.FormShow();
    w.show();
    QCOMPARE(w.Edit3->text(), QString("PRUEBA"));
    QVERIFY(!w.SpeedButton2->isEnabled());
    w.Edit1->setText(" 2 - 3 ");
    QTest::mouseClick(w.SpeedButton3, Qt::LeftButton);
    QCOMPARE(w.Edit1->text(), QString("2-3"));
    QCOMPARE(w.tipoExportado, QString("ADI"));
    QVERIFY(w.SpeedButton2->isEnabled());
    const QStringList lines = w.Memo2->toPlainText().split('\n');
    QCOMPARE(lines.size(), 7);
    QVERIFY(lines[3].startsWith("<ADIF_VER:5>3.1.4 "));
    QVERIFY(lines[5].startsWith("<CALL:15>DL1ABCDEFGHIJKL "));
    QVERIFY(lines[5].contains("<STATION_CALLSIGN:5>EA4ZZ "));

    // Saved with the extension added, CR LF after every line.
    const QString target = fx.app.dir.path() + "/salida";
    fx.app.prompter.fileNext(target);
    QTest::mouseClick(w.SpeedButton2, Qt::LeftButton);
    const QByteArray saved = readAll(target + ".adi");
    QCOMPARE(saved, text::encodeLines(lines));
    QVERIFY(!w.isVisible());

    // An existing file is kept unless the user says yes. The one question is ours, Enter
    // answering No: the dialog asks nothing itself.
    w.FormShow();
    w.show();
    QTest::mouseClick(w.SpeedButton5, Qt::LeftButton);
    fx.app.prompter.clear();
    fx.app.prompter.fileNext(target + ".adi");
    fx.app.prompter.answerNext(Prompter::Answer::No);
    QTest::mouseClick(w.SpeedButton2, Qt::LeftButton);
    QCOMPARE(fx.app.prompter.shown().size(), 2);
    QCOMPARE(fx.app.prompter.shown()[0].what, QString("save, caller asks"));
    QCOMPARE(fx.app.prompter.shown()[1].what, QString("question"));
    QCOMPARE(fx.app.prompter.shown()[1].text, QString("¿Sobreinscribir archivo?..."));
    QCOMPARE(fx.app.prompter.shown()[1].defaultAnswer, Prompter::Answer::No);
    QCOMPARE(readAll(target + ".adi"), saved);
    QVERIFY(w.isVisible());

    // Every character of the box reaches the file: a non-breaking space stays one, in
    // each of the three texts.
    fx.grid().setCell(colNombre, 2, QString::fromUtf8("JOSÉ\u00A0LUIS"));
    for (QPushButton* generate : {w.SpeedButton3, w.SpeedButton1, w.SpeedButton5}) {
        w.FormShow();
        w.show();
        w.Edit1->clear();
        QTest::mouseClick(generate, Qt::LeftButton);
        if (generate == w.SpeedButton1) w.Memo2->appendPlainText(QString::fromUtf8("SOAPBOX: A\u00A0B"));
        const QString path = fx.app.dir.path() + "/nbsp" + w.tipoExportado;
        fx.app.prompter.fileNext(path);
        QTest::mouseClick(w.SpeedButton2, Qt::LeftButton);
        const QByteArray bytes = readAll(path + "." + w.tipoExportado.toLower());
        const QByteArray expected = generate == w.SpeedButton1 ? QByteArray("A\xa0"
                                                                            "B")
                                                               : QByteArray("JOS\xc9\xa0LUIS");
        QVERIFY2(bytes.contains(expected), bytes.constData());
        if (generate == w.SpeedButton3) QVERIFY(bytes.contains("<NAME:9>JOS\xc9\xa0LUIS "));
    }

    // A folder that cannot be written: the error is shown and the window stays.
    w.FormShow();
    w.show();
    QTest::mouseClick(w.SpeedButton5, Qt::LeftButton);
    fx.app.prompter.fileNext(fx.app.dir.path() + "/no/such/dir/x.csv");
    QTest::mouseClick(w.SpeedButton2, Qt::LeftButton);
    QVERIFY(fx.app.prompter.lastText().startsWith("No se pudo guardar el fichero"));
    QVERIFY(w.isVisible());
}

void TestInterchangeUi::adifImportThroughPreview() {
    Fixture fx;
    QVERIFY(fx.openSampleLog());
    // One record already in the log (another time), one new twice, one on a day that does
    // not exist, one new with a colon in its name.
    const QByteArray adif =
        "Cabecera\n<EOH>\n"
        "<CALL:6>EA4ABC <QSO_DATE:8>20240305 <TIME_ON:4>2300 <BAND:3>20M <MODE:3>SSB <EOR>\n"
        "<CALL:5>ea1aa <QSO_DATE:8>20240310 <TIME_ON:4>1200 <BAND:3>40m <MODE:2>cw "
        "<QSL_SENT_VIA:1>B <COMMENT:3>a:b <EOR>\n"
        "<CALL:5>EA1AA <QSO_DATE:8>20240310 <TIME_ON:4>1201 <BAND:3>40M <MODE:2>CW <EOR>\n"
        "<CALL:5>EA1BB <NAME:3>A:B <QSO_DATE:8>20240230 <BAND:3>40M <MODE:2>CW <EOR>\n"
        "<CALL:4>K1AB <QSO_DATE:8>20240311 <TIME_ON:4>0000 <BAND:3>80M <MODE:3>FT8 <NAME:7>O:Brien <EOR>\n";
    fx.app.prompter.fileNext(fx.file("in.adi", adif));
    startAdifImport(fx.app.ctx, fx.main.get());
    QVERIFY(Form6->isVisible());
    QVERIFY(!Form38->isVisible());
    QCOMPARE(Form38->Label2->text(), QString("Se han encontrado 5 contactos..."));
    QCOMPARE(fx.app.prompter.lastText(),
             QString("Hay un error en el QSO 4 campo QSO_DATE (fecha u hora no válida), este contacto no "
                     "se procesa."));
    QCOMPARE(Form6->rows().size(), 4);
    QCOMPARE(Form6->Label2->text(), QString("Se han encontrado 4 QSOs."));

    // A second import while this preview is open is refused.
    fx.app.prompter.clear();
    startAdifImport(fx.app.ctx, fx.main.get());
    QVERIFY(fx.app.prompter.lastText().startsWith("Ya hay una importación en curso"));
    QCOMPARE(Form6->rows().size(), 4);

    // "Ninguno", then K1AB marked by a double click, then "Todos" again.
    Form6->RadioGroup1Click(1);
    Form6->StringGrid1DblClick(3);
    QCOMPARE(Form6->rows()[0][pvImportar], QString("NO"));
    QCOMPARE(Form6->rows()[3][pvImportar], QString("SI"));
    Form6->RadioGroup1Click(0);
    // The log announces the import once, as one lot of rows, and never QSO by QSO: what
    // follows a single add (uploads, reports, messages to other stations) stays out of it.
    QSignalSpy imported(&fx.main->logbook(), &Logbook::qsosImported);
    QSignalSpy addedOneByOne(&fx.main->logbook(), &Logbook::qsoAdded);
    QTest::mouseClick(Form6->SpeedButton2, Qt::LeftButton);
    QVERIFY(!Form6->isVisible());
    QCOMPARE(imported.size(), 1);
    QCOMPARE(imported[0][0].toInt(), 4);
    QCOMPARE(imported[0][1].toInt(), 5);
    QCOMPARE(addedOneByOne.size(), 0);
    // The closing summary counts what happened to every record of the file.
    const QString summary = fx.app.prompter.lastText();
    for (const char* part :
         {"Registros leídos: 5", "Añadidos al log: 2", "Duplicados no importados: 2", "Rechazados: 1",
          "Modificados: 0", "QSO 4 campo QSO_DATE (fecha u hora no válida)"})
        QVERIFY2(summary.contains(QString::fromUtf8(part)), qPrintable(summary));

    LogGrid& g = fx.grid();
    QCOMPARE(g.qsoCount(), 5);
    QCOMPARE(g.cell(colNumeral, 4), QString("00004"));
    QCOMPARE(g.cell(colDistintivo, 4), QString("EA1AA"));
    QCOMPARE(g.cell(colUTC, 4), QString("12:00"));
    QCOMPARE(g.cell(colQSLVia, 4), QString("Bureau"));
    QCOMPARE(g.cell(colComentarios, 4), QString("A:B"));
    QCOMPARE(g.cell(colDistintivo, 5), QString("K1AB"));
    QCOMPARE(g.cell(colNombre, 5), QString("O:BRIEN"));
    QCOMPARE(g.cell(colNumeral, 5), QString("00005"));
    QCOMPARE(g.cell(colNumeral, g.entryRow()), QString(">>"));
    QCOMPARE(ui(fx.main).StringGrid1->currentIndex().row(), 4);

    // The data file holds the imported rows once the background save is done.
    fx.main->logbook().writer().flush();
    LogGrid reloaded;
    QVERIFY(LoadStringGrid(reloaded, fx.main->logbook().session().rutaLog));
    QCOMPARE(reloaded.qsoCount(), 5);
    QCOMPARE(reloaded.cell(colDistintivo, 5), QString("K1AB"));
}

// The preview's close writes the header back; a refused write is marked in the status bar
// and retried until it is written, as the log's own saves are.
void TestInterchangeUi::headerRefusedAtThePreviewsCloseIsMarkedAndRetried() {
    Fixture fx;
    QVERIFY(fx.openSampleLog());
    const QString header = fx.main->logbook().session().headerPath;
    const QStringList lines = fx.main->logbook().session().header;
    // A folder in the header's place: no write can replace it until it goes.
    QVERIFY(QFile::remove(header));
    QVERIFY(QDir().mkdir(header));
    fx.app.prompter.fileNext(fx.file("in.adi", "<EOH>\n<CALL:4>K1AB <QSO_DATE:8>20240311 <TIME_ON:4>0000 "
                                               "<BAND:3>80M <MODE:3>FT8 <EOR>\n"));
    startAdifImport(fx.app.ctx, fx.main.get());
    QVERIFY(Form6->isVisible());
    Form6->reject();
    auto* mark = fx.main->statusBar()->findChild<QLabel*>(QStringLiteral("UnsavedLogMark"));
    QVERIFY(mark);
    QVERIFY(!mark->isHidden());
    QCOMPARE(mark->text(), QString("Log sin guardar: PRUEBA.zlb"));
    QTRY_VERIFY_WITH_TIMEOUT(
        fx.app.prompter.texts().join("\n").contains("No se ha podido guardar la cabecera del log PRUEBA.zlb"),
        5000);

    QVERIFY(QDir(header).removeRecursively());
    auto* status = fx.main->findChild<SaveStatus*>(QStringLiteral("SaveStatus"));
    QVERIFY(status);
    fx.app.clock.advanceMs(SaveStatus::kLongestRetryMs);
    QCOMPARE(status->tick(), 1);
    QVERIFY(mark->isHidden());
    const HeaderLoadResult onDisk = readHeader(header);
    QVERIFY(onDisk.ok);
    QCOMPARE(onDisk.lines, lines);
}

void TestInterchangeUi::cabrilloImportAndRefusals() {
    Fixture fx;
    QVERIFY(fx.openSampleLog());
    // A file that cannot be read is told, and nothing is left open.
    fx.app.prompter.fileNext(fx.app.dir.path() + "/missing.log");
    startCabrilloImport(fx.app.ctx, fx.main.get());
    QVERIFY(fx.app.prompter.lastText().startsWith("No se puede leer el fichero"));
    QVERIFY(!Form40->isVisible());
    QVERIFY(!Form10->isVisible());

    const QByteArray cabrillo =
        "START-OF-LOG: 3.0\r\nCALLSIGN: EA4ZZ\r\n"
        "QSO: 14000 PH 2024-03-05 1015 EA4ZZ         59         EA4ABC        57       \r\n"
        "qso:  7000 cw 2024-06-01 0930 ea4zz         599 001    dl9xyz        599 123  \r\n"
        "END-OF-LOG:\r\n";
    fx.app.prompter.fileNext(fx.file("in.log", cabrillo));
    startCabrilloImport(fx.app.ctx, fx.main.get());
    QVERIFY(Form10->isVisible());
    QVERIFY(Form40->isVisible());
    QCOMPARE(Form40->Label2->text(), QString("Se han encontrado 2 contactos..."));
    QCOMPARE(Form10->rows().size(), 2);

    // Duplicates taken in too when "No Importar" is unticked.
    Form10->CheckBox1->setChecked(false);
    QTest::mouseClick(Form10->SpeedButton2, Qt::LeftButton);
    QVERIFY(!Form10->isVisible());
    QVERIFY(!Form40->isVisible());
    LogGrid& g = fx.grid();
    QCOMPARE(g.qsoCount(), 5);
    QCOMPARE(g.cell(colDistintivo, 4), QString("EA4ABC"));
    QCOMPARE(g.cell(colDistintivo, 5), QString("DL9XYZ"));
    QCOMPARE(g.cell(colBanda, 5), QString("40M"));
    QCOMPARE(g.cell(colModo, 5), QString("CW"));
    QCOMPARE(g.cell(colRSTEnviado, 5), QString("599 001"));
    QCOMPARE(g.cell(colOperador, 5), QString("EA4ZZ"));
    QCOMPARE(g.cell(colUnix, 5),
             QString::number(QDateTime(QDate(2024, 6, 1), QTime(9, 30), Qt::UTC).toSecsSinceEpoch()));

    // Cancelling a preview adds nothing.
    fx.app.prompter.fileNext(fx.file("in2.log", cabrillo));
    startCabrilloImport(fx.app.ctx, fx.main.get());
    QTest::mouseClick(Form10->SpeedButton1, Qt::LeftButton);
    QVERIFY(!Form10->isVisible());
    QVERIFY(!Form40->isVisible());
    QCOMPARE(g.qsoCount(), 5);
}

QTEST_MAIN(TestInterchangeUi)
#include "tst_interchange_ui.moc"
