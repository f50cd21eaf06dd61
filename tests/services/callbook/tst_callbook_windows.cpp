// The callbook windows on the main window, headless, against the local HTTPS server:
// switches and panels, the services dialog, the wait window, the bulk look-up, the club
// login dialog and the grid's items.
#include "callbook_fixture.h"
#include "logbook/grid_views_wiring.h"
#include "logbook/main_window.h"
#include "logbook/qso_editor.h"
#include "network/sync_message.h"
#include "network/sync_outbox.h"
#include "network/sync_receiver.h"
#include "services/callbook/bulk_lookup.h"
#include "services/callbook/callbook_windows.h"
#include "services/callbook/callbook_wiring.h"
#include "support/main_controls.h"
#include "support/test_app.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

using namespace zel;
using namespace zel::test;

namespace {

// The main window with the callbook windows, wired, looking at `server`.
struct Station {
    TestApp app;
    std::unique_ptr<TForm1> main;
    QString start(ReplayServer& server, const QList<ReplayRoute>& routes) {
        const QString started = server.start(true, routes);
        if (!started.isEmpty()) return started;
        SettingsStore& s = app.settings;
        s.write("HamQTHUrl", server.url("/xml.php").toString());
        s.write("QRZUrl", server.url("/xml/current/").toString());
        s.write("QRZWebUrl", "https://www.qrz.com/db/");
        s.write("ZELServerUrl", server.url("/club/").toString());
        s.write("CAFile", server.caFile());
        s.write("CallbookPauseMs", "0");
        s.write("HamQTHUser", "ea4abc");
        s.write("HamQTHPass", "hampass");
        main = std::make_unique<TForm1>(app.ctx);
        new TForm47(app.ctx, main.get(), main.get());
        new TForm42(app.ctx, main.get(), main.get());
        new TForm43(main.get());
        new TForm21(app.ctx, main.get(), main.get());
        new TForm5(app.ctx, main.get(), main.get());
        installCallbooks(app.ctx, main.get());
        callbooksOf(main.get())->setOnlineProbe([] { return true; });
        main->Timer5.stop(); // the tests run the cycle themselves
        return {};
    }
    Callbooks& cb() { return *callbooksOf(main.get()); }
    void setLog(const QStringList& calls) {
        QList<LogRow> rows{LogGrid::titleRow()};
        int n = 0;
        for (const QString& c : calls) {
            LogRow r(kLogColumnCount);
            r[colNumeral] = QString::number(++n);
            r[colDistintivo] = c;
            r[colBanda] = "20M";
            rows << r;
        }
        rows << LogRow(kLogColumnCount);
        main->logbook().grid().replaceAll(rows);
    }
};

} // namespace

class TestCallbookWindows : public QObject {
    Q_OBJECT

  private slots:
    void startupLoginAndLookupAfterAnEdit();
    void tickingWithoutAccountOpensTheServicesDialog();
    void refusedPasswordIsMendedThroughTheServicesDialog();
    void servicesDialogLeavesTheClubLinkAlone();
    void editorReplyLandsOnlyInTheQsoItWasAskedFor();
    void clubLoginDialog_data();
    void clubLoginDialog();
    void bulkLookupWindow();
    void gridItemsAndWebPages();
    void editorDownloadInfo();
    void valuesArrivingWhileTheEditorIsOpenAreKept_data();
    void valuesArrivingWhileTheEditorIsOpenAreKept();
};

