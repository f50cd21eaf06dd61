#include "services/cloud/cloud_backup.h"

#include "logbook/log_opening.h"
#include "platform/settings_keys.h"
#include "platform/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace zel {

const QString kCloudNotConfigured =
    QStringLiteral("El servidor de copias de seguridad del ZEL no está configurado.");

CloudEndpoints cloudEndpointsFromSettings(SettingsStore* settings) {
    auto read = [settings](QLatin1String key) { return settings ? settings->read(key) : QString(); };
    CloudEndpoints e;
    const QString url = read(keys::kZELFtpUrl).trimmed();
    if (!url.isEmpty()) {
        e.folder = QUrl(url);
        if (!e.folder.path().endsWith(QLatin1Char('/'))) e.folder.setPath(e.folder.path() + QLatin1Char('/'));
    }
    e.user = read(keys::kZELFtpUser).trimmed();
    e.password = read(keys::kZELFtpPass);
    e.tls.caFile = read(keys::kCAFile).trimmed();
    return e;
}

QString backupPrefix(const QDateTime& local) {
    return local.toString(QStringLiteral("yyyyMMdd_HHmm_"));
}

bool isSafeClubUser(const QString& user) {
    return isBareFileName(user) && !user.contains(QLatin1String(".."));
}

bool parseBackupHeaderName(const QString& remote, QString* localHeader) {
    static const QRegularExpression form(QStringLiteral("^\\d{8}_\\d{4}_(.+\\.[zZ][lL][bB])$"));
    const QRegularExpressionMatch m = form.match(remote);
    if (!m.hasMatch()) return false;
    const QString name = m.captured(1);
    if (!isBareFileName(name) || name.startsWith(QLatin1Char('.'))) return false;
    if (localHeader) *localHeader = name;
    return true;
}

QStringList backupHeadersInListing(const QByteArray& listing) {
    QStringList out;
    for (const QByteArray& line : listing.split('\n')) {
        QString name = QString::fromUtf8(line);
        if (name.endsWith(QLatin1Char('\r'))) name.chop(1);
        // Some servers answer a name listing with the folder in front.
        if (parseBackupHeaderName(name)) out.append(name);
    }
    out.sort();
    return out;
}

bool isSameLogFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    const QFileInfo fa(a), fb(b);
    const QString da = fa.absoluteDir().canonicalPath(), db = fb.absoluteDir().canonicalPath();
    return !da.isEmpty() && da == db && fa.fileName().compare(fb.fileName(), Qt::CaseInsensitive) == 0;
}

CloudBackup::CloudBackup(SettingsStore* settings, QObject* parent)
    : QObject(parent), settings_(settings), client_(this, 2) {}

net::Limits CloudBackup::limits() const {
    net::Limits l;
    l.connectTimeoutMs = 10000;
    l.readTimeoutMs = 10000;
    l.maxReplyBytes = 256 * 1024 * 1024;
    return l;
}

QUrl CloudBackup::memberFolder(const CloudEndpoints& e, const QString& member) const {
    QUrl url = e.folder;
    url.setPath(e.folder.path() + member + QLatin1Char('/'));
    return url;
}

QString CloudBackup::refusal(const CloudEndpoints& e, const QString& member) const {
    if (!e.configured()) return kCloudNotConfigured;
    if (!isSafeClubUser(member))
        return QStringLiteral("El usuario del ZEL \"%1\" no puede usarse como carpeta de copias.")
            .arg(member);
    return {};
}

void CloudBackup::upload(const QString& member, const QString& dataPath, const QString& headerPath,
                         const QDateTime& local, std::function<void(Status)> done) {
    const CloudEndpoints e = endpoints();
    if (const QString why = refusal(e, member); !why.isEmpty()) return done(Status::failure(why));
    QByteArray files[2];
    const QString paths[2] = {dataPath, headerPath};
    for (int i = 0; i < 2; ++i) {
        QFile f(paths[i]);
        // The user reads the log's file name, not where this machine keeps it.
        if (!f.open(QIODevice::ReadOnly))
            return done(
                Status::failure(QStringLiteral("No se puede leer %1.").arg(QFileInfo(paths[i]).fileName())));
        files[i] = f.readAll();
    }
    client_.setTlsOptions(e.tls);
    const QString prefix = backupPrefix(local);
    const QUrl folder = memberFolder(e, member);
    // The data file is named after the header, as a download looks for it.
    const QString headerName = prefix + QFileInfo(headerPath).fileName();
    auto put = [e, folder, this](const QString& name, const QByteArray& data) {
        net::FtpUpload up;
        up.url = folder;
        up.url.setPath(folder.path() + name);
        up.user = e.user;
        up.password = e.password;
        up.data = data;
        up.createFolders = true;
        up.limits = limits();
        return up;
    };
    const net::FtpUpload second = put(headerName, files[1]);
    ++busy_;
    client_.ftpUpload(put(dataNameOf(headerName), files[0]), this, [this, second, done](Status first) {
        if (!first.ok()) {
            --busy_;
            return done(first);
        }
        client_.ftpUpload(second, this, [this, done](Status r) {
            --busy_;
            done(r);
        });
    });
}

