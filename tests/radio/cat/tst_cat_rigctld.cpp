// The Hamlib rig layer against Hamlib's dummy rig behind a real rigctld.
#include "link_proxy.h"
#include "radio/cat/hamlib_rig_control.h"
#include "radio/cat/rig_modes.h"
#include "rigctld_peer.h"
#include "support/test_doubles.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using namespace zel::cat;

namespace {

RigSettings settingsFor(const QString& address) {
    RigSettings s;
    s.model = 2;
    s.path = address;
    s.timeoutMs = 800;
    return s;
}

bool openOn(HamlibRigControl& rig, const QString& address) {
    QSignalSpy opened(&rig, &RigControl::opened);
    rig.open(settingsFor(address));
    if (!opened.wait(20000)) return false;
    return opened.first().at(0).toBool();
}

// Polls until the cached state satisfies `done`, for at most twenty seconds (a busy machine).
template <typename F> bool pollUntil(HamlibRigControl& rig, F done) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
        rig.poll();
        QTest::qWait(20);
        if (rig.state().valid && done(rig.state())) return true;
    }
    return false;
}

// Polls as the panel does until the link is reported lost, for at most thirty seconds.
void pollUntilLost(HamlibRigControl& rig, const QSignalSpy& lost) {
    QElapsedTimer t;
    t.start();
    while (lost.isEmpty() && t.elapsed() < 30000) {
        rig.poll();
        QTest::qWait(50);
    }
}

} // namespace

class TestCatRigctld : public QObject {
    Q_OBJECT
  private slots:
    void followsAndTunesTheRig();
    void setsEveryMode_data();
    void setsEveryMode();
    void keysThroughCatAndUnkeysOnClose();
    void noServerMeansNoLink();
    void linkDropsWhenRigctldDies();
    void keyedRigHearsReceiveOnceTheLinkIsBack();
    void refusedKeyingIsToldNotShown();
    void stuckOpeningHoldsNoOtherLinkNorTheEnd();
    void everyWayALinkEndsWhileKeyedPutsTheRigOnReceiveNext_data();
    void everyWayALinkEndsWhileKeyedPutsTheRigOnReceiveNext();
    void commandWithoutAWholeAnswerLosesTheLink_data();
    void commandWithoutAWholeAnswerLosesTheLink();
};

void TestCatRigctld::followsAndTunesTheRig() {
    test::RigctldPeer peer;
    QVERIFY(peer.ready());
    HamlibRigControl rig;
    QVERIFY(openOn(rig, peer.address()));
    QVERIFY(rig.isOpen());
    QVERIFY(pollUntil(rig, [](const RigState&) { return true; }));

    rig.SetSimplexMode(7074500);
    QVERIFY(pollUntil(rig, [](const RigState& s) { return s.frequencyHz == 7074500; }));
    QCOMPARE(peer.ask(QStringLiteral("f")), QStringLiteral("7074500"));

    // Someone else tunes the rig: the poll follows.
    peer.ask(QStringLiteral("F 14070000"));
    QVERIFY(pollUntil(rig, [](const RigState& s) { return s.frequencyHz == 14070000; }));
    rig.close();
    QVERIFY(!rig.isOpen());
    QVERIFY(!rig.state().valid);
}

void TestCatRigctld::setsEveryMode_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("hamlibMode");
    QTest::newRow("AM") << "AM"
                        << "AM";
    QTest::newRow("FM") << "FM"
                        << "FM";
    QTest::newRow("USB") << "USB"
                         << "USB";
    QTest::newRow("LSB") << "LSB"
                         << "LSB";
    QTest::newRow("DIG/U") << "DIG/U"
                           << "PKTUSB";
    QTest::newRow("DIG/L") << "DIG/L"
                           << "PKTLSB";
    QTest::newRow("CW") << "CW"
                        << "CW";
}

void TestCatRigctld::setsEveryMode() {
    QFETCH(QString, button);
    test::RigctldPeer peer;
    QVERIFY(peer.ready());
    HamlibRigControl rig;
    QVERIFY(openOn(rig, peer.address()));
    rig.setMode(modeValueForButton(button));
    QVERIFY(pollUntil(rig, [&](const RigState& s) { return RigModeName(s.mode) == button; }));
    QFETCH(QString, hamlibMode);
    QCOMPARE(peer.ask(QStringLiteral("m")).section(QLatin1Char('\n'), 0, 0), hamlibMode);
}

