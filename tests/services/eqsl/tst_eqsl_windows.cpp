// The eQSL and MyeQSL pieces of the main window, headless, against the local HTTPS
// server: the upload after an add and from the grid, the switch, the hand-set marks,
// status panel 3 and its double click, the account dialog, the panel and the viewer.
#include "eqsl_fixture.h"
#include "logbook/grid_views_wiring.h"
#include "logbook/log_grid_model.h"
#include "logbook/main_window.h"
#include "logbook/qso_editor.h"
#include "services/callbook/callbook_windows.h"
#include "services/eqsl/eqsl_service.h"
#include "services/eqsl/eqsl_windows.h"
#include "services/eqsl/eqsl_wiring.h"
#include "support/main_controls.h"
#include "support/test_app.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QtTest>

using namespace zel;
using namespace zel::test;

namespace {

// Per-test fixture that owns the test application and the main window, and counts how often the
// account, services and viewer dialogs are asked to open. Each test slot builds its own Station
// with its own ReplayServer, so no state carries from one test to the next.
struct Station {
    TestApp app;
    std::unique_ptr<TForm1> main;
    // These counters are raised only by the modalRunner lambdas installed in start(). They let a
    // test see that a dialog was asked to open without a modal loop blocking the headless run.
    int accountOpened = 0, servicesOpened = 0, viewerOpened = 0;
    // Starts the HTTPS replay server with the given routes, then points the settings at it, writes
    // the account, and builds the main window, its dialogs and the eQSL wiring. An empty return
    // means success; otherwise the server's error text is returned and nothing is built.
    QString start(ReplayServer& server, const QList<ReplayRoute>& routes) {
        const QString started = server.start(true, routes);
        // On a start failure, main stays null. Every caller therefore checks the result with
        // QVERIFY2 before touching st.main or any Form global.
        if (!started.isEmpty()) return started;
        // The server URL, CA file and account are written before any window is built, so the whole
        // station starts from these values.
        SettingsStore& s = app.settings;
        s.write("eQSLUrl", server.url("/").toString());
        s.write("CAFile", server.caFile());
        s.write("eQSLUser", "ea4abc");
        s.write("eQSLPass", "clave");
        main = std::make_unique<TForm1>(app.ctx);
        // The dialogs are created with new and no pointer is kept here. The tests reach each one
        // through its Form global, as the modalRunner lines just below do.
        new TForm42(app.ctx, main.get(), main.get());
        new TForm43(main.get());
        new TForm25(app.ctx, main.get());
        new TForm26(app.ctx, main.get(), eqslServiceOf(main.get()), main.get());
        new TForm27(app.ctx, main.get());
        new TForm5(app.ctx, main.get(), main.get());
        // Each modal runner replaces the dialog's modal loop, so opening returns at once. Form26's
        // runner does nothing, so its openModal still loads the inbox without blocking.
        Form25->modalRunner = [this](TForm25&) { ++accountOpened; };
        Form42->modalRunner = [this](TForm42&) { ++servicesOpened; };
        Form26->modalRunner = [](TForm26&) {};
        Form27->modalRunner = [this](TForm27&) { ++viewerOpened; };
        installEqsl(app.ctx, main.get());
        // These retry values keep overload waits short here.
        // waitWindowEndsWithThePanelAndStandsOverIt raises the first value to 60000 when it needs
        // a card still waiting while the panel closes.
        eqslServiceOf(main.get())->setOverloadRetry(10, 6);
        // The log path sits in the test's own directory, so writer().flush() in switchAndGridItems
        // creates a file that can be checked and later discarded.
        main->logbook().session().rutaLog = app.dir.filePath("LOG.zlg");
        return {};
    }
    // Replaces every grid row with these QSOs; an empty list leaves an empty log. The first QSO
    // given here is grid row 1, the second row 2, and so on.
    void setLog(const QList<Qso>& qsos) { main->logbook().grid().replaceAll(logRows(qsos)); }
    // A right click on the row: it is selected and the menu's rule enables the items.
    void select(int gridRow) {
        // The grid row is mapped through LogGridModel::viewRow before the index is built. The
        // click then lands on the callsign cell of that QSO as the view shows it.
        QTableView* view = ui(main).StringGrid1;
        const QModelIndex index = view->model()->index(LogGridModel::viewRow(gridRow), colDistintivo);
        view->setCurrentIndex(index);
        LogGridViews* views = installGridViews(main.get());
        // The mouse-up at the cell's centre runs the same path as a real right click. Hiding the
        // popup afterwards keeps an open menu from lingering over the later steps.
        views->StringGrid1MouseUp(view->visualRect(index).center());
        views->PopupMenu1->hide();
    }
    // Returns the grid menu's action at index which, such as menuEnviarleEQSL. Its enabled state
    // reflects the last select().
    QAction* item(int which) { return installGridViews(main.get())->menuItem(which); }
    // Adds a QSO with fixed RST, mode, date and time; only the call and band vary. The date
    // 2024/03/05 is the one that appears as 20240305 in the refused-upload text checked in
    // uploadAfterAnAddAndPanelThree.
    QsoAddOutcome add(const QString& call, const QString& band) {
        QsoRequest req;
        req.callsign = call;
        req.rstReceived = req.rstSent = "59";
        req.band = band;
        req.mode = "SSB";
        req.dateText = "2024/03/05";
        req.timeText = "07:09";
        return main->logbook().addQso(req);
    }
    // Counts only requests to the upload path. Each comparison adds 1 when it is true and 0
    // otherwise, so inbox and card requests never count.
    int uploads(const ReplayServer& server) const {
        int n = 0;
        for (const QJsonObject& r : server.requests())
            n += r.value("path").toString() == "/qslcard/importADIF.cfm";
        return n;
    }
};

} // namespace

