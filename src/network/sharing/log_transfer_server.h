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
    // Sessions that have not logged in yet: a joining slave logs in at once, so a few
    // slots and a short deadline leave the others to slaves whatever idle clients do.
    static constexpr int kMaxBeforeLogin = 3;
    static constexpr int kLoginTimeoutMs = 15000;

    explicit LogTransferServer(QObject* parent = nullptr);
    ~LogTransferServer() override;

    void setFiles(FileList files) { files_ = std::move(files); }
    void setAccount(const QString& user, const QString& password);
    void setLoginTimeoutMs(int ms) { loginTimeoutMs_ = ms; }
    int loginTimeoutMs() const { return loginTimeoutMs_; }
    // Runs before a file is served, so the owner can bring it up to date first.
    void setBeforeServe(std::function<void(const QString& path)> hook) { beforeServe_ = std::move(hook); }
    void beforeServe(const QString& path) const {
        if (beforeServe_) beforeServe_(path);
    }

    // On failure nothing listens and `error` says why.
    bool start(const QHostAddress& address, quint16 port, QString* error = nullptr);
    // Closes the listener and every session.
    void stop();
    bool listening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    int sessionCount() const;
    int sessionsBeforeLogin() const;
    // Connections turned away, or given up for a newer one, because the slots were taken.
    int refusedCount() const { return refused_; }

    // A name as a client sends it, reduced to the bare file name: "/" and "\" both
    // separate folders, blanks around it are dropped.
    static QString bareRequestedName(const QString& requested);
    // The served file of that bare name (compared without regard to case), or empty.
    QString resolve(const QString& bareName) const;
    QList<QFileInfo> servedFiles() const;
    bool checkLogin(const QString& user, const QString& password) const;

  private:
    void acceptSessions();
    void giveUpOldestBeforeLogin();

    QTcpServer server_;
    FileList files_;
    QString user_, password_;
    int loginTimeoutMs_ = kLoginTimeoutMs;
    int refused_ = 0;
    std::function<void(const QString& path)> beforeServe_;
};

} // namespace zel
