// The scoreboard as the main window shows it.
#include "contest/scoreboard_view.h"

#include <QLabel>
#include <QTableWidget>
#include <QTest>

using namespace zel;

class TestContestView : public QObject {
    Q_OBJECT
  private slots:
    void showsEveryCellAndTheScore();
};

void TestContestView::showsEveryCellAndTheScore() {
    QTableWidget table;
    QLabel label;
    Scoreboard board = Scoreboard::initial();
    board.setCell(1, 0, "20M");
    board.setCell(1, 1, "12");
    board.setCell(1, 2, "3");
    board.setCell(8, 1, "12");
    board.setCell(8, 2, "3");
    board.setCell(9, 0, "6M");
    board.scoreLabel = "PUNTOS: 36";
    showScoreboard(&table, &label, board);

    QCOMPARE(table.columnCount(), 10);
    QCOMPARE(table.rowCount(), 3);
    for (int col = 0; col < 10; ++col) {
        // At least the classic width, and wide enough for what the column holds.
        QVERIFY(table.columnWidth(col) >= 27);
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(table.item(row, col)->text(), board.cell(col, row));
            QVERIFY(table.fontMetrics().horizontalAdvance(board.cell(col, row)) < table.columnWidth(col));
            QVERIFY(!(table.item(row, col)->flags() & Qt::ItemIsEditable));
        }
    }
    QCOMPARE(label.text(), QStringLiteral("PUNTOS: 36"));

    // A later board with the band gone empties its cells.
    showScoreboard(&table, &label, Scoreboard::initial());
    QCOMPARE(table.item(0, 1)->text(), QString());
    QCOMPARE(table.item(0, 9)->text(), QString());
    QCOMPARE(label.text(), QStringLiteral("PUNTOS: 000"));
}

QTEST_MAIN(TestContestView)
#include "tst_contest_view.moc"