class TestEqslWindows : public QObject {
    Q_OBJECT

  private slots:
    void uploadAfterAnAddAndPanelThree();
    void earlierUploadAnsweringAfterACbAddLeavesItsBanner();
    void switchAndGridItems();
    void accountDialog();
    void mailboxPanel();
    void myEqslItems();
    void uploadMarksReachTheOpenEditor();
    void waitWindowEndsWithThePanelAndStandsOverIt();
    void cardRepliesAreTitledByTheService();
    void datePickersReloadOnlyAChangedRange();
    void failedFileKeepsTheTable();
    void closedPanelLetsItsRowsGo();
};

// The first route answers the first upload with an acceptance, and later uploads reach the
// bad-login route. That is why EA4XYZ is marked sent while EA3Z ends in "ERROR eQSL".
void TestEqslWindows::uploadAfterAnAddAndPanelThree() {
    ReplayServer server;
    Station st;
    QString started = st.start(server, {eqslRoute("/qslcard/importADIF.cfm", uploadAccepted("EA4XYZ"), {}, 1),
                                        eqslRoute("/qslcard/importADIF.cfm", uploadBadLogin())});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    st.setLog({});
    EqslService* service = eqslServiceOf(st.main.get());

    // Switch off: an add sends nothing.
    QVERIFY(st.add("EA1X", "20M").ok());
    // Switch on: the add returns at once and the upload follows.
    st.main->EnviareQSL1->setChecked(true);
    // The switch is on here, so this add starts an upload. Right after the add returns, one upload
    // is still pending.
    const QsoAddOutcome added = st.add("EA4XYZ", "20M");
    QVERIFY(added.ok());
    QCOMPARE(service->pendingUploads(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(st.main->panelText(3), QString("eQSL Enviada a EA4XYZ"), 8000);
    // rowsOfCall gives the grid row of EA4XYZ, whose sent column the accepted reply has set to Y.
    const int row = st.main->logbook().grid().rowsOfCall("EA4XYZ").value(0);
    QCOMPARE(st.main->logbook().grid().cell(colEQSLEnviada, row), QString("Y"));
    QCOMPARE(ui(st.main).Label39->text(), QString("QSO/eQSL Añadido"));
    // The first recorded request is EA4XYZ's upload, because the EA1X add sent nothing. The 31 in
    // QSLMSG is the length of "Thank You for this nice QSO, 73", and the space after it separates
    // the next field.
    const QString sent = server.requests().value(0).value("query").toObject().value("ADIFdata").toString();
    QVERIFY(sent.contains("<QSLMSG:31>Thank You for this nice QSO, 73 "));

    // Panel 3 not reading exactly "ERROR eQSL": the double click shows nothing.
    QTest::mouseDClick(st.main->statusBar(), Qt::LeftButton);
    QVERIFY(st.app.prompter.shown().isEmpty());

    // A CB QSO is never sent, and its add says only that it was added.
    QVERIFY(st.add("14AT001", "11M").ok());
    // The 11M add sent nothing. The upload count checked below is 2 (EA4XYZ and EA3Z), and the
    // banner lacks the eQSL part.
    QCOMPARE(ui(st.main).Label39->text(), QString("QSO Añadido"));
    // A refused upload shows the service's words on double click.
    QVERIFY(st.add("EA3Z", "20M").ok());
    QTRY_COMPARE_WITH_TIMEOUT(st.main->panelText(3), QString("ERROR eQSL"), 8000);
    QCOMPARE(st.uploads(server), 2);
    QTest::mouseDClick(st.main->statusBar(), Qt::LeftButton);
    // The prompt repeats the bad-login reply word for word, including 20240305 from the date set
    // in add().
    QCOMPARE(st.app.prompter.lastText(), QString("Error: No match on eQSL_User/eQSL_Pswd for date 20240305"));

    // A slave station sends nothing and keeps the panel closed.
    st.main->addLinkCheck(TForm1::Link::Slave, [] { return true; });
    QVERIFY(st.add("EA5W", "20M").ok());
    // A fixed wait is used because nothing should happen. QTRY cannot wait for the absence of a
    // request, so after 200 ms the count must still be 2.
    QTest::qWait(200);
    QCOMPARE(st.uploads(server), 2);
    // The eQSL menu entry is looked up by its title. In slave mode it answers with the slave
    // message instead of opening the panel.
    st.main->entries.value("Gestión de eQSL")->trigger();
    QCOMPARE(st.app.prompter.lastText(), QString("En modo Esclavo no puedes utilizar esto..."));
}

// The banner speaks of the latest add: an earlier QSO's upload that answers after an 11M
// add (never uploaded) does not say "QSO/eQSL Añadido" for it.
void TestEqslWindows::earlierUploadAnsweringAfterACbAddLeavesItsBanner() {
    // The 600 ms delay makes EA4XYZ's accepted reply arrive after the 11M add has already set its
    // own banner.
    ReplayServer server;
    ReplayRoute slow = eqslRoute("/qslcard/importADIF.cfm", uploadAccepted("EA4XYZ"));
    slow.delayMs = 600;
    Station st;
    QString started = st.start(server, {slow});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    st.setLog({});
    st.main->EnviareQSL1->setChecked(true);
    QVERIFY(st.add("EA4XYZ", "20M").ok());
    QVERIFY(st.add("14AT001", "11M").ok());
    // The 11M add's banner is in place before the earlier upload answers.
    QCOMPARE(ui(st.main).Label39->text(), QString("QSO Añadido"));
    QTRY_COMPARE_WITH_TIMEOUT(st.main->panelText(3), QString("eQSL Enviada a EA4XYZ"), 10000);
    const int row = st.main->logbook().grid().rowsOfCall("EA4XYZ").value(0);
    QCOMPARE(st.main->logbook().grid().cell(colEQSLEnviada, row), QString("Y"));
    // The late reply still marks EA4XYZ as sent and updates panel 3, but the banner keeps speaking
    // of the 11M add.
    QCOMPARE(ui(st.main).Label39->text(), QString("QSO Añadido"));
}

void TestEqslWindows::switchAndGridItems() {
    ReplayServer server;
    Station st;
    QString started = st.start(server, {eqslRoute("/qslcard/importADIF.cfm", uploadAccepted("EA1X"))});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    st.setLog({{"EA1X", "2024/03/05", "07:00", "20M", "SSB"}, {"EA2Y", "2024/03/05", "07:10", "40M", "CW"}});

    // The switch writes its key when the account is set, and sends to the services dialog when not.
    st.main->EnviareQSL1->trigger();
    QCOMPARE(st.app.keyOnDisk("SendeQSL"), QString("TRUE"));
    st.main->EnviareQSL1->trigger();
    QCOMPARE(st.app.keyOnDisk("SendeQSL"), QString("FALSE"));
    // With an empty password the account counts as not set. The next trigger prompts, opens the
    // services dialog once, and leaves the key at FALSE.
    st.app.settings.write("eQSLPass", "");
    st.main->EnviareQSL1->trigger();
    QCOMPARE(st.app.prompter.lastText(),
             QString("No se puede conectar a eQSL, compruebe la configuración..."));
    QCOMPARE(st.servicesOpened, 1);
    QCOMPARE(st.app.keyOnDisk("SendeQSL"), QString("FALSE"));
    // The switch is forced off so the grid sends below go through the menu alone.
    st.main->EnviareQSL1->setChecked(false);

    // Hand-set marks reach the data file.
    st.select(2);
    st.item(menuEQSLRecibida)->trigger();
    st.item(menuEQSLEnviada)->trigger();
    QCOMPARE(st.main->logbook().grid().cell(colEQSLRecibida, 2), QString("Y"));
    QCOMPARE(st.main->logbook().grid().cell(colEQSLEnviada, 2), QString("Y"));
    QCOMPARE(ui(st.main).Label58->text(), QString("1"));
    // Flushing the writer puts the hand-set marks in the file at rutaLog, whose existence is then
    // checked.
    st.main->logbook().writer().flush();
    QVERIFY(QFileInfo::exists(st.main->logbook().session().rutaLog));

    // "Enviarle eQSL" from the grid; with no user and the switch off the account dialog opens.
    st.select(1);
    st.item(menuEnviarleEQSL)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(st.main->logbook().grid().cell(colEQSLEnviada, 1), QString("Y"), 8000);
    // Request 0 is this send, because the switch triggers above sent nothing. The 26 in QSLMSG is
    // the length of "Thank You for this QSO, 73".
    QVERIFY(server.requests()
                .value(0)
                .value("query")
                .toObject()
                .value("ADIFdata")
                .toString()
                .contains("<QSLMSG:26>Thank You for this QSO, 73 "));
    // Clearing the user in the account dialog leaves the account unset. The next send from the
    // grid opens that dialog instead of uploading.
    Form25->Edit1->clear();
    st.item(menuEnviarleEQSL)->trigger();
    QCOMPARE(st.accountOpened, 1);
}

void TestEqslWindows::accountDialog() {
    ReplayServer server;
    Station st;
    QString started = st.start(server, {});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    // The dialog starts from the user written in start() and the default comment.
    QCOMPARE(Form25->Edit1->text(), QString("ea4abc"));
    QCOMPARE(Form25->Edit3->text(), QString("Thank You for this nice QSO, 73"));
    // The comment field is wider than its default text, so the whole comment is visible.
    QVERIFY(Form25->Edit3->minimumWidth() >
            Form25->Edit3->fontMetrics().horizontalAdvance(Form25->Edit3->text()));
    // "&Cerrar" keeps what was typed in use without saving it.
    Form25->Edit1->setText("ea9zz");
    // The close button puts the typed user in use, but the key on disk keeps ea4abc.
    Form25->SpeedButton1->click();
    QCOMPARE(Form25->account().user, QString("ea9zz"));
    QCOMPARE(st.app.keyOnDisk("eQSLUser"), QString("ea4abc"));
    Form25->Edit3->setText("73 de EA9ZZ");
    // The save button writes user and comment to disk. The new user also reaches the panel's label
    // and the services dialog's field.
    Form25->SpeedButton2->click();
    QCOMPARE(st.app.keyOnDisk("eQSLUser"), QString("ea9zz"));
    QCOMPARE(st.app.keyOnDisk("eQSLComment"), QString("73 de EA9ZZ"));
    QCOMPARE(Form26->Label2->text(), QString("ea9zz"));
    QCOMPARE(Form42->Edit7->text(), QString("ea9zz"));
}

void TestEqslWindows::mailboxPanel() {
    ReplayServer server;
    Station st;
    // Inbox requests are told apart by their query. The unconfirmed listing has no entries, while
    // the confirmed listing links c.adi. The card route answers "Overload" once before answering
    // with the image.
    QString started = st.start(
        server, {eqslRoute("/qslcard/DownloadInBox.cfm", "<H3>You have no log entries</H3>",
                           {{"UnconfirmedOnly", "1"}}),
                 eqslRoute("/qslcard/DownloadInBox.cfm", inboxPage("c.adi"), {{"ConfirmedOnly", "1"}}),
                 eqslRoute("/downloadedfiles/c.adi", inboxAdif()),
                 eqslRoute("/qslcard/GeteQSL.cfm", "Overload", {}, 1),
                 eqslRoute("/qslcard/GeteQSL.cfm", "<img src=\"/img/c.PNG\" alt=\"\" />"),
                 eqslRoute("/img/c.PNG", cardPicture())});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    st.setLog(
        {{"EA1X", "2024/03/07", "09:00", "20M", "SSB"}, {"OK7AN", "2024/03/09", "11:30", "30M", "FT4"}});

    // Opening loads the inbox; no entries: the message, and the table stays.
    Form26->openModal();
    QTRY_COMPARE_WITH_TIMEOUT(
        st.app.prompter.lastText(),
        QString("No se han encontrado QSOs.\nComprueba la fecha \"Desde\" de las opciones "
                "del buzón..."),
        8000);
    // One row with Button1 disabled is the empty table. A loaded inbox shows its entries plus one
    // empty last row.
    QCOMPARE(Form26->StringGrid1->rowCount(), 1);
    QVERIFY(!Form26->Button1->isEnabled());

    // While a mailbox loads, the wait window stands over the main window.
    QList<QPoint> waitCentres;
    // Each time the service turns busy while the wait window is visible, that window's centre is
    // recorded for the position check below.
    connect(eqslServiceOf(st.main.get()), &EqslService::busyChanged, this, [&](bool busy) {
        if (busy && Form43->isVisible()) waitCentres << Form43->geometry().center();
    });
    // Index 2 picks the confirmed listing. Three rows means c.adi's two entries plus the empty
    // last row.
    Form26->ComboBox2->setCurrentIndex(2);
    QTRY_COMPARE_WITH_TIMEOUT(Form26->StringGrid1->rowCount(), 3, 8000);
    QVERIFY(!waitCentres.isEmpty());
    for (const QPoint& c : waitCentres)
        QVERIFY((c - st.main->geometry().center()).manhattanLength() <= 2);
    QVERIFY(Form26->Button1->isEnabled());
    QCOMPARE(Form26->StringGrid1->text(0, 0), QString("OK7AN"));
    QCOMPARE(Form26->StringGrid1->text(1, 1), QString("2024/03/07 09:05"));
    // A QSO's date and time stand on one line.
    QVERIFY(!Form26->StringGrid1->wordWrap());
    QVERIFY(Form26->StringGrid1->columnWidth(1) >
            Form26->StringGrid1->fontMetrics().horizontalAdvance(QString("2024/03/07 09:05")));

    // One row: MFSK is not FT4 here.
    Form26->StringGrid1->setCurrentCell(0, 0);
    Form26->MarcarRecibida1->trigger();
    QCOMPARE(st.app.prompter.lastText(), QString("No se ha podido localizar el QSO..."));
    Form26->StringGrid1->setCurrentCell(1, 0);
    // Row 1 is marked received. Marking it a second time reports it as already confirmed.
    Form26->MarcarRecibida1->trigger();
    QCOMPARE(st.app.prompter.lastText(), QString("El QSO ha sido marcado como confirmado mediante eQSL..."));
    Form26->MarcarRecibida1->trigger();
    QCOMPARE(st.app.prompter.lastText(), QString("El QSO ya estaba confirmado..."));
    // All rows: MFSK is read as FT4.
    Form26->Button1->click();
    QCOMPARE(st.app.prompter.lastText(), QString("Se han marcado 1 nuevos QSOs confirmados."));
    QCOMPARE(st.main->logbook().grid().cell(colEQSLRecibida, 2), QString("Y"));
    QCOMPARE(ui(st.main).Label58->text(), QString("2"));

    // The empty last row fetches nothing; a card row shows the viewer after an overload.
    const int asked = server.requests().size();
    Form26->StringGrid1->setCurrentCell(2, 0);
    Form26->StringGrid1DblClick();
    QTest::qWait(100);
    QCOMPARE(server.requests().size(), asked);
    Form26->StringGrid1->setCurrentCell(1, 0);
    Form26->StringGrid1DblClick();
    // Row 1's card first meets the overload reply, then the image. The viewer opens once, holding
    // exactly the served bytes.
    QTRY_COMPARE_WITH_TIMEOUT(st.viewerOpened, 1, 8000);
    QCOMPARE(Form27->picture(), cardPicture().toUtf8());
    QVERIFY(!Form27->WebBrowser1->pixmap().isNull());
    const QString saved = st.app.dir.filePath("tarjeta.png");
    // The prompter answers the next file question with this path, so the save writes there without
    // any dialog.
    st.app.prompter.fileNext(saved);
    Form27->GuardarImagen1->trigger();
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), cardPicture().toUtf8());
}

