// The promotion panel and display offscreen, driven through the real main window.
#include "app/startup.h"
#include "logbook/log_files.h"
#include "logbook/main_window.h"
#include "platform/text_codec.h"
#include "radio/promotion/promotion_display.h"
#include "radio/promotion/promotion_panel.h"
#include "radio/promotion/promotion_wiring.h"
#include "support/main_controls.h"
#include "support/test_app.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace zel;

namespace {
struct Promotion {
    // Without the shipped data the panel keeps its design texts.
    explicit Promotion(bool withDefaultFile = false, bool withShippedData = false) {
        if (!withShippedData) app.paths = AppPaths(app.paths.home(), {});
        if (withDefaultFile) {
            QStringList lines;
            for (int i = 1; i <= 7; ++i)
                lines << QString("<CALL> DE <MYCALL> FRASE %1").arg(i);
            for (int i = 1; i <= 7; ++i)
                lines << QString("Frase %1").arg(i);
            text::writeLines(app.paths.home() + "/escuela.zpr", lines);
        }
        main = std::make_unique<TForm1>(app.ctx);
        app.nameLog(main->logbook().session(), QStringLiteral("Escuela"), QStringLiteral("EA4A"));
        display = std::make_unique<TForm7>(app.ctx, main.get());
        panel = std::make_unique<TForm8>(app.ctx, main.get());
        installPromotion(app.ctx, main.get());
    }
    QStringList buttonCaptions() const {
        QStringList out;
        for (QPushButton* b : panel->rowButtons)
            out << b->text();
        return out;
    }
    test::TestApp app;
    std::unique_ptr<TForm1> main;
    std::unique_ptr<TForm7> display;
    std::unique_ptr<TForm8> panel;
};
} // namespace

class PromotionUiTest : public QObject {
    Q_OBJECT
  private slots:
    void designStateAndConfigToggle();
    void defaultFileReadAtCreation();
    void rowButtonFillsTheDisplay();
    void textFieldsTypeInCapitals();
    void saveAndOpenFiles();
    void menuEntriesShowTheWindows();
    void displayColourAndFont();
    void shippedFileGivesCaptions();
    void phrasesKeepTheWindowAndShowAsTyped();
    void programEndsWithTheWindowsOpen();
};

namespace {
// Pixels of the label that are not its background: the phrase's ink.
int inkOf(QLabel* label) {
    const QImage image = label->grab().toImage();
    const QRgb background = label->palette().color(QPalette::Window).rgb();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) ++ink;
    return ink;
}
} // namespace

void PromotionUiTest::designStateAndConfigToggle() {
    Promotion p;
    QCOMPARE(p.panel->width(), TForm8::kCollapsedWidth);
    // Folded, the title bar cannot hold the panel's name: the panel shows it whole itself.
    QLabel* name = p.panel->findChild<QLabel*>(QStringLiteral("titleLabel"));
    QVERIFY(name);
    QCOMPARE(name->text(), p.panel->windowTitle());
    QVERIFY(name->geometry().right() < TForm8::kCollapsedWidth);
    QVERIFY2(name->heightForWidth(name->width()) <= name->height(),
             qPrintable(QString::number(name->heightForWidth(name->width()))));
    QVERIFY(name->geometry().bottom() < p.panel->rowButtons[0]->geometry().top());
    QCOMPARE(p.buttonCaptions(), QStringList({"CQ", "Responder", "Nombre", "Despedida", "Personal 1",
                                              "Personal 2", "Personal 3"}));
    QVERIFY(p.panel->textFields[0]->text().startsWith("CQ CQ DE <MYCALL>"));
    p.panel->Button11->click();
    QCOMPARE(p.panel->width(), TForm8::kExpandedWidth);
    QCOMPARE(p.panel->Button11->text(), QStringLiteral("Aplicar"));
    p.panel->Button11->click();
    QCOMPARE(p.panel->width(), TForm8::kCollapsedWidth);
    QCOMPARE(p.panel->Button11->text(), QStringLiteral("Config."));
    QCOMPARE(p.buttonCaptions(),
             QStringList({"Edit8", "Edit9", "Edit10", "Edit11", "Edit12", "Edit13", "Edit14"}));

    p.panel->Button10->click();
    QVERIFY(p.app.prompter.lastText().startsWith(QString::fromUtf8("INFORMACIÓN DE MACROS DE PROMOCIÓN:\n")));
    QVERIFY(p.app.prompter.lastText().endsWith("<SUINDI> Indicativo del corresponsal"));
}

void PromotionUiTest::defaultFileReadAtCreation() {
    Promotion p(true);
    QCOMPARE(p.buttonCaptions(),
             QStringList({"Frase 1", "Frase 2", "Frase 3", "Frase 4", "Frase 5", "Frase 6", "Frase 7"}));
    QCOMPARE(p.panel->textFields[6]->text(), QStringLiteral("<CALL> DE <MYCALL> FRASE 7"));
    QCOMPARE(p.panel->captionFields[0]->text(), QStringLiteral("Frase 1"));
}

