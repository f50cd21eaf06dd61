#pragma once
// Limits on what the program's listeners let other hosts hold: a number of connections
// per listener and for the whole program, and the bytes of unfinished messages they
// keep buffered. A listener refuses a connection beyond the limit and counts it, so
// a flood of connections costs a status text, never the file handles or the memory.
#include <QString>
#include <QtGlobal>

#include <memory>

namespace zel {

class ConnectionPool {
  public:
    ConnectionPool(int maxConnections, qint64 maxBytes, ConnectionPool* overall = nullptr)
        : maxConnections_(maxConnections), maxBytes_(maxBytes), overall_(overall) {}

    // Every listener of the program together.
    static ConnectionPool& overall();

    // False (and counted as refused) when this pool or the overall one is full.
    bool tryOpen();
    // tryOpen() would refuse.
    bool full() const;
    void closeOne();
    // Bytes buffered by one connection grew (or shrank) by `delta`; false when this
    // pool or the overall one is now over its byte limit.
    bool adjustBytes(qint64 delta);

    int connections() const { return connections_; }
    qint64 bytes() const { return bytes_; }
    int refused() const { return refused_; }
    int maxConnections() const { return maxConnections_; }
    qint64 maxBytes() const { return maxBytes_; }
    void setLimits(int maxConnections, qint64 maxBytes) {
        maxConnections_ = maxConnections;
        maxBytes_ = maxBytes;
    }

  private:
    int maxConnections_;
    qint64 maxBytes_;
    ConnectionPool* overall_;
    int connections_ = 0;
    qint64 bytes_ = 0;
    int refused_ = 0;
};

using SharedConnectionPool = std::shared_ptr<ConnectionPool>;

// Panel 5 when `pool` turned a connection away: `what` names it ("Conexión API").
QString refusedConnectionText(const QString& what, const ConnectionPool& pool);

} // namespace zel
