#pragma once
// Runs the network layer's blocking calls on worker threads and hands each result to a
// callback on the thread of `context` (the UI thread for a window), queued, never from
// inside the caller. A callback is dropped when its context is gone by then.
#include "platform/net/curl_transfer.h"

#include <QMutex>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <vector>

namespace zel::net {

// Cancels the call it came from; the callback then receives Failure::Cancelled.
class NetTicket {
  public:
    NetTicket() = default;
    explicit NetTicket(std::shared_ptr<CancelFlag> flag) : flag_(std::move(flag)) {}
    void cancel() const {
        if (flag_) flag_->store(true);
    }
    bool isValid() const { return bool(flag_); }

  private:
    std::shared_ptr<CancelFlag> flag_;
};

class NetClient : public QObject {
    Q_OBJECT
  public:
    explicit NetClient(QObject* parent = nullptr, int workers = 4);
    // Cancels what is in flight and waits for the workers; no callback runs afterwards.
    ~NetClient() override;

    void setTlsOptions(const TlsOptions& tls);
    TlsOptions tlsOptions() const;

    NetTicket http(const HttpRequest& request, QObject* context, std::function<void(Result<HttpReply>)> done);
    NetTicket ftpUpload(const FtpUpload& upload, QObject* context, std::function<void(Status)> done);
    NetTicket ftpDownload(const FtpDownload& download, QObject* context,
                          std::function<void(Result<QByteArray>)> done);
    NetTicket ftpCommands(const FtpCommands& commands, QObject* context, std::function<void(Status)> done);
    NetTicket smtp(const SmtpMail& mail, QObject* context, std::function<void(Status)> done);

    void cancelAll();
    // Calls started and not yet handed back.
    int pending() const;

  private:
    template <typename T>
    NetTicket start(QObject* context, std::function<Result<T>(const TlsOptions&, const CancelFlag*)> work,
                    std::function<void(Result<T>)> done);
    std::shared_ptr<CancelFlag> track();

    mutable QMutex mutex_;
    TlsOptions tls_;
    std::vector<std::weak_ptr<CancelFlag>> flags_;
    int pending_ = 0;
    QThreadPool pool_;
};

} // namespace zel::net
