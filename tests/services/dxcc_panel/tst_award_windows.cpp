// The DXCC panel and the CB statistics windows over an open log.
#include "logbook/main_window.h"
#include "services/dxcc_panel/award_windows.h"
#include "services/dxcc_panel/cb_statistics.h"
#include "services/dxcc_panel/dxcc_panel.h"
#include "support/test_app.h"

#include <QHeaderView>
#include <QtTest>

#include <memory>

using namespace zel;

class TestAwardWindows : public QObject {
    Q_OBJECT
  private slots:
    void panelAndStatistics();
};

void TestAwardWindows::panelAndStatistics() {
    test::TestApp app;
    auto main = std::make_unique<TForm1>(app.ctx);
    EntityTables tables;
    tables.setEntityLines({"Spain:14:37:EU:40.37:4.88:-1.0:EA:EA;", "Spain:14:37:EU:40.37:4.88:-1.0:EA:EB;",
                           "France:14:27:EU:46:-2:-1.0:F:F;"});
    tables.setDivisionLines({"1,Italy,EU,JN61gv", "14,France,EU,JN18eu", "30,Spain,EU,IN80dk"});
    auto* panel = new TForm34(app.ctx, main.get());
    auto* cb = new TForm35(app.ctx, main.get());
    installAwardWindows(app.ctx, main.get());
    QVERIFY(main->entries.value("Control de Entidades DXCC")->isEnabled());
    QVERIFY(main->entries.value("Control de Divisiones CB")->isEnabled());

    LogGrid& grid = main->logbook().grid();
    grid.clear();
    auto add = [&](const QString& call, const QString& dxcc, const QString& band, const QString& mode,
                   const QString& qsl) {
        LogRow r = LogGrid::emptyRow();
        r[colDistintivo] = call;
        r[colDXCC] = dxcc;
        r[colBanda] = band;
        r[colModo] = mode;
        r[colQSLRecibida] = qsl;
        grid.addQsoAtEntryRow(r);
    };
    add("EA4ZZ", "EA", "20M", "SSB", "Y");
    add("EA1AA", "EA", "40M", "CW", "");
    add("F5AA", "F", "15M", "FT8", "");
    add("14AT001", "", "11M", "AM", "");
    add("14AT002", "", "11M", "AM", "Y");

    panel->setEntityTables(&tables);
    panel->FormCreate();
    QCOMPARE(panel->ComboBox1->count(), 2);
    QCOMPARE(panel->ComboBox1->currentText(), QString("EA - Spain"));
    QCOMPARE(panel->Shape[dxccSquare(5, 2)]->palette().color(QPalette::Window), QColor(Qt::white));
    panel->ComboBox1Change();
    QCOMPARE(panel->Shape[dxccSquare(5, 2)]->palette().color(QPalette::Window), QColor(0, 255, 0));
    QCOMPARE(panel->Shape[dxccSquare(3, 3)]->palette().color(QPalette::Window), QColor(0, 128, 0));
    QCOMPARE(panel->Shape[dxccSquare(7, 4)]->palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(panel->Shape[dxccSquare(3, 3)]->objectName(), QString("Shape19"));
    panel->ComboBox1->setCurrentIndex(1);
    panel->ComboBox1Change();
    QCOMPARE(panel->Shape[dxccSquare(5, 2)]->palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(panel->Shape[dxccSquare(7, 4)]->palette().color(QPalette::Window), QColor(0, 128, 0));

    cb->setEntityTables(&tables);
    cb->Button1->click();
    QCOMPARE(app.prompter.lastText(),
             QString("Estadísticas del log:\nEntidades Trabajadas:  1\nEntidades Confirmadas: 1"));
    QCOMPARE(cb->StringGrid1->rowCount(), 3);
    QCOMPARE(cb->StringGrid1->item(1, 2)->text(), QString("Confirmada"));
    QCOMPARE(cb->StringGrid1->item(1, 2)->background().color(), QColor(0, 255, 0));
    QCOMPARE(cb->StringGrid1->item(2, 0)->text(), QString("30"));
    QCOMPARE(cb->StringGrid1->item(2, 2)->text(), QString());
    QCOMPARE(cb->StringGrid1->horizontalHeaderItem(1)->text(), QString("Nombre de la Entidad"));
    // The number column's caption reads whole.
    const QHeaderView* header = cb->StringGrid1->horizontalHeader();
    QVERIFY(cb->StringGrid1->columnWidth(0) >
            header->fontMetrics().horizontalAdvance(QString("División")) + 8);
}

QTEST_MAIN(TestAwardWindows)
#include "tst_award_windows.moc"
