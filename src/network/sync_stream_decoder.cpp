#include "network/sync_stream_decoder.h"

#include "interchange/adif_field.h"

#include <cstring>
#include <limits>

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
    // Any length of nine digits is read here; `take` refuses one above the limit by name.
    const adif_field::Header a = adif_field::readHeader(buffer_, pos, std::numeric_limits<qsizetype>::max());
    switch (a.kind) {
    case adif_field::Header::Kind::Incomplete:
        return h; // NeedMore
    case adif_field::Header::Kind::Field:
    case adif_field::Header::Kind::Marker:
        h.state = Header::State::Ok;
        h.tag = a.tag.toByteArray().toUpper();
        h.hasLength = a.kind == adif_field::Header::Kind::Field;
        h.length = a.length;
        h.end = a.end;
        return h;
    case adif_field::Header::Kind::Text:
    case adif_field::Header::Kind::Bad:
        break;
    }
    h.state = Header::State::Bad;
    return h;
}

qsizetype SyncStreamDecoder::parametersEnd(const Header& body) const {
    // Stations count the bytes of the Windows-1252 text they send, and so do most
    // programs; a few count the characters of UTF-8 text. The value always ends in
    // "<EOR>", which tells the two counts apart.
    const auto endsInEor = [this](qsizetype end) {
        return end >= 5 && qstrnicmp(buffer_.constData() + end - 5, "<EOR>", 5) == 0;
    };
    const qsizetype byBytes =
        adif_field::valueEnd(buffer_, body.end, body.length, adif_field::LengthUnit::Bytes);
    if (byBytes < 0) return -1;
    if (endsInEor(byBytes)) return byBytes;
    const QByteArrayView counted = QByteArrayView(buffer_).sliced(body.end, byBytes - body.end);
    if (!adif_field::hasNonAscii(counted)) return byBytes;
    // Each answer below stands whatever bytes come after it, so that a message comes out
    // the same however TCP cuts the stream: a count in characters that has not all
    // arrived waits, bytes that are not UTF-8 were counted as bytes.
    const adif_field::CharsEnd byChars = adif_field::utf8CharsEnd(buffer_, body.end, body.length);
    if (byChars.end >= 0) return endsInEor(byChars.end) ? byChars.end : byBytes;
    return byChars.notUtf8 ? byBytes : -1;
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
        end = parametersEnd(body);
        if (end < 0) return Next::NeedMore;
    } else {
        return dropToNextCommand(error, QStringLiteral("faltan los parámetros"));
    }
    *message = buffer_.left(end);
    buffer_.remove(0, end);
    return Next::Message;
}

} // namespace zel
