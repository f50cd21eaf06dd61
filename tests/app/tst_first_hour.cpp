// What a new operator meets in the first hour, offscreen: questions that open over the
// dialog that asks them, a log grid that takes the window's height, a scoreboard that
// reads whole, and windows that open where they can be seen.
#include "app/contest_wiring.h"
#include "contest/scoreboard_view.h"
#include "entities/locator_calculator.h"
#include "interchange/export_window.h"
#include "logbook/earlier_qsos.h"
#include "logbook/grid_views_wiring.h"
#include "logbook/log_dialog.h"
#include "logbook/log_files.h"
#include "logbook/main_window.h"
#include "logbook/open_log_dialog.h"
#include "logbook/qso_editor.h"
#include "logbook/station_dialog.h"
#include "platform/gui/qt_seams.h"
#include "platform/gui/visual_style.h"
#include "platform/gui/window_positions.h"
#include "platform/text_codec.h"
#include "platform/window_placement.h"
#include "printing/log_print_window.h"
#include "printing/printing_wiring.h"
#include "printing/qsl_designer_window.h"
#include "services/callbook/callbook_windows.h"
#include "services/cluster/cluster_window.h"
#include "services/dxcc_panel/cb_statistics.h"
#include "services/mail/mail_dialog.h"
#include "support/main_controls.h"
#include "support/test_app.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace zel;

namespace {

// Notes, for every prompt, the window it would open over.
class OwnerRecorder : public ScriptedPrompter {
  public:
    QList<QPointer<QWidget>> owners;
    QWidget* fallback = nullptr;

    void message(const QString& text, Kind kind) override {
        note();
        ScriptedPrompter::message(text, kind);
    }
    bool question(const QString& text, Answer defaultAnswer) override {
        note();
        return ScriptedPrompter::question(text, defaultAnswer);
    }
    Answer questionWithCancel(const QString& text) override {
        note();
        return ScriptedPrompter::questionWithCancel(text);
    }
    bool inputText(const QString& title, const QString& label, QString& value) override {
        note();
        return ScriptedPrompter::inputText(title, label, value);
    }
    QString openFileName(const QString& title, const QString& filter, const QString& dir) override {
        note();
        return ScriptedPrompter::openFileName(title, filter, dir);
    }
    QString saveFileName(const QString& title, const QString& filter, const QString& suggested) override {
        note();
        return ScriptedPrompter::saveFileName(title, filter, suggested);
    }
    QString saveFileNameCallerConfirms(const QString& title, const QString& filter,
                                       const QString& suggested) override {
        note();
        return ScriptedPrompter::saveFileNameCallerConfirms(title, filter, suggested);
    }

  private:
    void note() { owners.append(promptParent(fallback)); }
};

struct Program {
    test::TestApp app;
    OwnerRecorder recorder;
    std::unique_ptr<TForm1> main;

    Program() {
        app.ctx.prompter = &recorder;
        main = std::make_unique<TForm1>(app.ctx);
        recorder.fallback = main.get();
    }
    ~Program() {
        if (main && main->isVisible()) {
            recorder.answerNext(Prompter::Answer::Yes);
            main->close();
        }
    }
    bool show() {
        main->show();
        if (!QTest::qWaitForWindowExposed(main.get())) return false;
        QCoreApplication::processEvents(); // the divider is placed once the window is laid out
        return true;
    }
};

// The log a creation would leave: header, empty data file, open session.
bool openLogByHand(TForm1& main, const QString& logsDir, const QString& name) {
    QStringList header = padHeader({name, "--", "EA4ZZ", "1", "EA4ZZ"});
    header[14] = "No";
    LogSession& session = main.logbook().session();
    session.header = header;
    session.headerPath = logsDir + "/" + name + ".zlb";
    session.rutaLog = dataPathForHeader(session.headerPath);
    if (!writeHeader(session.headerPath, header) || !SaveStringGrid(main.logbook().grid(), session.rutaLog))
        return false;
    main.setEntryPanelEnabled(true);
    return true;
}

void addByKeys(TForm1& m, const QString& call) {
    ui(m).Edit1->clear();
    QTest::keyClicks(ui(m).Edit1, call);
    QTest::keyClick(ui(m).Edit1, Qt::Key_Return);
    QTest::keyClick(ui(m).Edit2, Qt::Key_Return);
    QTest::keyClick(ui(m).Edit3, Qt::Key_Return);
}

// Every cell of the table's columns [0, columns) reads whole inside the visible area.
void checkCellsWhole(const QTableView* table, int columns) {
    const QRect visible = table->viewport()->rect();
    const QFontMetrics fm(table->font());
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        for (int col = 0; col < columns; ++col) {
            const QModelIndex i = table->model()->index(row, col);
            const QString text = i.data().toString();
            const QRect cell = table->visualRect(i);
            QVERIFY2(visible.contains(cell),
                     qPrintable(QStringLiteral("cell %1,%2 out of view").arg(col).arg(row)));
            QVERIFY2(fm.horizontalAdvance(text) < cell.width(),
                     qPrintable(QStringLiteral("\"%1\" clipped in column %2").arg(text).arg(col)));
        }
    }
}