// With VerQRZ stored as TRUE before start, the HamQTH switch comes up ticked, and FormShow logs in
// to HamQTH on its own. Panel 1 carries the HamQTH state and panel 2 the QRZ state.
void TestCallbookWindows::startupLoginAndLookupAfterAnEdit() {
    ReplayServer server;
    Station st;
    st.app.settings.write("VerQRZ", "TRUE");
    QString started = st.start(server, workingServices({"OK7AN"}));
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QVERIFY(st.main->DatosHamQTH1->isChecked());
    bool waitShown = false;
    // Connected before FormShow so the startup login's busy signal is caught. The flag records
    // whether the wait window, Form43, was already visible when busy turned on.
    connect(&st.cb(), &Callbooks::busyChanged, this,
            [&](bool on) { waitShown |= on && Form43->isVisible(); });
    st.main->FormShow();
    QTRY_COMPARE_WITH_TIMEOUT(st.main->panelText(1), QString("Conectado a HamQTH"), 8000);
    QCOMPARE(st.main->panelText(2), QString("Desconectado de QRZ"));
    QVERIFY(waitShown);
    QTRY_VERIFY(!Form43->isVisible());
    // keyOnDisk reads the stored file rather than the in-memory store, so this checks what a
    // restart would load.
    QCOMPARE(st.app.keyOnDisk("VerQRZ"), QString("TRUE")); // survives the restart
    QCOMPARE(st.app.keyOnDisk("VerQRZ2"), QString("FALSE"));

    // An edit of a QSO looks it up; the look-up's own change does not loop.
    st.setLog({"OK7AN"});
    // Row 1 is the first QSO, because setLog puts the title row at index 0.
    LogRow row = st.main->logbook().grid().row(1);
    row[colComentarios] = "editado";
    // Only the comment changes, yet the edit starts a look-up. Filling the name is a second change
    // to the row, and it must not start a third request.
    st.main->logbook().replaceQso(1, row);
    QTRY_COMPARE_WITH_TIMEOUT(st.main->logbook().grid().cell(colNombre, 1), QString("PETR"), 8000);
    QVERIFY(st.cb().pendingLookups() == 0);
    // The 200 ms pause gives a looping look-up time to reach the server before the requests are
    // counted.
    QTest::qWait(200);
    QCOMPARE(server.requests().size(), 2); // one login, one look-up

    // An added QSO is looked up too, and the filled row reaches the data file.
    Logbook& book = st.main->logbook();
    // The log path is set before addQso, so the added row has a data file to be written to.
    book.session().rutaLog = st.app.dir.filePath("LOG.zlg");
    QsoRequest req;
    req.callsign = "OK7AN";
    req.rstReceived = req.rstSent = "59";
    req.band = "20M";
    req.mode = "SSB";
    req.dateText = "2026/12/14";
    req.timeText = "10:15";
    const QsoAddOutcome added = book.addQso(req);
    QVERIFY(added.ok());
    QTRY_COMPARE_WITH_TIMEOUT(book.grid().cell(colNombre, added.row), QString("PETR"), 8000);
    // flush pushes pending writes to the file before it is read back below.
    book.writer().flush();
    QFile data(book.session().rutaLog);
    QVERIFY(data.open(QIODevice::ReadOnly));
    QCOMPARE(data.readAll().count("PETR@OK7AN.COM"), 2); // both QSOs, each filled
}

// Only HamQTH has an account stored by start, so ticking the QRZ switch opens the services dialog
// instead of logging in.
void TestCallbookWindows::tickingWithoutAccountOpensTheServicesDialog() {
    ReplayServer server;
    Station st;
    QString started = st.start(server, workingServices({}));
    QVERIFY2(started.isEmpty(), qPrintable(started));
    bool opened = false;
    // modalRunner replaces the dialog's blocking run. A failed QVERIFY inside it returns from the
    // lambda only, but QtTest still records the failure.
    Form42->modalRunner = [&](TForm42& d) {
        opened = true;
        QVERIFY(d.Button1->isEnabled());
        QCOMPARE(d.HamQTHUser->text(), QString("ea4abc"));
        d.QRZUser->setText("ea4abc");
        // A password holding '&' is checked below to come back unchanged from the stored file.
        d.QRZPass->setText("qrz&pass");
        d.Button1->click();
    };
    // The timer is running and the club flag is set to 1 here, so the checks at the end can show
    // that the dialog left both as they were.
    st.main->Timer5.start();
    st.main->conexion_zel = 1;
    // The HamQTH panel text is captured first, to prove the QRZ login does not touch it.
    const QString panel1 = st.main->panelText(1);
    st.main->DatosQRZ1->trigger();
    QVERIFY(opened);
    QCOMPARE(st.app.keyOnDisk("QRZPass"), QString("qrz&pass"));
    // "Aceptar" ticks the switch that opened the dialog, and the switch's login checks the
    // account; the HamQTH panel and the club link are left alone.
    QTRY_COMPARE_WITH_TIMEOUT(st.main->panelText(2), QString("Conectado a QRZ"), 10000);
    QVERIFY(st.main->DatosQRZ1->isChecked());
    QCOMPARE(st.main->panelText(1), panel1);
    QCOMPARE(st.main->conexion_zel, 1);
    QVERIFY(st.main->Timer5.isActive());
    // The prompter's last text must not contain the password word, so no password is shown to the
    // user.
    QVERIFY(!st.app.prompter.lastText().contains("pass"));
}

