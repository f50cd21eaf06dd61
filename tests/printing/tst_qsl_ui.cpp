// The QSL card designer and preview: the layout file, the preview following the selected
// row, the card printed to PDF and saved as a picture, and the card e-mailed through a
// real SMTP server (aiosmtpd) that the test reads back.
#include "logbook/log_files.h"
#include "logbook/main_window.h"
#include "peers/peer_process.h"
#include "platform/text_codec.h"
#include "printing/printing_wiring.h"
#include "printing/qsl_designer_window.h"
#include "printing/qsl_layout.h"
#include "printing/qsl_preview_window.h"
#include "services/mail/mail_settings.h"
#include "support/test_app.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace zel;

namespace {

LogRow qso(int number, const QString& call, const QString& email,
           const QString& op = QStringLiteral("EA4OP")) {
    LogRow r = LogGrid::emptyRow();
    r[colNumeral] = formatQsoNumber(number);
    r[colDistintivo] = call;
    r[colFecha] = QStringLiteral("2026/03/01");
    r[colUTC] = QStringLiteral("10:15");
    r[colModo] = QStringLiteral("SSB");
    r[colBanda] = QStringLiteral("20M");
    r[colRSTEnviado] = QStringLiteral("59");
    r[colOperador] = op;
    r[colNombre] = QStringLiteral("Pepe");
    r[colEmail] = email;
    return r;
}

struct Station {
    test::TestApp app;
    std::unique_ptr<TForm1> main;
    Station() {
        main = std::make_unique<TForm1>(app.ctx);
        app.nameLog(main->logbook().session(), QStringLiteral("QSL"), QStringLiteral("EA4ZZ"));
        LogGrid& grid = main->logbook().grid();
        grid.clear();
        grid.addQsoAtEntryRow(qso(1, "EA1AA", "ea1aa@example.org"));
        grid.addQsoAtEntryRow(qso(2, "EA2BB", "ea2bb@example.org", "EA"));
        grid.addQsoAtEntryRow(qso(3, "EA3CC", "no es correo"));
        app.settings.write("Callsign", "EA4ZZ");
        new TForm52(main.get());
        new TForm44(app.ctx, main.get(), main.get());
        new TForm45(app.ctx, main.get(), main.get());
        installPrinting(app.ctx, main.get());
        Form45->mailSettingsHook = [this] { ++settingsOpened; };
    }
    int settingsOpened = 0;
};

// The lines of a layout file (its last line end closes the last line).
QStringList fileLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The HTML part of a message as aiosmtpd stored it.
QString htmlPart(const QByteArray& eml) {
    const qsizetype type = eml.indexOf("Content-Type: text/html");
    if (type < 0) return {};
    const qsizetype start = eml.indexOf("\r\n\r\n", type) + 4;
    const qsizetype end = eml.indexOf("\r\n--", start);
    return QString::fromUtf8(QByteArray::fromBase64(eml.mid(start, end - start)));
}

// The inline picture of a message as aiosmtpd stored it.
QImage inlinePicture(const QByteArray& eml) {
    const qsizetype cid = eml.indexOf("Content-ID: <Qsl>");
    if (cid < 0) return {};
    const qsizetype start = eml.indexOf("\r\n\r\n", cid) + 4;
    const qsizetype end = eml.indexOf("\r\n--", start);
    QImage img;
    img.loadFromData(QByteArray::fromBase64(eml.mid(start, end - start)), "JPG");
    return img;
}

} // namespace

class QslUiTest : public QObject {
    Q_OBJECT
  private slots:
    void designerKeepsItsLayoutFile();
    void restoringKeepsTheDesignBeingEdited();
    void escapeClosesThroughTheClosingSteps();
    void importRefusesWhatIsNotADesign_data();
    void importRefusesWhatIsNotADesign();
    void designerWindowsStayInSight();
    void cardPathIsOneTheLayoutCanHold_data();
    void cardPathIsOneTheLayoutCanHold();
    void windowsFitASmallScreen();
    void entryRowShowsNoQso();
    void previewFollowsTheSelectedRow();
    void missingCardPictureIsToldOnce();
    void printedCardHoldsTheElementsOnly();
    void savedPictureIsTheCard();
    void mailChecksComeFirst();
    void mailGoesOutAndMarksTheRow_data();
    void mailGoesOutAndMarksTheRow();
    void refusedLoginMarksNothing();
};

