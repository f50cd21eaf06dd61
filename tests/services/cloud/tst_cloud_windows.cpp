// The cloud backup on the main window, headless: the submenu's two items, the window
// "Copias de Seguridad" and the log window's "Importa Nube", against pyftpdlib and the
// club member server replayed over HTTPS.
#include "cloud_fixture.h"
#include "logbook/main_window.h"
#include "logbook/open_log_dialog.h"
#include "peers/replay_server.h"
#include "services/callbook/callbook_windows.h"
#include "services/callbook/callbook_wiring.h"
#include "services/callbook/callbooks.h"
#include "services/cloud/cloud_backup.h"
#include "services/cloud/cloud_windows.h"
#include "support/test_app.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace zel;
using namespace zel::test;

namespace {

// Builds one headless station for a single test. It holds the test application, the club FTP peer
// and the main window. start() must run first, because main stays null until it succeeds, and
// entry() and openLog() both dereference it.
struct Station {
    TestApp app;
    ClubFtp ftp;
    std::unique_ptr<TForm1> main;
    int windowOpened = 0;
    // Returns an empty string on success, or the FTP peer's error text. On error nothing else is
    // built. The FTP settings and the club account are written before any window exists. Each
    // window is created with new, and later code reaches them only through the Form19, Form21 and
    // Form22 globals.
    QString start() {
        if (QString s = ftp.start(); !s.isEmpty()) return s;
        ftp.configure(app.settings);
        app.settings.write("ZELUser", "EA4ABC");
        app.settings.write("ZELPass", "clave");
        main = std::make_unique<TForm1>(app.ctx);
        new TForm21(app.ctx, main.get(), main.get());
        new TForm19(app.ctx, main.get(), main.get());
        new TForm22(app.ctx, main.get(), cloudBackupOf(main.get()), main.get());
        // Swaps the backup window's modal run for a counter. Triggering the download item then
        // only increments windowOpened, and the test never waits inside the window.
        Form22->modalRunner = [this](TForm22&) { ++windowOpened; };
        installCloud(app.ctx, main.get());
        return {};
    }
    // Looks the action up by its exact caption. An unknown caption yields a null pointer, so a
    // mistyped caption crashes at trigger() or isEnabled().
    QAction* entry(const QString& caption) { return main->entries.value(caption); }
    // Writes a .zlb/.zlg pair named Dx into the logs folder and opens its .zlb. The tests below
    // depend on that name, for example Dx.zlg in the byte comparisons.
    void openLog(const QStringList& calls) {
        writeLogPair(app.paths.logsDir(), "Dx", calls);
        QVERIFY(main->openLogFile(app.paths.logsDir() + "/Dx.zlb"));
    }
};

// Both captions must match the menu text character for character, including the '&' accelerator in
// the download caption, because entries is keyed by caption.
const QString kUpload = QStringLiteral("Guardar Copia de Seguridad en Servidor ZEL");
const QString kDownload = QStringLiteral("&Descargar copia de Seguridad del Servidor del ZEL");

} // namespace

class TestCloudWindows : public QObject {
    Q_OBJECT

  private slots:
    void uploadItem();
    void backupWindow();
    void importFromTheLogWindow();
    void restoringTheOpenLogReopensIt();
    void logCopiedFromWindowsIsBackedUpAndRestored();
    void mixedCasePairIsRestoredOntoTheFileTheLogOpens();
};

// Walks the upload item through each refusal in turn: an empty grid, a log open with no ZEL
// connection, then a real upload, then a user name that climbs out of the member folder.
void TestCloudWindows::uploadItem() {
    Station st;
    QString started = st.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QVERIFY(st.entry(kUpload)->isEnabled() && st.entry(kDownload)->isEnabled());
    // With the grid cleared there is nothing to save. This refusal comes before the connection
    // state is ever checked.
    st.main->logbook().grid().clear();
    st.entry(kUpload)->trigger();
    QCOMPARE(st.app.prompter.lastText(), QString("No hay nada que guardar..."));

    st.openLog({"EA1X"});
    st.entry(kUpload)->trigger();
    // A log is open but conexion_zel is still 0. Upload is refused with the no-connection text,
    // and download opens no window, so windowOpened stays 0.
    QCOMPARE(st.app.prompter.lastText(), QString("Sin conexión al ZEL..."));
    st.entry(kDownload)->trigger();
    QCOMPARE(st.windowOpened, 0);

    // Marks the main window connected directly, without the club login that importFromTheLogWindow
    // exercises.
    st.main->conexion_zel = 1;
    // Clearing the prompter means the awaited message can only come from this upload, not from an
    // earlier refusal.
    st.app.prompter.clear();
    st.entry(kUpload)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(st.app.prompter.lastText(),
                              QString("Copia de Seguridad Creada correctamente..."), 8000);
    // Remote names are the local names prefixed with backupPrefix of the test clock's local time.
    // Exactly the two files of the pair land in the member folder, and nothing else.
    const QString prefix = backupPrefix(st.app.clock.nowLocal());
    QCOMPARE(QDir(st.ftp.member("EA4ABC")).entryList(QDir::Files),
             (QStringList{prefix + "Dx.zlb", prefix + "Dx.zlg"}));

    // A user name that would leave the club's folder is refused and said so.
    Form21->Edit1->setText("../otro");
    // The user name is read from Form21's Edit1 at upload time, so changing the field alone is
    // enough to make the next upload fail. Only the "Error: " prefix is checked.
    st.entry(kUpload)->trigger();
    QVERIFY(st.app.prompter.lastText().startsWith("Error: "));
}