// The refusing route is placed ahead of the working HamQTH routes and matches only the old
// password.
void TestCallbookWindows::refusedPasswordIsMendedThroughTheServicesDialog() {
    ReplayServer server;
    QList<ReplayRoute> routes = workingServices({});
    routes.prepend(
        route("/xml.php", {{"u", "ea4abc"}, {"p", "vieja"}}, hamError("Wrong user name or password")));
    Station st;
    QString started = st.start(server, routes);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    // Written after start, this replaces the stored "hampass", so the first login uses the
    // password the server refuses.
    st.app.settings.write("HamQTHPass", "vieja");
    // The accounts are reached from the General menu, without ticking anything.
    QAction* entry = st.main->entries.value("Servicios Externos");
    QVERIFY(entry && entry->isEnabled());
    QVERIFY(st.main->General1->actions().contains(entry));
    int opened = 0;
    Form42->modalRunner = [&](TForm42& d) {
        ++opened;
        QCOMPARE(d.HamQTHPass->text(), QString("vieja"));
        // reject closes the dialog without storing anything.
        d.reject();
    };
    entry->trigger();
    QCOMPARE(opened, 1);
    // The club and eQSL accounts are shown as stored, and cannot be typed over here.
    st.app.settings.write("ZELUser", "EA4ABCZEL");
    st.app.settings.write("eQSLUser", "EA4ABC");
    Form42->modalRunner = [&](TForm42& d) {
        ++opened;
        QCOMPARE(d.Edit1->text(), QString("EA4ABCZEL"));
        QCOMPARE(d.Edit7->text(), QString("EA4ABC"));
        // Each field's tool tip is used as the failure message, so a failing field names itself.
        for (QLineEdit* e : {d.Edit1, d.Edit2, d.Edit7, d.Edit8, d.Edit10})
            QVERIFY2(e->isReadOnly(), qPrintable(e->toolTip()));
        d.reject();
    };
    entry->trigger();
    QCOMPARE(opened, 2);
    // opened is reset to 1 so the wait for 2 below counts exactly one more opening, the one caused
    // by the refusal.
    opened = 1;

    // The service refuses the password: the user reads why and gets the dialog, whose
    // "Aceptar" with the right password ticks the switch again.
    Form42->modalRunner = [&](TForm42& d) {
        ++opened;
        d.HamQTHPass->setText("hampass");
        d.Button1->click();
    };
    // The login with the old password is refused: a warning is shown, then the dialog opens. Its
    // "Aceptar" with the right password ticks the switch and logs in again.
    st.main->DatosHamQTH1->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(opened, 2, 10000);
    // value(0) returns an empty string when nothing was shown, so the check fails cleanly instead
    // of reading past the end.
    QVERIFY2(st.app.prompter.texts().value(0).startsWith("HamQTH ha rechazado el usuario o la contraseña"),
             qPrintable(st.app.prompter.texts().value(0)));
    QCOMPARE(st.app.prompter.shown().value(0).kind, Prompter::Kind::Warning);
    QTRY_COMPARE_WITH_TIMEOUT(st.main->panelText(1), QString("Conectado a HamQTH"), 10000);
    QVERIFY(st.main->DatosHamQTH1->isChecked());
    QCOMPARE(st.app.keyOnDisk("HamQTHPass"), QString("hampass"));
    QCOMPARE(st.app.keyOnDisk("VerQRZ"), QString("TRUE"));
}

