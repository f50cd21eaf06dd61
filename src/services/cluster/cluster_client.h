#pragma once
// The telnet link to a DX cluster: connects, answers the login prompt with the user and
// password, and hands over every spot line that arrives. The stream is read as lines, so
// a spot split across two reads, or several spots in one read, all arrive whole.
#include "services/cluster/cluster_spot.h"

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

namespace zel {

class ClusterClient : public QObject {
    Q_OBJECT
  public:
    enum class State { Disconnected, Connecting, Connected };

    explicit ClusterClient(QObject* parent = nullptr);
    ~ClusterClient() override;

    // Starts a connection; false (with `failed` emitted) when it cannot even start.
    bool open(const QString& host, quint16 port, const QString& user, const QString& password);
    // Closes the link at the user's wish.
    void close();
    State state() const { return state_; }
    bool isActive() const { return state_ != State::Disconnected; }

    // Gives up a connection that has not been made in time (the timer's tick).
    void connectTimeoutTick();
    QTimer connectTimer;

    // A line longer than this is not a cluster line; it is dropped whole.
    static constexpr qsizetype kMaxLineBytes = 8192;

  signals:
    void connecting();
    void connected();
    // The link is gone after it was made; `byUser` when close() ended it.
    void linkLost(bool byUser);
    // No link was made (host unknown, refused, no answer in time).
    void failed(const QString& reason);
    void loginSent();
    void spotReceived(const zel::ClusterSpot& spot);
    // A line that starts like a spot but cannot be read as one.
    void spotRejected(const QString& line);

  private:
    void onReadyRead();
    void handleLine(const QString& line);
    bool looksLikeLoginPrompt(const QString& text) const;
    void sendLogin();
    void endLink(bool byUser);

    QTcpSocket socket_;
    State state_ = State::Disconnected;
    ClusterLineReader lines_{kMaxLineBytes};
    QString user_, password_;
    bool loginSent_ = false;
    bool closingByUser_ = false;
};

} // namespace zel