// How far the ink of `img` stands from its background (the commonest colour), in
// lightness: what tells whether a text can be read.
int inkContrast(const QImage& img, const QRect& part = {}) {
    const QRect r = part.isNull() ? img.rect() : part;
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[img.pixel(x, y)];
    QRgb back = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            back = it.key();
        }
    const int backLight = QColor(back).lightness();
    int far = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            far = qMax(far, qAbs(QColor(img.pixel(x, y)).lightness() - backLight));
    return far;
}

} // namespace

class TestFirstHour : public QObject {
    Q_OBJECT
  private slots:
    void promptsBelongToTheAskingDialog();
    void promptsOpenAboveWindowsOnTop();
    void minimisedCreationDialogKeepsItsText();
    void gridTakesTheAddedHeight();
    void dividerIsKept();
    void scoreboardReadsWhole();
    void newContestLogShowsThreeZeros();
    void statusPanelsAndContactPanel();
    void windowsOpenInSight();
    void entryFocusAndEditorTabs();
    void highContrastReads();
    void highContrastEveryBackground();
    void textsAreSpanishAndWhole();
    void typedTextsFollowTheLogRule();
    void logoIsNeverCut();
    void firstStartCanBeLeft_data();
    void firstStartCanBeLeft();
};

void TestFirstHour::promptsBelongToTheAskingDialog() {
    Program p;
    QVERIFY(p.show());
    auto* create = new TForm4(p.app.ctx, p.main.get(), p.main.get());
    auto* logs = new TForm19(p.app.ctx, p.main.get(), p.main.get());
    auto* station = new TForm3(p.app.ctx, p.main.get());
    auto* exporter = new TForm9(p.app.ctx, p.main.get(), p.main.get());
    auto* editor = new TForm5(p.app.ctx, p.main.get(), p.main.get());
    auto fillCreation = [create](const QString& dme, const QString& call) {
        create->prepareNew();
        create->FormShow();
        create->Edit1->setText(QStringLiteral("PRUEBA"));
        create->Edit2->setText(dme);
        create->Edit3->setText(call);
    };
    struct Case {
        const char* name;
        QList<QDialog*> modal; // opened in this order, the last one asks
        std::function<void()> ask;
    };
    const QList<Case> cases{
        {"creation +", {create}, [create] { create->AddOperatorClick(); }},
        {"creation -",
         {create},
         [create] {
             create->ListBox1->addItem(QStringLiteral("EA4ZZ"));
             create->ListBox1->setCurrentRow(0);
             create->RemoveOperatorClick();
         }},
        {"creation: callsign",
         {create},
         [&] {
             fillCreation(QStringLiteral("28079"), QStringLiteral("EA"));
             create->SpeedButton1Click();
         }},
        {"creation: municipality",
         {create},
         [&] {
             fillCreation(QStringLiteral("MADRID"), QStringLiteral("EA4ZZ"));
             create->SpeedButton1Click();
         }},
        {"creation: operators",
         {create},
         [&] {
             fillCreation(QStringLiteral("28079"), QStringLiteral("EA4ZZ"));
             create->SpeedButton1Click();
         }},
        {"creation: overwriting",
         {create},
         [&] {
             create->existingLogs = [] { return QStringList{QStringLiteral("PRUEBA.zlb")}; };
             fillCreation(QStringLiteral("28079"), QStringLiteral("EA4ZZ"));
             create->SpeedButton1Click();
             create->existingLogs = nullptr;
         }},
        {"creation over the log window", {logs, create}, [create] { create->AddOperatorClick(); }},
        {"log window: delete", {logs}, [logs] { logs->EliminarClick(); }},
        {"station: locator",
         {station},
         [station] {
             station->Edit2->setText(QStringLiteral("EA4ZZ"));
             station->Edit1->setText(QStringLiteral("Pepe"));
             station->Edit7->setText(QStringLiteral("X"));
             station->BitBtn1Click();
         }},
        {"export: save",
         {exporter},
         [exporter] {
             exporter->SpeedButton5Click();
             exporter->SpeedButton2Click();
         }},
        {"editor: new award", {editor}, [editor] { editor->SpeedButton7Click(); }},
    };
    QtPrompter desktop;
    desktop.setParentWidget(p.main.get());
    for (const Case& c : cases) {
        p.recorder.owners.clear();
        for (QDialog* d : c.modal) {
            d->setWindowModality(Qt::ApplicationModal);
            d->show();
        }
        // The desktop prompter picks the same owner the recorder notes.
        QCOMPARE(desktop.owner(), static_cast<QWidget*>(c.modal.last()));
        c.ask();
        QVERIFY2(!p.recorder.owners.isEmpty(), c.name);
        for (const QPointer<QWidget>& owner : p.recorder.owners)
            QVERIFY2(owner == c.modal.last(), c.name);
        for (auto it = c.modal.rbegin(); it != c.modal.rend(); ++it)
            (*it)->hide();
    }
    // With no dialog up, the main window owns them.
    p.recorder.owners.clear();
    p.recorder.message(QStringLiteral("hola"), Prompter::Kind::Information);
    QCOMPARE(p.recorder.owners.size(), 1);
    QVERIFY(p.recorder.owners.first() == p.main.get() || p.recorder.owners.first() == nullptr ||
            p.recorder.owners.first() == QApplication::activeWindow());
}