// The server is stopped right after start, so the dialog's HamQTH check cannot connect. Panel 1
// falls to "Desconectado de BD", while panel 0 and conexion_zel keep the club values set here.
void TestCallbookWindows::servicesDialogLeavesTheClubLinkAlone() {
    ReplayServer server;
    // No HamQTH server answers the dialog's check: the memo says "Imposible".
    Station st;
    QString started = st.start(server, {});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    server.stop();
    st.main->conexion_zel = 1;
    st.main->setPanelText(0, "Conectado a ZEL");
    Form42->modalRunner = [](TForm42& d) { d.Button1->click(); };
    st.main->entries.value("Servicios Externos")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(st.main->panelText(1), QString("Desconectado de BD"), 15000);
    QCOMPARE(st.main->conexion_zel, 1);
    QCOMPARE(st.main->panelText(0), QString("Conectado a ZEL"));
}

// Each row gives the reply body, the HTTP status, the expected panel 0 text, the expected
// conexion_zel, a prompt prefix (empty meaning no prompt) and whether the dialog accepted. For
// example, "wrong credentials" leaves the flag at the 7 set by the test, while "no rights" leaves
// the panel as the empty text the test set.
void TestCallbookWindows::clubLoginDialog_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("closed");
    QTest::newRow("member") << "ok\n" << 200 << "Conectado al ZEL" << 1 << "" << true;
    QTest::newRow("server error") << "OK" << 500 << "Desconectado de ZEL" << 0
                                  << "No se puede conectar a ZEL, compruebe" << false;
    QTest::newRow("empty reply") << "" << 200 << "Desconectado de ZEL" << 0
                                 << "No se puede conectar a ZEL, compruebe" << false;
    QTest::newRow("wrong credentials")
        << "error 0" << 200 << "Desconectado de ZEL" << 7 << "No se puede conectar a ZEL, segúrese" << false;
    QTest::newRow("no rights") << "0" << 200 << "" << 0 << "Su cuenta de socio no tiene acceso" << true;
}

void TestCallbookWindows::clubLoginDialog() {
    QFETCH(QString, reply);
    QFETCH(int, status);
    QFETCH(QString, panel);
    QFETCH(int, flag);
    QFETCH(QString, message);
    QFETCH(bool, closed);
    ReplayServer server;
    // The route expects the user in upper case while the test types lower case; the stored key
    // checked below is upper case too.
    ReplayRoute club = route("/club/desktop_entra.php", {{"u", "EA4ZEL"}, {"p", "cl&ve"}}, reply);
    club.status = status;
    Station st;
    st.app.settings.write("ZELUser", "EA4OLD");
    QString started = st.start(server, {club});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    // Starting values of 7 and an empty panel let rows that leave them alone be told apart from
    // rows that set them.
    st.main->conexion_zel = 7;
    st.main->setPanelText(0, "");
    int result = -1;
    Form21->modalRunner = [&](TForm21& d) {
        QCOMPARE(d.Edit1->text(), QString("EA4OLD"));
        d.Edit1->clear();
        // keyClicks sends real key events to the field, unlike the setText used for the password.
        QTest::keyClicks(d.Edit1, "ea4zel");
        d.Edit2->setText("cl&ve");
        QVERIFY(d.SpeedButton1->isEnabled());
        d.SpeedButton1->click();
        // The button is disabled while the request is out and enabled again when it is answered.
        // qWaitFor runs the event loop for up to 8 s meanwhile.
        QVERIFY(!d.SpeedButton1->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return d.SpeedButton1->isEnabled(); }, 8000));
        // The result is read inside the runner, before the dialog is left; it is Accepted only
        // when the dialog closed itself.
        result = d.result();
    };
    QAction* entry = st.main->entries.value("Acceso ZEL");
    QVERIFY(entry && entry->isEnabled());
    entry->trigger();
    QCOMPARE(st.app.keyOnDisk("ZELUser"), QString("EA4ZEL"));
    QCOMPARE(st.main->panelText(0), panel);
    QCOMPARE(st.main->conexion_zel, flag);
    if (message.isEmpty())
        QVERIFY(st.app.prompter.texts().isEmpty());
    else
        QVERIFY2(st.app.prompter.lastText().startsWith(message), qPrintable(st.app.prompter.lastText()));
    QCOMPARE(result == QDialog::Accepted, closed);
}