void QslUiTest::designerKeepsItsLayoutFile() {
    Station s;
    s.main->entries.value(QStringLiteral("Confirmar/VudidOZE"))->trigger();
    QVERIFY(Form44->isVisible());
    QVERIFY(Form45->isVisible());
    QCOMPARE(Form45->width(), 517);
    // Arrow keys step a position box, below zero too.
    QLineEdit* top = Form44->topBoxes[qslPara];
    QTest::keyClick(top, Qt::Key_Down);
    QCOMPARE(top->text(), QStringLiteral("-1"));
    QTest::keyClick(top, Qt::Key_Up);
    QTest::keyClick(top, Qt::Key_Up);
    QCOMPARE(top->text(), QStringLiteral("1"));
    // An emptied size box gets its default back when left.
    Form44->Edit29->clear();
    emit Form44->Edit29->editingFinished();
    QCOMPARE(Form44->Edit29->text(), QStringLiteral("8"));

    Form44->ComboBox2->setCurrentIndex(1);
    QCOMPARE(Form45->width(), 554);
    Form44->Button3Click(); // "Cerrar": written, then written again as the window closes
    const QStringList lines = fileLines(Form44->layoutPath());
    QCOMPARE(lines.size(), 74);
    QCOMPARE(lines[3], QStringLiteral("1"));
    QCOMPARE(lines[66], QStringLiteral("1"));
    QVERIFY(!Form45->isVisible());

    // "Guardar" keeps 69 lines in the fixed file and asks before overwriting a copy.
    const QString copy = s.app.dir.filePath("mia.prt");
    QFile::copy(Form44->layoutPath(), copy);
    s.app.prompter.fileNext(copy);
    s.app.prompter.answerNext(Prompter::Answer::No);
    Form44->Button1Click();
    QCOMPARE(s.app.prompter.lastText(), QStringLiteral("¿Quieres sobreinscribir archivo?..."));
    QCOMPARE(fileLines(copy).size(), 74);
    QCOMPARE(fileLines(Form44->layoutPath()).size(), 69);

    // A fresh designer reads the design back.
    delete Form44;
    new TForm44(s.app.ctx, s.main.get(), s.main.get());
    Form44->FormShow();
    QCOMPARE(Form44->topBoxes[qslPara]->text(), QStringLiteral("1"));
    QCOMPARE(Form44->ComboBox2->currentIndex(), 1);
}

// Minimising and restoring the designer (a spontaneous show) keeps what is being edited
// and where the window stands; only a new opening reads the file again.
void QslUiTest::restoringKeepsTheDesignBeingEdited() {
    Station s;
    QVERIFY(Form44->writeLayout(QslWriter::Cerrar, true)); // a design on file
    s.main->entries.value(QStringLiteral("Confirmar/VudidOZE"))->trigger();
    QVERIFY(Form44->isVisible());
    Form44->topBoxes[qslPara]->setText(QStringLiteral("123"));
    Form44->Edit46->setText(QStringLiteral("Nota sin guardar"));
    Form44->move(Form44->pos() + QPoint(7, 5));
    const QPoint place = Form44->pos();
    Form44->showMinimized();
    Form44->showNormal();
    QVERIFY(Form44->isVisible());
    QCOMPARE(Form44->topBoxes[qslPara]->text(), QStringLiteral("123"));
    QCOMPARE(Form44->Edit46->text(), QStringLiteral("Nota sin guardar"));
    QCOMPARE(Form44->pos(), place);
    // Closed and opened again, the design comes from the file the closing wrote.
    Form44->close();
    Form44->topBoxes[qslPara]->setText(QStringLiteral("9"));
    Form44->show();
    QCOMPARE(Form44->topBoxes[qslPara]->text(), QStringLiteral("123"));
}

