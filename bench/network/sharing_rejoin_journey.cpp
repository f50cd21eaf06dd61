// A slave killed and started again joins its master once more, after the master and the
// other slave have added, deleted and edited QSOs (some moved to another time) for a
// while. Each station is a process of its own running the program's main window
// offscreen, the killed one with SIGKILL; every change goes the way the operator's does.
// Afterwards every station must hold exactly the QSOs that stand: none lost, none twice,
// none that was deleted meanwhile, every edit in place.
#include "sharing_rejoin_journey.h"

#include "station_driver.h"

#include "logbook/log_files.h"
#include "logbook/log_grid_model.h"
#include "logbook/main_window.h"
#include "network/network_test_support.h"
#include "network/program_interface.h"
#include "network/program_interface_wiring.h"
#include "network/sharing/log_sharing_wiring.h"
#include "network/sharing/sharing_settings.h"
#include "platform/app_context.h"
#include "platform/clock.h"
#include "support/main_controls.h"
#include "support/test_doubles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace zel::bench {

namespace {

// The log's name: the file stem that create and open put under the logs folder, and the log name
// that join hands to the slave.
const QString kLog = QStringLiteral("EQUIPO");

// ---------------------------------------------------------------------------------------
// One station: the main window with sharing, driven by one command a line on stdin and
// answering one line on stdout.

class StationProcess : public QObject {
  public:
    // Every listener is given port 0 and a loopback bind address before the main window and the
    // wiring are built. Port 0 lets the system pick a free port, which is why master and api reply
    // with the ports they actually got.
    explicit StationProcess(const QString& home)
        : paths_(home), ctx_{&paths_, &settings_, &prompter_, &clock_, &notifier_, &opener_} {
        paths_.ensureHome();
        settings_.open(paths_.settingsFile());
        settings_.write(SharingSettings::kPortKey, QStringLiteral("0"));
        settings_.write(SharingSettings::kTransferPortKey, QStringLiteral("0"));
        settings_.write(SharingSettings::kBindAddressKey, QStringLiteral("127.0.0.1"));
        settings_.write(ProgramInterfaceSettings::kTcpPortKey, QStringLiteral("0"));
        settings_.write(ProgramInterfaceSettings::kUdpPortKey, QStringLiteral("0"));
        settings_.write(ProgramInterfaceSettings::kBindAddressKey, QStringLiteral("127.0.0.1"));
        main_ = std::make_unique<TForm1>(ctx_);
        installProgramInterface(main_.get());
        sharing_ = installLogSharing(ctx_, main_.get());
        // Stdout carries one reply line per command, so only a join started by the join verb is
        // answered here. The flag is cleared either way.
        connect(sharing_, &LogSharingWiring::joinFinished, this, [this](bool ok) {
            if (joinPending_) answer(ok ? QStringLiteral("ok") : QStringLiteral("err ") + lastText());
            joinPending_ = false;
        });
        // Stdin is watched by a socket notifier, so commands are read inside the Qt event loop,
        // interleaved with the window's own sharing traffic.
        input_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(input_, &QSocketNotifier::activated, this, &StationProcess::readInput);
    }
    // On a normal quit the writer is flushed so the log file on disk is complete; a process ended
    // with SIGKILL never runs this.
    ~StationProcess() override { main_->logbook().writer().flush(); }

  private:
    // Reads whatever is available, up to 4096 bytes; end of input or a read error ends the event
    // loop. A partial line stays in buffer_ until its newline arrives. For example, "add X
    // 1200\nde" runs the add and keeps "de".
    void readInput() {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        buffer_.append(chunk, n);
        for (qsizetype nl = buffer_.indexOf('\n'); nl >= 0; nl = buffer_.indexOf('\n')) {
            const QString line = QString::fromUtf8(buffer_.left(nl)).trimmed();
            buffer_.remove(0, nl + 1);
            if (!line.isEmpty()) run(line.split(QLatin1Char(' ')));
        }
    }
    void answer(const QString& line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    }
    // Newlines become spaces so a multi-line prompt still fits on the single reply line.
    QString lastText() const { return prompter_.lastText().replace(QLatin1Char('\n'), QLatin1Char(' ')); }
    LogGrid& grid() { return main_->logbook().grid(); }
    // The one row of `call` (on `band`, when given).
    int rowOf(const QString& call, const QString& band = {}) {
        // Zero matches or several matches both give -1, so del and edit refuse an ambiguous call
        // rather than touch the wrong row. The band filter is an exact compare on colBanda.
        QList<int> rows = grid().rowsOfCall(call);
        if (!band.isEmpty()) rows.removeIf([&](int r) { return grid().cell(colBanda, r) != band; });
        return rows.size() == 1 ? rows.first() : -1;
    }