void TestFirstHour::promptsOpenAboveWindowsOnTop() {
    // The digital-modes, CAT and cluster windows stay on top: a message or question that
    // belongs to the main window must still open above them.
    Program p;
    QVERIFY(p.show());
    QtPrompter desktop;
    desktop.setParentWidget(p.main.get());
    struct Seen {
        bool onTop;
        QWidget* parent;
    };
    QList<Seen> seen;
    const auto answerNextBox = [&seen] {
        QTimer::singleShot(0, [&seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            seen.append({box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), box->parentWidget()});
            box->reject();
        });
    };
    // Nothing stays on top: the box belongs to its window.
    answerNextBox();
    desktop.message(QStringLiteral("hola"), Prompter::Kind::Information);
    QCOMPARE(seen.size(), 1);
    QVERIFY(seen[0].onTop);
    QCOMPARE(seen[0].parent, static_cast<QWidget*>(p.main.get()));

    // A window on top: the box stands on its own, above it, over its owner.
    QWidget tool(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    tool.setGeometry(p.main->geometry());
    tool.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tool));
    QApplication::setActiveWindow(p.main.get());
    answerNextBox();
    desktop.message(QStringLiteral("No se ha podido abrir la tarjeta de sonido."), Prompter::Kind::Error);
    answerNextBox();
    desktop.question(QStringLiteral("¿Seguro?"));
    answerNextBox();
    desktop.questionWithCancel(QStringLiteral("¿Guardar?"));
    QCOMPARE(seen.size(), 4);
    for (int i = 1; i < 4; ++i) {
        QVERIFY(seen[i].onTop);
        QCOMPARE(seen[i].parent, static_cast<QWidget*>(nullptr));
    }
}

void TestFirstHour::minimisedCreationDialogKeepsItsText() {
    Program p;
    QVERIFY(p.show());
    auto* create = new TForm4(p.app.ctx, p.main.get(), p.main.get());
    create->prepareNew();
    create->show();
    QVERIFY(QTest::qWaitForWindowExposed(create));
    create->Edit1->setText(QStringLiteral("CONCURSO"));
    create->ListBox1->addItem(QStringLiteral("EA4ZZ"));
    create->showMinimized();
    QCoreApplication::processEvents();
    create->showNormal();
    QCoreApplication::processEvents();
    QCOMPARE(create->Edit1->text(), QStringLiteral("CONCURSO"));
    QCOMPARE(create->ListBox1->count(), 1);
    // Opening it afresh still prepares a new log.
    create->hide();
    create->show();
    QCOMPARE(create->ListBox1->count(), 0);
}

void TestFirstHour::gridTakesTheAddedHeight() {
    Program p;
    installGridViews(p.main.get()); // the sort boxes join the grid's pane, as in the program
    QVERIFY(p.show());
    const int grid0 = ui(p.main).StringGrid1->height();
    const int panel0 = ui(p.main).GridSplitter->sizes().at(1);
    p.main->resize(p.main->width() + 420, p.main->height() + 300);
    QCoreApplication::processEvents();
    const int gained = ui(p.main).StringGrid1->height() - grid0;
    QVERIFY2(gained >= 200, qPrintable(QString::number(gained)));
    QCOMPARE(ui(p.main).GridSplitter->sizes().at(1), panel0);
    // Nothing under the grid makes the window wider than a 1024-pixel screen.
    QVERIFY2(p.main->minimumSizeHint().width() <= 1024,
             qPrintable(QString::number(p.main->minimumSizeHint().width())));
    // The divider is a real, visible handle.
    QVERIFY(ui(p.main).GridSplitter->handleWidth() >= 5);
    QVERIFY(ui(p.main).GridSplitter->handle(1)->isVisible());
}

void TestFirstHour::dividerIsKept() {
    int stored = 0;
    {
        Program p;
        QVERIFY(p.show());
        QList<int> sizes = ui(p.main).GridSplitter->sizes();
        sizes = {sizes[0] - 60, sizes[1] + 60};
        ui(p.main).GridSplitter->setSizes(sizes);
        stored = ui(p.main).GridSplitter->sizes().at(1);
        p.recorder.answerNext(Prompter::Answer::Yes);
        p.main->close();
        QCOMPARE(p.app.keyOnDisk(QLatin1String(kEntryPanelHeightKey)), QString::number(stored));
        // The next start puts it back.
        SettingsStore& s = p.app.settings;
        s.open(p.app.paths.settingsFile());
        auto again = std::make_unique<TForm1>(p.app.ctx);
        again->show();
        QVERIFY(QTest::qWaitForWindowExposed(again.get()));
        QTRY_COMPARE(ui(again).GridSplitter->sizes().at(1), stored);
        p.recorder.answerNext(Prompter::Answer::Yes);
        again->close();
    }
}

