#pragma once
// A desktop of our own for the real program: an X server in memory (Xvfb), a session bus, and
// the accessibility bus that screen readers use, through which a test finds the program's
// buttons by their text and presses them as an assistive tool does. Nothing of it is shared
// with the machine's own desktop: the folders it runs in are temporary.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

namespace zel::test {

class DesktopSession {
  public:
    DesktopSession() = default;
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;
    ~DesktopSession() {
        if (bus_.isConnected()) QDBusConnection::disconnectFromBus(kBusName);
        for (QProcess* p : {&sessionBus_, &xserver_}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // Empty once the desktop runs; else why it cannot (a reason to skip).
    QString start() {
        for (const char* tool : {"Xvfb", "dbus-daemon"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
        if (!dir_.isValid()) return QStringLiteral("no temporary folder");
        QDir(dir_.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(dir_.path() + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Xvfb writes the display it took on the descriptor it is given.
        xserver_.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
        const QString display = firstLine(xserver_);
        if (display.isEmpty()) return QStringLiteral("Xvfb did not start");
        display_ = QLatin1Char(':') + display;
        sessionBus_.setProcessEnvironment(environment());
        sessionBus_.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        sessionAddress_ = firstLine(sessionBus_);
        if (sessionAddress_.isEmpty()) return QStringLiteral("dbus-daemon did not start");
        // The accessibility bus is started on demand by the session bus.
        QDBusConnection session =
            QDBusConnection::connectToBus(sessionAddress_, QStringLiteral("zel-session"));
        const QDBusMessage reply = session.call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
            QDBus::Block, 20000);
        QDBusConnection::disconnectFromBus(QStringLiteral("zel-session"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QStringLiteral("no accessibility bus: ") + reply.errorMessage();
        bus_ = QDBusConnection::connectToBus(reply.arguments().first().toString(), kBusName);
        if (!bus_.isConnected()) return QStringLiteral("accessibility bus unreachable");
        return {};
    }

    // What a program needs to run on this desktop, its accessibility on.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir_.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path() + QStringLiteral("/run"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.path());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), dir_.path());
        if (!display_.isEmpty()) env.insert(QStringLiteral("DISPLAY"), display_);
        if (!sessionAddress_.isEmpty())
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionAddress_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    // Presses the first button named `button` in the program's window whose title starts
    // with `window`, as an assistive tool does; false when there is none yet.
    bool press(const QString& window, const QString& button) {
        for (const Node& n : find(window, button)) {
            QDBusMessage m = QDBusMessage::createMethodCall(
                n.service, n.path, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"));
            m << 0;
            // Not waited for: a press that opens a dialog answers only when the dialog closes.
            if (bus_.send(m)) return true;
        }
        return false;
    }
    bool has(const QString& window, const QString& name) { return !find(window, name).isEmpty(); }

    // Keeps trying `done` for at most `ms`.
    static bool waitFor(const std::function<bool()>& done, int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (done()) return true;
            QThread::msleep(100);
        }
        return done();
    }

  private:
    struct Node {
        QString service;
        QString path;
    };
    static constexpr const char* kBusName = "zel-a11y";

    static QString firstLine(QProcess& p) {
        if (!p.waitForStarted(20000)) return {};
        QElapsedTimer t;
        t.start();
        while (!p.canReadLine() && t.elapsed() < 20000 && p.state() == QProcess::Running)
            p.waitForReadyRead(200);
        return QString::fromLocal8Bit(p.readLine()).trimmed();
    }

    QList<Node> children(const Node& n) {
        const QDBusMessage r = bus_.call(
            QDBusMessage::createMethodCall(n.service, n.path, QStringLiteral("org.a11y.atspi.Accessible"),
                                           QStringLiteral("GetChildren")),
            QDBus::Block, 5000);
        QList<Node> out;
        if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty()) return out;
        const QDBusArgument arg = r.arguments().first().value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            QString service;
            QDBusObjectPath path;
            arg.beginStructure();
            arg >> service >> path;
            arg.endStructure();
            out << Node{service, path.path()};
        }
        arg.endArray();
        return out;
    }
    QString name(const Node& n) {
        QDBusMessage m = QDBusMessage::createMethodCall(
            n.service, n.path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        m << QStringLiteral("org.a11y.atspi.Accessible") << QStringLiteral("Name");
        const QDBusMessage r = bus_.call(m, QDBus::Block, 5000);
        if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty()) return {};
        return r.arguments().first().value<QDBusVariant>().variant().toString();
    }
    // Every node named `wanted` under the program's windows whose title starts with `window`.
    QList<Node> find(const QString& window, const QString& wanted) {
        QList<Node> out;
        const Node registry{QStringLiteral("org.a11y.atspi.Registry"),
                            QStringLiteral("/org/a11y/atspi/accessible/root")};
        for (const Node& app : children(registry)) {
            for (const Node& top : children(app)) {
                if (!name(top).startsWith(window)) continue;
                QList<Node> queue{top};
                for (int seen = 0; !queue.isEmpty() && seen < 5000; ++seen) {
                    const Node n = queue.takeFirst();
                    if (name(n) == wanted) out << n;
                    queue << children(n);
                }
            }
        }
        return out;
    }

    QTemporaryDir dir_;
    QProcess xserver_;
    QProcess sessionBus_;
    QString display_;
    QString sessionAddress_;
    QDBusConnection bus_{QString()};
};

} // namespace zel::test