void TestCloudWindows::backupWindow() {
    Station st;
    QString started = st.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    // A prepared remote pair under a timestamp prefix. The list shows it as one row, not one row
    // per file.
    writeLogPair(st.ftp.member("EA4ABC"), "20240307_0905_Dx", {"EA1X", "OK7AN"});
    st.main->conexion_zel = 1;
    st.entry(kDownload)->trigger();
    QCOMPARE(st.windowOpened, 1);
    // The list fills asynchronously after the window opens. While connected, the download action
    // is enabled and SpeedButton1 is disabled.
    QTRY_COMPARE_WITH_TIMEOUT(Form22->ListBox1->count(), 1, 8000);
    QVERIFY(Form22->connected() && Form22->DescargarLibrodeGuardia1->isEnabled());
    QVERIFY(!Form22->SpeedButton1->isEnabled());

    // "No" leaves everything; "Yes" brings the pair into the logs folder.
    Form22->ListBox1->setCurrentRow(0);
    // No answer is queued, so the prompter returns the question's default, which is No. This
    // trigger must leave the logs folder untouched.
    Form22->DescargarLibrodeGuardia1->trigger();
    QCOMPARE(st.app.prompter.lastText(), QString("¿Quieres descargar este fichero? Se sustituirá en caso de "
                                                 "existir uno con el mismo nombre..."));
    QCOMPARE(st.app.prompter.shown().last().defaultAnswer, Prompter::Answer::No);
    QVERIFY(!QFile::exists(st.app.paths.logsDir() + "/Dx.zlb"));
    // answerNext queues Yes for the next question only.
    st.app.prompter.answerNext(Prompter::Answer::Yes);
    Form22->DescargarLibrodeGuardia1->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(st.app.prompter.lastText(), QString("Archivo descargado correctamente..."),
                              8000);
    // The prefix is dropped on restore: the prefixed remote .zlg arrives as Dx.zlg, byte for byte.
    QCOMPARE(fileBytes(st.app.paths.logsDir() + "/Dx.zlg"),
             fileBytes(st.ftp.member("EA4ABC") + "/20240307_0905_Dx.zlg"));
    // Closing refreshed the log window's list, so the copy can be opened at once.
    QVERIFY(!Form19->ListBox1->findItems("Dx", Qt::MatchContains).isEmpty());
    // After a download the window is disconnected, so the delete step must call FormShow first to
    // reconnect and relist.
    QVERIFY(!Form22->connected());

    // Delete, after its question.
    Form22->FormShow();
    QTRY_VERIFY_WITH_TIMEOUT(Form22->connected(), 8000);
    QCOMPARE(Form22->ListBox1->count(), 1);
    Form22->ListBox1->setCurrentRow(0);
    st.app.prompter.answerNext(Prompter::Answer::Yes);
    // Delete asks too, again defaulting to No. With Yes queued, both the list and the member
    // folder end up empty.
    Form22->borrarLibrodeGuardia1->trigger();
    QCOMPARE(st.app.prompter.shown().last().defaultAnswer, Prompter::Answer::No);
    QTRY_COMPARE_WITH_TIMEOUT(Form22->ListBox1->count(), 0, 8000);
    QVERIFY(QDir(st.ftp.member("EA4ABC")).entryList(QDir::Files).isEmpty());

    // A server that cannot be reached is said so.
    st.ftp.peer.stop();
    // With the peer stopped, the connect button's handler reports an "Error: " text. The longer
    // wait gives the failed connection attempt time to finish.
    Form22->SpeedButton1Click();
    QTRY_VERIFY_WITH_TIMEOUT(st.app.prompter.lastText().startsWith("Error: "), 15000);
}

