#include "platform/net/net_client.h"

#include <QPointer>

#include <algorithm>

namespace zel::net {

NetClient::NetClient(QObject* parent, int workers) : QObject(parent) {
    pool_.setMaxThreadCount(qMax(1, workers));
}

NetClient::~NetClient() {
    cancelAll();
    pool_.waitForDone();
}

void NetClient::setTlsOptions(const TlsOptions& tls) {
    QMutexLocker lock(&mutex_);
    tls_ = tls;
}

TlsOptions NetClient::tlsOptions() const {
    QMutexLocker lock(&mutex_);
    return tls_;
}

void NetClient::cancelAll() {
    QMutexLocker lock(&mutex_);
    for (const auto& weak : flags_)
        if (auto flag = weak.lock()) flag->store(true);
}

int NetClient::pending() const {
    QMutexLocker lock(&mutex_);
    return pending_;
}

std::shared_ptr<CancelFlag> NetClient::track() {
    auto flag = std::make_shared<CancelFlag>(false);
    QMutexLocker lock(&mutex_);
    flags_.erase(std::remove_if(flags_.begin(), flags_.end(), [](const auto& w) { return w.expired(); }),
                 flags_.end());
    flags_.push_back(flag);
    ++pending_;
    return flag;
}

template <typename T>
NetTicket NetClient::start(QObject* context,
                           std::function<Result<T>(const TlsOptions&, const CancelFlag*)> work,
                           std::function<void(Result<T>)> done) {
    auto flag = track();
    const TlsOptions tls = tlsOptions();
    QPointer<QObject> receiver(context ? context : this);
    pool_.start([this, flag, tls, receiver, work = std::move(work), done = std::move(done)]() mutable {
        Result<T> result = work(tls, flag.get());
        // Posted to this object, which outlives every worker (the destructor waits for
        // them); the receiver is checked on the UI thread where it lives.
        QMetaObject::invokeMethod(
            this,
            [this, receiver, done = std::move(done), result = std::move(result)]() mutable {
                {
                    QMutexLocker lock(&mutex_);
                    --pending_;
                }
                if (receiver && done) done(std::move(result));
            },
            Qt::QueuedConnection);
    });
    return NetTicket(flag);
}

NetTicket NetClient::http(const HttpRequest& request, QObject* context,
                          std::function<void(Result<HttpReply>)> done) {
    return start<HttpReply>(
        context,
        [request](const TlsOptions& tls, const CancelFlag* c) { return performHttp(request, tls, c); },
        std::move(done));
}

NetTicket NetClient::ftpUpload(const FtpUpload& upload, QObject* context, std::function<void(Status)> done) {
    return start<Done>(
        context, [upload](const TlsOptions& tls, const CancelFlag* c) { return uploadFtp(upload, tls, c); },
        std::move(done));
}

NetTicket NetClient::ftpDownload(const FtpDownload& download, QObject* context,
                                 std::function<void(Result<QByteArray>)> done) {
    return start<QByteArray>(
        context,
        [download](const TlsOptions& tls, const CancelFlag* c) { return downloadFtp(download, tls, c); },
        std::move(done));
}

NetTicket NetClient::ftpCommands(const FtpCommands& commands, QObject* context,
                                 std::function<void(Status)> done) {
    return start<Done>(
        context,
        [commands](const TlsOptions& tls, const CancelFlag* c) { return runFtpCommands(commands, tls, c); },
        std::move(done));
}

NetTicket NetClient::smtp(const SmtpMail& mail, QObject* context, std::function<void(Status)> done) {
    return start<Done>(
        context, [mail](const TlsOptions& tls, const CancelFlag* c) { return sendSmtp(mail, tls, c); },
        std::move(done));
}

} // namespace zel::net
