// Rules without widgets: where a window goes, how the grid/panel divider comes back, the
// Spanish texts the program writes whatever the desktop's locale, and two rules the
// sources keep (Spanish text never through Latin-1, background colours only through the
// helper that pairs them with their text colour).
#include "platform/program_locale.h"
#include "platform/window_placement.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace zel;

// Each private slot below runs as its own QTest case, and the _data slots feed table rows to the
// slot of the same name through QFETCH.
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
    void sourcesKeepTextAndColourRules();
};

// The cases show that placeOnScreens only moves a frame when it is off every screen or its top is
// above one. A frame that is merely hanging over an edge keeps its place. On the 1600 x 1000
// screen, a frame at x 2000 and 700 wide comes back to x 900 (1600 - 700). A frame at y 5000 and
// 300 high comes back to y 700 (1000 - 300).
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
    // The top at 970 is still inside the 1000-high screen, so the visible strip can still be
    // grabbed and nothing moves.
    QTest::newRow("bottom strip still grabbable") << QRect(80, 970, 700, 300) << single << QPoint(80, 970);
    QTest::newRow("title bar above the screen") << QRect(80, -40, 700, 300) << single << QPoint(80, 0);
    QTest::newRow("right monitor gone") << QRect(2000, 100, 700, 300) << single << QPoint(900, 100);
    QTest::newRow("far below") << QRect(100, 5000, 700, 300) << single << QPoint(100, 700);
    QTest::newRow("second monitor kept") << QRect(2000, 100, 700, 300) << pair << QPoint(2000, 100);
    // With two screens the frame's right edge at -200 is left of both, so it is pulled to x 0
    // while its y is kept.
    QTest::newRow("left of everything") << QRect(-900, 200, 700, 300) << pair << QPoint(0, 200);
    // A frame larger than the screen in both directions is pinned to the screen's top-left corner.
    QTest::newRow("bigger than the screen") << QRect(3000, 3000, 2000, 1200) << single << QPoint(0, 0);
    // With an empty screen list there is nothing to place against, so the frame's own position
    // comes back unchanged.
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
    // The 886-high sheet is cut to the 768 screen height and moved to y 0; its 150-high minimum
    // allows that.
    QTest::newRow("label sheet taller than the screen")
        << QRect(300, 100, 724, 886) << laptop << QSize(285, 150) << QRect(300, 0, 724, 768);
    QTest::newRow("printed log taller than the screen")
        << QRect(300, 40, 764, 886) << laptop << QSize() << QRect(300, 0, 764, 768);
    QTest::newRow("title bar above the screen")
        << QRect(300, -20, 808, 700) << laptop << QSize() << QRect(300, 0, 808, 700);
    // The frame's right edge at 1700 is past the screen's 1366, so x becomes 1366 - 700 = 666.
    QTest::newRow("hanging past the right edge")
        << QRect(1000, 80, 700, 300) << laptop << QSize() << QRect(666, 80, 700, 300);
    // The foot at 900 is past 768, so y becomes 768 - 300 = 468.
    QTest::newRow("hanging past the foot")
        << QRect(100, 600, 700, 300) << laptop << QSize() << QRect(100, 468, 700, 300);
    // The minimum height of 850 exceeds the 768 screen, so the frame keeps 850 and goes to y 0.
    // The title bar stays reachable and the foot overhangs.
    QTest::newRow("cannot be made smaller: title bar on the screen")
        << QRect(100, 100, 700, 900) << laptop << QSize(700, 850) << QRect(100, 0, 700, 850);
    // The frame lies on the second screen, 1080 high, so its foot at 1200 is pulled up to y 1080 -
    // 300 = 780 there, not on the laptop screen.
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

// x = 100 + (1180 - 460) / 2 = 460 and y = 50 + (760 - 320) / 2 = 270.
void TestWindowRules::centredOver() {
    QCOMPARE(zel::centredOver(QRect(100, 50, 1180, 760), QSize(460, 320)), QPoint(460, 270));
    // A dialog larger than its owner overhangs it evenly.
    QCOMPARE(zel::centredOver(QRect(0, 0, 400, 300), QSize(600, 500)), QPoint(-100, -100));
}

// Each expected list holds the grid height then the panel height. The call below passes 100 as the
// grid minimum and 200 as the panel minimum. An unset or non-numeric stored value gives an empty
// list.
void TestWindowRules::gridAndPanelHeights_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("never stored") << 700 << QString() << QList<int>{};
    QTest::newRow("not a number") << 700 << QStringLiteral("alto") << QList<int>{};
    QTest::newRow("kept") << 700 << QStringLiteral("260") << QList<int>{440, 260};
    // Surrounding blanks are trimmed before the number is read.
    QTest::newRow("blanks around") << 700 << QStringLiteral(" 260 ") << QList<int>{440, 260};
    // The stored panel height of 10 is raised to the 200 minimum, leaving 700 - 200 = 500 for the
    // grid.
    QTest::newRow("panel below its minimum") << 700 << QStringLiteral("10") << QList<int>{500, 200};
    // A panel of 650 would leave the grid 50, so the panel is cut to 600 to keep the grid at its
    // 100 minimum.
    QTest::newRow("grid keeps its minimum") << 700 << QStringLiteral("650") << QList<int>{100, 600};
    QTest::newRow("negative") << 700 << QStringLiteral("-50") << QList<int>{500, 200};
    // When 250 cannot hold both minimums, the panel keeps its 200 and the grid gets the remaining
    // 50, below its own minimum.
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
    // The expected text puts the day before the month, both zero-padded, followed by the
    // four-digit year.
    QCOMPARE(spanishDateText(t.date()), QStringLiteral("04/12/2026"));
    QCOMPARE(spanishTimeText(t.time()), QStringLiteral("09:05:07"));
    QCOMPARE(spanishDateTimeText(t), QStringLiteral("04/12/2026 09:05:07"));
    QCOMPARE(spanishLocale().monthName(12), QStringLiteral("diciembre"));
    QLocale::setDefault(QLocale::c());
}