void TestEqslWindows::myEqslItems() {
    ReplayServer server;
    Station st;
    QString started = st.start(server, {});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    st.setLog(
        {{"14AT001/P", "2024/03/07", "09:00", "11M", "SSB"}, {"EA1X", "2024/03/07", "09:00", "40M", "SSB"}});
    // The enabling rule is checked directly: 11M enables only the MyeQSL items, and 40M enables
    // only the eQSL send.
    const QList<bool> on11 = gridMenuEnabling(gridMenuInitialEnabling(), false, "11M");
    const QList<bool> on40 = gridMenuEnabling(gridMenuInitialEnabling(), false, "40M");
    QVERIFY(on11[menuVerMyeQSL] && on11[menuEnviarleMyeQSL] && !on11[menuEnviarleEQSL]);
    QVERIFY(!on40[menuVerMyeQSL] && !on40[menuEnviarleMyeQSL] && on40[menuEnviarleEQSL]);

    // Row 2 is EA1X on 40M and row 1 is 14AT001/P on 11M. The live menu must follow the same rule.
    st.select(2);
    QVERIFY(!st.item(menuVerMyeQSL)->isEnabled() && !st.item(menuEnviarleMyeQSL)->isEnabled());
    QVERIFY(st.item(menuEnviarleEQSL)->isEnabled());
    st.select(1);
    QVERIFY(st.item(menuVerMyeQSL)->isEnabled() && st.item(menuEnviarleMyeQSL)->isEnabled());
    QVERIFY(!st.item(menuEnviarleEQSL)->isEnabled());
    // This send opens nothing in the opener.
    st.item(menuEnviarleMyeQSL)->trigger();
    QVERIFY(st.app.opener.opened.isEmpty());
    st.item(menuVerMyeQSL)->trigger();
    // Without MyeQSLUrl the view item only prompts. Once it is set, the opened address is that URL
    // plus qrzinfo.php?call= and the call, /P included.
    QCOMPARE(st.app.prompter.lastText(), QString("La página de MyeQSL no está configurada."));
    st.app.settings.write("MyeQSLUrl", "https://myeqsl.example/");
    st.item(menuVerMyeQSL)->trigger();
    QCOMPARE(st.app.opener.opened.value(0), QString("https://myeqsl.example/qrzinfo.php?call=14AT001/P"));
}