void CloudBackup::list(const QString& member, std::function<void(Result<QStringList>)> done) {
    const CloudEndpoints e = endpoints();
    if (const QString why = refusal(e, member); !why.isEmpty())
        return done(Result<QStringList>::failure(why));
    client_.setTlsOptions(e.tls);
    net::FtpDownload get;
    get.url = memberFolder(e, member);
    get.user = e.user;
    get.password = e.password;
    get.namesOnly = true;
    get.limits = limits();
    ++busy_;
    client_.ftpDownload(get, this, [this, e, member, get, done](Result<QByteArray> r) {
        if (r.ok()) {
            --busy_;
            return done(Result<QStringList>::success(backupHeadersInListing(r.value())));
        }
        if (r.code() != int(net::Failure::RemoteFile)) {
            --busy_;
            return done(Result<QStringList>::failure(r.error(), r.code()));
        }
        // A member's first visit: the folder is made, and it is empty.
        net::FtpCommands mk;
        mk.url = e.folder;
        mk.user = e.user;
        mk.password = e.password;
        mk.commands = {QStringLiteral("MKD ") + member};
        mk.limits = limits();
        client_.ftpCommands(mk, this, [this, get, done](Status made) {
            if (!made.ok()) {
                --busy_;
                return done(Result<QStringList>::failure(made.error(), made.code()));
            }
            client_.ftpDownload(get, this, [this, done](Result<QByteArray> again) {
                --busy_;
                if (!again.ok()) return done(Result<QStringList>::failure(again.error(), again.code()));
                done(Result<QStringList>::success(backupHeadersInListing(again.value())));
            });
        });
    });
}

void CloudBackup::download(const QString& member, const QString& remoteHeader, const QString& logsDir,
                           std::function<void(Status)> done, std::function<void()> beforeInstall) {
    const CloudEndpoints e = endpoints();
    if (const QString why = refusal(e, member); !why.isEmpty()) return done(Status::failure(why));
    QString localHeader;
    if (!parseBackupHeaderName(remoteHeader, &localHeader))
        return done(Status::failure(
            QStringLiteral("El nombre \"%1\" no es el de una copia de seguridad.").arg(remoteHeader)));
    client_.setTlsOptions(e.tls);
    const QUrl folder = memberFolder(e, member);
    auto get = [&](const QString& name) {
        net::FtpDownload d;
        d.url = folder;
        d.url.setPath(folder.path() + name);
        d.user = e.user;
        d.password = e.password;
        d.limits = limits();
        return d;
    };
    const net::FtpDownload second = get(dataNameOf(remoteHeader));
    ++busy_;
    client_.ftpDownload(get(remoteHeader), this,
                        [this, second, logsDir, localHeader, done, beforeInstall](Result<QByteArray> header) {
                            if (!header.ok()) {
                                --busy_;
                                return done(Status::failure(header.error(), header.code()));
                            }
                            client_.ftpDownload(
                                second, this,
                                [this, logsDir, localHeader, header = header.value(), done,
                                 beforeInstall](Result<QByteArray> data) {
                                    --busy_;
                                    if (!data.ok()) return done(Status::failure(data.error(), data.code()));
                                    if (beforeInstall) beforeInstall();
                                    done(installDownloadedLog(logsDir, localHeader, header, data.value()));
                                });
                        });
}

void CloudBackup::remove(const QString& member, const QString& remoteHeader,
                         std::function<void(Status)> done) {
    const CloudEndpoints e = endpoints();
    if (const QString why = refusal(e, member); !why.isEmpty()) return done(Status::failure(why));
    if (!parseBackupHeaderName(remoteHeader))
        return done(Status::failure(
            QStringLiteral("El nombre \"%1\" no es el de una copia de seguridad.").arg(remoteHeader)));
    client_.setTlsOptions(e.tls);
    net::FtpCommands del;
    del.url = memberFolder(e, member);
    del.user = e.user;
    del.password = e.password;
    del.commands = {QStringLiteral("DELE ") + remoteHeader,
                    QStringLiteral("DELE ") + dataNameOf(remoteHeader)};
    del.limits = limits();
    ++busy_;
    client_.ftpCommands(del, this, [this, done](Status r) {
        --busy_;
        done(r);
    });
}

Status installDownloadedLog(const QString& logsDir, const QString& headerName, const QByteArray& header,
                            const QByteArray& data) {
    if (!isBareFileName(headerName))
        return Status::failure(QStringLiteral("El nombre de la copia no es válido."));
    QDir().mkpath(logsDir);
    QTemporaryDir staging(QDir(logsDir).filePath(QStringLiteral(".descarga-XXXXXX")));
    if (!staging.isValid())
        return Status::failure(
            QStringLiteral("No se puede escribir en la carpeta de los libros de guardia."));
    // The copy goes onto the files the log really opens: a header already here in another
    // letter case, and the data file the header's rule finds beside it.
    const QString foundHeader = AppPaths::findNoCase(logsDir, headerName);
    const QString localHeader = foundHeader.isEmpty() ? headerName : QFileInfo(foundHeader).fileName();
    const QString dataName = QFileInfo(dataPathForHeader(QDir(logsDir).filePath(localHeader))).fileName();
    const QString names[2] = {localHeader, dataName};
    const QByteArray* bytes[2] = {&header, &data};
    for (int i = 0; i < 2; ++i) {
        QFile f(staging.filePath(names[i]));
        if (!f.open(QIODevice::WriteOnly) || f.write(*bytes[i]) != bytes[i]->size() || !f.flush())
            return Status::failure(QStringLiteral("No se puede escribir la copia descargada."));
    }
    const OpenedLog check = readLogFiles(staging.filePath(localHeader));
    if (!check.ok)
        return Status::failure(
            QStringLiteral("La copia descargada no es un libro de guardia válido: %1").arg(check.error));
    // The data file goes first: a header never points at a data file of another copy.
    for (const QString& name : {dataName, localHeader}) {
        const QByteArray from = QFile::encodeName(staging.filePath(name));
        const QByteArray to = QFile::encodeName(QDir(logsDir).filePath(name));
        if (std::rename(from.constData(), to.constData()) != 0)
            return Status::failure(
                QStringLiteral("No se puede guardar %1 en la carpeta de los libros de guardia.").arg(name));
    }
    return succeeded();
}

} // namespace zel
