// Rules without widgets: where a window goes, how the grid/panel divider comes back, and
// the Spanish texts the program writes whatever the desktop's locale.
#include "platform/program_locale.h"
#include "platform/window_placement.h"

#include <QCoreApplication>
#include <QTest>

using namespace zel;

class TestWindowRules : public QObject {
    Q_OBJECT
  private slots:
    void placeOnScreens_data();
    void placeOnScreens();
    void fitOnScreens_data();
    void fitOnScreens();
    void centredOver();
    void gridAndPanelHeights_data();
    void gridAndPanelHeights();
    void spanishTexts();
    void qtSpeaksSpanish();
};

void TestWindowRules::placeOnScreens_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QPoint>("expected");
    const QRect one(0, 0, 1600, 1000);
    const QList<QRect> single{one};
    const QList<QRect> pair{one, QRect(1600, 0, 1280, 1024)};
    QTest::newRow("on screen stays") << QRect(80, 80, 700, 300) << single << QPoint(80, 80);
    QTest::newRow("hanging past the right edge stays")
        << QRect(1500, 80, 700, 300) << single << QPoint(1500, 80);
    QTest::newRow("bottom strip still grabbable") << QRect(80, 970, 700, 300) << single << QPoint(80, 970);
    QTest::newRow("title bar above the screen") << QRect(80, -40, 700, 300) << single << QPoint(80, 0);
    QTest::newRow("right monitor gone") << QRect(2000, 100, 700, 300) << single << QPoint(900, 100);
    QTest::newRow("far below") << QRect(100, 5000, 700, 300) << single << QPoint(100, 700);
    QTest::newRow("second monitor kept") << QRect(2000, 100, 700, 300) << pair << QPoint(2000, 100);
    QTest::newRow("left of everything") << QRect(-900, 200, 700, 300) << pair << QPoint(0, 200);
    QTest::newRow("bigger than the screen") << QRect(3000, 3000, 2000, 1200) << single << QPoint(0, 0);
    QTest::newRow("no screens known") << QRect(-500, -500, 10, 10) << QList<QRect>{} << QPoint(-500, -500);
}

void TestWindowRules::placeOnScreens() {
    QFETCH(QRect, frame);
    QFETCH(QList<QRect>, screens);
    QFETCH(QPoint, expected);
    QCOMPARE(zel::placeOnScreens(frame, screens), expected);
}

// The rule every window is shown with, on a 1366 x 768 laptop screen (and a second one).
void TestWindowRules::fitOnScreens_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("expected");
    const QList<QRect> laptop{QRect(0, 0, 1366, 768)};
    const QList<QRect> pair{QRect(0, 0, 1366, 768), QRect(1366, 0, 1920, 1080)};
    QTest::newRow("inside stays") << QRect(80, 80, 700, 300) << laptop << QSize() << QRect(80, 80, 700, 300);
    QTest::newRow("label sheet taller than the screen")
        << QRect(300, 100, 724, 886) << laptop << QSize(285, 150) << QRect(300, 0, 724, 768);
    QTest::newRow("printed log taller than the screen")
        << QRect(300, 40, 764, 886) << laptop << QSize() << QRect(300, 0, 764, 768);
    QTest::newRow("title bar above the screen")
        << QRect(300, -20, 808, 700) << laptop << QSize() << QRect(300, 0, 808, 700);
    QTest::newRow("hanging past the right edge")
        << QRect(1000, 80, 700, 300) << laptop << QSize() << QRect(666, 80, 700, 300);
    QTest::newRow("hanging past the foot")
        << QRect(100, 600, 700, 300) << laptop << QSize() << QRect(100, 468, 700, 300);
    QTest::newRow("cannot be made smaller: title bar on the screen")
        << QRect(100, 100, 700, 900) << laptop << QSize(700, 850) << QRect(100, 0, 700, 850);
    QTest::newRow("on the second monitor, inside it")
        << QRect(1500, 900, 700, 300) << pair << QSize() << QRect(1500, 780, 700, 300);
    QTest::newRow("no screens known")
        << QRect(-500, -500, 10, 10) << QList<QRect>{} << QSize() << QRect(-500, -500, 10, 10);
}

void TestWindowRules::fitOnScreens() {
    QFETCH(QRect, frame);
    QFETCH(QList<QRect>, screens);
    QFETCH(QSize, minimum);
    QFETCH(QRect, expected);
    QCOMPARE(zel::fitOnScreens(frame, screens, minimum), expected);
}

void TestWindowRules::centredOver() {
    QCOMPARE(zel::centredOver(QRect(100, 50, 1180, 760), QSize(460, 320)), QPoint(460, 270));
    // A dialog larger than its owner overhangs it evenly.
    QCOMPARE(zel::centredOver(QRect(0, 0, 400, 300), QSize(600, 500)), QPoint(-100, -100));
}

void TestWindowRules::gridAndPanelHeights_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("never stored") << 700 << QString() << QList<int>{};
    QTest::newRow("not a number") << 700 << QStringLiteral("alto") << QList<int>{};
    QTest::newRow("kept") << 700 << QStringLiteral("260") << QList<int>{440, 260};
    QTest::newRow("blanks around") << 700 << QStringLiteral(" 260 ") << QList<int>{440, 260};
    QTest::newRow("panel below its minimum") << 700 << QStringLiteral("10") << QList<int>{500, 200};
    QTest::newRow("grid keeps its minimum") << 700 << QStringLiteral("650") << QList<int>{100, 600};
    QTest::newRow("negative") << 700 << QStringLiteral("-50") << QList<int>{500, 200};
    QTest::newRow("window smaller than both minimums") << 250 << QStringLiteral("260") << QList<int>{50, 200};
}

void TestWindowRules::gridAndPanelHeights() {
    QFETCH(int, total);
    QFETCH(QString, stored);
    QFETCH(QList<int>, expected);
    QCOMPARE(zel::gridAndPanelHeights(total, stored, 100, 200), expected);
}

void TestWindowRules::spanishTexts() {
    // Whatever the desktop's locale, the texts carry no English month name.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime t(QDate(2026, 12, 4), QTime(9, 5, 7));
    QCOMPARE(spanishDateText(t.date()), QStringLiteral("04/12/2026"));
    QCOMPARE(spanishTimeText(t.time()), QStringLiteral("09:05:07"));
    QCOMPARE(spanishDateTimeText(t), QStringLiteral("04/12/2026 09:05:07"));
    QCOMPARE(spanishLocale().monthName(12), QStringLiteral("diciembre"));
    QLocale::setDefault(QLocale::c());
}

void TestWindowRules::qtSpeaksSpanish() {
    QVERIFY2(installQtSpanishTranslations(*QCoreApplication::instance()),
             "Qt's Spanish translations (qt6-translations-l10n) were not found");
    // The texts of the standard buttons and of the file dialog.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Sí"));
    QVERIFY(QCoreApplication::translate("QFileDialog", "File &name:") != QStringLiteral("File &name:"));
    // A folder without them is reported, not fatal.
    QVERIFY(!installQtSpanishTranslations(*QCoreApplication::instance(), QStringLiteral("/nonexistent")));
}

QTEST_GUILESS_MAIN(TestWindowRules)
#include "tst_window_rules.moc"
