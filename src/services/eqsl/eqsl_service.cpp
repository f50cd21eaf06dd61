#include "services/eqsl/eqsl_service.h"

#include "logbook/log_columns.h"
#include "logbook/logbook.h"
#include "platform/net/failure_reason.h"

#include <QPointer>

namespace zel {

namespace {

const QString kWatchdogText =
    QStringLiteral("Error recibiendo desde eQSL, compruebe su conexión a Internet o inténtelo más tarde...");

const QString kFileFailedText =
    QStringLiteral("Error recibiendo desde eQSL: no se ha podido descargar el archivo de QSOs del buzón.");

// The largest reply taken; a mailbox bigger than this is asked for in shorter spans.
constexpr qint64 kMaxReplyBytes = 32 * 1024 * 1024;

// What the user reads when a request to eQSL failed: why, where the reason is one the user
// can act on; nothing for a cancel.
QString failureText(const Result<net::HttpReply>& r) {
    switch (net::Failure(r.code())) {
    case net::Failure::Cancelled:
        return {};
    case net::Failure::TooLarge:
        return QStringLiteral("La respuesta de eQSL supera los 32 MiB que se admiten: acorte el intervalo "
                              "de fechas y pida el buzón por partes...");
    default:
        break;
    }
    const QString reason = net::failureReason(QStringLiteral("eQSL"), r.code(), r.error());
    return reason.isEmpty() ? kWatchdogText : reason;
}

QString replyText(const net::HttpReply& reply) {
    return QString::fromUtf8(reply.body);
}

} // namespace

EqslService::EqslService(SettingsStore* settings, Logbook& logbook, QObject* parent)
    : QObject(parent), settings_(settings), logbook_(logbook), client_(this, 2) {
    retry_.setSingleShot(true);
}

net::Limits EqslService::limits(int readMs) const {
    net::Limits l;
    l.connectTimeoutMs = 10000;
    l.readTimeoutMs = readMs;
    l.totalTimeoutMs = readMs + 10000;
    l.maxReplyBytes = kMaxReplyBytes;
    return l;
}

void EqslService::began(Work work) {
    const bool was = busy_ != 0;
    busy_ |= work;
    if (!was) emit busyChanged(true);
}

void EqslService::ended(Work work) {
    const bool was = busy_ != 0;
    busy_ &= ~work;
    if (was && busy_ == 0) emit busyChanged(false);
}

void EqslService::cancelRequests() {
    retry_.stop();
    ++mailboxGeneration_;
    ++cardGeneration_;
    client_.cancelAll();
    ended(Work(Mailbox | Card));
}

bool EqslService::upload(int row, const EqslAccount& account, const QString& message) {
    const LogGrid& grid = logbook_.grid();
    if (row < 1 || row > grid.rowCount() - 2 || account.user.isEmpty()) return false;
    const LogRow cells = grid.row(row);
    const QString number = cells.value(colNumeral);
    const QString call = cells.value(colDistintivo);
    net::HttpRequest request;
    request.url = eqslUploadUrl(endpoints().service, eqslUploadAdif(cells, account, message));
    request.limits = limits(20000);
    client_.setTlsOptions(endpoints().tls);
    ++uploads_;
    client_.http(request, this, [this, number, call](Result<net::HttpReply> r) {
        --uploads_;
        if (!r.ok()) {
            // The service was not reached: nothing is marked and the panel keeps its text.
            qWarning("eQSL: %s", qPrintable(r.error()));
            emit uploadFinished();
            return;
        }
        lastReply_ = replyText(r.value());
        const EqslUploadVerdict v = evaluateEqslUpload(lastReply_);
        emit panelChanged(3, v.panel);
        if (v.kind == EqslUploadVerdict::Sent) {
            // The row may have moved or gone while the request ran.
            LogGrid& g = logbook_.grid();
            const int now = g.rowOfNumber(number);
            if (now >= 1 && now <= g.rowCount() - 2 && g.cell(colDistintivo, now) == call) {
                g.setCell(colQSLVia, now, QStringLiteral("Digital"));
                g.setCell(colEQSLEnviada, now, QStringLiteral("Y"));
                logbook_.saveInBackground();
                emit uploadMarked(now);
            }
        }
        emit uploadFinished();
    });
    return true;
}

void EqslService::loadMailbox(EqslMailbox box, const EqslAccount& account, const QDate& from,
                              const QDate& to) {
    // Outboxes are slow to make; once one was asked for, every later load waits as long.
    if (box == EqslMailbox::Salida) mailboxReadMs_ = 120000;
    const EqslEndpoints e = endpoints();
    client_.setTlsOptions(e.tls);
    net::HttpRequest request;
    request.url = eqslMailboxUrl(e.service, box, account, from, to);
    request.limits = limits(mailboxReadMs_);
    const int generation = ++mailboxGeneration_;
    began(Mailbox);
    client_.http(request, this, [this, e, generation](Result<net::HttpReply> r) {
        if (generation != mailboxGeneration_) return;
        if (!r.ok()) {
            ended(Mailbox);
            emit mailboxFailed(failureText(r), false);
            return;
        }
        const EqslMailboxVerdict v = evaluateEqslMailbox(replyText(r.value()));
        if (v.kind != EqslMailboxVerdict::FileLink) {
            ended(Mailbox);
            emit mailboxFailed(v.message, v.kind == EqslMailboxVerdict::BadLogin);
            return;
        }
        net::HttpRequest file;
        file.url = eqslFileUrl(e.service, v.link);
        file.limits = limits(mailboxReadMs_);
        client_.http(file, this, [this, generation](Result<net::HttpReply> f) {
            if (generation != mailboxGeneration_) return;
            ended(Mailbox);
            if (!f.ok()) {
                emit mailboxFailed(failureText(f), false);
                return;
            }
            // A file that did not come (an error page) is no empty mailbox: the table stays.
            if (f.value().status != 200) {
                emit mailboxFailed(kFileFailedText + QStringLiteral(" (HTTP %1)").arg(f.value().status),
                                   false);
                return;
            }
            MailboxRead read = readEqslMailboxAdif(f.value().body);
            if (!read.adif) {
                emit mailboxFailed(kFileFailedText, false);
                return;
            }
            sortMailboxNewestFirst(read.rows);
            emit mailboxLoaded(read.rows, read.error);
        });
    });
}

void EqslService::fetchCard(const MailboxRow& row, const EqslAccount& account) {
    const EqslEndpoints e = endpoints();
    client_.setTlsOptions(e.tls);
    // A new card replaces one still coming (or waiting to be asked again).
    retry_.stop();
    const int generation = ++cardGeneration_;
    began(Card);
    requestCard(eqslCardUrl(e.service, account, row), retryTimes_, generation);
}

void EqslService::requestCard(const QUrl& url, int triesLeft, int generation) {
    net::HttpRequest request;
    request.url = url;
    request.limits = limits(20000);
    client_.http(request, this, [this, url, triesLeft, generation](Result<net::HttpReply> r) {
        if (generation != cardGeneration_) return;
        if (!r.ok()) {
            ended(Card);
            if (r.code() != int(net::Failure::Cancelled)) emit cardFailed(failureText(r), false);
            return;
        }
        const EqslCardVerdict v = evaluateEqslCard(replyText(r.value()));
        if (v.kind == EqslCardVerdict::Overload && triesLeft > 0) {
            retry_.disconnect();
            connect(&retry_, &QTimer::timeout, this, [this, url, triesLeft, generation] {
                if (generation == cardGeneration_) requestCard(url, triesLeft - 1, generation);
            });
            retry_.start(retryPauseMs_);
            return;
        }
        if (v.kind != EqslCardVerdict::Image) {
            ended(Card);
            emit cardFailed(v.message, v.information);
            return;
        }
        QUrl picture = url;
        picture.setQuery(QString());
        picture.setPath(v.path.startsWith(QLatin1Char('/')) ? v.path : QLatin1Char('/') + v.path);
        net::HttpRequest get;
        get.url = picture;
        get.limits = limits(20000);
        const QString name = picture.fileName();
        client_.http(get, this, [this, name, generation](Result<net::HttpReply> p) {
            if (generation != cardGeneration_) return;
            ended(Card);
            if (!p.ok() || p.value().status != 200 || p.value().body.isEmpty()) {
                if (p.ok() || p.code() != int(net::Failure::Cancelled))
                    emit cardFailed(p.ok() ? kWatchdogText : failureText(p), false);
                return;
            }
            emit cardReady(p.value().body, name);
        });
    });
}

} // namespace zel