// The server knows only two of the three calls. A "No" to the opening question shows no window; a
// "Yes" once HamQTH is connected runs the bulk look-up to its end.
void TestCallbookWindows::bulkLookupWindow() {
    ReplayServer server;
    Station st;
    QString started = st.start(server, workingServices({"OK7AN", "K1ABC"}));
    QVERIFY2(started.isEmpty(), qPrintable(started));
    st.setLog({"OK7AN", "K1ABC", "ZZ0ZZ"});
    QAction* entry = st.main->entries.value("Descarga Masiva de DB");
    QVERIFY(entry && entry->isEnabled());
    // answerNext queues the reply for the next question the prompter asks.
    st.app.prompter.answerNext(Prompter::Answer::No);
    entry->trigger();
    QVERIFY(!Form47->isVisible());
    QVERIFY(st.app.prompter.lastText().startsWith("Dependiendo de la cantidad de QSOs"));
    // The question tells of the "Cancelar" the window has.
    QVERIFY(st.app.prompter.lastText().contains("\"Cancelar\""));
    QVERIFY(!st.app.prompter.lastText().contains("no se podrá detener"));

    st.main->DatosHamQTH1->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(st.main->panelText(1), QString("Conectado a HamQTH"), 8000);
    st.app.prompter.answerNext(Prompter::Answer::Yes);
    entry->trigger();
    // Checked straight after the trigger, before the event loop runs, so the window must be shown
    // at once.
    QVERIFY(Form47->isVisible());
    QCOMPARE(Form47->windowTitle(), QString("Importando"));
    QTRY_VERIFY_WITH_TIMEOUT(!Form47->isVisible(), 8000);
    // The progress maximum is 3, one step for each QSO in the log, and it ends at 3 even though
    // one call has no answer.
    QCOMPARE(Form47->ProgressBar1->maximum(), 3);
    QCOMPARE(Form47->ProgressBar1->value(), 3);
    QCOMPARE(st.main->logbook().grid().cell(colNombre, 1), QString("PETR"));
    QCOMPARE(st.main->logbook().grid().cell(colNombre, 2), QString("PETR"));
    // The call the server does not know leaves its row's name empty.
    QCOMPARE(st.main->logbook().grid().cell(colNombre, 3), QString());
}

void TestCallbookWindows::gridItemsAndWebPages() {
    ReplayServer server;
    Station st;
    QString started = st.start(server, workingServices({"OK7AN"}));
    QVERIFY2(started.isEmpty(), qPrintable(started));
    st.setLog({"OK7AN"});
    // A cell of the call column is made current before the views are installed.
    ui(st.main).StringGrid1->setCurrentIndex(ui(st.main).StringGrid1->model()->index(0, colDistintivo));
    LogGridViews* views = installGridViews(st.main.get());
    // The pop-up enables "Ver en" for the row it opens on (not 11M).
    views->menuItem(menuVerQRZ)->setEnabled(true);
    views->menuItem(menuVerHamQTH)->setEnabled(true);
    views->menuItem(menuVerQRZ)->trigger();
    views->menuItem(menuVerHamQTH)->trigger();
    // The opener records URLs instead of opening a browser. The QRZ page is QRZWebUrl followed by
    // the call.
    QCOMPARE(st.app.opener.opened,
             (QStringList{"https://www.qrz.com/db/OK7AN", "https://www.hamqth.com/OK7AN"}));
    st.main->DatosHamQTH1->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(st.main->panelText(1), QString("Conectado a HamQTH"), 8000);
    // The download item has a handler once the HamQTH login has connected.
    QVERIFY(views->menuItem(menuDescargarInfoHamQTH)->hasHandler());
    views->menuItem(menuDescargarInfoHamQTH)->setEnabled(true);
    views->menuItem(menuDescargarInfoHamQTH)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(st.main->logbook().grid().cell(colLocator, 1), QString("JO70GG"), 8000);
    // The entry panel's "QRZ" button on 11M asks for the MyeQSL page, not configured here.
    st.main->setEntryPanelEnabled(true);
    ui(st.main).Edit1->setText("14AT001");
    // 11M is added only if the band list lacks it, then selected.
    if (ui(st.main).ComboBox1->findText("11M") < 0) ui(st.main).ComboBox1->addItem("11M");
    ui(st.main).ComboBox1->setCurrentIndex(ui(st.main).ComboBox1->findText("11M"));
    ui(st.main).SpeedButton10->click();
    QCOMPARE(st.app.prompter.lastText(), QString("La página de MyeQSL no está configurada."));
}

