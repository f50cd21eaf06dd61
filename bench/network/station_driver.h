#pragma once
// The journeys' side of a station process: one command a line on its standard input,
// one answer a line on its standard output, every wait bounded.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace zel::bench {

class Station {
  public:
    Station(const QString& name, const QString& home) : name_(name), home_(home) {}
    ~Station() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    // For the next start: the process's environment instead of the benchmark's own.
    void setEnvironment(const QProcessEnvironment& environment) {
        process_.setProcessEnvironment(environment);
    }
    void start() {
        process_.setStandardErrorFile(home_ + QStringLiteral(".stderr"), QIODevice::Append);
        process_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--station"), home_});
        if (!process_.waitForStarted(10000)) qFatal("station %s did not start", qPrintable(name_));
    }
    // One command and its answer; a station that does not answer ends the benchmark.
    QString call(const QString& command, int timeoutMs = 60000) {
        process_.write(command.toUtf8() + '\n');
        QElapsedTimer waited;
        waited.start();
        while (!process_.canReadLine()) {
            if (waited.elapsed() > timeoutMs || process_.state() == QProcess::NotRunning)
                qFatal("station %s: no answer to \"%s\"", qPrintable(name_), qPrintable(command));
            process_.waitForReadyRead(100);
        }
        return QString::fromUtf8(process_.readLine()).trimmed();
    }
    QString must(const QString& command) {
        const QString reply = call(command);
        if (!reply.startsWith(QLatin1String("ok")))
            qFatal("station %s: \"%s\" answered \"%s\"", qPrintable(name_), qPrintable(command),
                   qPrintable(reply));
        return reply.mid(3);
    }
    // The program stops dead, as on a power cut: nothing is saved or said on the way.
    void killHard() {
        process_.kill(); // SIGKILL
        process_.waitForFinished(10000);
    }
    void quit() {
        call(QStringLiteral("quit"));
        process_.closeWriteChannel();
        process_.waitForFinished(10000);
    }
    // Every QSO row as "CALL|hh:mm|comment|BAND".
    QStringList rows() {
        const QString all = must(QStringLiteral("dump"));
        return all.isEmpty() ? QStringList() : all.split(QLatin1Char(';'));
    }

  private:
    QString name_, home_;
    QProcess process_;
};

inline QString hhmm(int minute) {
    minute = ((minute % 1440) + 1440) % 1440;
    return QStringLiteral("%1:%2").arg(minute / 60, 2, 10, QChar('0')).arg(minute % 60, 2, 10, QChar('0'));
}

} // namespace zel::bench