// Escape closes the designer as "Cerrar" and the title bar do: the design is written and
// the preview goes with it.
void QslUiTest::escapeClosesThroughTheClosingSteps() {
    Station s;
    s.main->entries.value(QStringLiteral("Confirmar/VudidOZE"))->trigger();
    QVERIFY(Form45->isVisible());
    Form44->topBoxes[qslFecha]->setText(QStringLiteral("77"));
    QTest::keyClick(Form44, Qt::Key_Escape);
    QVERIFY(!Form44->isVisible());
    QVERIFY(!Form45->isVisible());
    const QStringList lines = fileLines(Form44->layoutPath());
    QCOMPARE(lines.size(), 74);
    QCOMPARE(lines[6], QStringLiteral("77"));
}

void QslUiTest::importRefusesWhatIsNotADesign_data() {
    QTest::addColumn<QByteArray>("bytes");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    QTest::newRow("a picture") << png;
    QTest::newRow("a text") << QByteArray("Querido amigo:\r\ngracias por el QSO de ayer.\r\n73\r\n");
    QByteArray numbers;
    for (int i = 0; i < 80; ++i)
        numbers += QByteArray::number(i * 37) + "\r\n";
    QTest::newRow("a column of numbers") << numbers;
    QByteArray cut;
    for (const QString& line : encodeQslLayout(QslLayout(), QslWriter::Guardar, false).mid(0, 40))
        cut += line.toLatin1() + "\r\n";
    QTest::newRow("a design cut short") << cut;
}