// With no callbook connected, the editor's download button sends nothing and keeps the fields.
// Once connected, it replaces the name and locator already in the fields.
void TestCallbookWindows::editorDownloadInfo() {
    ReplayServer server;
    Station st;
    QString started = st.start(server, workingServices({"OK7AN"}));
    QVERIFY2(started.isEmpty(), qPrintable(started));
    Form5->Edit1->setText("OK7AN");
    if (Form5->ComboBox1->findText("20M") < 0) Form5->ComboBox1->addItem("20M");
    Form5->ComboBox1->setCurrentIndex(Form5->ComboBox1->findText("20M"));
    Form5->Edit5->setText("JUAN");
    Form5->Edit10->setText("IN80");
    // Not connected: nothing is asked and the fields stay.
    Form5->SpeedButton4->click();
    // The 100 ms wait gives any request time to reach the server before the count of zero is
    // checked.
    QTest::qWait(100);
    QCOMPARE(Form5->Edit5->text(), QString("JUAN"));
    QCOMPARE(server.requests().size(), 0);

    st.main->DatosHamQTH1->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(st.main->panelText(1), QString("Conectado a HamQTH"), 8000);
    Form5->SpeedButton4->click();
    QTRY_COMPARE_WITH_TIMEOUT(Form5->Edit5->text(), QString("PETR"), 8000);
    QCOMPARE(Form5->Edit10->text(), QString("JO70GG"));
    // The QSL methods field is filled from the reply as well.
    QCOMPARE(Form5->Edit12->text(), QString("LoTW+Directa+eQSL"));
    QCOMPARE(server.requests().size(), 2); // one login, one look-up
}