void TestWindowRules::qtSpeaksSpanish() {
    // The check fails with a message naming the translations package when the translations cannot
    // be installed.
    QVERIFY2(installQtSpanishTranslations(*QCoreApplication::instance()),
             "Qt's Spanish translations (qt6-translations-l10n) were not found");
    // The texts of the standard buttons and of the file dialog.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Sí"));
    // Only a changed text is required for the file dialog label, not a particular Spanish wording.
    QVERIFY(QCoreApplication::translate("QFileDialog", "File &name:") != QStringLiteral("File &name:"));
    // A folder without them is reported, not fatal.
    QVERIFY(!installQtSpanishTranslations(*QCoreApplication::instance(), QStringLiteral("/nonexistent")));
}

// The sources are UTF-8: a Spanish literal read as Latin-1 shows "PromociÃ³n". And a
// background colour set anywhere but through the visual style's helpers comes without
// the text colour that reads on it (light text on light cyan in "Alto Contraste").
void TestWindowRules::sourcesKeepTextAndColourRules() {
    // The source tree is located only through this variable; without it the scan is skipped
    // instead of failing.
    const QString root = qEnvironmentVariable("ZEL_SOURCE_DIR");
    if (root.isEmpty()) QSKIP("ZEL_SOURCE_DIR is not set");
    // Non-ASCII bytes straight in a Latin-1 text, and char constants holding them.
    const QRegularExpression latin1Literal(QStringLiteral(
        R"((QLatin1String|QLatin1StringView|QLatin1Char|fromLatin1)\(\s*["'][^"']*[^\x00-\x7f])"));
    const QRegularExpression charConstant(
        QStringLiteral(R"(char\s*(?:\*\s*(?:const\s*)?)?(\w+)\s*(?:\[\])?\s*=\s*"[^"]*[^\x00-\x7f])"));
    const QRegularExpression paletteBackground(QStringLiteral(
        R"(setColor\(\s*(?:QPalette::\w+\s*,\s*)?QPalette::(?:Window|Base)\s*,|[.>]setBackground\()"));
    const QRegularExpression styleBackground(QStringLiteral(R"(background(-color)?\s*:)"));
    // The pattern matches a double-quoted literal, including escaped quotes, so each style sheet
    // string on a line is checked on its own.
    const QRegularExpression literal(QStringLiteral(R"("(?:[^"\\]|\\.)*")"));
    QStringList faults;
    int files = 0;
    QDirIterator it(root + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        ++files;
        // The path is cut to its part after the root and its slash, so both reports and the helper
        // check use relative names.
        const QString name = path.mid(root.size() + 1);
        // Only the visual style's helper file may set backgrounds freely. It still goes through
        // the Latin-1 checks above the skip below.
        const bool styleHelpers = name.endsWith(QStringLiteral("platform/gui/visual_style.cpp"));
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype n = 0; n < lines.size(); ++n) {
            const QString& line = lines[n];
            const QString where = QStringLiteral("%1:%2: %3").arg(name).arg(n + 1).arg(line.trimmed());
            // Lines that start with a comment are skipped for every rule, so commented-out code
            // never counts as a fault.
            if (line.trimmed().startsWith(QStringLiteral("//"))) continue;
            if (latin1Literal.match(line).hasMatch()) faults << where;
            const QRegularExpressionMatch c = charConstant.match(line);
            if (c.hasMatch()) {
                // The whole file text is searched for the constant wrapped in each Latin-1 form.
                // The fault is reported at the declaration line, once for each form found.
                const QString id = c.captured(1);
                for (const QString& use :
                     {QStringLiteral("QLatin1String(%1)"), QStringLiteral("fromLatin1(%1)"),
                      QStringLiteral("QLatin1StringView(%1)")})
                    if (text.contains(use.arg(id))) faults << where;
            }
            if (styleHelpers) continue;
            if (paletteBackground.match(line).hasMatch()) faults << where;
            for (auto m = literal.globalMatch(line); m.hasNext();) {
                const QString lit = m.next().captured(0).toLower();
                // Literals are lowercased before the checks. Those without a background, or
                // styling a progress bar chunk, are skipped.
                if (!lit.contains(styleBackground) || lit.contains(QStringLiteral("::chunk"))) continue;
                QString rest = lit;
                rest.remove(QStringLiteral("background-color"));
                // Once every "background-color" is removed, the literal must still mention
                // "color". This means the same style sheet string also sets a text colour.
                if (!rest.contains(QStringLiteral("color"))) faults << where;
            }
        }
    }
    // Requiring more than 100 files catches a root that points at the wrong or an empty tree,
    // which would otherwise pass with no faults.
    QVERIFY(files > 100);
    // All faults are reported together, one per line, each with its file, line number and trimmed
    // text.
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestWindowRules)
#include "tst_window_rules.moc"