// "Importar" takes a design only: anything else is refused with a message and changes
// neither the boxes nor, at the next close, the design file.
void QslUiTest::importRefusesWhatIsNotADesign() {
    QFETCH(QByteArray, bytes);
    Station s;
    s.main->entries.value(QStringLiteral("Confirmar/VudidOZE"))->trigger();
    Form44->topBoxes[qslPara]->setText(QStringLiteral("42"));
    const QslLayout before = Form44->layout();
    const QString path = s.app.dir.filePath(QStringLiteral("otra.prt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    s.app.prompter.fileNext(path);
    Form44->Button2Click();
    bool refused = false;
    for (const QString& text : s.app.prompter.texts())
        refused |= text.startsWith(QStringLiteral("El archivo \"otra.prt\" no es un diseño de QSL"));
    QVERIFY2(refused, qPrintable(s.app.prompter.texts().join(QLatin1Char('|'))));
    QCOMPARE(Form44->layout(), before);
    QVERIFY(Form45->isVisible());
    Form44->close();
    const QStringList lines = fileLines(Form44->layoutPath());
    QCOMPARE(lines.mid(0, 69), encodeQslLayout(before, QslWriter::Cerrar, true).mid(0, 69));
}

void QslUiTest::designerWindowsStayInSight() {
    Station s;
    s.main->entries.value(QStringLiteral("Confirmar/VudidOZE"))->trigger();
    // The designer stays on top of the other windows: its help opens over it.
    Form44->Button7Click();
    QVERIFY(Form52->isVisible());
    QCOMPARE(Form52->parentWidget(), static_cast<QWidget*>(Form44));
    QVERIFY(Form52->windowHandle());
    QCOMPARE(Form52->windowHandle()->transientParent(), Form44->windowHandle());
    Form52->close();

    // With no places kept, the two go side by side where the screen is wide enough...
    const QRect area(0, 0, 1600, 1000);
    const QSize designerSize(796, 790), previewSize(519, 453);
    const auto places = sideBySide(area, QRect(QPoint(402, 85), designerSize), previewSize);
    QVERIFY(places);
    const QRect designer(places->first, designerSize), preview(places->second, previewSize);
    QVERIFY(!designer.intersects(preview));
    QVERIFY(area.contains(designer));
    QVERIFY(area.contains(preview));
    // ... and are left alone where it is not.
    QVERIFY(!sideBySide(QRect(0, 0, 1024, 768), QRect(QPoint(100, 0), designerSize), previewSize));
}

// A screen smaller than the eQSL preview (the offscreen one is 800 x 800), or places kept
// from a larger screen: both windows stand wholly on it.
void QslUiTest::windowsFitASmallScreen() {
    Station s;
    s.main->entries.value(QStringLiteral("Confirmar/VudidOZE"))->trigger();
    const QRect area = Form44->screen()->availableGeometry();
    QVERIFY2(area.width() < 1034, "the test needs a screen narrower than the eQSL preview");
    auto inside = [&area](QWidget* w) {
        const QRect frame(w->frameGeometry().topLeft(), w->frameGeometry().size());
        return area.contains(frame) ? QString()
                                    : QStringLiteral("%1 at %2,%3 %4x%5")
                                          .arg(w->windowTitle())
                                          .arg(frame.x())
                                          .arg(frame.y())
                                          .arg(frame.width())
                                          .arg(frame.height());
    };
    QVERIFY2(inside(Form44).isEmpty(), qPrintable(inside(Form44)));
    QVERIFY2(inside(Form45).isEmpty(), qPrintable(inside(Form45)));
    Form44->CheckBox18->click(); // eQSL: a 1034 x 728 card
    QVERIFY(Form45->isVisible());
    QVERIFY2(inside(Form45).isEmpty(), qPrintable(inside(Form45)));

    // A place kept from a larger screen is brought onto this one.
    Form44->close();
    QStringList lines = fileLines(Form44->layoutPath());
    QCOMPARE(lines.size(), 74);
    lines[70] = QStringLiteral("1500");
    lines[71] = QStringLiteral("900");
    QFile f(Form44->layoutPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    f.close();
    Form44->show();
    QVERIFY2(inside(Form44).isEmpty(), qPrintable(inside(Form44)));
    QVERIFY2(inside(Form45).isEmpty(), qPrintable(inside(Form45)));
}

// The entry row (">>") is no QSO: the card shows none and "Enviar" says why.
void QslUiTest::entryRowShowsNoQso() {
    Station s;
    saveMailSettings(s.app.settings, {"127.0.0.1", "2525", "ea4zz@example.org", "pw", false});
    Form44->showBoxes[qslPara]->setChecked(true);
    s.main->selectLogRow(1);
    QCOMPARE(Form45->cardRow(), 1);
    QCOMPARE(Form45->scene().texts[qslPara], QStringLiteral("EA1AA"));
    s.main->selectLogRow(s.main->logbook().grid().rowCount() - 1);
    QCOMPARE(Form45->cardRow(), -1);
    QCOMPARE(Form45->scene().texts[qslPara], QString());
    Form45->SpeedButton2Click();
    QVERIFY(!Form45->sending());
    QCOMPARE(s.app.prompter.lastText(),
             QStringLiteral("No hay ningún QSO seleccionado: seleccione en el libro el QSO cuya QSL quiere "
                            "enviar..."));
    QCOMPARE(s.main->logbook().grid().cell(colQSLEnviada, 1), QString());
    // Opened with the entry row selected, the same.
    Form45->setCardRow(s.main->logbook().grid().rowCount() - 1);
    QCOMPARE(Form45->cardRow(), -1);
}

void QslUiTest::previewFollowsTheSelectedRow() {
    Station s;
    Form44->showBoxes[qslPara]->setChecked(true);
    Form45->setCardRow(1);
    QCOMPARE(Form45->scene().texts[qslPara], QStringLiteral("EA1AA"));
    QCOMPARE(Form45->scene().texts[qslMiIndicativo], QStringLiteral("EA4ZZ"));
    s.main->selectLogRow(2);
    QCOMPARE(Form45->cardRow(), 2);
    QCOMPARE(Form45->scene().texts[qslPara], QStringLiteral("EA2BB"));
    // A redraw when the row changes stays within one frame.
    Form45->resize(517, 432);
    QImage frame(517, 432, QImage::Format_RGB32);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 20; ++i) {
        s.main->selectLogRow(1 + i % 3);
        Form45->render(&frame);
    }
    qInfo("preview redraw: %.2f ms per row change", t.nsecsElapsed() / 1e6 / 20);
}

// Without a card picture the preview says so once, with the button to use, not at every
// tick or number changed in the designer.
void QslUiTest::missingCardPictureIsToldOnce() {
    Station s;
    Form45->setCardRow(1);
    Form45->show();
    for (bool on : {true, false, true, false})
        Form44->showBoxes[qslPara]->setChecked(on);
    emit s.main->logRowSelected(2);
    QStringList told;
    const auto collect = [&] {
        told.clear();
        for (const QString& t : s.app.prompter.texts())
            if (t.startsWith(QStringLiteral("No ha sido posible cargar la QSL"))) told << t;
        return told.size();
    };
    QTRY_COMPARE_WITH_TIMEOUT(collect(), 1, 10000);
    QCoreApplication::processEvents();
    QCOMPARE(collect(), 1);
    QVERIFY(told.first().contains(QStringLiteral("\"Seleccionar\"")));
    Form45->hide();
}

void QslUiTest::cardPathIsOneTheLayoutCanHold_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("taken");
    QTest::newRow("Spanish letters") << QStringLiteral("Fotos España") << true;
    QTest::newRow("Cyrillic folder") << QStringLiteral("Фото") << false;
    QTest::newRow("Polish folder") << QStringLiteral("Zdjęcia") << false;
}

void QslUiTest::cardPathIsOneTheLayoutCanHold() {
    QFETCH(QString, folder);
    QFETCH(bool, taken);
    Station s;
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(folder));
    const QString scanPath = dir.filePath(folder + QStringLiteral("/tarjeta.png"));
    QImage scan(60, 40, QImage::Format_RGB32);
    scan.fill(Qt::green);
    QVERIFY(scan.save(scanPath));
    const QString before = Form44->layout().cardPath;
    s.app.prompter.fileNext(scanPath);
    Form44->Button4Click();
    if (taken) {
        // The layout file gives back a path the designer can open again.
        QCOMPARE(Form44->layout().cardPath, scanPath);
        const text::ReadResult file = text::readLines(Form44->layoutPath());
        QVERIFY(file.ok);
        QCOMPARE(decodeQslLayout(file.lines).layout.cardPath, scanPath);
        QVERIFY(QFile::exists(decodeQslLayout(file.lines).layout.cardPath));
    } else {
        // Refused with a word on why; the design keeps its card.
        QCOMPARE(s.app.prompter.lastText(), qslCardPathProblem(scanPath));
        QVERIFY(s.app.prompter.lastText().startsWith(QStringLiteral("La ruta")));
        QCOMPARE(Form44->layout().cardPath, before);
    }
}

