#pragma once
// One control connection of the log transfer server: the command dialogue, passive
// data connections and the streaming of one file or listing at a time.
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace zel {

class LogTransferServer;

class FtpSession : public QObject {
    Q_OBJECT
  public:
    FtpSession(QTcpSocket* control, const LogTransferServer& server, QObject* parent = nullptr);
    ~FtpSession() override;

    void close();
    // Closed for a newer connection: says so, and deletes itself once the socket is shut.
    void giveWay();
    bool loggedIn() const { return loggedIn_; }
    // A USER command came.
    bool namedUser() const { return namedUser_; }

  signals:
    void finished();

  private:
    void readCommands();
    void handle(const QByteArray& verb, const QString& argument);
    void reply(const QByteArray& line);
    void openPassive(bool extended);
    void acceptData();
    void beginRetrieve(const QString& requested);
    void beginListing(bool namesOnly);
    void startTransferIfReady();
    void pumpFile();
    void transferDone();
    void dropData();

    const LogTransferServer& server_;
    QPointer<QTcpSocket> control_;
    QByteArray input_;
    QString user_;
    bool loggedIn_ = false;
    bool namedUser_ = false;
    QString currentDir_ = QStringLiteral("/");
    QPointer<QTcpServer> passive_;
    QPointer<QTcpSocket> data_;
    // What waits for the data connection: a file or a listing.
    std::unique_ptr<QFile> file_;
    QByteArray listing_;
    // The file as SIZE announced it: clients read that many bytes of the RETR that
    // follows, so a log saved again in between must not be what they get.
    QString snapshotName_;
    QByteArray snapshot_;
    bool transferPending_ = false;
    bool transferRunning_ = false;
    QTimer idle_;
    // Runs from the connection until a successful login; nothing sent before then
    // moves it.
    QTimer loginDeadline_;
};

} // namespace zel