void TestCatRigctld::keysThroughCatAndUnkeysOnClose() {
    test::RigctldPeer peer;
    QVERIFY(peer.ready());
    HamlibRigControl rig;
    QVERIFY(openOn(rig, peer.address()));
    QSignalSpy changed(&rig, &RigControl::stateChanged);
    rig.setTx(kTxTransmit);
    QTRY_COMPARE_WITH_TIMEOUT(rig.Tx(), kTxTransmit, 20000);
    QCOMPARE(peer.ask(QStringLiteral("t")), QStringLiteral("1"));
    rig.setTx(kTxReceive);
    QTRY_COMPARE_WITH_TIMEOUT(rig.Tx(), kTxReceive, 20000);
    QCOMPARE(peer.ask(QStringLiteral("t")), QStringLiteral("0"));

    // Leaving the link while keyed puts the rig back on receive.
    rig.setTx(kTxTransmit);
    QTRY_COMPARE_WITH_TIMEOUT(rig.Tx(), kTxTransmit, 20000);
    rig.close();
    QTRY_COMPARE_WITH_TIMEOUT(peer.ask(QStringLiteral("t")), QStringLiteral("0"), 20000);

    // So does the rig layer going away while the rig is keyed.
    {
        HamlibRigControl keyed;
        QVERIFY(openOn(keyed, peer.address()));
        keyed.setTx(kTxTransmit);
        QTRY_COMPARE_WITH_TIMEOUT(keyed.Tx(), kTxTransmit, 20000);
        QCOMPARE(peer.ask(QStringLiteral("t")), QStringLiteral("1"));
    }
    QCOMPARE(peer.ask(QStringLiteral("t")), QStringLiteral("0"));
}

void TestCatRigctld::noServerMeansNoLink() {
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    HamlibRigControl rig;
    QSignalSpy opened(&rig, &RigControl::opened);
    rig.open(settingsFor(address));
    QVERIFY(opened.wait(20000));
    QCOMPARE(opened.first().at(0).toBool(), false);
    // Hamlib's reason in one line under a Spanish text, not its debug trace.
    const QString error = opened.first().at(1).toString();
    QVERIFY(!error.isEmpty());
    QVERIFY2(!error.contains(QLatin1Char('\n')) && error.size() < 120, qPrintable(error));
    QVERIFY2(error.startsWith(QStringLiteral("No hay comunicación con el transceptor")) ||
                 error.startsWith(QStringLiteral("El transceptor no responde")),
             qPrintable(error));
    QVERIFY(!rig.isOpen());
    // Commands on a link that is down go nowhere and say nothing.
    rig.SetSimplexMode(7000000);
    rig.poll();
    QVERIFY(!rig.state().valid);
}

void TestCatRigctld::linkDropsWhenRigctldDies() {
    test::RigctldPeer peer;
    QVERIFY(peer.ready());
    HamlibRigControl rig;
    QVERIFY(openOn(rig, peer.address()));
    QVERIFY(pollUntil(rig, [](const RigState&) { return true; }));
    QSignalSpy lost(&rig, &RigControl::linkLost);
    peer.stop();
    pollUntilLost(rig, lost);
    QCOMPARE(lost.size(), 1);
    QVERIFY(!rig.isOpen());
    QVERIFY(!rig.state().valid);
}

void TestCatRigctld::keyedRigHearsReceiveOnceTheLinkIsBack() {
    test::RigctldPeer peer;
    QVERIFY(peer.ready());
    test::LinkProxy link(QStringLiteral("127.0.0.1"), peer.port());
    QVERIFY(link.ready());
    HamlibRigControl rig;
    QVERIFY(openOn(rig, link.address()));
    rig.setTx(kTxTransmit);
    QTRY_COMPARE_WITH_TIMEOUT(rig.Tx(), kTxTransmit, 20000);
    QCOMPARE(peer.ask(QStringLiteral("t")), QStringLiteral("1"));

    // The link breaks while keyed: the unkey cannot reach the rig, which stays keyed.
    QSignalSpy lost(&rig, &RigControl::linkLost);
    link.cut();
    pollUntilLost(rig, lost);
    QCOMPARE(lost.size(), 1);
    QCOMPARE(peer.ask(QStringLiteral("t")), QStringLiteral("1"));

    // Back again: the first thing the rig hears is receive.
    QVERIFY(link.restore());
    QVERIFY(openOn(rig, link.address()));
    QTRY_COMPARE_WITH_TIMEOUT(peer.ask(QStringLiteral("t")), QStringLiteral("0"), 20000);
    QCOMPARE(rig.Tx(), kTxReceive);
}