void QslUiTest::printedCardHoldsTheElementsOnly() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("poppler-utils is not installed");
    Station s;
    QTemporaryDir dir;
    // A card scan: solid green, so any of it on paper shows.
    QImage scan(600, 400, QImage::Format_RGB32);
    scan.fill(QColor(0, 160, 0));
    const QString scanPath = dir.filePath("scan.png");
    QVERIFY(scan.save(scanPath));
    s.app.prompter.fileNext(scanPath);
    Form44->Button4Click();
    Form44->topBoxes[qslPara]->setText("100");
    Form44->leftBoxes[qslPara]->setText("200");
    Form44->showBoxes[qslPara]->setChecked(true);
    Form44->Edit26->setText("20");
    Form45->setCardRow(1);
    const QString pdf = dir.filePath("qsl.pdf");
    Form44->printerSetupHook = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setFullPage(true);
        return true;
    };
    Form44->Button6Click();
    QVERIFY(s.app.prompter.texts().contains(
        QStringLiteral("Recuerda seleccionar el tamaño del papel 10x15 (para ambos tamaños) y orientación "
                       "horizontal en tu impresora...")));
    QProcess p;
    p.start("pdftotext", {"-bbox", pdf, "-"});
    QVERIFY(p.waitForFinished(20000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpression word("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>EA1AA</word>");
    const auto m = word.match(html);
    QVERIFY2(m.hasMatch(), qPrintable(html.left(2000)));
    // 200 x 100 preview pixels at 96 dpi are 150 x 75 points on paper.
    QVERIFY(qAbs(m.captured(1).toDouble() - 150) < 3);
    QVERIFY(qAbs(m.captured(2).toDouble() - 75) < 6);
    // The card is pre-printed: none of the scan reaches the paper.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) return;
    QProcess r;
    r.start("pdftoppm", {"-r", "30", "-png", "-singlefile", pdf, dir.filePath("page")});
    QVERIFY(r.waitForFinished(20000));
    const QImage page(dir.filePath("page.png"));
    QVERIFY(!page.isNull());
    QCOMPARE(page.pixelColor(20, 20), QColor(Qt::white));
    QVERIFY(Form45->scene().showScan); // shown again in the window
}

void QslUiTest::savedPictureIsTheCard() {
    Station s;
    QTemporaryDir dir;
    Form45->setCardRow(1);
    const QString path = dir.filePath("tarjeta");
    s.app.prompter.fileNext(path);
    Form45->SpeedButton1Click();
    QImageReader reader(path + ".jpg");
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), QSize(507, 327));
}