void PromotionUiTest::rowButtonFillsTheDisplay() {
    Promotion p;
    ui(p.main).Edit1->setText("F1B");
    ui(p.main).ComboBox3->clear();
    ui(p.main).ComboBox3->addItem("Ana");
    p.panel->textFields[2]->setText("<CALL> DE <MYCALL> SOY <OPERADOR>, <NOMBRE>");
    p.panel->rowButtons[2]->click();
    QVERIFY(!p.display->isVisible());
    // The operator is the one logged, in capitals.
    const QString icao = "\"FOSTROT UNO BRAVO\" DE \"ECHO ALFA CUATRO ALFA\" SOY ANA, \"ALFA NOVEMBER ALFA\"";
    QCOMPARE(p.display->Label1->text(), icao);

    // The alphabet chosen now spells the next press; the text on display stays.
    p.main->UsarColoquial1->trigger();
    QCOMPARE(p.display->Label1->text(), icao);
    p.panel->rowButtons[2]->click();
    QCOMPARE(
        p.display->Label1->text(),
        QStringLiteral("\"FLORIDA UNO BRAVO\" DE \"ECO ALFA CUATRO ALFA\" SOY ANA, \"ALFA NOVEMBER ALFA\""));
}

void PromotionUiTest::textFieldsTypeInCapitals() {
    Promotion p;
    QLineEdit* text = p.panel->textFields[4];
    QLineEdit* caption = p.panel->captionFields[4];
    text->clear();
    caption->clear();
    QTest::keyClicks(text, "cq <call>");
    QTest::keyClicks(caption, "Saludo");
    QCOMPARE(text->text(), QStringLiteral("CQ <CALL>"));
    QCOMPARE(caption->text(), QStringLiteral("Saludo"));
}

void PromotionUiTest::saveAndOpenFiles() {
    Promotion p;
    const QString saved = p.app.dir.filePath("demo"); // the extension comes by default
    p.panel->textFields[0]->setText(QString::fromUtf8("CQ DESDE ESPAÑA"));
    p.panel->captionFields[0]->setText("Llamada");
    p.app.prompter.fileNext(saved);
    p.panel->Button8->click();
    const text::ReadResult read = text::readLines(saved + ".zpr");
    QVERIFY(read.ok);
    QCOMPARE(read.lines, p.panel->fieldLines());

    // A character the file could only keep as "?" (an emoji in a caption) is told, and the
    // file stays as it was.
    const QString kept = p.panel->captionFields[1]->text();
    p.panel->captionFields[1]->setText(QString::fromUtf8("QRV 📻"));
    p.app.prompter.fileNext(saved);
    p.panel->Button8->click();
    QVERIFY2(p.app.prompter.lastText().contains(QString::fromUtf8("📻")),
             qPrintable(p.app.prompter.lastText()));
    QCOMPARE(text::readLines(saved + ".zpr").lines, read.lines);
    p.panel->captionFields[1]->setText(kept);

    // A file that cannot be written says so.
    p.app.prompter.fileNext(p.app.dir.filePath("no/such/folder/x.zpr"));
    p.panel->Button8->click();
    QVERIFY(p.app.prompter.lastText().startsWith("No se pudo guardar"));

    // A short file: the lines it has, captions untouched.
    const QString shortFile = p.app.dir.filePath("corto.zpr");
    QVERIFY(text::writeLines(shortFile, {"UNO", "DOS"}));
    p.app.prompter.fileNext(shortFile);
    p.panel->Button9->click();
    QCOMPARE(p.panel->textFields[0]->text(), QStringLiteral("UNO"));
    QCOMPARE(p.panel->textFields[1]->text(), QStringLiteral("DOS"));
    QVERIFY(p.panel->textFields[2]->text().contains("<OPERADOR>"));
    QCOMPARE(p.buttonCaptions().first(), QStringLiteral("CQ"));

    // The whole file saved before comes back, captions too; a cancelled dialog changes nothing.
    p.app.prompter.fileNext(saved + ".zpr");
    p.panel->Button9->click();
    QCOMPARE(p.panel->textFields[0]->text(), QString::fromUtf8("CQ DESDE ESPAÑA"));
    QCOMPARE(p.buttonCaptions().first(), QStringLiteral("Llamada"));
    p.panel->Button9->click();
    QCOMPARE(p.panel->textFields[0]->text(), QString::fromUtf8("CQ DESDE ESPAÑA"));

    // A file that is not there is reported and leaves the panel as it was.
    p.app.prompter.fileNext(p.app.dir.filePath("falta.zpr"));
    p.panel->Button9->click();
    QVERIFY(p.app.prompter.lastText().startsWith(QString::fromUtf8("No se pudo leer la promoción")));
    QCOMPARE(p.buttonCaptions().first(), QStringLiteral("Llamada"));
}