void TestFirstHour::scoreboardReadsWhole() {
    Program p;
    p.main->setContestMode(true);
    setUpScoreboardTable(ui(p.main).StringGrid2);
    Scoreboard board = Scoreboard::initial();
    const QStringList bands{"160M", "80M", "40M", "20M", "15M", "10M", "2M"};
    for (int i = 0; i < bands.size(); ++i) {
        board.setCell(i + 1, Scoreboard::kBandRow, bands[i]);
        board.setCell(i + 1, Scoreboard::kPointsRow, QString::number(1000 + i));
        board.setCell(i + 1, Scoreboard::kMultiplierRow, QString::number(100 + i));
    }
    board.setCell(Scoreboard::kTotalColumn, Scoreboard::kPointsRow, QStringLiteral("7021"));
    board.setCell(Scoreboard::kTotalColumn, Scoreboard::kMultiplierRow, QStringLiteral("721"));
    showScoreboard(ui(p.main).StringGrid2, ui(p.main).Label67, board);
    QVERIFY(p.show());
    QTableWidget* t = ui(p.main).StringGrid2;
    checkCellsWhole(t, Scoreboard::kOverflowColumn);
    QVERIFY(!t->horizontalScrollBar()->isVisible());
    QVERIFY(!t->verticalScrollBar()->isVisible());
    // The whole table, multipliers row included, is inside the window.
    const QRect inWindow(t->mapTo(p.main.get(), QPoint(0, 0)), t->size());
    QVERIFY(p.main->centralWidget()->geometry().contains(inWindow));
    // The search caption stands beside its field.
    QVERIFY(ui(p.main).Label68->isVisible());
    QCOMPARE(ui(p.main).Label68->parentWidget(), ui(p.main).Edit6->parentWidget());
    QVERIFY(qAbs(ui(p.main).Label68->geometry().center().y() - ui(p.main).Edit6->geometry().center().y()) <
            8);
}

void TestFirstHour::newContestLogShowsThreeZeros() {
    Program p;
    installContestScoring(p.main.get());
    auto* create = new TForm4(p.app.ctx, p.main.get(), p.main.get());
    create->prepareNew();
    create->FormShow();
    create->Edit1->setText(QStringLiteral("CONCURSO"));
    create->Edit2->setText(QStringLiteral("28079"));
    create->Edit3->setText(QStringLiteral("EA4ZZ"));
    create->ComboBox1->setCurrentIndex(1);        // "Si"
    create->CheckBox5->setChecked(true);          // "Numeral"
    p.recorder.answerNext(Prompter::Answer::Yes); // no operators
    QVERIFY(create->SpeedButton1Click());
    QCOMPARE(ui(p.main).Label67->text(), QStringLiteral("PUNTOS: 000"));
    QVERIFY(!ui(p.main).Panel11->isHidden());
}

void TestFirstHour::statusPanelsAndContactPanel() {
    Program p;
    QVERIFY(p.show());
    for (int panel : {0, 1, 2, 4, 6}) {
        QLabel* l = p.main->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(panel));
        QVERIFY(l);
        const QString text = panel == 4   ? QStringLiteral("API Desactivado")
                             : panel == 6 ? QStringLiteral("Comentario Activado")
                                          : p.main->panelText(panel);
        p.main->setPanelText(panel, text);
        QCoreApplication::processEvents();
        QVERIFY2(l->fontMetrics().horizontalAdvance(text) <= l->contentsRect().width(), qPrintable(text));
    }
    // Panel 5's messages and the red unsaved-log mark read whole at a laptop's width, and
    // no panel runs over another.
    p.main->resize(1366, 700);
    QTRY_COMPARE_WITH_TIMEOUT(p.main->width(), 1366, 10000);
    auto* mark = p.main->findChild<QLabel*>(QStringLiteral("UnsavedLogMark"));
    QVERIFY(mark);
    for (const QString& text : {QStringLiteral("IP: 192.168.100.200:12345"),
                                QStringLiteral("Error de conexión con MASTER (code 0)")}) {
        p.main->setPanelText(5, text);
        mark->setText(QStringLiteral("Log sin guardar: CONCURSO-CQ-WW"));
        mark->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QList<QLabel*> shown;
        for (QLabel* l : p.main->statusBar()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (l->isVisible()) shown << l;
        for (QLabel* l : shown) {
            QVERIFY2(
                l->fontMetrics().horizontalAdvance(l->text()) <= l->contentsRect().width(),
                qPrintable(QStringLiteral("\"%1\" in %2 px").arg(l->text()).arg(l->contentsRect().width())));
            QVERIFY2(p.main->statusBar()->rect().contains(l->geometry()), qPrintable(l->text()));
            for (QLabel* o : shown)
                QVERIFY2(o == l || !o->geometry().intersects(l->geometry()),
                         qPrintable(QStringLiteral("\"%1\" over \"%2\"").arg(l->text(), o->text())));
        }
    }
    mark->hide();
    p.main->setPanelText(5, QString());

    // A long entity name in "Contacto Actual" leaves its neighbours where they were.
    auto* name = new QLabel(QStringLiteral("--"), ui(p.main).ContactPanelHost);
    ui(p.main).ContactPanelHost->layout()->addWidget(name);
    QTest::qWait(50); // layout requests climb one level per pass
    const QRect before = ui(p.main).Panel3->geometry();
    name->setText(
        QStringLiteral("Islas Georgias del Sur y Sandwich del Sur (Reino Unido), territorio de ultramar"));
    QTest::qWait(50);
    QCOMPARE(ui(p.main).Panel3->geometry(), before);
}