// A reply must land only in the QSO it was asked for, and only if the editor is still open on that
// call.
void TestCallbookWindows::editorReplyLandsOnlyInTheQsoItWasAskedFor() {
    ReplayServer server;
    QList<ReplayRoute> routes = workingServices({"OK7AN"});
    // EA4ZZZ's reply holds only a name and a locator; EA2BBB's takes a while.
    routes.prepend(route("/xml.php", {{"callsign", "EA4ZZZ"}},
                         hamSearch("EA4ZZZ", "<nick>Pepe</nick>\n<grid>in80dk</grid>\n")));
    routes.prepend(route("/xml.php", {{"callsign", "EA2BBB"}},
                         hamSearch("EA2BBB", "<nick>Luis</nick>\n<grid>in81aa</grid>\n"), 0, 800));
    Station st;
    QString started = st.start(server, routes);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    st.setLog({"OK7AN", "EA1AAA", "EA2BBB", "EA4ZZZ"});
    st.main->logbook().session().rutaLog = st.app.dir.filePath("LOG.zlg");
    st.main->DatosHamQTH1->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(st.main->panelText(1), QString("Conectado a HamQTH"), 10000);

    // QSO 1 asked, the editor cancelled and opened on QSO 4 before the reply comes (the
    // reply is handled by the event loop, which does not run between these steps).
    QVERIFY(Form5->openRow(1));
    Form5->SpeedButton4->click();
    Form5->SpeedButton1->click();
    QVERIFY(Form5->openRow(4));
    Form5->Edit6->setText("CALLE MAYOR 1");
    QTRY_COMPARE_WITH_TIMEOUT(st.cb().pendingLookups(), 0, 10000);
    // None of the info fields show QSO 1's reply, although it has arrived by now.
    for (QLineEdit* e : {Form5->Edit5, Form5->Edit7, Form5->Edit8, Form5->Edit9, Form5->Edit10, Form5->Edit11,
                         Form5->Edit12})
        QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName() + ": " + e->text()));
    QCOMPARE(Form5->Edit6->text(), QString("CALLE MAYOR 1"));

    // QSO 4's own reply fills the fields it has and leaves what the user typed elsewhere.
    Form5->Edit9->setText("ESPAÑA");
    Form5->SpeedButton4->click();
    QTRY_COMPARE_WITH_TIMEOUT(Form5->Edit5->text(), QString("PEPE"), 10000);
    QCOMPARE(Form5->Edit10->text(), QString("IN80DK"));
    QCOMPARE(Form5->Edit6->text(), QString("CALLE MAYOR 1"));
    QCOMPARE(Form5->Edit9->text(), QString("ESPAÑA"));

    // A name typed while the reply travels is the user's: the reply fills only the rest.
    QVERIFY(Form5->openRow(3));
    Form5->SpeedButton4->click();
    Form5->Edit5->setText("LUISA");
    QTRY_COMPARE_WITH_TIMEOUT(st.cb().pendingLookups(), 0, 10000);
    QCOMPARE(Form5->Edit5->text(), QString("LUISA"));
    QCOMPARE(Form5->Edit10->text(), QString("IN81AA"));
    // The editor is cancelled before the next case.
    Form5->SpeedButton1->click();

    // A call changed in the editor while the reply travels: the reply is dropped.
    QVERIFY(Form5->openRow(1));
    Form5->SpeedButton4->click();
    Form5->Edit1->setText("OK7ANA");
    QTRY_COMPARE_WITH_TIMEOUT(st.cb().pendingLookups(), 0, 10000);
    QVERIFY(Form5->Edit5->text().isEmpty());
}

// A value that reaches the QSO the editor is open on, by every way one can arrive, is
// neither lost from the editor nor written over by its save; what the user changed wins.
void TestCallbookWindows::valuesArrivingWhileTheEditorIsOpenAreKept_data() {
    // way picks how the value arrives: a HamQTH reply, an edit message from another station, one
    // from the program interface, or a direct cell write.
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("arrived");
    QTest::addColumn<QString>("typed"); // what the user types in that field, if anything
    QTest::addColumn<QString>("kept");
    QTest::newRow("HamQTH reply after the add") << "callbook" << int(colNombre) << "ANA"
                                                << ""
                                                << "ANA";
    QTest::newRow("HamQTH reply, name typed") << "callbook" << int(colNombre) << "ANA"
                                              << "ANABEL"
                                              << "ANABEL";
    QTest::newRow("EDITAR from another station") << "master" << int(colLocator) << "IN83AB"
                                                 << ""
                                                 << "IN83AB";
    QTest::newRow("EDITAR from the program interface") << "interface" << int(colEmail) << "ANA@EXAMPLE.ORG"
                                                       << ""
                                                       << "ANA@EXAMPLE.ORG";
    QTest::newRow("EDITAR, locator typed") << "master" << int(colLocator) << "IN83AB"
                                           << "IN80DK"
                                           << "IN80DK";
    QTest::newRow("eQSL mark without a signal") << "cell" << int(colEQSLEnviada) << "Y"
                                                << ""
                                                << "Y";
}

