// The cluster window offscreen, over the real main window and entity tables holder.
#include "entities/entity_holder_window.h"
#include "logbook/log_grid.h"
#include "logbook/main_window.h"
#include "services/cluster/cluster_client.h"
#include "services/cluster/cluster_window.h"
#include "services/cluster/cluster_wiring.h"
#include "support/main_controls.h"
#include "support/test_app.h"

#include "scripted_cluster.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace zel;

namespace {

// Builds the cluster window over a main window whose log holds one QSO: Spain on 20M. The entity
// file and server list are written into the app's home before any window is made. DXClusterServer
// "1" selects the second list entry, the loopback one on the given port.
struct Fixture {
    explicit Fixture(quint16 clusterPort = 8000) {
        write(QStringLiteral("dxfile.dat"), "Spain:14:37:EU:40.32:3.43:-1.0:EA:EA;\r\n"
                                            "Japan:25:45:AS:36.0:-140.0:-9.0:JA:JA;\r\n"
                                            "France:14:27:EU:46.00:-2.00:-1.0:F:F;\r\n");
        write(QStringLiteral("dxclist.qdx"), "dx.example.org;7300;Ejemplo;\r\n127.0.0.1;" +
                                                 QByteArray::number(clusterPort) + ";Prueba;\r\n");
        app.settings.write(QStringLiteral("Callsign"), QStringLiteral("EA4ZZ"));
        app.settings.write(QStringLiteral("DXClusterServer"), QStringLiteral("1"));
        // The entity tables holder window is made first, then the main window, then the cluster
        // window on top of the main window.
        form2 = std::make_unique<TForm2>(app.ctx);
        main = std::make_unique<TForm1>(app.ctx);
        window = std::make_unique<TForm33>(app.ctx, main.get());
        LogRow ea = LogGrid::emptyRow();
        ea[colNumeral] = "1";
        ea[colDistintivo] = "EA1AA";
        ea[colBanda] = "20M";
        ea[colDXCC] = "EA";
        main->logbook().grid().replaceAll({LogGrid::titleRow(), ea, LogGrid::emptyRow()});
    }
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(app.paths.home() + u'/' + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Builds a Spider-layout line from spotter G4ABC at 1200 with comment CW and hands the parsed
    // spot to the window. The parse result is dereferenced unchecked, so the call must yield a
    // valid line.
    void spot(const char* call, double khz) {
        window->receiveSpot(
            *parseSpotLine(QString::fromLatin1(test::spiderLine("G4ABC", khz, call, "CW", "1200"))));
    }
    // A cell with no item reads as an empty string, which is what the trailing empty row gives.
    QString cell(int row, int col) const {
        const QTableWidgetItem* item = window->StringGrid1->item(row, col);
        return item ? item->text() : QString();
    }

    test::TestApp app;
    std::unique_ptr<TForm2> form2;
    std::unique_ptr<TForm1> main;
    std::unique_ptr<TForm33> window;
};

} // namespace

class TestClusterWindow : public QObject {
    Q_OBJECT
  private slots:
    void spotsListedWithTheirEntity() {
        Fixture f;
        // The band filter is applied when a spot arrives, so ComboBox2 is set before each spot.
        // The 7205 kHz spot is dropped under 40M.
        f.window->ComboBox2->setCurrentText(QStringLiteral("12M"));
        f.spot("JA1ABC", 24950);
        f.window->ComboBox2->setCurrentText(QStringLiteral("40M"));
        f.spot("EA4XX", 7205); // outside 40M: not listed
        f.window->ComboBox2->setCurrentText(QStringLiteral("TODAS"));
        f.spot("EA4XX", 7025);
        f.spot("EA4YY", 14025);
        // Three spots are listed, plus one trailing empty row. Rows follow arrival order, and
        // columns run call, time, frequency, comment, entity, spotter, entity worked, band worked.
        QCOMPARE(f.window->spotRowCount(), 3);
        QCOMPARE(f.window->StringGrid1->rowCount(), 4);
        QCOMPARE((QStringList{f.cell(0, 0), f.cell(0, 1), f.cell(0, 2), f.cell(0, 3), f.cell(0, 4),
                              f.cell(0, 5), f.cell(0, 6), f.cell(0, 7)}),
                 QStringList({"JA1ABC", "1200", "24950.0", "CW", "JA", "G4ABC", "NO", "NO"}));
        // On 7025 kHz, Spain is worked but not on 40M. On 14025 kHz it is worked on 20M, so both
        // flags are SI.
        QCOMPARE((QStringList{f.cell(1, 6), f.cell(1, 7), f.cell(2, 6), f.cell(2, 7)}),
                 QStringList({"SI", "NO", "SI", "SI"}));
        // A NO in the entity-worked column is red, and both flags SI are pure green. The current
        // row follows the newest spot, row 2.
        QCOMPARE(f.window->StringGrid1->item(0, 6)->background().color(), QColor(Qt::red));
        QCOMPARE(f.window->StringGrid1->item(2, 7)->background().color(), QColor(0, 255, 0));
        QVERIFY(f.cell(3, 0).isEmpty());
        QCOMPARE(f.window->StringGrid1->currentRow(), 2);
    }