void TestCatRigctld::refusedKeyingIsToldNotShown() {
    test::RigctldPeer peer(false);
    QVERIFY(peer.ready());
    HamlibRigControl rig;
    QVERIFY(openOn(rig, peer.address()));
    QSignalSpy refused(&rig, &RigControl::txRefused);
    rig.setTx(kTxTransmit);
    QVERIFY(refused.wait(20000));
    const QString error = refused.first().at(0).toString();
    QVERIFY2(!error.contains(QLatin1Char('\n')) && error.size() < 120, qPrintable(error));
    QCOMPARE(rig.Tx(), kTxReceive);
}

// A link stuck inside Hamlib's opening (a peer that trickles its answer) is given up: the
// next link to a healthy rigctld opens at once, and going away does not wait for the stuck one.
void TestCatRigctld::stuckOpeningHoldsNoOtherLinkNorTheEnd() {
    test::TricklePeer trickle;
    QVERIFY(trickle.ready());
    test::RigctldPeer peer;
    QVERIFY(peer.ready());
    auto rig = std::make_unique<HamlibRigControl>();
    QSignalSpy opened(rig.get(), &RigControl::opened);
    rig->open(settingsFor(trickle.address()));
    // Hamlib is inside its opening once the peer has been read from a few times.
    QTRY_VERIFY_WITH_TIMEOUT(trickle.bytesSent() >= 3, 20000);
    QVERIFY(opened.isEmpty());

    // Given up (the panel's watchdog does this), and a healthy rig asked for instead.
    rig->close();
    QVERIFY(openOn(*rig, peer.address()));
    QVERIFY(pollUntil(*rig, [](const RigState& st) { return st.frequencyHz > 0; }));
    QCOMPARE(rig->linkThreads(), 2);

    // Going away ends within the bounded wait, the stuck link still inside Hamlib.
    QElapsedTimer t;
    t.start();
    rig.reset();
    QVERIFY2(t.elapsed() < HamlibRigControl::kLetGoWaitMs + 8000, qPrintable(QString::number(t.elapsed())));
}

// However the link ends while the rig is keyed through it (and the unkey cannot get through,
// the link hanging), the rig is put on receive first thing on the next link, of this control
// or, through the marker, of the next one.
void TestCatRigctld::everyWayALinkEndsWhileKeyedPutsTheRigOnReceiveNext_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("closed") << "closed";
    QTest::newRow("opened again") << "reopened";
    QTest::newRow("deadline") << "deadline";
    QTest::newRow("lost") << "lost";
    QTest::newRow("next opening given up") << "opening given up";
    QTest::newRow("control gone") << "control gone";
    QTest::newRow("keying never answered") << "keying never answered";
}

