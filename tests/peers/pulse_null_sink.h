#pragma once
// A PulseAudio server of our own, in user mode, with one null sink: a real sound device for
// PortAudio (through ALSA's default device, the pulse plugin) on a machine without a card.
// What is played on the sink is recorded from its monitor. The server is ours alone (its
// socket lives in a temporary folder), so stopping it is what a user meets when the sound
// server goes away.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

namespace zel::test {

class PulseNullSink {
  public:
    static constexpr const char* kSink = "zelsink";
    PulseNullSink() = default;
    PulseNullSink(const PulseNullSink&) = delete;
    PulseNullSink& operator=(const PulseNullSink&) = delete;
    ~PulseNullSink() { stop(); }

    // Empty once the server answers; else why it could not start (a reason to skip). Points
    // this process's PulseAudio clients (PULSE_SERVER, PULSE_SINK, PULSE_SOURCE) at it: call it
    // before the sound system is first opened.
    QString start() {
        for (const char* tool : {"pulseaudio", "pactl"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
        if (!dir_.isValid()) return QStringLiteral("no temporary folder");
        QDir(dir_.path()).mkpath(QStringLiteral("run"));
        socket_ = dir_.path() + QStringLiteral("/native");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir_.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path() + QStringLiteral("/run"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.path());
        env.remove(QStringLiteral("PULSE_SERVER"));
        server_.setProcessEnvironment(env);
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.start(
            QStringLiteral("pulseaudio"),
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
             QStringLiteral("--use-pid-file=no"), QStringLiteral("--disallow-exit"), QStringLiteral("-L"),
             QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket_,
             QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=%1").arg(QLatin1String(kSink)),
             QStringLiteral("-L"), QStringLiteral("module-always-sink")});
        if (!server_.waitForStarted(10000)) return QStringLiteral("pulseaudio did not start");
        // Bounded wait for the server to answer on its socket.
        for (int i = 0; i < 100; ++i) {
            if (server_.state() != QProcess::Running)
                return QStringLiteral("pulseaudio stopped: ") +
                       QString::fromUtf8(server_.readAll()).right(300);
            QProcess probe;
            probe.start(QStringLiteral("pactl"), {QStringLiteral("-s"), server(), QStringLiteral("info")});
            if (probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit &&
                probe.exitCode() == 0) {
                qputenv("PULSE_SERVER", server().toUtf8());
                qputenv("PULSE_SINK", kSink);
                qputenv("PULSE_SOURCE", QByteArray(kSink) + ".monitor");
                return {};
            }
            QThread::msleep(200);
        }
        return QStringLiteral("pulseaudio did not answer on its socket");
    }

    // The server goes away, as when the user stops it: every stream on it is lost.
    void stop() {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }
    bool running() const { return server_.state() == QProcess::Running; }
    // The server's address for `pactl -s`, `parec -s`.
    QString server() const { return QStringLiteral("unix:") + socket_; }
    static QString monitor() { return QString::fromLatin1(kSink) + QStringLiteral(".monitor"); }

  private:
    QTemporaryDir dir_;
    QProcess server_;
    QString socket_;
};

} // namespace zel::test