    // A double click copies the spot into the entry panel; the 12M spot keeps its band.
    void doubleClickFillsEntryPanel() {
        Fixture f;
        f.spot("JA1ABC", 24950);
        f.spot("K1ABC", 50313.5);
        ui(f.main).Edit1->clear();
        // Double-clicking the empty last row leaves the entry panel unchanged.
        f.window->StringGrid1DblClick(2); // the empty last row
        QVERIFY(ui(f.main).Edit1->text().isEmpty());

        f.window->StringGrid1DblClick(0);
        QCOMPARE(ui(f.main).Edit1->text(), QStringLiteral("JA1ABC"));
        // The band comes from the frequency: 24950 kHz is 12M. The frequency field gets MHz text.
        QCOMPARE(ui(f.main).ComboBox1->currentText(), QStringLiteral("12M"));
        QCOMPARE(ui(f.main).Edit4->text(), QStringLiteral("24.950"));

        // With CAT up the rig is tuned and the frequency field left to the rig.
        qint64 tuned = 0;
        // With the CAT link reported up, the hook receives hertz: 50313.5 kHz becomes 50313500.
        // The frequency field keeps its previous text, while the band still changes to 6M.
        f.main->addLinkCheck(TForm1::Link::Cat, [] { return true; });
        f.window->tuneRigHook = [&](qint64 hz) { tuned = hz; };
        f.window->StringGrid1DblClick(1);
        QCOMPARE(tuned, qint64(50313500));
        QCOMPARE(ui(f.main).Edit4->text(), QStringLiteral("24.950"));
        QCOMPARE(ui(f.main).ComboBox1->currentText(), QStringLiteral("6M"));
    }

    // Shown and following: no balloons. Looking at an older row holds the table for a
    // minute and every new spot is announced; hidden, every spot is announced.
    void holdAndBalloons() {
        Fixture f;
        f.window->show();
        // Nine spots arrive while the window is shown and following the newest row, and no balloon
        // is raised.
        for (int i = 0; i < 9; ++i)
            f.spot("JA1ABC", 14025 + i);
        QVERIFY(f.app.notifier.balloons.isEmpty());
        f.window->StringGrid1->selectRow(2);
        // Clicking an older row starts Timer2, the hold. A new spot keeps the selection on row 2
        // and raises one balloon in the form "title|text".
        f.window->StringGrid1Click();
        QVERIFY(f.window->Timer2.isActive());
        f.spot("EA4YY", 14030);
        QCOMPARE(f.window->StringGrid1->currentRow(), 2);
        QCOMPARE(f.app.notifier.balloons,
                 QStringList({"Nuevo Spot|EA4YY >> 14030.0\nDXCC Trabajado: SI\nDXCC en Banda : SI"}));

        // Firing Timer2's handler directly ends the hold. The next spot moves the selection to row
        // 10, the eleventh spot, and raises no balloon.
        f.window->Timer2Timer();
        f.spot("JA1ABC", 7010);
        QCOMPARE(f.window->StringGrid1->currentRow(), 10);
        QCOMPARE(f.app.notifier.balloons.size(), 1);

        f.window->hide();
        // While hidden, every spot is announced.
        f.spot("JA1ABC", 7011);
        QCOMPARE(f.app.notifier.balloons.size(), 2);
    }