// ImportaNube first logs into the club server over HTTPS and only then opens the backup window.
// ReplayServer answers the single login route with "ok\n", and the settings point the server URL
// and the CA file at it.
void TestCloudWindows::importFromTheLogWindow() {
    Station st;
    QString started = st.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    ReplayServer club;
    ReplayRoute ok;
    ok.path = "/club/desktop_entra.php";
    ok.body = "ok\n";
    started = club.start(true, {ok});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    st.app.settings.write("ZELServerUrl", club.url("/club/").toString());
    st.app.settings.write("CAFile", club.caFile());
    QVERIFY(Form19->ImportaNube->isEnabled());
    // The station starts disconnected. The click sets conexion_zel to 1, writes the connected text
    // to panel 0 and to Form21's Memo1, and opens the window once.
    QCOMPARE(st.main->conexion_zel, 0);
    Form19->ImportaNube->click();
    QTRY_COMPARE_WITH_TIMEOUT(st.windowOpened, 1, 8000);
    QCOMPARE(st.main->conexion_zel, 1);
    QCOMPARE(st.main->panelText(0), QString("Conectado al ZEL"));
    QCOMPARE(Form21->Memo1->toPlainText(), QString("CONECTADO"));
    // The first recorded request carries the configured account under the query key "u".
    const QJsonObject asked = club.requests().value(0).value("query").toObject();
    QCOMPARE(asked.value("u").toString(), QString("EA4ABC"));
}

// A remote copy whose name matches the open log replaces that log, and the log is reopened from
// the copy.
void TestCloudWindows::restoringTheOpenLogReopensIt() {
    Station st;
    QString started = st.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    st.app.clock.setUtc(QDateTime(QDate(2024, 3, 8), QTime(9, 5), Qt::UTC));
    st.openLog({"EA1X"});
    // The copy on the server holds two QSOs; the open log has one.
    writeLogPair(st.ftp.member("EA4ABC"), "20240307_0905_Dx", {"EA1X", "OK7AN"});
    st.main->conexion_zel = 1;
    st.entry(kDownload)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(Form22->ListBox1->count(), 1, 10000);
    Form22->ListBox1->setCurrentRow(0);
    st.app.prompter.answerNext(Prompter::Answer::Yes);
    Form22->DescargarLibrodeGuardia1->trigger();
    // When the restore would replace the open log, the question names the log and says it will
    // reopen. texts() keeps every question shown, so this check does not depend on later messages.
    // On failure, all texts are printed joined with " | ".
    QVERIFY2(
        st.app.prompter.texts().contains("¿Quieres descargar este fichero? Sustituirá al libro de guardia "
                                         "abierto (Dx), que se abrirá de nuevo con el contenido de la "
                                         "copia..."),
        qPrintable(st.app.prompter.texts().join(" | ")));
    QTRY_COMPARE_WITH_TIMEOUT(st.app.prompter.lastText(), QString("Archivo descargado correctamente..."),
                              10000);
    // The log on screen is the restored one, and the next save keeps it.
    QCOMPARE(st.main->logbook().grid().qsoCount(), 2);
    QCOMPARE(st.main->logbook().grid().cell(colDistintivo, 2), QString("OK7AN"));
    // A background save followed by flush() writes the on-screen log back to Dx.zlg. Equal bytes
    // show that the reopened log, not the old one-QSO log, is what gets saved.
    st.main->logbook().saveInBackground();
    st.main->logbook().writer().flush();
    QCOMPARE(fileBytes(st.app.paths.logsDir() + "/Dx.zlg"),
             fileBytes(st.ftp.member("EA4ABC") + "/20240307_0905_Dx.zlg"));
}

