// The backup on disk through the main menu and the log window, over an open log.
#include "logbook/log_files.h"
#include "logbook/main_window.h"
#include "logbook/open_log_dialog.h"
#include "services/backup/local_backup.h"
#include "support/test_app.h"

#include <QFile>
#include <QtTest>

#include <memory>

using namespace zel;

namespace {

void writeLog(const QString& logs, const QString& name, const QStringList& calls) {
    QStringList header = padHeader({name, "28079", "EA4ZZ", "1", "EA4ZZ"});
    header[14] = "No";
    QVERIFY(writeHeader(logs + "/" + name + ".zlb", header));
    LogGrid grid;
    int n = 0;
    for (const QString& call : calls) {
        LogRow r = LogGrid::emptyRow();
        r[colNumeral] = formatQsoNumber(++n);
        r[colDistintivo] = call;
        r[colBanda] = "20M";
        r[colModo] = "CW";
        grid.addQsoAtEntryRow(r);
    }
    QVERIFY(SaveStringGrid(grid, logs + "/" + name + ".zlg"));
}

int qsosOnDisk(const QString& dataPath) {
    const GridLoadResult r = loadGridDump(dataPath);
    return r.ok ? r.dump.store.rowCount() - 2 : -1;
}

} // namespace

class TestLocalBackupUi : public QObject {
    Q_OBJECT
  private slots:
    void backupAndRestoreOverTheOpenLog();
};

void TestLocalBackupUi::backupAndRestoreOverTheOpenLog() {
    test::TestApp app;
    auto main = std::make_unique<TForm1>(app.ctx);
    auto* open = new TForm19(app.ctx, main.get());
    QVERIFY(!open->ImportaPC->isEnabled());
    LocalBackup* backup = installLocalBackup(app.ctx, main.get());
    QVERIFY(open->ImportaPC->isEnabled());
    QAction* create = main->entries.value("Crear Copia de Seguridad");
    QVERIFY(create && create->isEnabled());
    QAction* restore = main->entries.value("Restaurar Copia de Seguridad",
                                           main->entries.value("Recuperar Copia de Seguridad"));
    QVERIFY(restore && restore->isEnabled());
    QCOMPARE(restore->text(), QString("Recuperar Copia de Seguridad"));

    const QString logs = app.paths.logsDir();
    writeLog(logs, "DIARIO", {"EA1AAA"});
    writeLog(logs, "OTRO", {"EA2BBB", "EA3CCC"});
    QVERIFY(main->AbreLog("DIARIO"));

    // The save dialog proposes the dated name; a name typed without extension gets one.
    const QString archive = app.dir.path() + "/copia";
    app.prompter.fileNext(archive);
    create->trigger();
    QCOMPARE(app.prompter.lastText(), QString("Creada Copia de Seguridad de todos los libros de guardia"));
    QVERIFY(QFile::exists(archive + ".zbk"));
    QVERIFY(app.prompter.shown().at(0).text.contains("Guardar Copia de Seguridad"));

    // The open log gets a second QSO after the backup.
    LogRow r = LogGrid::emptyRow();
    r[colNumeral] = "00002";
    r[colDistintivo] = "EA4DDD";
    main->logbook().grid().addQsoAtEntryRow(r);
    QVERIFY(main->logbook().saveNow());
    QCOMPARE(qsosOnDisk(logs + "/DIARIO.zlg"), 2);

    // Saying No changes nothing.
    app.prompter.fileNext(archive + ".zbk");
    app.prompter.answerNext(Prompter::Answer::No);
    QVERIFY(!backup->RecuperarCopiadeSeguridad1Click());
    QCOMPARE(qsosOnDisk(logs + "/DIARIO.zlg"), 2);
    // Every log is at stake: Enter alone answers No.
    QCOMPARE(app.prompter.shown().last().defaultAnswer, Prompter::Answer::No);

    // Yes through the log window's button: the open log is read again from the restored
    // files, so a later save keeps the restored rows.
    app.prompter.clear();
    app.prompter.fileNext(archive + ".zbk");
    app.prompter.answerNext(Prompter::Answer::Yes);
    QFile::remove(logs + "/OTRO.zlb");
    QFile::remove(logs + "/OTRO.zlg");
    open->refreshList();
    QCOMPARE(open->ListBox1->count(), 1);
    open->ImportaPC->click();
    QCOMPARE(app.prompter.lastText(),
             QString("Recuperados todos los libros de guardia de la Copia de Seguridad"));
    QVERIFY(app.prompter.texts().contains("¿Estas seguro de PISAR todos los datos actuales con los que se "
                                          "encuentran en la copia de seguridad?"));
    QCOMPARE(main->logbook().grid().qsoCount(), 1);
    QVERIFY(main->logbook().saveNow());
    QCOMPARE(qsosOnDisk(logs + "/DIARIO.zlg"), 1);
    QCOMPARE(qsosOnDisk(logs + "/OTRO.zlg"), 2);
    QCOMPARE(open->ListBox1->count(), 2);
    QVERIFY(main->Master1->isEnabled());

    // An archive whose copy of the open log is damaged is refused whole.
    QFile bad(logs + "/DIARIO.zlg");
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("30\r\n5\r\n");
    bad.close();
    app.prompter.fileNext(app.dir.path() + "/rota.zbk");
    QVERIFY(backup->CrearCopiadeSeguridaddetodo1Click() == true);
    QVERIFY(main->logbook().saveNow()); // the open log puts its good rows back
    app.prompter.clear();
    app.prompter.fileNext(app.dir.path() + "/rota.zbk");
    app.prompter.answerNext(Prompter::Answer::Yes);
    QVERIFY(!backup->RecuperarCopiadeSeguridad1Click());
    QVERIFY2(app.prompter.lastText().contains("dañado"), qPrintable(app.prompter.lastText()));
    QCOMPARE(qsosOnDisk(logs + "/DIARIO.zlg"), 1);
    QCOMPARE(main->logbook().grid().qsoCount(), 1);

    // Not while other stations share the log.
    main->addLinkCheck(TForm1::Link::Sharing, [] { return true; });
    app.prompter.fileNext(archive + ".zbk");
    app.prompter.answerNext(Prompter::Answer::Yes);
    QVERIFY(!backup->RecuperarCopiadeSeguridad1Click());
    QVERIFY(app.prompter.lastText().contains("comparte"));
}

QTEST_MAIN(TestLocalBackupUi)
#include "tst_local_backup_ui.moc"
