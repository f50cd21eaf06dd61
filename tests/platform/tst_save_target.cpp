// The one way a window picks the file it saves to: every answer but Yes to replacing an
// existing file gives no path, so the caller writes nothing and stays as it was.
#include "platform/save_target.h"
#include "support/test_doubles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using Answer = Prompter::Answer;

class TestSaveTarget : public QObject {
    Q_OBJECT
  private slots:
    void answers_data();
    void answers();
};

void TestSaveTarget::answers_data() {
    QTest::addColumn<QString>("chosen"); // relative to the folder; empty: the dialog cancelled
    QTest::addColumn<int>("answer");     // to the question, when one is asked
    QTest::addColumn<QString>("path");   // what the caller gets, relative; "" for nothing
    QTest::addColumn<bool>("asked");
    QTest::newRow("cancelled") << "" << int(Answer::Yes) << "" << false;
    QTest::newRow("new file, extension added") << "nuevo" << int(Answer::No) << "nuevo.adi" << false;
    QTest::newRow("new file with its own extension")
        << "nuevo.txt" << int(Answer::No) << "nuevo.txt" << false;
    QTest::newRow("existing, No") << "hay.adi" << int(Answer::No) << "" << true;
    QTest::newRow("existing by the extension added, No") << "hay" << int(Answer::No) << "" << true;
    QTest::newRow("existing, Yes") << "hay.adi" << int(Answer::Yes) << "hay.adi" << true;
}

void TestSaveTarget::answers() {
    QFETCH(QString, chosen);
    QFETCH(int, answer);
    QFETCH(QString, path);
    QFETCH(bool, asked);
    QTemporaryDir dir;
    QFile existing(dir.filePath("hay.adi"));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    ScriptedPrompter prompter;
    if (!chosen.isEmpty()) prompter.fileNext(dir.filePath(chosen));
    prompter.answerNext(Answer(answer));
    const QString got = chooseSaveTarget(prompter, "Guardar", "Fichero ADIF(*.adi)|*.adi", "adi",
                                         "¿Sobreinscribir archivo?...");
    QCOMPARE(got, path.isEmpty() ? QString() : dir.filePath(path));
    QCOMPARE(prompter.shown().first().what, QString("save, caller asks"));
    QCOMPARE(prompter.shown().size(), asked ? 2 : 1);
    if (asked) {
        QCOMPARE(prompter.shown().last().text, QString("¿Sobreinscribir archivo?..."));
        QCOMPARE(prompter.shown().last().defaultAnswer, Answer::No);
    }
}

QTEST_GUILESS_MAIN(TestSaveTarget)
#include "tst_save_target.moc"