    // Every verb answers exactly one line before returning, except join, which answers later from
    // the joinFinished handler.
    void run(const QStringList& c) {
        const QString& verb = c.first();
        if (verb == QLatin1String("create")) {
            const QString header = paths_.logsDir() + QLatin1Char('/') + c[1] + QStringLiteral(".zlb");
            const QStringList lines = padHeader({c[1], QStringLiteral("--"), QStringLiteral("EA4ZZZ")});
            // The header file must exist on disk before the window adopts it; if writing fails,
            // nothing is adopted.
            if (!writeHeader(header, lines)) return answer(QStringLiteral("err header"));
            main_->adoptNewLog(lines, header);
            return answer(QStringLiteral("ok"));
        }
        if (verb == QLatin1String("open")) {
            const bool ok =
                main_->openLogFile(paths_.logsDir() + QLatin1Char('/') + c[1] + QStringLiteral(".zlb"));
            return answer(ok ? QStringLiteral("ok") : QStringLiteral("err ") + lastText());
        }
        if (verb == QLatin1String("master")) {
            // Ports of its own, whatever a join as a slave wrote before.
            settings_.write(SharingSettings::kPortKey, QStringLiteral("0"));
            settings_.write(SharingSettings::kTransferPortKey, QStringLiteral("0"));
            // The menu action is triggered as the operator would trigger it, and success is judged
            // afterwards by the link's role. The two ports in the reply are what the parent passes
            // to the slaves' join.
            main_->Master1->trigger();
            if (!sharing_->link().isMaster()) return answer(QStringLiteral("err ") + lastText());
            return answer(QStringLiteral("ok %1 %2")
                              .arg(sharing_->link().listeningPort())
                              .arg(sharing_->transferServer().port()));
        }
        if (verb == QLatin1String("join")) {
            // The master's ports go into the settings. Two queued inputs answer the join's
            // questions: the loopback address, then the log name.
            settings_.write(SharingSettings::kPortKey, c[1]);
            settings_.write(SharingSettings::kTransferPortKey, c[2]);
            prompter_.inputNext(QStringLiteral("127.0.0.1"));
            prompter_.inputNext(c[3]);
            joinPending_ = true;
            main_->Esclavo1->trigger();
            return; // answered when the join ends
        }
        if (verb == QLatin1String("api")) {
            // The program interface's listeners, as "Permitir acceso API" starts them.
            ProgramInterface& api = programInterfaceOf(main_.get())->programInterface();
            QString error;
            // The reply carries the TCP port the listener was given.
            if (!api.startListeners(&error)) return answer(QStringLiteral("err ") + error);
            return answer(QStringLiteral("ok %1").arg(api.tcpPort()));
        }
        if (verb == QLatin1String("state")) {
            // The first matching test wins, so a station in the middle of a join reports joining
            // whatever its other flags say.
            const QString role = sharing_->joining()           ? QStringLiteral("joining")
                                 : sharing_->link().isMaster() ? QStringLiteral("master")
                                 : sharing_->isSlave()         ? QStringLiteral("slave")
                                                               : QStringLiteral("off");
            return answer(QStringLiteral("ok ") + role);
        }
        if (verb == QLatin1String("flush")) {
            main_->logbook().writer().flush();
            return answer(QStringLiteral("ok ") + main_->logbook().session().rutaLog);
        }
        if (verb == QLatin1String("add")) {
            // The QSO is built from the call and time; an optional fourth word sets the band.
            QsoRequest request = test::typedQso(c[1], c[2]);
            if (c.size() > 3) request.band = c[3];
            const bool ok = main_->logbook().addQso(request).ok();
            return answer(ok ? QStringLiteral("ok") : QStringLiteral("err add"));
        }
        if (verb == QLatin1String("del")) {
            const int row = rowOf(c[1], c.value(2));
            if (row < 0) return answer(QStringLiteral("err no row"));
            // EliminarQSOClick acts on the selected row, so the model row is mapped to its view
            // row and selected first. The queued Yes answers the delete's confirmation.
            ui(*main_).StringGrid1->selectRow(LogGridModel::viewRow(row));
            prompter_.answerNext(Prompter::Answer::Yes);
            main_->EliminarQSOClick();
            return answer(QStringLiteral("ok"));
        }
        if (verb == QLatin1String("edit")) {
            // The editor's save: the row rewritten, the log saved, the change sent.
            // "edit CALL TIME COMMENT [BAND [NEWBAND]]": "-" leaves a cell as it is, a
            // comment "~" empties it; BAND picks the row, NEWBAND moves it to that band.
            const int row = rowOf(c[1], c.value(4));
            if (row < 0) return answer(QStringLiteral("err no row"));
            // Example: "edit EA1A0001 - ~ 20m 40m" keeps the time, empties the comment, picks the
            // row on 20m and moves it to 40m. The row is replaced, then saved, then sent to the
            // other stations.
            LogRow cells = grid().row(row);
            const QString keep = QStringLiteral("-");
            if (c[2] != keep) cells[colUTC] = c[2];
            if (c[3] != keep) cells[colComentarios] = c[3] == QLatin1String("~") ? QString() : c[3];
            if (!c.value(5).isEmpty() && c.value(5) != keep) cells[colBanda] = c.value(5);
            if (!main_->logbook().replaceQso(row, cells)) return answer(QStringLiteral("err edit"));
            main_->logbook().saveInBackground();
            sendSyncEdit(main_.get(), row);
            return answer(QStringLiteral("ok"));
        }
        if (verb == QLatin1String("said")) {
            // The messages shown to the operator since the last look.
            QStringList said;
            // saidUpTo_ remembers how far the previous look reached, so each message is reported
            // once. Only entries whose kind is "message" are included.
            const auto& shown = prompter_.shown();
            for (qsizetype i = saidUpTo_; i < shown.size(); ++i)
                if (shown[i].what == QLatin1String("message"))
                    said << QString(shown[i].text).replace(QLatin1Char('\n'), QLatin1Char(' '));
            saidUpTo_ = shown.size();
            return answer(QStringLiteral("ok ") + said.join(QStringLiteral(" / ")));
        }
        if (verb == QLatin1String("now")) {
            // The station's wall clock, as the program reads it.
            return answer(QStringLiteral("ok %1").arg(clock_.nowUtc().toMSecsSinceEpoch()));
        }
        if (verb == QLatin1String("dump")) {
            QStringList rows;
            // Grid rows are numbered from 1 to qsoCount. Each row becomes call|time|comment|band,
            // and the rows are joined by ';'. The parent splits each row on '|'.
            for (int r = 1; r <= grid().qsoCount(); ++r)
                rows << grid().cell(colDistintivo, r) + QLatin1Char('|') + grid().cell(colUTC, r) +
                            QLatin1Char('|') + grid().cell(colComentarios, r) + QLatin1Char('|') +
                            grid().cell(colBanda, r);
            return answer(QStringLiteral("ok ") + rows.join(QLatin1Char(';')));
        }
        if (verb == QLatin1String("quit")) {
            // The reply is written before the loop ends so the parent gets its line; the
            // destructor's flush then runs as main returns.
            answer(QStringLiteral("ok"));
            QCoreApplication::quit();
            return;
        }
        answer(QStringLiteral("err unknown"));
    }