    // The whole link through the window: the list's entry names the server, the account
    // falls back to the station's call, and the server hanging up is told.
    void linkThroughTheWindow() {
        test::ScriptedCluster cluster;
        Fixture f(cluster.port());
        // Edit2 is filled from the station's Callsign. With no password, the login sends an empty
        // second line. The account is written to disk under DXClusterUser.
        QCOMPARE(f.window->Edit2->text(), QStringLiteral("EA4ZZ"));
        f.window->SpeedButton1Click();
        QCOMPARE(f.window->SpeedButton1->text(), QStringLiteral("&Desconectar"));
        QTRY_COMPARE_WITH_TIMEOUT(cluster.received, QByteArray("EA4ZZ\r\n\r\n"), 3000);
        QCOMPARE(f.app.keyOnDisk(QStringLiteral("DXClusterUser")), QStringLiteral("EA4ZZ"));
        QCOMPARE(f.window->Label6->text(), QStringLiteral("Recibiendo datos..."));
        QCOMPARE(f.window->barState(), TForm33::BarState::Normal);
        QVERIFY(f.window->trayIconShown());

        cluster.send(test::spiderLine("G4ABC", 14025.0, "JA1ABC", "", "1200") + "\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(f.window->spotRowCount(), 1, 3000);
        cluster.hangUp();
        // After the server hangs up, the button reads Conectar again, the label shows the error,
        // and the bar is Paused rather than Error. A lost-link balloon is raised, and Timer1 is
        // started.
        QTRY_COMPARE_WITH_TIMEOUT(f.window->SpeedButton1->text(), QStringLiteral("&Conectar"), 3000);
        QCOMPARE(f.window->Label6->text(), QStringLiteral("Error en conexión"));
        QCOMPARE(f.window->barState(), TForm33::BarState::Paused);
        QVERIFY(f.app.notifier.balloons.contains(
            "RAZIdoruvo (conexiones)|Se ha perdido la conexión al cluster, comprueba tu configuración o tu "
            "conexión a Internet..."));
        QVERIFY(f.window->Timer1.isActive());
        // Timer1's tick hides the tray icon.
        f.window->Timer1Timer();
        QVERIFY(!f.window->trayIconShown());

        // Leaving by choice is not told as a lost link.
        const qsizetype balloons = f.app.notifier.balloons.size();
        // Reconnects and waits for the second connection. Then the user disconnects by choice,
        // which hides Label6 and raises no lost-link balloon; only the connect balloon adds to the
        // count.
        f.window->SpeedButton1Click();
        QTRY_COMPARE_WITH_TIMEOUT(cluster.connections, 2, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(f.window->barState(), TForm33::BarState::Normal, 3000);
        f.window->SpeedButton1Click();
        QTRY_COMPARE_WITH_TIMEOUT(f.window->SpeedButton1->text(), QStringLiteral("&Conectar"), 3000);
        QVERIFY(!f.window->Label6->isVisibleTo(f.window.get()));
        QCOMPARE(f.app.notifier.balloons.size(), balloons + 1); // the connect balloon only
    }

    void refusedServer() {
        // A refused connection sets the bar to Error, unlike the Paused of a lost link. The label
        // stays visible and no tray icon appears.
        Fixture f(test::closedPort());
        f.window->SpeedButton1Click();
        QTRY_COMPARE_WITH_TIMEOUT(f.window->SpeedButton1->text(), QStringLiteral("&Conectar"), 3000);
        QCOMPARE(f.window->barState(), TForm33::BarState::Error);
        QCOMPARE(f.window->Label6->text(), QStringLiteral("Error en conexión"));
        QVERIFY(f.window->Label6->isVisibleTo(f.window.get()));
        QVERIFY(!f.window->trayIconShown());
    }

    // The window's place is kept, and the main window's close puts the tray and timers away
    // after the steps that were already there.
    void positionAndClose() {
        Fixture f;
        bool earlierStep = false;
        // This slot is connected before installCluster, so the check shows that installing keeps
        // earlier closing steps running.
        QObject::connect(f.main.get(), &TForm1::closing, f.main.get(), [&] { earlierStep = true; });
        installCluster(f.app.ctx, f.main.get());
        // Narrow enough for its places on this 800-pixel screen: a place the window does not
        // fit in is brought wholly onto the screen by the placement rule.
        f.window->resize(500, 300);
        f.window->show();
        // With no place saved, the first show puts the window at (100, 100).
        QCOMPARE(f.window->pos(), QPoint(100, 100));
        f.window->move(230, 140);
        f.window->Timer2.start();
        f.window->TrayIcon1->show();
        // Closing stops Timer2, hides the tray icon and writes the current position to SpotLeft
        // and SpotTop.
        emit f.main->closing();
        QVERIFY(earlierStep);
        QVERIFY(!f.window->Timer2.isActive());
        QVERIFY(!f.window->trayIconShown());
        QCOMPARE(f.app.keyOnDisk(QStringLiteral("SpotLeft")), QStringLiteral("230"));
        QCOMPARE(f.app.keyOnDisk(QStringLiteral("SpotTop")), QStringLiteral("140"));

        f.window->hide();
        f.window->show();
        // Showing again uses the saved place. ComboBox1 shows the server chosen by
        // DXClusterServer, and the menu entry is enabled.
        QCOMPARE(f.window->pos(), QPoint(230, 140));
        QCOMPARE(f.window->ComboBox1->currentText(), QStringLiteral("127.0.0.1"));
        QVERIFY(f.main->entries.value(QStringLiteral("DX Spider CLúster"))->isEnabled());
    }
};

QTEST_MAIN(TestClusterWindow)
#include "tst_cluster_window.moc"