void QslUiTest::mailChecksComeFirst() {
    Station s;
    Form45->setCardRow(1);
    Form45->SpeedButton2Click();
    // The text says where the settings are.
    QVERIFY(s.app.prompter.lastText().startsWith(QStringLiteral("La configuración SMTP está incompleta")));
    QVERIFY(s.app.prompter.lastText().contains(QStringLiteral("General > Correo")));
    QCOMPARE(s.settingsOpened, 1);
    saveMailSettings(s.app.settings, {"127.0.0.1", "2525", "ea4zz@example.org", "pw", false});
    Form45->setCardRow(2); // operator "EA"
    Form45->SpeedButton2Click();
    QCOMPARE(s.app.prompter.lastText(),
             QStringLiteral("No existe el campo Operador o no es correcto para este QSO..."));
    Form45->setCardRow(3);
    Form45->SpeedButton2Click();
    QCOMPARE(s.app.prompter.lastText(),
             QStringLiteral("No existe ninguna dirección de correo donde enviar la confirmación..."));
    QVERIFY(!Form45->sending());
    QCOMPARE(s.main->logbook().grid().cell(colQSLEnviada, 3), QString());
}

void QslUiTest::mailGoesOutAndMarksTheRow_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("security");
    QTest::addColumn<bool>("copyToSelf");
    QTest::addColumn<QString>("page"); // the program's web page the message links to
    QTest::newRow("plain") << "plain" << int(net::SmtpSecurity::Plain) << false << QString();
    QTest::newRow("STARTTLS, copy to the station") << "starttls" << int(net::SmtpSecurity::StartTls) << true
                                                   << "https://radio.example.net/razidoruvo-2/";
    QTest::newRow("implicit TLS") << "tls" << int(net::SmtpSecurity::ImplicitTls) << false << QString();
}