void TestEqslWindows::uploadMarksReachTheOpenEditor() {
    ReplayServer server;
    Station st;
    QString started = st.start(server, {eqslRoute("/qslcard/importADIF.cfm", uploadAccepted("EA4XYZ")),
                                        eqslRoute("/qslcard/DownloadInBox.cfm", inboxPage("c.adi")),
                                        eqslRoute("/downloadedfiles/c.adi", inboxAdif())});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    st.setLog({{"EA3Z", "2024/03/04", "08:00", "40M", "CW"},
               {"EA4XYZ", "2024/03/05", "07:09", "20M", "SSB"},
               {"EA1X", "2024/03/07", "09:05", "20M", "SSB"}});
    // The editor is open on the QSO when the upload's reply marks it; its save keeps the marks.
    QVERIFY(Form5->openRow(2));
    st.select(2);
    st.item(menuEnviarleEQSL)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(st.main->panelText(3), QString("eQSL Enviada a EA4XYZ"), 10000);
    // The accepted reply reaches the open editor: its CheckBox3 is checked and ComboBox3 reads
    // Digital. Saving with SpeedButton2 keeps both in the grid.
    QVERIFY(Form5->CheckBox3->isChecked());
    QCOMPARE(Form5->ComboBox3->currentText(), QString("Digital"));
    Form5->SpeedButton2->click();
    QCOMPARE(st.main->logbook().grid().cell(colEQSLEnviada, 2), QString("Y"));
    QCOMPARE(st.main->logbook().grid().cell(colQSLVia, 2), QString("Digital"));

    // The panel's marks find the editor's QSO by what it is, not by the row it had.
    QVERIFY(Form5->openRow(3));
    st.main->logbook().deleteQso(1); // EA1X moves up to row 2
    // The panel is loaded without openModal. Its single unfiltered inbox route serves c.adi for
    // any listing.
    Form26->ComboBox2->setCurrentIndex(2);
    QTRY_COMPARE_WITH_TIMEOUT(Form26->StringGrid1->rowCount(), 3, 10000);
    Form26->Button1->click();
    QCOMPARE(st.main->logbook().grid().cell(colEQSLRecibida, 2), QString("Y"));
    QVERIFY(Form5->CheckBox4->isChecked());
}

