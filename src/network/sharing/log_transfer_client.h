#pragma once
// The slave's download of the master's log: the data file, the header file, then the
// log's tombstones (NAME.zle) when the master keeps them, by FTP with libcurl on a
// worker thread. The files are written to temporaries and put in place together only
// when all arrived, so a failed download never leaves a local log with a new data file
// and an old header.
#include <QObject>
#include <QThread>

namespace zel {

struct LogDownloadRequest {
    QString host; // address or name of the master
    quint16 port = 31021;
    QString user;
    QString password;
    QString remoteName; // log name without extension, a bare file name
    QString logsDir;    // where the files go
    int connectTimeoutSeconds = 10;
};

// Blocking; for the worker thread. False with a readable `error` on any failure.
bool downloadLogFiles(const LogDownloadRequest& request, QString* error);

class LogTransferClient : public QObject {
    Q_OBJECT
  public:
    explicit LogTransferClient(QObject* parent = nullptr);
    // Waits for a download still running (its own time-outs bound the wait).
    ~LogTransferClient() override;

    // False when a download is already running.
    bool start(const LogDownloadRequest& request);
    bool busy() const { return worker_ != nullptr; }

  signals:
    void finished(bool ok, const QString& error);

  private:
    QThread* worker_ = nullptr;
};

} // namespace zel
