#include "network/sync_stream_decoder.h"

#include <cstring>

namespace zel {

namespace {

constexpr qsizetype kMaxHeader = 64;
constexpr char kCommandStart[] = "<COMMAND:";
constexpr qsizetype kCommandStartLength = sizeof(kCommandStart) - 1;

bool isBlank(char c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

qsizetype findCommandStart(const QByteArray& b, qsizetype from) {
    for (qsizetype i = b.indexOf('<', from); i >= 0; i = b.indexOf('<', i + 1)) {
        if (b.size() - i >= kCommandStartLength &&
            qstrnicmp(b.constData() + i, kCommandStart, kCommandStartLength) == 0)
            return i;
    }
    return -1;
}

} // namespace

SyncStreamDecoder::Header SyncStreamDecoder::headerAt(qsizetype pos) const {
    Header h;
    qsizetype close = -1;
    for (qsizetype k = pos + 1; k < buffer_.size(); ++k) {
        const char c = buffer_[k];
        if (c == '>') {
            close = k;
            break;
        }
        if (c == '<' || k - pos > kMaxHeader) {
            h.state = Header::State::Bad;
            return h;
        }
    }
    if (close < 0) return h; // NeedMore
    const QByteArray inside = buffer_.mid(pos + 1, close - pos - 1);
    const qsizetype colon = inside.indexOf(':');
    h.tag = (colon < 0 ? inside : inside.left(colon)).toUpper();
    h.end = close + 1;
    h.state = Header::State::Bad;
    if (colon < 0) {
        h.state = Header::State::Ok;
        return h;
    }
    QByteArray lengthText = inside.mid(colon + 1);
    const qsizetype colon2 = lengthText.indexOf(':');
    if (colon2 >= 0) lengthText.truncate(colon2);
    if (lengthText.isEmpty() || lengthText.size() > 9) return h;
    for (char c : lengthText) {
        if (c < '0' || c > '9') return h;
    }
    h.length = lengthText.toLongLong();
    h.hasLength = true;
    h.state = Header::State::Ok;
    return h;
}

SyncStreamDecoder::Next SyncStreamDecoder::dropToNextCommand(QString* error, const QString& why) {
    const qsizetype next = findCommandStart(buffer_, 1);
    if (next >= 0) {
        buffer_.remove(0, next);
    } else {
        // Keep a tail that may be the start of a "<COMMAND:" still arriving.
        const qsizetype keep = std::min<qsizetype>(buffer_.size(), kCommandStartLength - 1);
        const qsizetype lt = buffer_.lastIndexOf('<');
        buffer_ = (lt >= 0 && buffer_.size() - lt <= keep && lt > 0) ? buffer_.mid(lt) : QByteArray();
    }
    if (error) *error = why;
    return Next::Malformed;
}

SyncStreamDecoder::Next SyncStreamDecoder::next(QByteArray* message, QString* error) {
    const Next n = take(message, error);
    if (n == Next::Message) {
        unframed_ = buffer_.size();
        return n;
    }
    // A message of the largest allowed length still fits beside its two headers.
    if (unframed_ > limit_ + 256) return Next::Overflow;
    return n;
}

SyncStreamDecoder::Next SyncStreamDecoder::take(QByteArray* message, QString* error) {
    qsizetype start = 0;
    while (start < buffer_.size() && isBlank(buffer_[start]))
        ++start;
    if (start > 0) buffer_.remove(0, start);
    if (buffer_.isEmpty()) return Next::NeedMore;
    if (buffer_[0] != '<') return dropToNextCommand(error, QStringLiteral("texto fuera de un mensaje"));

    const Header command = headerAt(0);
    if (command.state == Header::State::NeedMore) return Next::NeedMore;
    if (command.state == Header::State::Bad || command.tag != "COMMAND" || !command.hasLength ||
        command.length > kMaxHeader)
        return dropToNextCommand(error, QStringLiteral("falta la orden"));
    qsizetype pos = command.end + command.length;
    while (pos < buffer_.size() && isBlank(buffer_[pos]))
        ++pos;
    if (pos >= buffer_.size()) return Next::NeedMore;
    if (buffer_[pos] != '<') return dropToNextCommand(error, QStringLiteral("faltan los parámetros"));
    const Header body = headerAt(pos);
    if (body.state == Header::State::NeedMore) return Next::NeedMore;
    qsizetype end = -1;
    if (body.state == Header::State::Ok && body.tag == "EOR" && !body.hasLength) {
        end = body.end;
    } else if (body.state == Header::State::Ok && body.tag == "PARAMETERS" && body.hasLength) {
        if (body.length > limit_)
            return dropToNextCommand(error, QStringLiteral("longitud no válida en PARAMETERS"));
        end = body.end + body.length;
        if (end > buffer_.size()) return Next::NeedMore;
    } else {
        return dropToNextCommand(error, QStringLiteral("faltan los parámetros"));
    }
    *message = buffer_.left(end);
    buffer_.remove(0, end);
    return Next::Message;
}

} // namespace zel