void TestCallbookWindows::valuesArrivingWhileTheEditorIsOpenAreKept() {
    QFETCH(QString, way);
    QFETCH(int, column);
    QFETCH(QString, arrived);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    ReplayServer server;
    QList<ReplayRoute> routes = workingServices({});
    // The reply comes well after the editor has opened, as HamQTH's often does.
    routes.prepend(
        route("/xml.php", {{"callsign", "EA2NEAR"}},
              hamSearch("EA2NEAR", "<nick>Ana</nick>\n<grid>in83ab</grid>\n<adr_city>Bilbao</adr_city>\n"), 0,
              700));
    Station st;
    QString started = st.start(server, routes);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    st.setLog({"EA1AAA"});
    Logbook& book = st.main->logbook();
    book.session().rutaLog = st.app.dir.filePath("LOG.zlg");
    // Only the callbook way logs in, since the other ways do not go through HamQTH.
    if (way == "callbook") {
        st.main->DatosHamQTH1->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(st.main->panelText(1), QString("Conectado a HamQTH"), 10000);
    }
    QsoRequest req;
    req.callsign = "EA2NEAR";
    req.rstReceived = req.rstSent = "59";
    req.band = "20M";
    req.mode = "SSB";
    req.dateText = "2026/12/14";
    req.timeText = "10:15";
    const QsoAddOutcome added = book.addQso(req);
    QVERIFY(added.ok());
    const int row = added.row;
    QVERIFY(Form5->openRow(row));
    // field is the editor's line edit for the name or the locator, and null for the other columns.
    // Rows with typed text use only those two.
    QLineEdit* field = column == colNombre ? Form5->Edit5 : column == colLocator ? Form5->Edit10 : nullptr;
    if (!typed.isEmpty()) {
        QVERIFY(field);
        field->setText(typed);
    }

    // The outbox and receiver share FProcesandoRemoto with the main window. They are built for
    // every way but used only by the message ways.
    SyncOutbox outbox(book, st.main->FProcesandoRemoto);
    SyncReceiver receiver(book, st.main->FProcesandoRemoto, st.app.clock, outbox);
    if (way == "callbook") {
        // The reply is delayed, so it writes to the grid while the editor is already open on the
        // row.
        QTRY_COMPARE_WITH_TIMEOUT(book.grid().cell(column, row), arrived, 10000);
    } else if (way == "cell") {
        // The cells are written straight into the grid: the QSL route first, then the eQSL mark.
        book.grid().setCell(colQSLVia, row, "Digital");
        book.grid().setCell(colEQSLEnviada, row, "Y");
    } else {
        // The row's current fields are copied, aimed at this row through este, and only the tested
        // field is replaced before the message is sent.
        SyncEditFields f = editFieldsOfRow(book.grid(), row);
        f.este = row;
        (column == colLocator ? f.gridsquare : f.email) = arrived;
        receiver.submitMessage(syncEditMessage(f),
                               way == "master" ? SyncOrigin::master() : SyncOrigin::programInterface());
        QTRY_COMPARE_WITH_TIMEOUT(book.grid().cell(column, row), arrived, 10000);
    }
    // The editor shows what arrived in a field the user left alone.
    if (field && typed.isEmpty()) QCOMPARE(field->text(), kept);

    // The user changes the report and saves: checked at once, before any later look-up
    // could fill the row again.
    Form5->Edit3->setText("57");
    Form5->SpeedButton2->click();
    QVERIFY(!Form5->isVisible());
    QCOMPARE(book.grid().cell(colRSTEnviado, row), QString("57"));
    // The value that arrived, or the one typed, survives the save of the whole row.
    QCOMPARE(book.grid().cell(column, row), kept);
    if (way == "cell") QCOMPARE(book.grid().cell(colQSLVia, row), QString("Digital"));
    book.writer().flush();
    LogGrid onDisk;
    // The file is reloaded into a fresh grid, so the saved values are checked as stored rather
    // than as held in memory.
    QVERIFY(LoadStringGrid(onDisk, book.session().rutaLog));
    QCOMPARE(onDisk.cell(column, row), kept);
    QCOMPARE(onDisk.cell(colRSTEnviado, row), QString("57"));
}

QTEST_MAIN(TestCallbookWindows)
#include "tst_callbook_windows.moc"
