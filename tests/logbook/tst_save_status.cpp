// Failed saves of the log: told once, marked until a write succeeds, retried on a growing
// schedule with the snapshot that could not be written, and the choices offered at close.
#include "logbook/log_files.h"
#include "logbook/log_writer.h"
#include "logbook/save_status.h"
#include "support/file_bytes.h"
#include "support/test_doubles.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using zel::test::readAll;

namespace {

QList<LogRow> logWith(int qsos, const QString& tag) {
    QList<LogRow> rows{LogGrid::titleRow()};
    for (int i = 1; i <= qsos; ++i) {
        LogRow r = LogGrid::emptyRow();
        r[colNumeral] = formatQsoNumber(i);
        r[colDistintivo] = QStringLiteral("EA%1%2").arg(i % 10).arg(tag);
        rows << r;
    }
    LogRow entry = LogGrid::emptyRow();
    entry[colNumeral] = QStringLiteral(">>");
    rows << entry;
    return rows;
}

const QList<int> kWidths(kLogColumnCount, 64);

// A folder that cannot be written into whoever runs the test: a plain file stands where
// the folder should be. `open()` puts the folder back.
struct BlockedFolder {
    explicit BlockedFolder(const QString& where) : folder(where + QStringLiteral("/logs")) { block(); }
    void block() {
        QDir(folder).removeRecursively();
        QFile f(folder);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    void open() {
        QFile::remove(folder);
        QVERIFY(QDir().mkpath(folder));
    }
    QString file(const QString& name) const { return folder + QLatin1Char('/') + name; }
    QString folder;
};

} // namespace

class TestSaveStatus : public QObject {
    Q_OBJECT
  private slots:
    void failureIsToldOnceMarkedAndRetriedUntilSaved();
    void retryWaitGrows_data();
    void retryWaitGrows();
    void retryNeverOvertakesANewerSnapshot();
    void failureToldAtCloseIsNotToldAgain();
    void choicesAtClose_data();
    void choicesAtClose();
};

void TestSaveStatus::failureIsToldOnceMarkedAndRetriedUntilSaved() {
    QTemporaryDir dir;
    BlockedFolder logs(dir.path());
    const QString path = logs.file(QStringLiteral("PRUEBA.zlg"));
    FakeClock clock;
    LogWriter writer;
    SaveStatus status(writer, clock);
    QSignalSpy told(&status, &SaveStatus::failureMessage);
    QSignalSpy marks(&status, &SaveStatus::markChanged);

    writer.requestSave(path, logWith(3, "A"), kWidths);
    QTRY_VERIFY_WITH_TIMEOUT(status.failing(), 5000);
    QCOMPARE(told.size(), 1);
    QVERIFY(told.at(0).at(0).toString().contains("PRUEBA.zlg"));
    QCOMPARE(status.markText(), QString("Log sin guardar: PRUEBA.zlg"));
    QVERIFY(status.markDetail().contains(status.lastError(path)));
    QVERIFY(!status.lastError(path).isEmpty());

    // The next change writes a newer snapshot; it fails too, and nothing is told twice.
    const QList<LogRow> newest = logWith(4, "B");
    writer.requestSave(path, newest, kWidths);
    writer.flush();
    QTRY_COMPARE_WITH_TIMEOUT(writer.writesDone(), 2, 5000);
    QCoreApplication::processEvents();
    QCOMPARE(told.size(), 1);
    QVERIFY(status.failing());

    // The timer retries only once the wait is over, and while the folder stays blocked
    // the mark stays.
    QCOMPARE(status.tick(), 0);
    clock.advanceMs(status.msUntilRetry(path));
    QCOMPARE(status.tick(), 1);
    writer.flush();
    QCoreApplication::processEvents();
    QVERIFY(status.failing());
    QCOMPARE(told.size(), 1);

    // Once the folder is back, the retry writes the newest snapshot and the mark goes.
    logs.open();
    clock.advanceMs(status.msUntilRetry(path));
    QCOMPARE(status.tick(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!status.failing(), 5000);
    QCOMPARE(readAll(path), encodeGridDump(newest, kWidths));
    QCOMPARE(marks.last().at(0).toString(), QString());
    QCOMPARE(status.tick(), 0);

    // A later failure is news again.
    logs.block();
    writer.requestSave(path, newest, kWidths);
    QTRY_COMPARE_WITH_TIMEOUT(told.size(), 2, 5000);
}

void TestSaveStatus::retryWaitGrows_data() {
    QTest::addColumn<int>("failures");
    QTest::addColumn<qint64>("wait");
    QTest::newRow("first") << 1 << qint64(5000);
    QTest::newRow("second") << 2 << qint64(10000);
    QTest::newRow("fourth") << 4 << qint64(40000);
    QTest::newRow("capped") << 5 << qint64(60000);
    QTest::newRow("many") << 40 << qint64(60000);
}

void TestSaveStatus::retryWaitGrows() {
    QFETCH(int, failures);
    QFETCH(qint64, wait);
    FakeClock clock;
    LogWriter writer;
    SaveStatus status(writer, clock);
    const QString path = QStringLiteral("/nada/LOG.zlg");
    for (int i = 0; i < failures; ++i)
        status.recordOutcome(path, false, QStringLiteral("sin espacio"));
    QCOMPARE(status.msUntilRetry(path), wait);
    clock.advanceMs(wait - 1);
    QCOMPARE(status.msUntilRetry(path), qint64(1));
    status.recordOutcome(path, true, {});
    QCOMPARE(status.msUntilRetry(path), qint64(-1));
    QVERIFY(!status.failing());
}

void TestSaveStatus::retryNeverOvertakesANewerSnapshot() {
    QTemporaryDir dir;
    BlockedFolder logs(dir.path());
    const QString path = logs.file(QStringLiteral("A.zlg"));
    const QString other = logs.file(QStringLiteral("B.zlg"));
    LogWriter writer;
    const QList<LogRow> old = logWith(2, "OLD");
    writer.requestSave(path, old, kWidths);
    writer.requestSave(other, logWith(5, "B"), kWidths);
    writer.flush();
    QCOMPARE(writer.failedFiles(), (QStringList{path, other}));

    // The failed snapshot is written by a retry though nobody holds that grid any more.
    logs.open();
    QCOMPARE(writer.retryFailed(), 2);
    writer.flush();
    QCOMPARE(readAll(path), encodeGridDump(old, kWidths));
    QVERIFY(writer.failedFiles().isEmpty());
    QCOMPARE(writer.retryFailed(), 0);

    // A newer request waiting for the same file wins over the kept snapshot.
    logs.block();
    writer.requestSave(path, old, kWidths);
    writer.flush();
    logs.open();
    const QList<LogRow> newer = logWith(3, "NEW");
    writer.requestSave(path, newer, kWidths);
    writer.retryFailed();
    writer.flush();
    QCOMPARE(readAll(path), encodeGridDump(newer, kWidths));
    QVERIFY(writer.failedFiles().isEmpty());
}

void TestSaveStatus::failureToldAtCloseIsNotToldAgain() {
    QTemporaryDir dir;
    BlockedFolder logs(dir.path());
    const QString path = logs.file(QStringLiteral("CIERRE.zlg"));
    FakeClock clock;
    LogWriter writer;
    SaveStatus status(writer, clock);
    QSignalSpy told(&status, &SaveStatus::failureMessage);
    LogGrid grid;
    grid.replaceAll(logWith(2, "C"));
    QString error;
    QVERIFY(!writer.saveNow(path, grid, &error));
    status.recordToldFailure(path, error);
    QCOMPARE(status.markText(), QString("Log sin guardar: CIERRE.zlg"));
    // The writer's own report of the same write arrives afterwards.
    QTest::qWait(50);
    QVERIFY(status.failing());
    QCOMPARE(told.size(), 0);
}

using Answer = Prompter::Answer;

void TestSaveStatus::choicesAtClose_data() {
    // Answers: "Y"/"N"/"C" to the three-way question, "y"/"n" to "leave without saving",
    // "f" a file chosen, "-" a file dialog cancelled.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QList<bool>>("retryResults");
    QTest::addColumn<bool>("saveAsWorks");
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("retries");
    QTest::addColumn<int>("savesElsewhere");

    const int saved = int(UnsavedLogChoice::Saved), elsewhere = int(UnsavedLogChoice::SavedElsewhere),
              quit = int(UnsavedLogChoice::QuitWithoutSaving), stay = int(UnsavedLogChoice::Stay);
    QTest::newRow("cancel stays") << "C" << QList<bool>{} << true << stay << 0 << 0;
    QTest::newRow("retry works") << "Y" << QList<bool>{true} << true << saved << 1 << 0;
    QTest::newRow("retry twice") << "YY" << QList<bool>{false, true} << true << saved << 2 << 0;
    QTest::newRow("retry fails, stay") << "YC" << QList<bool>{false} << true << stay << 1 << 0;
    QTest::newRow("elsewhere") << "Nf" << QList<bool>{} << true << elsewhere << 0 << 1;
    QTest::newRow("elsewhere fails, then retry") << "NfY" << QList<bool>{true} << false << saved << 1 << 1;
    QTest::newRow("quit knowingly") << "N-y" << QList<bool>{} << true << quit << 0 << 0;
    QTest::newRow("not quitting after all") << "N-nC" << QList<bool>{} << true << stay << 0 << 0;
    QTest::newRow("unscripted never quits") << "" << QList<bool>{} << true << stay << 0 << 0;
}

void TestSaveStatus::choicesAtClose() {
    QFETCH(QString, script);
    QFETCH(QList<bool>, retryResults);
    QFETCH(bool, saveAsWorks);
    QFETCH(int, choice);
    QFETCH(int, retries);
    QFETCH(int, savesElsewhere);

    ScriptedPrompter prompter;
    for (const QChar c : script) {
        switch (c.toLatin1()) {
        case 'Y':
        case 'y':
            prompter.answerNext(Answer::Yes);
            break;
        case 'N':
        case 'n':
            prompter.answerNext(Answer::No);
            break;
        case 'C':
            prompter.answerNext(Answer::Cancel);
            break;
        case 'f':
            prompter.fileNext(QStringLiteral("/otro/sitio/COPIA.zlg"));
            break;
        case '-':
            prompter.fileNext(QString());
            break;
        }
    }
    int retried = 0, elsewhere = 0;
    UnsavedLogActions actions{[&](QString* e) {
                                  const bool ok = retried < retryResults.size() && retryResults[retried];
                                  ++retried;
                                  if (!ok) *e = QStringLiteral("disco lleno %1").arg(retried);
                                  return ok;
                              },
                              [&](const QString& target, QString* e) {
                                  ++elsewhere;
                                  if (target != QLatin1String("/otro/sitio/COPIA.zlg")) return false;
                                  if (!saveAsWorks) *e = QStringLiteral("sin permiso");
                                  return saveAsWorks;
                              }};
    const auto result = resolveUnsavedLogAtClose(prompter, QStringLiteral("/h/logs/LOG.zlg"),
                                                 QStringLiteral("disco lleno"), actions);
    QCOMPARE(int(result), choice);
    QCOMPARE(retried, retries);
    QCOMPARE(elsewhere, savesElsewhere);
    // Every question names the log and the latest reason it could not be saved.
    const QStringList texts = prompter.texts();
    QVERIFY(!texts.isEmpty());
    QVERIFY(texts.first().contains("LOG.zlg") && texts.first().contains("disco lleno"));
    if (retries > 1) QVERIFY(texts.at(1).contains("disco lleno 1"));
    if (choice == int(UnsavedLogChoice::SavedElsewhere))
        QCOMPARE(texts.last(), QString("El log se ha guardado en /otro/sitio/COPIA.zlg."));
}

QTEST_GUILESS_MAIN(TestSaveStatus)
#include "tst_save_status.moc"