void TestFirstHour::windowsOpenInSight() {
    Program p;
    QVERIFY(p.show());
    const QRect screen = p.main->screen()->availableGeometry();

    // The cluster window saved on a monitor that is no longer there comes back.
    p.app.settings.write(QStringLiteral("SpotLeft"), QStringLiteral("4000"));
    p.app.settings.write(QStringLiteral("SpotTop"), QStringLiteral("80"));
    auto* cluster = new TForm33(p.app.ctx, p.main.get(), p.main.get());
    cluster->show();
    QVERIFY(screen.intersects(cluster->frameGeometry()));
    QCOMPARE(cluster->frameGeometry().top(), 80);
    // Stored and shown again, it stays where it was: no creeping between sessions.
    cluster->close();
    const QString left = p.app.keyOnDisk(QStringLiteral("SpotLeft"));
    QCOMPARE(p.app.keyOnDisk(QStringLiteral("SpotTop")), QStringLiteral("80"));
    cluster->show();
    cluster->close();
    QCOMPARE(p.app.keyOnDisk(QStringLiteral("SpotLeft")), left);
    QCOMPARE(p.app.keyOnDisk(QStringLiteral("SpotTop")), QStringLiteral("80"));

    // So does the main window.
    {
        test::TestApp other;
        for (const auto& [key, value] : {std::pair{"Left", "4000"}, std::pair{"Top", "-900"},
                                         std::pair{"Width", "1000"}, std::pair{"Height", "650"}})
            other.settings.write(QLatin1String(key), QLatin1String(value));
        TForm1 lost(other.ctx);
        lost.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lost));
        QVERIFY(lost.screen()->availableGeometry().contains(lost.geometry().topLeft()));
        QCOMPARE(lost.size(), QSize(1000, 650));
        other.prompter.answerNext(Prompter::Answer::Yes);
        lost.close();
    }

    // The log window opens at the same place every time, over the main window.
    auto* logs = new TForm19(p.app.ctx, p.main.get(), p.main.get());
    logs->show();
    const QPoint first = logs->pos();
    QVERIFY(p.main->frameGeometry().contains(logs->frameGeometry().center()));
    logs->hide();
    logs->show();
    QCOMPARE(logs->pos(), first);
    logs->hide();

    // Earlier QSOs: over the main window, every column (the mode too) whole.
    auto* earlier = new TForm17(p.app.ctx, p.main.get(), p.main.get());
    QVERIFY(openLogByHand(*p.main, p.app.paths.logsDir(), QStringLiteral("DIARIO")));
    ui(p.main).ComboBox2->setCurrentIndex(ui(p.main).ComboBox2->findText(QStringLiteral("RTTY")));
    for (int i = 0; i < 3; ++i)
        addByKeys(*p.main, QStringLiteral("EA4ZZ"));
    earlier->showEarlierQsos(QStringLiteral("EA4ZZ"));
    QVERIFY(QTest::qWaitForWindowExposed(earlier));
    QVERIFY(p.main->frameGeometry().contains(earlier->frameGeometry().center()));
    QCOMPARE(earlier->StringGrid1->rowCount(), 4);
    QCOMPARE(earlier->StringGrid1->item(0, 4)->text(), QStringLiteral("RTTY"));
    checkCellsWhole(earlier->StringGrid1, 5);
    QCOMPARE(earlier->StringGrid1->columnWidth(5), 1);

    // The print preview opens above the stay-on-top CAT and cluster windows.
    ImprimirLog1Click(p.app.ctx, p.main.get());
    QVERIFY(Form18 && Form18->isVisible());
    QVERIFY(Form18->windowFlags() & Qt::WindowStaysOnTopHint);
    Form18->hide();
}