void TestCatRigctld::everyWayALinkEndsWhileKeyedPutsTheRigOnReceiveNext() {
    QFETCH(QString, way);
    test::RigctldPeer peer;
    QVERIFY(peer.ready());
    test::LinkProxy link(QStringLiteral("127.0.0.1"), peer.port());
    QVERIFY(link.ready());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString marker = dir.filePath(QStringLiteral("keyed"));
    FakeClock clock;
    auto rig = std::make_unique<HamlibRigControl>();
    rig->setCommandDeadline(&clock);
    rig->setReceiveMarker(marker);
    QVERIFY(openOn(*rig, link.address()));
    QVERIFY(!QFile::exists(marker));
    if (way == QLatin1String("keying never answered")) {
        // The rig keys, and its answer is still on its way when the link hangs.
        link.trickle();
        rig->setTx(kTxTransmit);
        QTRY_COMPARE_WITH_TIMEOUT(peer.ask(QStringLiteral("t")), QStringLiteral("1"), 20000);
        link.freeze();
    } else {
        rig->setTx(kTxTransmit);
        QTRY_COMPARE_WITH_TIMEOUT(rig->Tx(), kTxTransmit, 20000);
        link.freeze();
    }
    QVERIFY(QFile::exists(marker));
    QVERIFY(rig->owesReceive());

    if (way == QLatin1String("closed") || way == QLatin1String("keying never answered")) {
        rig->close();
    } else if (way == QLatin1String("deadline")) {
        QSignalSpy lost(rig.get(), &RigControl::linkLost);
        rig->poll();
        clock.advanceMs(HamlibRigControl::kCommandDeadlineMs);
        rig->poll();
        QCOMPARE(lost.size(), 1);
    } else if (way == QLatin1String("lost")) {
        QSignalSpy lost(rig.get(), &RigControl::linkLost);
        pollUntilLost(*rig, lost);
        QCOMPARE(lost.size(), 1);
    } else if (way == QLatin1String("opening given up")) {
        rig->close();
        test::TricklePeer trickle;
        QVERIFY(trickle.ready());
        rig->open(settingsFor(trickle.address()));
        QTRY_VERIFY_WITH_TIMEOUT(trickle.bytesSent() >= 3, 20000);
        rig->close();
    } else if (way == QLatin1String("control gone")) {
        rig.reset();
        rig = std::make_unique<HamlibRigControl>();
        rig->setReceiveMarker(marker);
    }
    QVERIFY(!rig->isOpen() || way == QLatin1String("reopened"));
    QCOMPARE(peer.ask(QStringLiteral("t")), QStringLiteral("1"));

    // The next link (new connections pass): receive before anything else.
    QVERIFY(openOn(*rig, link.address()));
    QCOMPARE(peer.ask(QStringLiteral("t")), QStringLiteral("0"));
    QVERIFY(!rig->owesReceive());
    QVERIFY(!QFile::exists(marker));
}

// A poll, a tuning or a keying that gets no whole answer within the deadline loses the link,
// however slowly the answer still trickles in; an answer in time keeps it.
void TestCatRigctld::commandWithoutAWholeAnswerLosesTheLink_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("poll") << "poll";
    QTest::newRow("tune") << "tune";
    QTest::newRow("mode") << "mode";
    QTest::newRow("key") << "key";
}

void TestCatRigctld::commandWithoutAWholeAnswerLosesTheLink() {
    QFETCH(QString, command);
    test::RigctldPeer peer;
    QVERIFY(peer.ready());
    test::LinkProxy link(QStringLiteral("127.0.0.1"), peer.port());
    QVERIFY(link.ready());
    FakeClock clock;
    HamlibRigControl rig;
    rig.setCommandDeadline(&clock);
    QVERIFY(openOn(rig, link.address()));
    QVERIFY(pollUntil(rig, [](const RigState&) { return true; }));
    // The poll still on its way (if any) comes back; then time passes while nothing is asked,
    // and nothing is overdue.
    QSignalSpy changed(&rig, &RigControl::stateChanged);
    rig.poll();
    QVERIFY(changed.wait(20000));
    clock.advanceMs(HamlibRigControl::kCommandDeadlineMs * 2);
    rig.checkDeadline();
    QVERIFY(rig.isOpen());

    link.trickle();
    QSignalSpy lost(&rig, &RigControl::linkLost);
    if (command == QLatin1String("poll"))
        rig.poll();
    else if (command == QLatin1String("tune"))
        rig.SetSimplexMode(7030000);
    else if (command == QLatin1String("mode"))
        rig.setMode(kModeUsb);
    else
        rig.setTx(kTxTransmit);
    clock.advanceMs(HamlibRigControl::kCommandDeadlineMs - 1);
    rig.checkDeadline();
    QVERIFY(rig.isOpen());
    clock.advanceMs(1);
    rig.checkDeadline();
    QCOMPARE(lost.size(), 1);
    QVERIFY(!rig.isOpen());
    QVERIFY(!rig.state().valid);
    QVERIFY2(lost.first().at(0).toString().startsWith(QStringLiteral("El transceptor no responde")),
             qPrintable(lost.first().at(0).toString()));
}

QTEST_GUILESS_MAIN(TestCatRigctld)
#include "tst_cat_rigctld.moc"