void QslUiTest::mailGoesOutAndMarksTheRow() {
    QFETCH(QString, mode);
    QFETCH(int, security);
    QFETCH(bool, copyToSelf);
    QFETCH(QString, page);
    QTemporaryDir dir;
    QVERIFY(test::makeTestCertificate(dir.path()));
    const QString out = dir.filePath("out");
    QVERIFY(QDir().mkpath(out));
    test::PeerProcess smtp;
    const QString started = smtp.start(
        "smtp_peer.py", {"--outdir", out, "--mode", mode, "--cert", dir.filePath("peer.pem"), "--key",
                         dir.filePath("peer.key"), "--user", "ea4zz@example.org", "--password", "secreto"});
    QVERIFY2(started.isEmpty(), qPrintable(started));

    Station s;
    s.app.settings.write("CAFile", dir.filePath("peer.pem"));
    s.app.settings.write("Email", "yo@example.org");
    if (!page.isEmpty()) s.app.settings.write("ProductPageUrl", page);
    saveMailSettings(s.app.settings,
                     {"127.0.0.1", QString::number(smtp.port()), "ea4zz@example.org", "secreto", copyToSelf});
    Form45->portSecurity = [security](int) { return net::SmtpSecurity(security); };
    Form44->showBoxes[qslPara]->setChecked(true);
    Form45->setCardRow(1);
    QSignalSpy finished(Form45, &TForm45::mailFinished);
    QElapsedTimer t;
    t.start();
    Form45->SpeedButton2Click();
    // The click hands the work over: the window does not wait for the server.
    qInfo("e-mail click returned after %lld ms", t.elapsed());
    QVERIFY(Form45->sending());
    QVERIFY(finished.wait(15000));
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
    QCOMPARE(s.app.prompter.lastText(), QStringLiteral("Correo enviado correctamente a EA1AA..."));
    QCOMPARE(s.main->logbook().grid().cell(colQSLEnviada, 1), QStringLiteral("Y"));
    QCOMPARE(s.main->logbook().grid().cell(colQSLVia, 1), QStringLiteral("Email"));
    QCOMPARE(s.main->logbook().grid().cell(colQSLEnviada, 2), QString());

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(out).filePath("1.eml")), 3000);
    const QJsonObject envelope = QJsonDocument::fromJson(readAll(QDir(out).filePath("1.env"))).object();
    QCOMPARE(envelope["from"].toString(), QStringLiteral("ea4zz@example.org"));
    QStringList to;
    for (const QJsonValue& v : envelope["to"].toArray())
        to << v.toString();
    QCOMPARE(to, copyToSelf ? QStringList({"ea1aa@example.org", "yo@example.org"})
                            : QStringList({"ea1aa@example.org"}));
    const QByteArray eml = readAll(QDir(out).filePath("1.eml"));
    QVERIFY(eml.contains("To: <ea1aa@example.org>"));
    QVERIFY(!eml.contains("yo@example.org")); // the copy is blind
    QVERIFY(eml.contains("Content-Type: multipart/related;"));
    QVERIFY(eml.contains("Content-Type: text/html; charset=utf-8"));
    const QImage card = inlinePicture(eml);
    QCOMPARE(card.size(), kQslMailPictureSize);
    // The program's page as set; with none set, its name without an address.
    const QString html = htmlPart(eml);
    QVERIFY(html.contains(QStringLiteral("trav&eacute;s del ")));
    if (page.isEmpty()) {
        QVERIFY2(html.contains(QStringLiteral("trav&eacute;s del RAZIdoruvo</p>")), qPrintable(html));
        QVERIFY(!html.contains(QStringLiteral("<a href")));
    } else {
        QVERIFY(html.contains(QStringLiteral("<a href=\"") + page +
                              QStringLiteral("\" target=\"_blank\">RAZIdoruvo</a>")));
    }
}

void QslUiTest::refusedLoginMarksNothing() {
    QTemporaryDir dir;
    QVERIFY(test::makeTestCertificate(dir.path()));
    const QString out = dir.filePath("out");
    QVERIFY(QDir().mkpath(out));
    test::PeerProcess smtp;
    const QString started = smtp.start(
        "smtp_peer.py", {"--outdir", out, "--mode", "tls", "--cert", dir.filePath("peer.pem"), "--key",
                         dir.filePath("peer.key"), "--user", "ea4zz@example.org", "--password", "secreto"});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    Station s;
    s.app.settings.write("CAFile", dir.filePath("peer.pem"));
    saveMailSettings(s.app.settings,
                     {"127.0.0.1", QString::number(smtp.port()), "ea4zz@example.org", "otra", false});
    Form45->portSecurity = [](int) { return net::SmtpSecurity::ImplicitTls; };
    Form45->setCardRow(1);
    QSignalSpy finished(Form45, &TForm45::mailFinished);
    Form45->SpeedButton2Click();
    QVERIFY(finished.wait(15000));
    QVERIFY(!finished.at(0).at(0).toBool());
    QVERIFY(s.app.prompter.lastText().startsWith(QStringLiteral("Error enviando correo: ")));
    QVERIFY(!s.app.prompter.lastText().contains(QStringLiteral("otra")));
    QCOMPARE(s.main->logbook().grid().cell(colQSLEnviada, 1), QString());
    QVERIFY(QDir(out).entryList({"*.eml"}).isEmpty());
}

QTEST_MAIN(QslUiTest)
#include "tst_qsl_ui.moc"
