/*
 * Downloads a shared log's files from the master over FTP with libcurl and reports the outcome as
 * operator text. downloadLogFiles fetches the data (.zlg), header (.zlb) and tombstone (.zle)
 * files in turn through one curl handle, each into a QSaveFile so nothing replaces a local file
 * until every required file has arrived. LogTransferClient runs that download on a worker thread,
 * allows one at a time, and emits finished with success and error text once the thread ends.
 */
#include "network/sharing/log_transfer_client.h"

#include "network/link_error_text.h"

#include <QDir>
#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>

#include <memory>

namespace zel {

namespace {

// Returning anything other than size*count makes libcurl stop the transfer with a write error, so
// a failed disk write ends the download instead of leaving a short file.
size_t writeToFile(char* data, size_t size, size_t count, void* target) {
    auto* file = static_cast<QSaveFile*>(target);
    const qint64 bytes = qint64(size * count);
    return file->write(data, bytes) == bytes ? size * count : 0;
}

QString urlFor(const LogDownloadRequest& r, const QString& fileName) {
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(r.host.trimmed());
    url.setPort(r.port);
    url.setPath(QLatin1Char('/') + fileName);
    return url.toString(QUrl::FullyEncoded);
}

// libcurl's outcome as the failure an operator is told of.
LinkFailure failureOfTransfer(CURLcode rc, long reply) {
    // A server that turns a connection away at once answers 421 instead of its greeting.
    if (reply == 421) return LinkFailure::Busy;
    switch (rc) {
    case CURLE_COULDNT_CONNECT:
        return LinkFailure::Refused;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_URL_MALFORMAT:
        return LinkFailure::HostNotFound;
    case CURLE_OPERATION_TIMEDOUT:
        return LinkFailure::Timeout;
    case CURLE_LOGIN_DENIED:
        return LinkFailure::LoginRefused;
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return LinkFailure::FileMissing;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return LinkFailure::Cut;
    case CURLE_GOT_NOTHING:
        return LinkFailure::Closed;
    case CURLE_OUT_OF_MEMORY:
        return LinkFailure::NoResources;
    default:
        return LinkFailure::Unknown;
    }
}

// On failure the partial file is discarded, `error` holds the operator text, and `missing` (if
// given) says whether the server lacked the file; on success `missing` is left untouched.
bool fetchOne(CURL* curl, const LogDownloadRequest& r, const QString& fileName, QSaveFile& out,
              QString* error, bool* missing = nullptr) {
    if (!out.open(QIODevice::WriteOnly)) {
        *error = out.errorString();
        return false;
    }
    char message[CURL_ERROR_SIZE] = {};
    const QByteArray url = urlFor(r, fileName).toUtf8();
    const QByteArray user = r.user.toUtf8();
    const QByteArray password = r.password.toUtf8();
    // Clears the options of the previous file, since one handle is reused for every file of a
    // download.
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
    // Connects data transfers to the control connection's address rather than the one in the PASV
    // reply.
    curl_easy_setopt(curl, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(r.connectTimeoutSeconds));
    // A transfer slower than 1 byte per second for 30 seconds is aborted and reported as a
    // time-out.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out);
    const CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK) return true;
    long reply = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
    const LinkFailure failure = failureOfTransfer(rc, reply);
    *error = linkFailureText(failure, fileName);
    // Only unmapped failures are logged, with libcurl's detail, because the operator text cannot
    // carry it.
    if (failure == LinkFailure::Unknown)
        qWarning("Descarga de %s: %s", qPrintable(fileName), message[0] ? message : curl_easy_strerror(rc));
    if (missing) *missing = rc == CURLE_REMOTE_FILE_NOT_FOUND;
    out.cancelWriting();
    return false;
}

} // namespace

bool downloadLogFiles(const LogDownloadRequest& r, QString* error) {
    QString ignored;
    if (!error) error = &ignored;
    if (r.host.trimmed().isEmpty()) {
        *error = QStringLiteral("no se conoce la dirección IP del Master");
        return false;
    }
    if (!QDir().mkpath(r.logsDir)) {
        *error = QStringLiteral("no se puede crear la carpeta ") + r.logsDir;
        return false;
    }
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        *error = QStringLiteral("libcurl no se pudo iniciar");
        return false;
    }
    const QString dataName = r.remoteName + QStringLiteral(".zlg");
    const QString headerName = r.remoteName + QStringLiteral(".zlb");
    QSaveFile data(QDir(r.logsDir).filePath(dataName));
    QSaveFile header(QDir(r.logsDir).filePath(headerName));
    // The data file is fetched first; each failure below discards the files already fetched, so no
    // half-set of files is committed.
    if (!fetchOne(curl.get(), r, dataName, data, error)) return false;
    if (!fetchOne(curl.get(), r, headerName, header, error)) {
        data.cancelWriting();
        return false;
    }
    // What was deleted or moved in the log; a master that keeps none has none to give.
    const QString tombstonesName = r.remoteName + QStringLiteral(".zle");
    QSaveFile tombstones(QDir(r.logsDir).filePath(tombstonesName));
    bool missing = false;
    const bool withTombstones = fetchOne(curl.get(), r, tombstonesName, tombstones, error, &missing);
    // Only an absent tombstone file is tolerated; any other failure on it aborts the whole
    // download.
    if (!withTombstones && !missing) {
        data.cancelWriting();
        header.cancelWriting();
        return false;
    }
    // QSaveFile::commit() reports success even when the last buffered bytes could not be
    // written (a full disk), so they are flushed, and checked, first.
    if (!data.flush() || !header.flush() || !data.commit() || !header.commit() ||
        (withTombstones && (!tombstones.flush() || !tombstones.commit()))) {
        *error = QStringLiteral("no se pudo guardar el log descargado");
        return false;
    }
    return true;
}

LogTransferClient::LogTransferClient(QObject* parent) : QObject(parent) {}

// Disconnecting first keeps the finished handler from running on a client being destroyed; wait()
// blocks until the download ends.
LogTransferClient::~LogTransferClient() {
    if (worker_) {
        worker_->disconnect(this);
        worker_->wait();
        delete worker_;
    }
}

bool LogTransferClient::start(const LogDownloadRequest& request) {
    // A download already running refuses a second one.
    if (worker_) return false;
    // Shared between the worker lambda and the finished handler, so the result outlives whichever
    // finishes first.
    auto result = std::make_shared<std::pair<bool, QString>>(false, QString());
    worker_ =
        QThread::create([request, result] { result->first = downloadLogFiles(request, &result->second); });
    // The handler runs in this object's thread, so finished is emitted there rather than on the
    // worker.
    connect(worker_, &QThread::finished, this, [this, result] {
        // deleteLater, because the thread object is still delivering its own finished signal.
        worker_->deleteLater();
        worker_ = nullptr;
        emit finished(result->first, result->second);
    });
    worker_->start();
    return true;
}

} // namespace zel
