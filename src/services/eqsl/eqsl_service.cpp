#include "services/eqsl/eqsl_service.h"

#include "logbook/log_columns.h"
#include "logbook/logbook.h"

#include <QPointer>

namespace zel {

namespace {

const QString kWatchdogText =
    QStringLiteral("Error recibiendo desde eQSL, compruebe su conexión a Internet o inténtelo más tarde...");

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
    l.maxReplyBytes = 32 * 1024 * 1024;
    return l;
}

void EqslService::began() {
    if (busy_++ == 0) emit busyChanged(true);
}

void EqslService::ended() {
    if (busy_ > 0 && --busy_ == 0) emit busyChanged(false);
}

void EqslService::cancelRequests() {
    retry_.stop();
    client_.cancelAll();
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
    began();
    client_.http(request, this, [this, e](Result<net::HttpReply> r) {
        if (!r.ok()) {
            ended();
            emit mailboxFailed(r.code() == int(net::Failure::Cancelled) ? QString() : kWatchdogText, false);
            return;
        }
        const EqslMailboxVerdict v = evaluateEqslMailbox(replyText(r.value()));
        if (v.kind != EqslMailboxVerdict::FileLink) {
            ended();
            emit mailboxFailed(v.message, v.kind == EqslMailboxVerdict::BadLogin);
            return;
        }
        net::HttpRequest file;
        file.url = eqslFileUrl(e.service, v.link);
        file.limits = limits(mailboxReadMs_);
        client_.http(file, this, [this](Result<net::HttpReply> f) {
            ended();
            if (!f.ok()) {
                emit mailboxFailed(f.code() == int(net::Failure::Cancelled) ? QString() : kWatchdogText,
                                   false);
                return;
            }
            MailboxRead read = readEqslMailboxAdif(replyText(f.value()));
            sortMailboxNewestFirst(read.rows);
            emit mailboxLoaded(read.rows, read.error);
        });
    });
}

void EqslService::fetchCard(const MailboxRow& row, const EqslAccount& account) {
    const EqslEndpoints e = endpoints();
    client_.setTlsOptions(e.tls);
    began();
    requestCard(eqslCardUrl(e.service, account, row), retryTimes_);
}

void EqslService::requestCard(const QUrl& url, int triesLeft) {
    net::HttpRequest request;
    request.url = url;
    request.limits = limits(20000);
    client_.http(request, this, [this, url, triesLeft](Result<net::HttpReply> r) {
        if (!r.ok()) {
            ended();
            if (r.code() != int(net::Failure::Cancelled)) emit cardFailed(kWatchdogText, false);
            return;
        }
        const EqslCardVerdict v = evaluateEqslCard(replyText(r.value()));
        if (v.kind == EqslCardVerdict::Overload && triesLeft > 0) {
            retry_.disconnect();
            connect(&retry_, &QTimer::timeout, this,
                    [this, url, triesLeft] { requestCard(url, triesLeft - 1); });
            retry_.start(retryPauseMs_);
            return;
        }
        if (v.kind != EqslCardVerdict::Image) {
            ended();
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
        client_.http(get, this, [this, name](Result<net::HttpReply> p) {
            ended();
            if (!p.ok() || p.value().status != 200 || p.value().body.isEmpty()) {
                if (p.ok() || p.code() != int(net::Failure::Cancelled)) emit cardFailed(kWatchdogText, false);
                return;
            }
            emit cardReady(p.value().body, name);
        });
    });
}

} // namespace zel
