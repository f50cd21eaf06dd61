/*
 * Sends reception reports to a collector as IPFIX (version 10) datagrams over UDP. report() drops
 * spots of a call already reported within five minutes, queues the rest and calls tick(). tick()
 * waits out the same five-minute pace between datagrams and resolves the collector, either as a
 * literal address or through an asynchronous lookup that re-enters tick() via resolved().
 * sendNow() then packs as many queued spots as fit into one datagram. Templates go into the first
 * three successful sends and again once an hour.
 */
#include "radio/digital/psk_reporter.h"

#include <QHostInfo>
#include <QRandomGenerator>
#include <QUdpSocket>
#include <QtEndian>

namespace zel {

namespace {

// Written after every enterprise-specific field specifier.
constexpr quint32 kEnterprise = 30351;
// These serve as template IDs and also as set IDs of the data sets they describe.
constexpr quint16 kReceiverTemplate = 0x9992;
constexpr quint16 kSenderTemplate = 0x9993;
// Both the per-call pace in report() and the gap between datagrams in tick() use this.
constexpr qint64 kPaceMs = 5 * 60 * 1000;
constexpr qint64 kTemplateMs = 60 * 60 * 1000;
constexpr int kTemplateDatagramsAtStart = 3;
// Well under the path MTU, so a datagram is never fragmented on its way.
constexpr int kMaxDatagram = 1400;

void u8(QByteArray& b, quint8 v) {
    b.append(char(v));
}
void u16(QByteArray& b, quint16 v) {
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}
void u32(QByteArray& b, quint32 v) {
    u16(b, quint16(v >> 16));
    u16(b, quint16(v & 0xFFFF));
}
// Overwrites the two bytes at `at` in place, big-endian.
void setLength(QByteArray& b, qsizetype at, qsizetype length) {
    qToBigEndian(quint16(length), b.data() + at);
}

// IPFIX variable-length string: one length byte (the long form is never needed, values
// are cut to 254 bytes).
void text(QByteArray& b, const QString& s) {
    QByteArray utf8 = s.toUtf8();
    if (utf8.size() > 254) utf8.truncate(254);
    u8(b, quint8(utf8.size()));
    b.append(utf8);
}

// With enterprise set, the specifier is id | 0x8000, the length, then the enterprise number (8
// bytes); without it, 4 bytes. A length of 0xFFFF marks a variable-length field.
void field(QByteArray& b, quint16 id, quint16 length, bool enterprise = true) {
    u16(b, enterprise ? quint16(0x8000 | id) : id);
    u16(b, length);
    if (enterprise) u32(b, kEnterprise);
}

// Opens a set; closes it with padding to four bytes and its length.
qsizetype openSet(QByteArray& b, quint16 id) {
    const qsizetype at = b.size();
    u16(b, id);
    u16(b, 0);
    return at;
}
void closeSet(QByteArray& b, qsizetype at) {
    // For example, a 4-byte set header followed by 13 bytes of records gets 3 zero bytes, and its
    // length becomes 20.
    while ((b.size() - at) % 4)
        b.append('\0');
    setLength(b, at + 2, b.size() - at);
}

// The order must match the sender template's fields: 1, 5 (4 bytes), 10, 11 (1 byte), 3 and 150 (4
// bytes).
QByteArray spotRecord(const PskrSpot& s) {
    QByteArray r;
    text(r, s.call);
    u32(r, s.frequencyHz);
    text(r, s.mode);
    u8(r, s.source);
    text(r, s.locator);
    u32(r, s.seconds);
    return r;
}

} // namespace

QByteArray encodePskrDatagram(const PskrStation& station, const QList<PskrSpot>& spots, bool withTemplates,
                              quint32 exportSeconds, quint32 sequence, quint32 observationDomain) {
    QByteArray b;
    // Message header: version, a length patched at the end, export time, sequence number and
    // observation domain.
    u16(b, 0x000A);
    u16(b, 0);
    u32(b, exportSeconds);
    u32(b, sequence);
    u32(b, observationDomain);
    if (withTemplates) {
        // Template ID, a field count of 4 and a scope count of 1, so the first field listed is the
        // scope.
        qsizetype at = openSet(b, 3); // options template: the receiver
        u16(b, kReceiverTemplate);
        u16(b, 4);
        u16(b, 1); // scope: the receiver's call
        field(b, 2, 0xFFFF);
        field(b, 4, 0xFFFF);
        field(b, 8, 0xFFFF);
        field(b, 9, 0xFFFF);
        closeSet(b, at);
        at = openSet(b, 2); // template: the senders heard
        u16(b, kSenderTemplate);
        u16(b, 6);
        field(b, 1, 0xFFFF);
        field(b, 5, 4);
        field(b, 10, 0xFFFF);
        field(b, 11, 1);
        field(b, 3, 0xFFFF);
        field(b, 150, 4, false); // flowStartSeconds
        closeSet(b, at);
    }
    // The receiver record goes out in every datagram, even one with no spots.
    qsizetype at = openSet(b, kReceiverTemplate);
    text(b, station.call);
    text(b, station.locator);
    text(b, station.software);
    text(b, station.antenna);
    closeSet(b, at);
    if (!spots.isEmpty()) {
        at = openSet(b, kSenderTemplate);
        for (const PskrSpot& s : spots)
            b.append(spotRecord(s));
        closeSet(b, at);
    }
    setLength(b, 2, b.size());
    return b;
}

PskReporterClient::PskReporterClient(Clock* clock, QObject* parent)
    : QObject(parent), clock_(clock), socket_(new QUdpSocket(this)),
      domain_(QRandomGenerator::global()->generate()) {}

PskReporterClient::~PskReporterClient() {
    if (lookupId_ >= 0) QHostInfo::abortHostLookup(lookupId_);
}

void PskReporterClient::setCollector(const QString& host, quint16 port) {
    // Clearing the address makes the next tick() resolve the new host.
    host_ = host.trimmed().isEmpty() ? QString::fromLatin1(kPskrDefaultHost) : host.trimmed();
    port_ = port;
    address_ = QHostAddress();
}

void PskReporterClient::setEnabled(bool on) {
    enabled_ = on;
    // Turning reporting off drops the spots still waiting.
    if (!on) queue_.clear();
    emit statusChanged(statusText());
}

bool PskReporterClient::report(const PskrStation& station, const PskrSpot& spot) {
    if (!enabled_ || station.call.trimmed().isEmpty() || station.locator.trimmed().isEmpty() ||
        spot.call.trimmed().isEmpty())
        return false;
    const qint64 now = clock_->monotonicMs();
    const QString call = spot.call.trimmed().toUpper();
    auto last = lastReported_.constFind(call);
    // Calls are compared trimmed and upper-cased; only an accepted spot restarts its call's five
    // minutes.
    if (last != lastReported_.constEnd() && now - *last < kPaceMs) return false;
    lastReported_.insert(call, now);
    station_ = station;
    queue_.append(spot);
    tick();
    // A spot the pacing holds back is shown waiting until its turn comes.
    if (!queue_.isEmpty()) emit statusChanged(statusText());
    return true;
}

void PskReporterClient::tick() {
    if (!enabled_ || queue_.isEmpty()) return;
    const qint64 now = clock_->monotonicMs();
    // A negative lastSentMs_ means nothing has been sent yet.
    if (lastSentMs_ >= 0 && now - lastSentMs_ < kPaceMs) return;
    if (address_.isNull()) {
        QHostAddress literal;
        if (literal.setAddress(host_)) {
            address_ = literal;
        } else {
            // Only one lookup runs at a time. After a failed lookup the address stays null, so a
            // later tick() tries again.
            if (lookupId_ < 0)
                lookupId_ = QHostInfo::lookupHost(host_, this, [this](const QHostInfo& info) {
                    lookupId_ = -1;
                    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
                        ++failures_;
                        emit statusChanged(statusText());
                        return;
                    }
                    resolved(info.addresses().first());
                });
            return;
        }
    }
    sendNow();
}