void TestFirstHour::entryFocusAndEditorTabs() {
    Program p;
    QVERIFY(p.show());
    // The station dialog's typing starts at "Distintivo".
    auto* station = new TForm3(p.app.ctx, p.main.get());
    QWidget* first = station->nextInFocusChain();
    while (first != station && !(first->focusPolicy() & Qt::TabFocus))
        first = first->nextInFocusChain();
    QCOMPARE(first, static_cast<QWidget*>(station->Edit2));

    // A portable call reads whole in the call field.
    QLineEdit* call = ui(p.main).Edit1;
    QVERIFY(call->width() > call->fontMetrics().horizontalAdvance(QStringLiteral("EA1AB/P")));

    // Every tab of the QSO editor is in sight at the editor's own size.
    auto* editor = new TForm5(p.app.ctx, p.main.get(), p.main.get());
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    QTabBar* bar = editor->TabbedNotebook1->tabBar();
    QCOMPARE(bar->count(), 5);
    for (int i = 0; i < bar->count(); ++i)
        QVERIFY2(bar->rect().contains(bar->tabRect(i)), qPrintable(bar->tabText(i)));
    editor->hide();
}

// "Alto Contraste": the scoreboard's cells keep their text readable on their background,
// and a disabled "Añadir QSO" looks unlike an enabled one.
void TestFirstHour::highContrastReads() {
    struct Restore {
        ~Restore() { applyVisualStyle(QStringLiteral("Windows")); }
    } restore;
    test::TestApp app;
    app.settings.write(QStringLiteral("estilo"), QStringLiteral("1"));
    TForm1 main(app.ctx);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    const QTableWidget* board = ui(main).StringGrid2;
    for (int r = 0; r < board->rowCount(); ++r) {
        for (int c = 0; c < Scoreboard::kOverflowColumn; ++c) {
            const QTableWidgetItem* it = board->item(r, c);
            QVERIFY(it);
            // What the cell paints with: its own brushes, else the table's palette.
            const QColor textColour = it->foreground().style() != Qt::NoBrush
                                          ? it->foreground().color()
                                          : board->palette().color(QPalette::Text);
            const QColor backColour = it->background().style() != Qt::NoBrush
                                          ? it->background().color()
                                          : board->palette().color(QPalette::Base);
            const int text = textColour.lightness();
            const int back = backColour.lightness();
            QVERIFY2(qAbs(text - back) > 100,
                     qPrintable(QStringLiteral("%1,%2: %3 on %4").arg(r).arg(c).arg(text).arg(back)));
        }
    }
    QPushButton* add = ui(main).SpeedButton1;
    auto textColourOf = [add] {
        // The darkest and lightest pixels of the caption's middle line tell its colour.
        const QImage img = add->grab().toImage();
        int lightest = 0;
        for (int x = 0; x < img.width(); ++x)
            lightest = qMax(lightest, QColor(img.pixel(x, img.height() / 2)).lightness());
        return lightest;
    };
    main.setEntryPanelEnabled(true);
    add->setEnabled(true);
    const int enabled = textColourOf();
    add->setEnabled(false);
    const int disabled = textColourOf();
    QVERIFY2(enabled - disabled > 60, qPrintable(QStringLiteral("%1 vs %2").arg(enabled).arg(disabled)));
    app.prompter.answerNext(Prompter::Answer::Yes);
    main.close();
}

