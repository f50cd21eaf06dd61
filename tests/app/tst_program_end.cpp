// The real program, on a desktop of its own, transmitting on CAT push-to-talk to Hamlib's dummy
// rig behind a real rigctld, ended as a desktop, a terminal or the machine ends it: by the
// signals of a logout or shutdown, of Ctrl+C and of a closed terminal it closes as the
// operator closes it, the rig back on receive; killed outright, it puts the rig on receive at
// the next start, on its first link.
#include "../radio/cat/rigctld_peer.h"
#include "desktop_session.h"
#include "peers/pulse_null_sink.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace zel;

namespace {

const QString kMain = QStringLiteral("ZEL Ridevav");

class Bench {
  public:
    // Empty when everything runs; else why the test cannot run here.
    QString start() {
        if (!peer.ready()) return QStringLiteral("rigctld is not available");
        if (const QString why = desk.start(); !why.isEmpty()) return why;
        if (const QString why = pulse.start(); !why.isEmpty()) return why;
        if (!home.isValid()) return QStringLiteral("no temporary folder");
        // The station's data (or the program asks for it before anything else), and the
        // rig on CAT through rigctld.
        QFile ini(home.filePath(QStringLiteral("config.ini")));
        if (!ini.open(QIODevice::WriteOnly)) return QStringLiteral("config.ini cannot be written");
        ini.write(QStringLiteral("[section 1]\r\nCallsign=EA4ZZ\r\nName=Pepe\r\nLocator=IN80DJ\r\n"
                                 "Latitud=40.4\r\nLongitud=3.7\r\nTransceiver=2\r\nCatRigModel=2\r\n"
                                 "CatRigPath=%1\r\n")
                      .arg(peer.address())
                      .toUtf8());
        return {};
    }

    bool startProgram() {
        QProcessEnvironment env = desk.environment();
        // Leaks are not what this test looks at, and their report would change the exit code.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.start(programPath(), {QStringLiteral("--home"), home.path()});
        if (!program.waitForStarted(20000)) return false;
        return test::DesktopSession::waitFor([this] { return desk.has(kMain, QStringLiteral("CAT")); },
                                             120000);
    }
    // "Control del Transceptor" on the toolbar, until the panel says the link is up.
    bool linkCat() {
        if (!desk.press(kMain, QStringLiteral("CAT"))) return false;
        return test::DesktopSession::waitFor(
            [this] { return desk.has(QStringLiteral("Transceptor"), QStringLiteral("Desconectar")); }, 60000);
    }
    // The digital-modes window on, and its TUNE button: twenty seconds of tone, keyed by CAT.
    bool transmit() {
        if (!desk.press(kMain, QStringLiteral("Digi"))) return false;
        if (!test::DesktopSession::waitFor(
                [this] { return desk.has(QStringLiteral("Modos digitales"), QStringLiteral("OFF Digi")); },
                60000))
            return false;
        if (!desk.press(QStringLiteral("Modos digitales"), QStringLiteral("TUNE"))) return false;
        return rigTransmits(true);
    }
    bool rigTransmits(bool on) {
        const QString wanted = on ? QStringLiteral("1") : QStringLiteral("0");
        return test::DesktopSession::waitFor([&] { return peer.ask(QStringLiteral("t")) == wanted; }, 30000);
    }
    bool ended() { return program.waitForFinished(60000); }
    QString settings() const {
        QFile f(home.filePath(QStringLiteral("config.ini")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    ~Bench() {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
    }

    test::RigctldPeer peer;
    test::DesktopSession desk;
    test::PulseNullSink pulse;
    QTemporaryDir home;
    QProcess program;

  private:
    static QString programPath() {
        const QString given = qEnvironmentVariable("ZEL_PROGRAM_UNDER_TEST");
        return given.isEmpty() ? QStringLiteral(ZEL_PROGRAM) : given;
    }
};

} // namespace

class TestProgramEnd : public QObject {
    Q_OBJECT
  private slots:
    void endingSignalUnkeysAndClosesAsTheOperatorDoes_data();
    void endingSignalUnkeysAndClosesAsTheOperatorDoes();
    void killedWhileKeyedPutsTheRigOnReceiveAtTheNextStart();
};

void TestProgramEnd::endingSignalUnkeysAndClosesAsTheOperatorDoes_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("dialogOpen");
    QTest::newRow("SIGTERM (logout, shutdown)") << int(SIGTERM) << false;
    QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT) << false;
    QTest::newRow("SIGHUP (terminal closed)") << int(SIGHUP) << false;
    QTest::newRow("SIGTERM over a dialog waiting for an answer") << int(SIGTERM) << true;
}

void TestProgramEnd::endingSignalUnkeysAndClosesAsTheOperatorDoes() {
    QFETCH(int, signal);
    QFETCH(bool, dialogOpen);
    Bench b;
    if (const QString why = b.start(); !why.isEmpty()) QSKIP(qPrintable(why));
    QVERIFY(b.startProgram());
    QVERIFY(b.linkCat());
    QVERIFY(b.transmit());
    QVERIFY(!b.settings().contains(QStringLiteral("Height=")));
    if (dialogOpen) {
        // "Configuración del Operador": the station dialog, modal, left open.
        const QString station = QStringLiteral("Información de la Estación");
        QVERIFY(b.desk.press(kMain, QStringLiteral("Operador")));
        QVERIFY(test::DesktopSession::waitFor([&] { return b.desk.has(station, QStringLiteral("Guardar")); },
                                              60000));
        QCOMPARE(b.peer.ask(QStringLiteral("t")), QStringLiteral("1"));
    }

    QCOMPARE(::kill(pid_t(b.program.processId()), signal), 0);
    QVERIFY(b.ended());
    QCOMPARE(b.peer.ask(QStringLiteral("t")), QStringLiteral("0"));
    QCOMPARE(b.program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(b.program.exitCode(), 0);
    // The main window's own close ran (it keeps the window's place), asking nothing.
    QVERIFY(b.settings().contains(QStringLiteral("Height=")));
}

void TestProgramEnd::killedWhileKeyedPutsTheRigOnReceiveAtTheNextStart() {
    Bench b;
    if (const QString why = b.start(); !why.isEmpty()) QSKIP(qPrintable(why));
    QVERIFY(b.startProgram());
    QVERIFY(b.linkCat());
    QVERIFY(b.transmit());
    b.program.kill();
    QVERIFY(b.ended());
    // Nothing could unkey it: the rig goes on transmitting.
    QCOMPARE(b.peer.ask(QStringLiteral("t")), QStringLiteral("1"));

    QVERIFY(b.startProgram());
    QVERIFY(b.linkCat());
    QVERIFY(b.rigTransmits(false));
    QCOMPARE(::kill(pid_t(b.program.processId()), SIGTERM), 0);
    QVERIFY(b.ended());
    QCOMPARE(b.program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestProgramEnd)
#include "tst_program_end.moc"