// A pair named wholly in upper case is uploaded and restored under those names. Afterwards, an
// unreadable data file is reported by its file name alone.
void TestCloudWindows::logCopiedFromWindowsIsBackedUpAndRestored() {
    Station st;
    QString started = st.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    const QString logs = st.app.paths.logsDir();
    writeLogPair(logs, "Dx", {"EA1X", "OK7AN"});
    // The rename leaves only DX.ZLB and DX.ZLG on disk, so a lookup of the lower-case .zlg would
    // find nothing on a case-sensitive filesystem.
    QVERIFY(QFile::rename(logs + "/Dx.zlb", logs + "/DX.ZLB"));
    QVERIFY(QFile::rename(logs + "/Dx.zlg", logs + "/DX.ZLG"));
    QVERIFY(st.main->openLogFile(logs + "/DX.ZLB"));
    st.main->conexion_zel = 1;
    st.entry(kUpload)->trigger();
    // Waits for any prompt before comparing, so an error shows up as a wrong text rather than as a
    // timeout.
    QTRY_VERIFY_WITH_TIMEOUT(!st.app.prompter.texts().isEmpty(), 10000);
    QCOMPARE(st.app.prompter.lastText(), QString("Copia de Seguridad Creada correctamente..."));
    const QString prefix = backupPrefix(st.app.clock.nowLocal());
    // The remote names keep the upper case after the prefix.
    QCOMPARE(QDir(st.ftp.member("EA4ABC")).entryList(QDir::Files),
             (QStringList{prefix + "DX.ZLB", prefix + "DX.ZLG"}));
    // And back: the copy's pair is found and read.
    QVERIFY(QFile::remove(logs + "/DX.ZLB") && QFile::remove(logs + "/DX.ZLG"));
    // Removing the local files and clearing both the grid and headerPath leaves no open log, so
    // the download below is a plain restore.
    st.main->logbook().grid().clear();
    st.main->logbook().session().headerPath.clear();
    // Starts as a failure so that a callback that never runs cannot pass the check. The finished
    // flag set inside the callback is what the wait polls.
    Status restored = Status::failure("no reply");
    CloudBackup& backup = *cloudBackupOf(st.main.get());
    bool finished = false;
    // Calls CloudBackup directly with the member, the remote header name, the target folder and a
    // callback. Only the .zlb name is given, yet both files must come back.
    backup.download("EA4ABC", prefix + "DX.ZLB", logs, [&](Status r) {
        restored = r;
        finished = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(finished, 10000);
    QVERIFY2(restored.ok(), qPrintable(restored.error()));
    QVERIFY(QFile::exists(logs + "/DX.ZLB") && QFile::exists(logs + "/DX.ZLG"));

    // A file that cannot be read is named, not the folder it was looked for in.
    st.app.prompter.clear();
    QVERIFY(st.main->openLogFile(logs + "/DX.ZLB"));
    QVERIFY(QFile::remove(logs + "/DX.ZLG"));
    // The log is reopened, its data file deleted, and rutaLog pointed at the missing path. The
    // upload must then fail reading DX.ZLG and name only that file.
    st.main->logbook().session().rutaLog = logs + "/DX.ZLG";
    st.entry(kUpload)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!st.app.prompter.texts().isEmpty(), 10000);
    QCOMPARE(st.app.prompter.lastText(), QString("Error: No se puede leer DX.ZLG."));
}

// "MIX.ZLB" whose data file is "MIX.zlg": the copy (uploaded as "MIX.ZLB" and "MIX.ZLG")
// goes back onto "MIX.zlg", the file the log opens, and the log shows it.
void TestCloudWindows::mixedCasePairIsRestoredOntoTheFileTheLogOpens() {
    Station st;
    QString started = st.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    const QString logs = st.app.paths.logsDir();
    writeLogPair(logs, "MIX", {"EA1X"});
    // Only the header is renamed, leaving MIX.ZLB next to MIX.zlg. Opening the log still resolves
    // the data file to MIX.zlg, as checked next.
    QVERIFY(QFile::rename(logs + "/MIX.zlb", logs + "/MIX.ZLB"));
    QVERIFY(st.main->openLogFile(logs + "/MIX.ZLB"));
    QCOMPARE(st.main->logbook().session().rutaLog, logs + "/MIX.zlg");
    const QString member = st.ftp.member("EA4ABC");
    writeLogPair(member, "20240307_0905_MIX", {"EA1X", "OK7AN"});
    // The remote copy is wholly upper case, so its data file name differs in case from the local
    // one.
    QVERIFY(QFile::rename(member + "/20240307_0905_MIX.zlb", member + "/20240307_0905_MIX.ZLB"));
    QVERIFY(QFile::rename(member + "/20240307_0905_MIX.zlg", member + "/20240307_0905_MIX.ZLG"));
    st.main->conexion_zel = 1;
    st.entry(kDownload)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(Form22->ListBox1->count(), 1, 10000);
    Form22->ListBox1->setCurrentRow(0);
    st.app.prompter.answerNext(Prompter::Answer::Yes);
    Form22->DescargarLibrodeGuardia1->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(st.app.prompter.lastText(), QString("Archivo descargado correctamente..."),
                              10000);
    // Two QSOs show the log shown was reloaded from the copy.
    QCOMPARE(st.main->logbook().grid().qsoCount(), 2);
    QCOMPARE(fileBytes(logs + "/MIX.zlg"), fileBytes(member + "/20240307_0905_MIX.ZLG"));
    // Listing with Hidden included proves the folder holds only the original two names. No MIX.ZLG
    // or hidden leftover sits beside MIX.zlg.
    QCOMPARE(QDir(logs).entryList(QDir::Files | QDir::Hidden), (QStringList{"MIX.ZLB", "MIX.zlg"}));
}

QTEST_MAIN(TestCloudWindows)
#include "tst_cloud_windows.moc"
