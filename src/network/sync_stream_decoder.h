#pragma once
// Cuts a TCP byte stream into sync messages by their own structure: the command token,
// then either "<EOR>" or the "parameters" token with its declared length. A message may
// arrive in pieces or several in one read; each comes out whole, once.
#include <QByteArray>
#include <QString>

namespace zel {

class SyncStreamDecoder {
  public:
    enum class Next {
        NeedMore,  // no whole message buffered yet
        Message,   // `message` holds one
        Malformed, // bytes that cannot start a message were dropped; `error` says why
        Overflow,  // more than the limit buffered without a message: drop the connection
    };

    explicit SyncStreamDecoder(qsizetype limit = 1 << 20) : limit_(limit) {}

    void append(const QByteArray& bytes) {
        buffer_ += bytes;
        unframed_ += bytes.size();
    }
    Next next(QByteArray* message, QString* error);
    qsizetype buffered() const { return buffer_.size(); }
    void clear() {
        buffer_.clear();
        unframed_ = 0;
    }

  private:
    struct Header {
        enum class State { NeedMore, Bad, Ok } state = State::NeedMore;
        QByteArray tag; // upper case
        bool hasLength = false;
        qsizetype length = 0;
        qsizetype end = 0; // index just past ">"
    };
    Header headerAt(qsizetype pos) const;
    // Where the parameters value ends, its length counted in bytes or in UTF-8
    // characters; -1 while it has not all arrived.
    qsizetype parametersEnd(const Header& body) const;
    Next dropToNextCommand(QString* error, const QString& why);
    Next take(QByteArray* message, QString* error);

    QByteArray buffer_;
    qsizetype limit_;
    // Bytes received since the last whole message, garbage that was dropped included.
    qsizetype unframed_ = 0;
};

} // namespace zel