void PskReporterClient::resolved(const QHostAddress& address) {
    address_ = address;
    tick();
}

void PskReporterClient::sendNow() {
    const qint64 now = clock_->monotonicMs();
    // Templates are sent while fewer than three template datagrams have gone out, or once an hour
    // has passed since the last one.
    const bool templates = templateDatagrams_ < kTemplateDatagramsAtStart || templatesSentMs_ < 0 ||
                           now - templatesSentMs_ >= kTemplateMs;
    // As many spots as fit; the rest wait for the next turn.
    QList<PskrSpot> batch;
    // Base is the datagram size without spots, plus 4 bytes for the sender set header. The first
    // spot is always taken even when it exceeds kMaxDatagram, so the loop always makes progress.
    const int base = int(encodePskrDatagram(station_, {}, templates, 0, 0, 0).size()) + 4;
    int size = base;
    while (!queue_.isEmpty() &&
           (batch.isEmpty() || size + spotRecord(queue_.first()).size() <= kMaxDatagram)) {
        size += int(spotRecord(queue_.first()).size());
        batch.append(queue_.takeFirst());
    }
    const QByteArray datagram = encodePskrDatagram(
        station_, batch, templates, quint32(clock_->nowUtc().toSecsSinceEpoch()), sequence_, domain_);
    // Set before the write, so a failed send also waits a full pace. The batch has left the queue
    // either way.
    lastSentMs_ = now;
    if (socket_->writeDatagram(datagram, address_, port_) != datagram.size()) {
        ++failures_;
    } else {
        ++sent_;
        // Both the spots and the receiver record count, so a batch of 3 spots advances the
        // sequence by 4.
        sequence_ += quint32(batch.size()) + 1; // data records in this message
        if (templates) {
            ++templateDatagrams_;
            templatesSentMs_ = now;
        }
    }
    emit statusChanged(statusText());
}

QString PskReporterClient::statusText() const {
    if (!enabled_) return QStringLiteral("PSKReporter desactivado");
    QString s = QStringLiteral("PSKReporter: %1 envíos").arg(sent_);
    if (failures_ > 0) s += QStringLiteral(", %1 fallidos").arg(failures_);
    if (!queue_.isEmpty()) s += QStringLiteral(", %1 en espera").arg(queue_.size());
    return s;
}

} // namespace zel