void PromotionUiTest::menuEntriesShowTheWindows() {
    Promotion p;
    QAction* control = p.main->entries.value(QStringLiteral("&Control"));
    QAction* screen = p.main->entries.value(QStringLiteral("&Pantalla"));
    QVERIFY(control && control->isEnabled());
    QVERIFY(screen && screen->isEnabled());
    control->trigger();
    QVERIFY(p.panel->isVisible());
    QVERIFY(!p.display->isVisible());
    screen->trigger();
    QVERIFY(p.display->isVisible());
    QCOMPARE(p.display->windowTitle(), QString::fromUtf8("Pantalla de Promoción de la Radio"));
    QVERIFY(p.display->windowFlags() & Qt::WindowStaysOnTopHint);
    p.display->close();
    p.panel->close();
}

void PromotionUiTest::displayColourAndFont() {
    Promotion p;
    QCOMPARE(p.display->Label1->font().pixelSize(), 40);
    QCOMPARE(p.display->Label1->text(), QString());
    p.display->chooseColourHook = [](QColor&) { return false; };
    const QColor before = p.display->Label1->palette().color(QPalette::Window);
    p.display->SpeedButton1->click();
    QCOMPARE(p.display->Label1->palette().color(QPalette::Window), before);
    p.display->chooseColourHook = [](QColor& c) {
        c = Qt::yellow;
        return true;
    };
    p.display->SpeedButton1->click();
    QCOMPARE(p.display->Label1->palette().color(QPalette::Window), QColor(Qt::yellow));
    p.display->chooseFontHook = [](QFont& f) {
        f.setPixelSize(64);
        f.setBold(true);
        return true;
    };
    p.display->SpeedButton2->click();
    QCOMPARE(p.display->Label1->font().pixelSize(), 64);
    QVERIFY(p.display->Label1->font().bold());
}

void PromotionUiTest::shippedFileGivesCaptions() {
    Promotion p(false, true);
    p.panel->Button11->click();
    p.panel->Button11->click();
    QCOMPARE(p.buttonCaptions(),
             QStringList({"Llamada", "Control", "Operador", "Clase", "Gracias", "Despedida", "Indicativos"}));
    for (QLineEdit* text : p.panel->textFields)
        QVERIFY(!text->text().isEmpty());
    QVERIFY(p.panel->textFields[0]->text().startsWith("CQ CQ DE <MYCALL>"));
}

void PromotionUiTest::phrasesKeepTheWindowAndShowAsTyped() {
    Promotion p;
    p.display->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.display.get()));
    const QSize size = p.display->size();
    QCOMPARE(size, QSize(721, 525));
    p.display->Label1->setText(QString(400, QLatin1Char('W')));
    QCoreApplication::processEvents();
    QCOMPARE(p.display->size(), size);
    QVERIFY(p.display->Label1->width() <= size.width());
    QVERIFY(inkOf(p.display->Label1) > 0);
    // The long word breaks inside the window: its right half shows too.
    {
        const QImage image = p.display->Label1->grab().toImage();
        const QRgb background = p.display->Label1->palette().color(QPalette::Window).rgb();
        int right = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() * 3 / 4; x < image.width(); ++x)
                if (image.pixel(x, y) != background) ++right;
        QVERIFY(right > 0);
    }
    // A later phrase is seen, and tags are shown as typed, not read as rich text.
    p.display->Label1->setText(QStringLiteral("<B>"));
    QCoreApplication::processEvents();
    QCOMPARE(p.display->size(), size);
    QVERIFY(inkOf(p.display->Label1) > 0);
}

void PromotionUiTest::programEndsWithTheWindowsOpen() {
    test::TestApp app;
    auto* main = new TForm1(app.ctx);
    registerPromotionWindows();
    QWidget* display = StartupBlock::factories().at(QStringLiteral("TForm7"))(app.ctx, main);
    QWidget* panel = StartupBlock::factories().at(QStringLiteral("TForm8"))(app.ctx, main);
    main->show();
    display->show();
    panel->show();
    // "De verdad quieres salir?": yes.
    app.prompter.answerNext(Prompter::Answer::Yes);
    QTimer::singleShot(0, main, [main] { main->close(); });
    // Bound for a program that would not end.
    QTimer::singleShot(20000, qApp, [] { qApp->exit(1); });
    QCOMPARE(qApp->exec(), 0);
    delete main;
    QVERIFY(!Form7);
    QVERIFY(!Form8);
}

QTEST_MAIN(PromotionUiTest)
#include "tst_promotion_ui.moc"
