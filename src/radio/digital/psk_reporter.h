#pragma once
// Spots for the PSK Reporter network: the station's own record and the calls it reports,
// sent as IPFIX over UDP to the collector. Reports are gathered and leave at most once
// every five minutes, a call at most once in that time; the templates travel in the first
// datagrams and then once an hour, as the collector asks of every client.
#include "platform/clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QUdpSocket;

namespace zel {

struct PskrStation {
    QString call;
    QString locator;
    QString software; // program name and version
    QString antenna;
    bool operator==(const PskrStation&) const = default;
};

struct PskrSpot {
    QString call;
    quint32 frequencyHz = 0;
    QString mode;
    QString locator;
    // 1: heard on the air (a CQ sent from the macros), 2: taken from the log.
    quint8 source = 1;
    quint32 seconds = 0; // UTC, seconds since 1970
};

// The datagram's bytes: header, then the templates when asked, the station record and the
// spots. Pure, for the client and for tests.
QByteArray encodePskrDatagram(const PskrStation& station, const QList<PskrSpot>& spots, bool withTemplates,
                              quint32 exportSeconds, quint32 sequence, quint32 observationDomain);

inline constexpr quint16 kPskrPort = 4739;
inline constexpr const char* kPskrDefaultHost = "report.pskreporter.info";

class PskReporterClient : public QObject {
    Q_OBJECT
  public:
    PskReporterClient(Clock* clock, QObject* parent = nullptr);
    ~PskReporterClient() override;

    // Collector; an empty host keeps the public one.
    void setCollector(const QString& host, quint16 port = kPskrPort);
    void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }

    // Queues a report; false when it is not taken (switched off, no station call or
    // locator, or the call was reported less than five minutes ago).
    bool report(const PskrStation& station, const PskrSpot& spot);
    // Sends what is due: called by a timer of the window, and by tests with a fake clock.
    void tick();

    int pending() const { return int(queue_.size()); }
    int datagramsSent() const { return sent_; }
    int failures() const { return failures_; }
    // For the window's status line, in Spanish.
    QString statusText() const;

  signals:
    void statusChanged(const QString& text);

  private:
    void sendNow();
    void resolved(const QHostAddress& address);

    Clock* clock_;
    QUdpSocket* socket_;
    QString host_ = QString::fromLatin1(kPskrDefaultHost);
    quint16 port_ = kPskrPort;
    QHostAddress address_;
    int lookupId_ = -1;
    bool enabled_ = false;
    PskrStation station_;
    QList<PskrSpot> queue_;
    QHash<QString, qint64> lastReported_; // call -> monotonic ms
    qint64 lastSentMs_ = -1;
    qint64 templatesSentMs_ = -1;
    int templateDatagrams_ = 0;
    quint32 sequence_ = 0;
    quint32 domain_;
    int sent_ = 0;
    int failures_ = 0;
};

} // namespace zel