    // ctx_ holds pointers to the six members above it, so they must outlive the window built on
    // it.
    AppPaths paths_;
    SettingsStore settings_;
    ScriptedPrompter prompter_;
    SystemClock clock_;
    RecordingNotifier notifier_;
    RecordingUrlOpener opener_;
    AppContext ctx_;
    std::unique_ptr<TForm1> main_;
    LogSharingWiring* sharing_ = nullptr;
    QSocketNotifier* input_ = nullptr;
    QByteArray buffer_;
    // Set only by the join verb and read by the joinFinished handler.
    bool joinPending_ = false;
    // Index into the prompter's shown list at which the next said begins.
    qsizetype saidUpTo_ = 0;
};

// ---------------------------------------------------------------------------------------
// The journey, from the parent.

struct Expected {
    // The time and comment that a surviving call must show on every station, keyed by call.
    QString time, comment;
};

} // namespace

// Entry point of a station child process: argv[2] is its home folder. The platform is offscreen
// unless the environment already names one.
int runStationProcess(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    StationProcess station(QString::fromLocal8Bit(argv[2]));
    return app.exec();
}

bool runRejoinJourney(const RejoinJourneyOptions& o) {
    QTemporaryDir dir;
    QRandomGenerator random(o.seed);
    // expected holds every QSO that must stand. deleted holds the calls that were removed, so any
    // later appearance of one counts as resurrected rather than unknown.
    QHash<QString, Expected> expected;
    QSet<QString> deleted;
    // The restarted A later uses the same folder "a", so it finds the log it had before the kill.
    Station m(QStringLiteral("M"), dir.filePath(QStringLiteral("m"))),
        a(QStringLiteral("A"), dir.filePath(QStringLiteral("a"))),
        b(QStringLiteral("B"), dir.filePath(QStringLiteral("b")));
    for (Station* s : {&m, &a, &b})
        s->start();

    // The master's log, then both slaves join and all three log for a while.
    m.must(QStringLiteral("create ") + kLog);
    // Each add takes the next minute, giving every QSO its own time, and records an empty comment.
    int minute = 0;
    const auto add = [&](Station& s, const QString& call) {
        const QString time = hhmm(minute++);
        s.must(QStringLiteral("add %1 %2").arg(call, time));
        expected.insert(call, {time, QString()});
    };
    // These QSOs exist before sharing starts, so the slaves receive them when they join.
    for (int i = 0; i < o.baseQsos; ++i)
        add(m, QStringLiteral("EA3B%1").arg(i, 4, 10, QChar('0')));
    const QStringList ports = m.must(QStringLiteral("master")).split(QLatin1Char(' '));
    const QString join = QStringLiteral("join %1 %2 %3").arg(ports.value(0), ports.value(1), kLog);
    a.must(join);
    b.must(join);
    for (int i = 0; i < o.sharedQsos; ++i) {
        add(a, QStringLiteral("EA1A%1").arg(i, 4, 10, QChar('0')));
        add(b, QStringLiteral("EA2B%1").arg(i, 4, 10, QChar('0')));
        add(m, QStringLiteral("EA3M%1").arg(i, 4, 10, QChar('0')));
    }
    // Only the row counts are compared here, every 200 ms, until all stations match or ms
    // milliseconds have passed. The result says whether they all matched; content is checked at
    // the end.
    const auto settledOn = [&](std::initializer_list<Station*> stations, int ms) {
        QElapsedTimer t;
        t.start();
        for (;;) {
            bool all = true;
            for (Station* s : stations)
                all = all && s->rows().size() == expected.size();
            if (all || t.elapsed() > ms) return all;
            QThread::msleep(200);
        }
    };
    // qFatal aborts the whole run, since nothing after this point would mean anything.
    if (!settledOn({&m, &a, &b}, 60000)) qFatal("the shared log did not settle before the kill");

    // A is killed; the master and B go on: new QSOs, deletes, and edits, half of them
    // moving the QSO to another time, each on a QSO A holds.
    a.killHard();
    QStringList targets = expected.keys();
    // The hash's key order is unspecified, so the keys are sorted before the seeded shuffle; the
    // same seed then gives the same order. takeLast uses each target at most once, so no QSO is
    // both deleted and edited, and every target is a QSO A held before it was killed.
    targets.sort();
    for (qsizetype i = targets.size() - 1; i > 0; --i)
        targets.swapItemsAt(i, random.bounded(int(i + 1)));
    int adds = 0, deletes = 0, edits = 0, timeEdits = 0;
    QElapsedTimer away;
    away.start();
    // Steps alternate between the master (even) and B (odd). A roll of 0 to 3 adds, 4 to 6 deletes
    // and 7 to 9 edits; an empty target list always adds. For example, a roll of 5 with targets
    // left deletes.
    for (int step = 0; away.elapsed() < qint64(o.awaySeconds) * 1000; ++step) {
        Station& s = step % 2 ? b : m;
        const int dice = random.bounded(10);
        if (dice < 4 || targets.isEmpty()) {
            // B's new calls start EA2N and the master's start EA3N. Both are numbered by the one
            // shared adds counter, so no call repeats.
            add(s, QStringLiteral("%1N%2")
                       .arg(step % 2 ? QLatin1String("EA2") : QLatin1String("EA3"))
                       .arg(adds++, 4, 10, QChar('0')));
        } else if (dice < 7) {
            const QString call = targets.takeLast();
            s.must(QStringLiteral("del ") + call);
            expected.remove(call);
            deleted.insert(call);
            ++deletes;
        } else {
            const QString call = targets.takeLast();
            Expected& e = expected[call];
            if (random.bounded(2)) {
                // The old time is read back as hours from the first two characters and minutes
                // from the fourth on. For example, 1 hour 30 minutes is 90, plus 1 to 300, giving
                // 91 to 390 minutes.
                e.time = hhmm(e.time.left(2).toInt() * 60 + e.time.mid(3).toInt() + 1 + random.bounded(300));
                ++timeEdits;
            }
            // Each comment is unique, so a lost or stale edit shows up as a mismatch. No band is
            // passed, so the call alone must pick the row.
            e.comment = QStringLiteral("EDITADO%1").arg(edits++);
            s.must(QStringLiteral("edit %1 %2 %3").arg(call, e.time, e.comment));
        }
        QThread::msleep(o.stepMs);
    }
    if (!settledOn({&m, &b}, 60000)) qFatal("the master and B did not settle while A was away");

    // A starts again on its own folder, opens the log, logs a few QSOs alone and joins.
    Station a2(QStringLiteral("A"), dir.filePath(QStringLiteral("a")));
    a2.start();
    a2.must(QStringLiteral("open ") + kLog);
    // These QSOs exist only on A, and they are added to expected, so the master and B must receive
    // them through the rejoin.
    for (int i = 0; i < o.awayQsos; ++i)
        add(a2, QStringLiteral("EA1W%1").arg(i, 4, 10, QChar('0')));
    QElapsedTimer joined;
    // Started just before the join, so settleMs runs from the start of the join until the counts
    // match or time runs out.
    joined.start();
    a2.must(join);
    const bool settled = settledOn({&m, &a2, &b}, 60000);
    const double settleMs = double(joined.elapsed());

    int lost = 0, duplicated = 0, resurrected = 0, editsMissing = 0, unknown = 0;
    Station* stations[] = {&m, &a2, &b};
    // Counts are summed over the three stations. Within one station, a row is checked only the
    // first time its call appears.
    for (Station* s : stations) {
        QHash<QString, int> seen;
        for (const QString& row : s->rows()) {
            const QStringList f = row.split(QLatin1Char('|'));
            const QString call = f.value(0);
            // Every extra row of a call counts once as duplicated, and its content is not checked
            // further.
            if (++seen[call] > 1) {
                ++duplicated;
                continue;
            }
            if (deleted.contains(call)) {
                ++resurrected;
                continue;
            }
            const auto it = expected.constFind(call);
            if (it == expected.constEnd())
                ++unknown;
            else if (f.value(1) != it->time || f.value(2) != it->comment)
                ++editsMissing;
        }
        // A QSO that must stand but never appeared on this station counts as lost, once for each
        // station that lacks it.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            if (!seen.contains(it.key())) ++lost;
    }
    for (Station* s : stations)
        s->quit();

    const auto verdict = [](int n) { return n == 0 ? "PASS" : "FAIL"; };
    std::printf("Rejoin after a killed slave (seed %u): %d QSOs shared, slave A killed, %d s of %d adds, "
                "%d deletes and %d edits (%d moving the time) on the master and slave B, %d QSOs logged "
                "by A alone after its restart, then A joins again\n",
                o.seed, o.baseQsos + 3 * o.sharedQsos, o.awaySeconds, adds, deletes, edits, timeEdits,
                o.awayQsos);
    std::printf("  settled %.0f ms after the join started%s\n", settleMs,
                settled ? "" : " (did not settle within 60 s)");
    std::printf("  QSOs expected on each station: %lld\n", static_cast<long long>(expected.size()));
    std::printf("  QSOs lost: %d (target 0) %s\n", lost, verdict(lost));
    std::printf("  QSOs duplicated: %d (target 0) %s\n", duplicated, verdict(duplicated));
    std::printf("  deleted QSOs resurrected: %d (target 0) %s\n", resurrected, verdict(resurrected));
    std::printf("  edits missing: %d (target 0) %s\n", editsMissing, verdict(editsMissing));
    std::printf("  QSOs nobody logged: %d (target 0) %s\n", unknown, verdict(unknown));
    std::fflush(stdout);
    // The run passes only if the counts settled in time and all five counters are zero.
    return settled && lost == 0 && duplicated == 0 && resurrected == 0 && editsMissing == 0 && unknown == 0;
}

} // namespace zel::bench