// "Alto Contraste": a window's own background colour comes with its text colour (the CB
// statistics' light cyan), a disabled menu entry looks disabled, and an unticked check
// box can be seen.
void TestFirstHour::highContrastEveryBackground() {
    struct Restore {
        ~Restore() { applyVisualStyle(QStringLiteral("Windows")); }
    } restore;
    Program p;
    QVERIFY(p.show());
    applyVisualStyle(QStringLiteral("Carbon"));

    // The colour helpers over a table of backgrounds, light and dark.
    for (const QColor& c :
         {QColor(128, 255, 255), QColor(0, 255, 0), QColor(Qt::red), QColor(192, 0, 0), QColor(Qt::white),
          QColor(0xff, 0xff, 0xe0), QColor(45, 45, 48), QColor(Qt::blue)})
        QVERIFY2(qAbs(textColourOn(c).lightness() - c.lightness()) > 100 ||
                     qAbs(qGray(textColourOn(c).rgb()) - qGray(c.rgb())) > 100,
                 qPrintable(c.name()));

    // The CB statistics: every cell reads, its own background or the table's.
    auto* stats = new TForm35(p.app.ctx, p.main.get(), p.main.get());
    stats->StringGrid1->setRowCount(2);
    for (int r = 0; r < 2; ++r) {
        stats->StringGrid1->setItem(r, 0, new QTableWidgetItem(QStringLiteral("30")));
        stats->StringGrid1->setItem(r, 1, new QTableWidgetItem(QStringLiteral("MMMMMMMM")));
        stats->StringGrid1->setItem(
            r, 2, new QTableWidgetItem(r == 0 ? QStringLiteral("Confirmada") : QStringLiteral("No")));
        stats->StringGrid1DrawCell(r);
    }
    stats->show();
    QVERIFY(QTest::qWaitForWindowExposed(stats));
    const QImage table = stats->StringGrid1->viewport()->grab().toImage();
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            const QRect cell = stats->StringGrid1->visualRect(stats->StringGrid1->model()->index(r, c));
            const QRect inner =
                QRect(cell.topLeft() * table.devicePixelRatio(), cell.size() * table.devicePixelRatio())
                    .adjusted(2, 2, -2, -2)
                    .intersected(table.rect());
            QVERIFY2(
                inkContrast(table, inner) > 100,
                qPrintable(QStringLiteral("cell %1,%2: %3").arg(r).arg(c).arg(inkContrast(table, inner))));
        }
    stats->hide();

    // A disabled entry of a pop-up menu is drawn unlike an enabled one.
    QMenu menu;
    QAction* on = menu.addAction(QStringLiteral("Enviar MyeQSL"));
    QAction* off = menu.addAction(QStringLiteral("Enviar MyeQSL"));
    off->setEnabled(false);
    menu.adjustSize();
    const QImage shot = menu.grab().toImage();
    const QRect onRect = menu.actionGeometry(on), offRect = menu.actionGeometry(off);
    auto lightestInk = [&shot](const QRect& r) {
        int light = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                light = qMax(light, QColor(shot.pixel(x, y)).lightness());
        return light;
    };
    QVERIFY2(lightestInk(onRect) - lightestInk(offRect) > 60,
             qPrintable(QStringLiteral("%1 vs %2").arg(lightestInk(onRect)).arg(lightestInk(offRect))));

    // An unticked box stands out from the window around it.
    QCheckBox box(QStringLiteral("Indicativo"));
    box.setChecked(false);
    box.adjustSize();
    const QImage boxShot = box.grab().toImage();
    QStyleOptionButton option;
    option.initFrom(&box);
    const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    QVERIFY2(inkContrast(boxShot, indicator) > 60,
             qPrintable(QString::number(inkContrast(boxShot, indicator))));
}

// Captions a user reads are Spanish, and a short input box has room for its title.
void TestFirstHour::textsAreSpanishAndWhole() {
    Program p;
    QList<QWidget*> windows{p.main.get(), new TForm42(p.app.ctx, p.main.get(), p.main.get()),
                            new TForm21(p.app.ctx, p.main.get(), p.main.get()),
                            new TForm55(p.app.ctx, p.main.get(), p.main.get()),
                            new TForm54(p.app.ctx, p.main.get())};
    for (QWidget* w : windows) {
        QStringList texts{w->windowTitle()};
        for (const QLabel* l : w->findChildren<QLabel*>())
            texts << l->text();
        for (const QAction* a : w->findChildren<QAction*>())
            texts << a->text();
        for (const QString& t : texts) {
            for (const char* english : {"Password", "Locator Calculator"})
                QVERIFY2(!t.contains(QLatin1String(english)), qPrintable(w->objectName() + ": " + t));
        }
    }
    // Input boxes as the prompter makes them: on screen, each is wide enough for its title.
    for (const auto& [title, label] : {std::pair{"Añadir Operador", "Escribe su indicativo o nombre"},
                                       std::pair{"Nuevo Diploma", "Nombre del diploma"}}) {
        QInputDialog box;
        box.setWindowTitle(QString::fromUtf8(title));
        box.setLabelText(QString::fromUtf8(label));
        fitTitle(&box);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QFont bold = box.font();
        bold.setBold(true);
        const int wanted = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 100;
        QVERIFY2(
            box.width() > wanted,
            qPrintable(
                QStringLiteral("%1: %2 px, %3 wanted").arg(box.windowTitle()).arg(box.width()).arg(wanted)));
        box.hide();
    }
}

