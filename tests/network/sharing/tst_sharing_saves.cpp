// The files a shared log keeps beside it by itself, its journal (NAME.zlj) and its
// tombstones (NAME.zle), when they cannot be written: shown, kept, written again and asked
// about at close like the log, so no deleted QSO can come back for want of its tombstone.
#include "logbook/save_status.h"
#include "network/sharing/rejoin_journal.h"
#include "network/sync_message.h"
#include "platform/text_codec.h"
#include "sharing_test_support.h"

#include <QDir>
#include <QLabel>
#include <QStatusBar>

using namespace zel;
using namespace zel::test;

namespace {

int countOf(const QStringList& texts, const QString& part) {
    int n = 0;
    for (const QString& t : texts)
        n += t.contains(part) ? 1 : 0;
    return n;
}

QStringList buriedCalls(const QString& path) {
    QStringList out;
    for (const QsoTombstone& t : RejoinJournal::readTombstones(path))
        out << t.from.section('|', 0, 0);
    return out;
}

QStringList journalCalls(const QString& path) {
    QList<JournalEntry> entries;
    if (!RejoinJournal::read(path, &entries)) return {"none"};
    QStringList out;
    for (const JournalEntry& e : entries)
        out << (e.kind == JournalEntry::Kind::Delete ? e.before : e.after).value(colDistintivo);
    return out;
}

} // namespace

class TestSharingSaves : public QObject {
    Q_OBJECT
  private slots:
    void keptFileThatCannotBeWritten_data();
    void keptFileThatCannotBeWritten();
    void receivedAwardsListThatCannotBeWritten();
};

// The awards list another station sends is written by the program on its own: when it
// cannot be, it is kept, shown, written again and asked about at close.
void TestSharingSaves::receivedAwardsListThatCannotBeWritten() {
    Station m;
    m.createLog("PRUEBA");
    auto* status = m.main->findChild<SaveStatus*>(QStringLiteral("SaveStatus"));
    QVERIFY(status);
    auto* mark = m.main->statusBar()->findChild<QLabel*>(QStringLiteral("UnsavedLogMark"));
    QVERIFY(mark);
    ProgramInterfaceWiring* api = programInterfaceOf(m.main);
    QVERIFY(api);
    const QString path = m.app.paths.homeFile("diplomas.zel");
    QVERIFY(QDir().mkpath(path));
    QSignalSpy replaced(api, &ProgramInterfaceWiring::awardsListReplaced);
    api->receiver().submitMessage(syncAwardsMessage({"DME", "IOTA"}), SyncOrigin::master());
    QTRY_VERIFY_WITH_TIMEOUT(!mark->isHidden(), kWaitMs);
    QCOMPARE(mark->text(), QString("Fichero sin guardar: diplomas.zel"));
    const QString told = "No se ha podido guardar el fichero diplomas.zel del programa";
    QTRY_COMPARE_WITH_TIMEOUT(countOf(m.app.prompter.texts(), told), 1, kWaitMs);
    // Kept: the station goes on with the list it was sent.
    QCOMPARE(replaced.size(), 1);

    // Still blocked at close: asked about; going back keeps the program.
    m.app.prompter.clear();
    m.app.prompter.answerNext(Prompter::Answer::Cancel);
    QVERIFY(!m.main->FormCloseQuery());
    QCOMPARE(countOf(m.app.prompter.texts(), told), 1);

    // With the way clear the retry writes it and the mark goes.
    QVERIFY(QDir(path).removeRecursively());
    m.app.clock.advanceMs(SaveStatus::kLongestRetryMs);
    QCOMPARE(status->tick(), 1);
    QVERIFY(mark->isHidden());
    const text::ReadResult onDisk = text::readLines(path);
    QVERIFY(onDisk.ok);
    QCOMPARE(onDisk.lines, QStringList({"DME", "IOTA"}));
}

void TestSharingSaves::keptFileThatCannotBeWritten_data() {
    QTest::addColumn<QString>("extension");
    QTest::newRow("tombstones") << "zle";
    QTest::newRow("journal") << "zlj";
}

