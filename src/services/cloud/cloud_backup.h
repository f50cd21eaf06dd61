#pragma once
// Copies of log books on the club's FTP server: each copy is the header and the data file
// under a "YYYYMMDD_HHMM_" prefix in the member's folder. The names that come back from the
// server become local file names, so only that exact form with a bare name is accepted, and
// a download replaces the local pair only once both files arrived and read as a log.
#include "logbook/log_files.h"
#include "platform/app_paths.h"
#include "platform/net/net_client.h"

#include <QDateTime>
#include <QObject>
#include <QUrl>

namespace zel {

class SettingsStore;

struct CloudEndpoints {
    QUrl folder; // the folder that holds one folder per member, ending in "/"
    QString user;
    QString password;
    net::TlsOptions tls;
    bool configured() const { return folder.isValid() && !folder.host().isEmpty(); }
};
// `ZELFtpUrl`, `ZELFtpUser`, `ZELFtpPass` (no built-in account) and the shared `CAFile`.
CloudEndpoints cloudEndpointsFromSettings(SettingsStore* settings);

extern const QString kCloudNotConfigured;

// "YYYYMMDD_HHMM_" of the local time of the upload.
QString backupPrefix(const QDateTime& local);
// A club user name that can be a folder name: not empty, no separator, no "..", no
// control character.
bool isSafeClubUser(const QString& user);
// "YYYYMMDD_HHMM_NAME.zlb" (any case of the extension) with a bare NAME: true, and the
// local header name NAME.zlb.
bool parseBackupHeaderName(const QString& remote, QString* localHeader = nullptr);
// The header copies of a folder listing (one name a line), sorted; anything else is left out.
QStringList backupHeadersInListing(const QByteArray& listing);
// The same file of the same folder, the name compared without case (as logs are opened).
bool isSameLogFile(const QString& a, const QString& b);

class CloudBackup : public QObject {
    Q_OBJECT
  public:
    explicit CloudBackup(SettingsStore* settings, QObject* parent = nullptr);

    CloudEndpoints endpoints() const { return cloudEndpointsFromSettings(settings_); }

    // Stores the data file, then the header file, as prefix + the header's name (and its
    // data partner's name, see dataNameOf) in `member`'s folder (made when missing).
    void upload(const QString& member, const QString& dataPath, const QString& headerPath,
                const QDateTime& local, std::function<void(Status)> done);
    // The member's header copies; the folder is made when it does not exist yet.
    void list(const QString& member, std::function<void(Result<QStringList>)> done);
    // Both files of copy `remoteHeader` into `logsDir` as NAME.zlb and NAME.zlg, replacing
    // files of those names only once both arrived and read as a log book. `beforeInstall`
    // runs just before the files are replaced (the open log's pending saves are finished).
    void download(const QString& member, const QString& remoteHeader, const QString& logsDir,
                  std::function<void(Status)> done, std::function<void()> beforeInstall = {});
    void remove(const QString& member, const QString& remoteHeader, std::function<void(Status)> done);
    bool busy() const { return busy_ > 0; }

  private:
    QUrl memberFolder(const CloudEndpoints& e, const QString& member) const;
    net::Limits limits() const;
    // Checks the account and the names; empty when the step may go on.
    QString refusal(const CloudEndpoints& e, const QString& member) const;

    SettingsStore* settings_;
    net::NetClient client_;
    int busy_ = 0;
};

// Writes a downloaded pair into `logsDir` as `headerName` and its data partner: both go to
// a temporary folder beside the logs, are read as a log book, then renamed over the old
// pair one after the other.
Status installDownloadedLog(const QString& logsDir, const QString& headerName, const QByteArray& header,
                            const QByteArray& data);

} // namespace zel