// A card the service refuses is told in a box titled by the service, "INFO eQSL" for a
// QSO the other station rejected and "ERROR eQSL" for a failure.
void TestEqslWindows::cardRepliesAreTitledByTheService() {
    ReplayServer server;
    Station st;
    QString started = st.start(
        server, {eqslRoute("/qslcard/DownloadInBox.cfm", inboxPage("c.adi")),
                 eqslRoute("/downloadedfiles/c.adi", inboxAdif()),
                 eqslRoute("/qslcard/GeteQSL.cfm", "Error: That QSO has been Rejected by EA1X", {}, 1),
                 eqslRoute("/qslcard/GeteQSL.cfm", "Error: I cannot find that log entry")});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    // This runner shows the panel without blocking, so the card prompts are raised over a visible
    // panel.
    Form26->modalRunner = [](TForm26& d) { d.show(); };
    Form26->openModal();
    Form26->ComboBox2->setCurrentIndex(2);
    QTRY_VERIFY_WITH_TIMEOUT(Form26->Button1->isEnabled(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(Form26->StringGrid1->rowCount(), 3, 20000);
    // The first double click meets the one-time "Rejected" reply and the second meets the
    // not-found reply. Each expects its own text and title.
    const struct {
        QString text;
        QString title;
    } expected[] = {{"Este QSO no ha sido aceptado por el destinatario...", "INFO eQSL"},
                    {"Error desde eQSL, no se ha podido encontrar la entrada...", "ERROR eQSL"}};
    for (const auto& e : expected) {
        Form26->StringGrid1->setCurrentCell(0, 0);
        Form26->StringGrid1DblClick();
        QTRY_COMPARE_WITH_TIMEOUT(st.app.prompter.lastText(), e.text, 20000);
        QCOMPARE(st.app.prompter.shown().last().title, e.title);
    }
    Form26->hide();
}

void TestEqslWindows::waitWindowEndsWithThePanelAndStandsOverIt() {
    ReplayServer server;
    Station st;
    QString started = st.start(server, {eqslRoute("/qslcard/DownloadInBox.cfm", inboxPage("c.adi")),
                                        eqslRoute("/downloadedfiles/c.adi", inboxAdif()),
                                        eqslRoute("/qslcard/GeteQSL.cfm", "<HTML>Overload</HTML>")});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    // The wait window is flagged to stay on top.
    QVERIFY(Form43->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // 60000 keeps the card waiting on its overload retry long enough for the panel to be closed
    // mid-wait.
    eqslServiceOf(st.main.get())->setOverloadRetry(60000, 6);
    // The panel shown away from the main window: the wait window stands over the panel.
    Form26->modalRunner = [](TForm26& d) { d.show(); };
    // The panel is moved 400 by 300 pixels from the main window's corner, so "over the panel" and
    // "over the main window" give different centres.
    Form26->move(st.main->geometry().topLeft() + QPoint(400, 300));
    Form26->openModal();
    QVERIFY(Form43->isVisible());
    QVERIFY((Form43->geometry().center() - Form26->geometry().center()).manhattanLength() <= 2);
    QTRY_COMPARE_WITH_TIMEOUT(Form26->StringGrid1->rowCount(), 3, 10000);
    QVERIFY(!Form43->isVisible());

    // A card waiting out an overload, then the panel closed: the wait window goes too.
    Form26->ComboBox2->setCurrentIndex(2);
    // Button1 turning enabled marks the confirmed listing as shown. The wait window is hidden by
    // then.
    QTRY_VERIFY_WITH_TIMEOUT(Form26->Button1->isEnabled(), 10000); // "Confirmadas" is shown
    QVERIFY(!Form43->isVisible());
    Form26->StringGrid1->setCurrentCell(0, 0);
    Form26->StringGrid1DblClick();
    QVERIFY(Form43->isVisible());
    // The loop waits until at least one card request has reached the server, so the close below
    // happens during the overload wait.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QJsonObject& r : server.requests())
                if (r.value("path").toString() == "/qslcard/GeteQSL.cfm") return true;
            return false;
        }(),
        10000);
    QTest::qWait(300);
    // Rejecting the panel mid-wait hides the wait window and leaves the service no longer busy.
    Form26->reject();
    QVERIFY(!Form43->isVisible());
    QVERIFY(!eqslServiceOf(st.main.get())->busy());
}

void TestEqslWindows::datePickersReloadOnlyAChangedRange() {
    ReplayServer server;
    Station st;
    QString started = st.start(server, {eqslRoute("/qslcard/DownloadInBox.cfm", inboxPage("c.adi")),
                                        eqslRoute("/downloadedfiles/c.adi", inboxAdif())});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    // Counts only inbox listing requests, so c.adi downloads do not count.
    auto loads = [&] {
        int n = 0;
        for (const QJsonObject& r : server.requests())
            n += r.value("path").toString() == "/qslcard/DownloadInBox.cfm";
        return n;
    };
    Form26->openModal();
    QTRY_COMPARE_WITH_TIMEOUT(Form26->StringGrid1->rowCount(), 3, 10000);
    QCOMPARE(loads(), 1);
    // Leaving a picker (or opening its calendar) without a change asks nothing.
    for (QDateEdit* picker : {Form26->DateTimePicker1, Form26->DateTimePicker2}) {
        QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
        QApplication::sendEvent(picker, &out);
        QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(picker, &left);
    }
    QTest::qWait(200);
    QCOMPARE(loads(), 1);
    // A date changed, then the field left: one load of the new range.
    Form26->DateTimePicker1->setDate(QDate(2024, 3, 1));
    QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(Form26->DateTimePicker1, &left);
    QApplication::sendEvent(Form26->DateTimePicker1, &left);
    QTRY_COMPARE_WITH_TIMEOUT(loads(), 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!eqslServiceOf(st.main.get())->busy(), 10000);
    QCOMPARE(loads(), 2);
}

void TestEqslWindows::failedFileKeepsTheTable() {
    ReplayServer server;
    Station st;
    // The confirmed query links c.adi. Any other listing links gone.adi, which has no route, so
    // its download fails.
    QList<ReplayRoute> routes{
        eqslRoute("/qslcard/DownloadInBox.cfm", inboxPage("c.adi"), {{"ConfirmedOnly", "1"}}),
        eqslRoute("/qslcard/DownloadInBox.cfm", inboxPage("gone.adi")),
        eqslRoute("/downloadedfiles/c.adi", inboxAdif())};
    QString started = st.start(server, routes);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    Form26->ComboBox2->setCurrentIndex(2);
    QTRY_COMPARE_WITH_TIMEOUT(Form26->StringGrid1->rowCount(), 3, 10000);
    // The prompter is cleared so the first new text can only come from the failed load.
    st.app.prompter.clear();
    // The inbox's file is not there (404): said, and the table keeps what it showed.
    Form26->ComboBox2->setCurrentIndex(0);
    QTRY_VERIFY_WITH_TIMEOUT(!st.app.prompter.texts().isEmpty(), 10000);
    QVERIFY2(st.app.prompter.lastText().startsWith("Error recibiendo desde eQSL"),
             qPrintable(st.app.prompter.lastText()));
    // After the failure the table still holds the confirmed listing's two rows plus the empty row,
    // with OK7AN first.
    QCOMPARE(Form26->StringGrid1->rowCount(), 3);
    QCOMPARE(Form26->StringGrid1->text(0, 0), QString("OK7AN"));
}

void TestEqslWindows::closedPanelLetsItsRowsGo() {
    ReplayServer server;
    Station st;
    QString started = st.start(server, {eqslRoute("/qslcard/DownloadInBox.cfm", inboxPage("c.adi")),
                                        eqslRoute("/downloadedfiles/c.adi", inboxAdif())});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    // However the panel closes, the mailbox it showed is not kept until the program ends.
    for (const bool accepted : {false, true}) {
        Form26->openModal();
        QTRY_COMPARE_WITH_TIMEOUT(Form26->StringGrid1->rowCount(), 3, 10000);
        // tableRows holds the two inbox entries, while rowCount adds the empty last row.
        QCOMPARE(Form26->tableRows().size(), 2);
        // The service is allowed to finish all its work before the panel closes.
        QTRY_VERIFY_WITH_TIMEOUT(!eqslServiceOf(st.main.get())->busy(), 10000);
        if (accepted)
            Form26->accept();
        else
            Form26->reject();
        // After closing, the table is back to one empty row and tableRows is empty.
        QCOMPARE(Form26->StringGrid1->rowCount(), 1);
        QVERIFY(Form26->tableRows().isEmpty());
        QCOMPARE(Form26->StringGrid1->text(0, 0), QString());
    }
}

// Creates the application and runs every private slot of TestEqslWindows in declaration order.
QTEST_MAIN(TestEqslWindows)
#include "tst_eqsl_windows.moc"
