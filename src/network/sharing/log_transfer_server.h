#pragma once
// The master's log transfer server: a small read-only FTP server that hands the open
// log's files to joining slaves. It knows nothing of logs: the owner says which files
// it may serve. A requested name is reduced to its bare file name, so no request can
// reach outside those files; nothing can be stored, renamed or deleted.
#include <QFileInfo>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

#include <functional>

namespace zel {

class LogTransferServer : public QObject {
    Q_OBJECT
  public:
    // The files that may be served, by full path; asked again at each request.
    using FileList = std::function<QStringList()>;

    static constexpr int kMaxConnections = 10;

    explicit LogTransferServer(QObject* parent = nullptr);
    ~LogTransferServer() override;

    void setFiles(FileList files) { files_ = std::move(files); }
    void setAccount(const QString& user, const QString& password);

    // On failure nothing listens and `error` says why.
    bool start(const QHostAddress& address, quint16 port, QString* error = nullptr);
    // Closes the listener and every session.
    void stop();
    bool listening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    int sessionCount() const;

    // A name as a client sends it, reduced to the bare file name: "/" and "\" both
    // separate folders, blanks around it are dropped.
    static QString bareRequestedName(const QString& requested);
    // The served file of that bare name (compared without regard to case), or empty.
    QString resolve(const QString& bareName) const;
    QList<QFileInfo> servedFiles() const;
    bool checkLogin(const QString& user, const QString& password) const;

  private:
    void acceptSessions();

    QTcpServer server_;
    FileList files_;
    QString user_, password_;
};

} // namespace zel