void TestSharingSaves::keptFileThatCannotBeWritten() {
    QFETCH(QString, extension);
    const bool tombstones = extension == "zle";
    Station m;
    m.createLog("PRUEBA");
    for (const char* call : {"EA1AAA", "EA1BBB", "EA1CCC", "EA1DDD"})
        m.add(call, "09:00");
    m.becomeMaster();
    auto* status = m.main->findChild<SaveStatus*>(QStringLiteral("SaveStatus"));
    QVERIFY(status);
    auto* mark = m.main->statusBar()->findChild<QLabel*>(QStringLiteral("UnsavedLogMark"));
    QVERIFY(mark);
    const QString path = m.app.paths.logsDir() + "/PRUEBA." + extension;
    const QString name = "PRUEBA." + extension;
    // A folder in the file's place: no write can replace it until it goes. The file waits
    // aside and comes back as it was, as on a disk that was full for a while.
    const QString aside = path + ".aparte";
    const auto block = [&] {
        if (QFile::exists(path)) QVERIFY(QFile::rename(path, aside));
        QVERIFY(QDir().mkpath(path));
    };
    const auto unblock = [&] {
        QVERIFY(QDir(path).removeRecursively());
        if (QFile::exists(aside)) QVERIFY(QFile::rename(aside, path));
    };
    // A delete makes a tombstone and, the master logging it away from any slave, a
    // journal entry too.
    const auto change = [&](const QString& call) {
        if (tombstones)
            QVERIFY(m.main->logbook().deleteQso(m.rowOf(call)));
        else
            m.add(call, "09:30");
    };
    const auto onDisk = [&] { return tombstones ? buriedCalls(path) : journalCalls(path); };

    block();
    change(tombstones ? "EA1AAA" : "EA1NEW");
    QVERIFY(!mark->isHidden());
    QVERIFY2(mark->text().contains(name), qPrintable(mark->text()));
    const QString told = "No se ha podido guardar el fichero " + name + " del log";
    QTRY_COMPARE_WITH_TIMEOUT(countOf(m.app.prompter.texts(), told), 1, kWaitMs);
    // A second change while the file still cannot be written is kept with the first.
    change(tombstones ? "EA1BBB" : "EA1NE2");
    QTest::qWait(50);
    QCOMPARE(countOf(m.app.prompter.texts(), told), 1);

    // With the way clear the retry writes everything kept, and the mark goes.
    unblock();
    m.app.clock.advanceMs(SaveStatus::kLongestRetryMs);
    QVERIFY(status->tick() >= 1);
    QVERIFY(mark->isHidden());
    const QStringList expected =
        tombstones ? QStringList{"EA1AAA", "EA1BBB"} : QStringList{"EA1NEW", "EA1NE2"};
    QCOMPARE(onDisk().mid(onDisk().size() - 2), expected);

    // Failing again at close: asked about, and "Cancelar" keeps the program open.
    block();
    change(tombstones ? "EA1CCC" : "EA1NE3");
    // Saved in between, so this failure is news again.
    QTRY_COMPARE_WITH_TIMEOUT(countOf(m.app.prompter.texts(), told), 2, kWaitMs);
    m.app.prompter.clear();
    m.app.prompter.answerNext(Prompter::Answer::Cancel);
    QVERIFY(!m.main->FormCloseQuery());
    QCOMPARE(countOf(m.app.prompter.texts(), told), 1);
    QVERIFY(!m.app.prompter.texts().contains("De verdad quieres salir?"));
    // Freed: the close writes it without a question.
    unblock();
    m.app.prompter.clear();
    m.app.prompter.answerNext(Prompter::Answer::Yes); // "De verdad quieres salir?"
    QVERIFY(m.main->FormCloseQuery());
    QCOMPARE(m.app.prompter.texts(), QStringList{"De verdad quieres salir?"});
    QCOMPARE(onDisk().last(), QString(tombstones ? "EA1CCC" : "EA1NE3"));
    if (tombstones) QCOMPARE(onDisk(), QStringList({"EA1AAA", "EA1BBB", "EA1CCC"}));
}

QTEST_MAIN(TestSharingSaves)
#include "tst_sharing_saves.moc"
