#include "network/connection_limits.h"

#include "network/link_error_text.h"

namespace zel {

ConnectionPool& ConnectionPool::overall() {
    // Both listeners of the program interface and the sharing listener together.
    static ConnectionPool pool(64, qint64(32) << 20);
    return pool;
}

QString refusedConnectionText(const QString& what, const ConnectionPool& pool) {
    return what + QStringLiteral(" rechazada: límite de conexiones (") +
           countedText(pool.refused(), QStringLiteral("rechazada"), QStringLiteral("rechazadas")) +
           QLatin1Char(')');
}

bool ConnectionPool::full() const {
    return connections_ >= maxConnections_ ||
           (overall_ && overall_->connections_ >= overall_->maxConnections_);
}

bool ConnectionPool::tryOpen() {
    if (full()) {
        ++refused_;
        if (overall_) ++overall_->refused_;
        return false;
    }
    ++connections_;
    if (overall_) ++overall_->connections_;
    return true;
}

void ConnectionPool::closeOne() {
    if (connections_ > 0) --connections_;
    if (overall_ && overall_->connections_ > 0) --overall_->connections_;
}

bool ConnectionPool::adjustBytes(qint64 delta) {
    bytes_ += delta;
    if (overall_) overall_->bytes_ += delta;
    return bytes_ <= maxBytes_ && (!overall_ || overall_->bytes_ <= overall_->maxBytes_);
}

} // namespace zel