// Operator names, the editor's comment and the designer's texts show what their files will
// hold (the log's upper-case and fold rule), not letters that change at the next opening;
// an operator name too short to add is refused with a word.
void TestFirstHour::typedTextsFollowTheLogRule() {
    Program p;
    QVERIFY(p.show());
    const QString typed = QStringLiteral("Őrsi Łukasz");
    const QString held = text::upperForLog(typed);
    QVERIFY(held != typed.toUpper()); // letters Windows-1252 lacks

    auto* create = new TForm4(p.app.ctx, p.main.get(), p.main.get());
    p.recorder.inputNext(typed);
    create->AddOperatorClick();
    QCOMPARE(create->ListBox1->count(), 1);
    QCOMPARE(create->ListBox1->item(0)->text(), held);
    // Three letters or fewer: not added, and the operator is told why.
    for (const QString& shortName : {QStringLiteral("EA1"), QStringLiteral("  ")}) {
        const qsizetype before = p.recorder.texts().size();
        p.recorder.inputNext(shortName);
        create->AddOperatorClick();
        QCOMPARE(create->ListBox1->count(), 1);
        QVERIFY2(p.recorder.texts().size() > before + 1 &&
                     p.recorder.lastText().contains(QStringLiteral("más de 3")),
                 qPrintable(p.recorder.lastText()));
    }

    // The entry panel's list, as the log's header brings it.
    p.main->entryPanel().setOperators({typed, QStringLiteral("ana")});
    QComboBox* operators = ui(p.main).ComboBox3;
    QCOMPARE(operators->itemText(0), held);
    QCOMPARE(operators->itemText(1), QStringLiteral("ANA"));
    QCOMPARE(p.main->entryPanel().operatorName(), held);

    // The editor's comment: folded as typed or pasted, case kept.
    auto* editor = new TForm5(p.app.ctx, p.main.get(), p.main.get());
    editor->Memo3->insertPlainText(typed);
    QCOMPARE(editor->Memo3->toPlainText(), text::foldToWindows1252(typed));
    QCOMPARE(editor->Memo3->textCursor().position(), int(text::foldToWindows1252(typed).size()));

    // The designer's notes.
    auto* designer = new TForm44(p.app.ctx, p.main.get(), p.main.get());
    designer->Edit46->clear();
    QTest::keyClicks(designer->Edit46, QStringLiteral("73 "));
    designer->Edit46->insert(typed);
    QCOMPARE(designer->Edit46->text(), QStringLiteral("73 ") + text::foldToWindows1252(typed));
}

// The logo beside the statistics shrinks with the window instead of running past its edge.
void TestFirstHour::logoIsNeverCut() {
    Program p;
    QVERIFY(p.show());
    const QLabel* logo = p.main->findChild<QLabel*>(QStringLiteral("Image1"));
    QVERIFY(logo);
    for (int width : {1400, 1200, 1000}) {
        p.main->resize(width, 800);
        QTRY_VERIFY_WITH_TIMEOUT(p.main->width() <= qMax(width, p.main->minimumWidth()), 10000);
        QCoreApplication::processEvents();
        const QPoint right = logo->mapTo(p.main.get(), QPoint(logo->pixmap().width(), 0));
        QVERIFY2(
            right.x() <= logo->mapTo(p.main.get(), QPoint(logo->width(), 0)).x() &&
                right.x() <= p.main->width(),
            qPrintable(
                QStringLiteral("%1: logo ends at %2 of %3").arg(width).arg(right.x()).arg(p.main->width())));
        QVERIFY(!logo->pixmap().isNull());
    }
}

void TestFirstHour::firstStartCanBeLeft_data() {
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Escape") << true;
    QTest::newRow("close box") << false;
}

// At the first start the station dialog opens without a complaint about a locator
// nobody typed, and the user may leave it: nothing of a station is written and the
// program ends without its question.
void TestFirstHour::firstStartCanBeLeft() {
    QFETCH(bool, byEscape);
    Program p;
    QVERIFY(p.show());
    auto* station = new TForm3(p.app.ctx, p.main.get());
    QVERIFY(station->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    int opened = 0;
    QStringList shownBefore;
    station->modalRunner = [&](TForm3& d) {
        ++opened;
        shownBefore = p.recorder.texts();
        d.show();
        d.Edit2->setText(QStringLiteral("EA4ZZ"));
        if (byEscape)
            QTest::keyClick(&d, Qt::Key_Escape);
        else
            d.close();
    };
    QVERIFY(!station->requireStationData());
    QCOMPARE(opened, 1);
    QVERIFY(shownBefore.isEmpty());
    QVERIFY(!station->isVisible());
    QVERIFY(station->Edit2->text().isEmpty());
    QVERIFY(p.app.keyOnDisk(QStringLiteral("Callsign")).isEmpty());
    QVERIFY(p.recorder.texts().isEmpty());

    // Filled in with a wrong locator, "&Guardar" is where the locator is asked for.
    station->modalRunner = [&](TForm3& d) {
        d.show();
        d.Edit2->setText(QStringLiteral("EA4ZZ"));
        d.Edit1->setText(QStringLiteral("Pepe"));
        d.Edit7->setText(QStringLiteral("ZZ"));
        d.BitBtn1->click();
        QCOMPARE(p.recorder.lastText(),
                 QStringLiteral("Necesitas introducir tu Locator correcto de cuatro o seis caracteres..."));
        QVERIFY(d.isVisible());
        d.Edit7->setText(QStringLiteral("IN80DO"));
        d.BitBtn1->click();
    };
    QVERIFY(station->requireStationData());
    QCOMPARE(p.app.keyOnDisk(QStringLiteral("Callsign")), QStringLiteral("EA4ZZ"));
    delete station;

    p.recorder.clear();
    p.main->leaveUnasked();
    QVERIFY(!p.main->isVisible());
    QVERIFY(p.recorder.texts().isEmpty());
}

QTEST_MAIN(TestFirstHour)
#include "tst_first_hour.moc"
