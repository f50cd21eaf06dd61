/*
 * Writes and reads the full backup archive with libzip. createFullBackup reads every log file into
 * memory, builds the ZIP inside an in-memory libzip source, reads those bytes back and hands them
 * to saveAtomically. restoreFullBackup validates the archive and unpacks each log entry, within
 * size limits, into a temporary folder inside the logs folder. It then lets the caller's check
 * inspect the staged files and renames them over their targets, keeping the old files aside so
 * that a failed rename can be undone. The helpers wrap libzip error texts and handles, plus the
 * POSIX calls for linking, syncing and renaming.
 */
#include "services/backup/full_backup.h"

#include "logbook/log_files.h"
#include "platform/app_paths.h"
#include "platform/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zip.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace zel {

namespace {

// An archive without entries is only its end-of-central-directory record; libzip writes
// nothing at all for one, so it is spelled out here.
QByteArray emptyZip() {
    // The 4-byte signature plus 18 zero bytes makes the 22-byte record: no entries, an empty
    // central directory at offset zero and no comment.
    QByteArray b("PK\x05\x06", 4);
    b.append(18, '\0');
    return b;
}

// libzip's text for an error object, decoded from the local 8-bit encoding.
QString zipErrorText(zip_error_t* e) {
    return QString::fromLocal8Bit(zip_error_strerror(e));
}

// zip_open reports only a bare code, so a temporary error object is built from it, read and
// released.
QString zipErrorText(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString t = zipErrorText(&e);
    zip_error_fini(&e);
    return t;
}

// Wraps a detail in the Spanish message for an unreadable archive, which also says that nothing
// was restored.
QString damaged(const QString& detail) {
    return QStringLiteral("La copia de seguridad está dañada o no es una copia de seguridad válida (") +
           detail + QStringLiteral("). No se ha recuperado nada.");
}

// zip_discard closes without writing, so an archive abandoned by an early return leaves nothing
// behind. The success path releases its holder after zip_close.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// Closes an entry opened by zip_fopen_index when the unique_ptr goes out of scope.
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// flush moves Qt's buffer to the descriptor and fsync moves it to the disk. If either fails, the
// result is false.
bool syncFile(QFile& f) {
    return f.flush() && ::fsync(f.handle()) == 0;
}

// Hard link when the file system allows it, a copy otherwise: the previous file must
// survive until every replacement is done.
bool keepPrevious(const QString& target, const QString& keptPath) {
    // link fails when keptPath already exists or the file system has no hard links; a full copy is
    // made instead.
    if (::link(QFile::encodeName(target).constData(), QFile::encodeName(keptPath).constData()) == 0)
        return true;
    return QFile::copy(target, keptPath);
}

bool replaceFile(const QString& from, const QString& to) {
    // On POSIX, std::rename replaces an existing `to` in one step. Both paths are in the file
    // system's encoding.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

// For example, a short format "dd/MM/yy" has no "yyyy", so it becomes "dd/MM/yyyy". The stamp
// "DD/MM/YYYY HH:mm:ss" then ends up as "CopiaSeguridad_DDMMYYYY_HHmmss.zbk".
QString proposedBackupName(const QDateTime& local, const QLocale& locale) {
    QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    if (!dateFormat.contains(QStringLiteral("yyyy")))
        dateFormat.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    QString stamp = locale.toString(local.date(), dateFormat) + QLatin1Char(' ') +
                    locale.toString(local.time(), QStringLiteral("HH:mm:ss"));
    // Removing slashes and colons keeps the stamp free of path separators and of characters some
    // file systems refuse.
    stamp.remove(QLatin1Char('/'));
    stamp.remove(QLatin1Char(':'));
    stamp.replace(QLatin1Char(' '), QLatin1Char('_'));
    return QStringLiteral("CopiaSeguridad_") + stamp + QStringLiteral(".zbk");
}

bool isLogBookFileName(const QString& name) {
    return name.endsWith(QStringLiteral(".zlb"), Qt::CaseInsensitive) ||
           name.endsWith(QStringLiteral(".zlg"), Qt::CaseInsensitive);
}

// Each lastIndexOf gives -1 when that slash is absent, so with neither slash cut+1 is 0 and the
// whole name is kept. "logs/sub\\A.zlb" gives "A.zlb". isBareFileName decides whether the result
// is refused.
QString bareEntryName(const QString& entryName) {
    const qsizetype cut =
        std::max(entryName.lastIndexOf(QLatin1Char('/')), entryName.lastIndexOf(QLatin1Char('\\')));
    const QString name = entryName.mid(cut + 1);
    return isBareFileName(name) ? name : QString();
}

BackupOutcome createFullBackup(const QString& logsDir, const QString& archivePath) {
    BackupOutcome out;
    const QDir dir(logsDir);
    QStringList names;
    // Hidden files are included, subfolders are not entered, the list is sorted by name, and only
    // .zlb and .zlg files are kept.
    for (const QString& n : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (isLogBookFileName(n)) names << n;
    }
    // Every file is read first, so a log that cannot be read stops the backup before
    // anything is written.
    QList<QByteArray> contents;
    for (const QString& n : names) {
        QFile f(dir.filePath(n));
        if (!f.open(QIODevice::ReadOnly)) {
            out.error = QStringLiteral("No se pudo leer ") + n + QStringLiteral(": ") + f.errorString();
            return out;
        }
        contents << f.readAll();
    }

    QByteArray archive;
    // With no logs, the hand-built empty archive is used, because libzip would produce no bytes.
    if (names.isEmpty()) {
        archive = emptyZip();
    } else {
        zip_error_t ze;
        zip_error_init(&ze);
        // An empty, growable buffer source that the archive is written into.
        zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &ze);
        if (!buffer) {
            out.error = zipErrorText(&ze);
            zip_error_fini(&ze);
            return out;
        }
        // Without the extra reference, zip_close would free the buffer; holder drops the last
        // reference on every return.
        zip_source_keep(buffer); // read back after zip_close
        std::unique_ptr<zip_source_t, void (*)(zip_source_t*)> holder(buffer, zip_source_free);
        // ZIP_TRUNCATE starts an empty archive in the buffer.
        zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &ze);
        if (!za) {
            out.error = zipErrorText(&ze);
            zip_error_fini(&ze);
            return out;
        }
        zip_error_fini(&ze);
        ZipPtr zipHolder(za);
        for (int i = 0; i < names.size(); ++i) {
            // The source points at contents[i], which stays alive until the end of the function,
            // past the zip_close that reads it.
            zip_source_t* s =
                zip_source_buffer(za, contents[i].constData(), zip_uint64_t(contents[i].size()), 0);
            const QByteArray entry = names[i].toUtf8();
            // A failed zip_file_add leaves the source with the caller, so it is freed here; on
            // success the archive owns it.
            const zip_int64_t idx = s ? zip_file_add(za, entry.constData(), s, ZIP_FL_ENC_GUESS) : -1;
            if (idx < 0) {
                if (s) zip_source_free(s);
                out.error = QString::fromLocal8Bit(zip_strerror(za));
                return out;
            }
            // libzip defaults to level 9, several times slower than zlib's own default for
            // a few percent of a log's size.
            zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, 6);
        }
        // zip_close compresses and writes every entry into the buffer. On success it frees za, so
        // the holder is released to avoid a second discard; on failure za is still open and the
        // holder discards it.
        if (zip_close(za) != 0) {
            out.error = QString::fromLocal8Bit(zip_strerror(za));
            return out;
        }
        zipHolder.release();
        // The same buffer is reopened for reading and copied in 64 KiB chunks. A read returns 0 at
        // the end and a negative value on error.
        if (zip_source_open(buffer) != 0) {
            out.error = zipErrorText(zip_source_error(buffer));
            return out;
        }
        char chunk[65536];
        zip_int64_t got;
        while ((got = zip_source_read(buffer, chunk, sizeof chunk)) > 0)
            archive.append(chunk, qsizetype(got));
        zip_source_close(buffer);
        if (got < 0) {
            out.error = zipErrorText(zip_source_error(buffer));
            return out;
        }
    }
    QString error;
    // The finished archive is written in one atomic save, so an existing file at archivePath is
    // either replaced whole or left as it was.
    if (!saveAtomically(archivePath, archive, &error)) {
        out.error = error;
        return out;
    }
    out.ok = true;
    out.files = names;
    return out;
}

// The header is read first, then the data, and the data must also be a log grid dump. An empty
// error text is replaced by a Spanish fallback.
QString checkLogBookFiles(const QString& headerPath, const QString& dataPath) {
    const HeaderLoadResult h = readHeader(headerPath);
    if (!h.ok) return h.error.isEmpty() ? QStringLiteral("cabecera ilegible") : h.error;
    const GridLoadResult d = loadGridDump(dataPath);
    if (!d.ok) return d.error.isEmpty() ? QStringLiteral("datos ilegibles") : d.error;
    if (!isLogGridDump(d.dump)) return QStringLiteral("los datos no son de un libro de guardia");
    return {};
}

BackupOutcome restoreFullBackup(const QString& archivePath, const QString& logsDir, const RestoreCheck& check,
                                const RestoreLimits& limits) {
    BackupOutcome out;
    // A truncated file that libzip would take for a new, empty archive.
    if (QFileInfo(archivePath).size() < 22) {
        out.error = damaged(QStringLiteral("archivo demasiado corto"));
        return out;
    }
    int code = 0;
    // ZIP_CHECKCONS asks libzip for extra consistency checks while opening; ZIP_RDONLY opens
    // without write access.
    zip_t* raw = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!raw) {
        out.error = damaged(zipErrorText(code));
        return out;
    }
    ZipPtr za(raw);
    const zip_int64_t count = zip_get_num_entries(raw, 0);
    // A negative count means libzip could not count the entries.
    if (count < 0 || count > limits.maxEntries) {
        out.error = damaged(QStringLiteral("demasiadas entradas"));
        return out;
    }

    // The staging folder sits inside the logs folder, so every move is a rename within
    // one file system; its leading dot keeps it out of the log list.
    QTemporaryDir staging(QDir(logsDir).filePath(QStringLiteral(".restauracion-XXXXXX")));
    if (!staging.isValid()) {
        out.error = QStringLiteral("No se pudo preparar la recuperación en ") + logsDir +
                    QStringLiteral(": ") + staging.errorString();
        return out;
    }
    QHash<QString, QString> staged;  // bare name -> staged file
    QHash<QString, QString> byLower; // one entry per name, whatever its case
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // An entry without a name cannot be placed, so the whole archive is treated as damaged.
        if (zip_stat_index(raw, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            out.error = damaged(QString::fromLocal8Bit(zip_strerror(raw)));
            return out;
        }
        const QString entryName = QString::fromUtf8(st.name);
        const QString name = bareEntryName(entryName);
        // Folder entries (ending in "/") are dropped silently; any other unusable entry is
        // reported in skipped.
        if (name.isEmpty() || !isLogBookFileName(name)) {
            if (!entryName.endsWith(QLatin1Char('/'))) out.skipped << entryName;
            continue;
        }
        // The first entry of a name wins. If "Log.zlb" is followed by "log.ZLB", the second is
        // skipped.
        if (byLower.contains(name.toLower())) {
            out.skipped << entryName;
            continue;
        }
        // The declared size is checked before anything is read; the actual byte count is checked
        // below.
        if ((st.valid & ZIP_STAT_SIZE) && qint64(st.size) > limits.maxEntryBytes) {
            out.error = QStringLiteral("La copia de seguridad contiene un archivo demasiado grande (") +
                        name + QStringLiteral("). No se ha recuperado nada.");
            return out;
        }
        std::unique_ptr<zip_file_t, ZipFileCloser> zf(zip_fopen_index(raw, zip_uint64_t(i), 0));
        if (!zf) {
            out.error = damaged(name + QStringLiteral(": ") + QString::fromLocal8Bit(zip_strerror(raw)));
            return out;
        }
        // Staged files are named by entry index, so no archive name ever becomes part of a path.
        const QString stagedPath = staging.filePath(QString::number(i));
        QFile f(stagedPath);
        if (!f.open(QIODevice::WriteOnly)) {
            out.error = QStringLiteral("No se pudo preparar la recuperación: ") + f.errorString();
            return out;
        }
        qint64 entryBytes = 0;
        char chunk[65536];
        zip_int64_t got;
        // The sizes an archive declares are not trusted: the bytes are counted as they come.
        while ((got = zip_fread(zf.get(), chunk, sizeof chunk)) > 0) {
            entryBytes += got;
            total += got;
            // maxEntryBytes limits one entry; maxTotalBytes limits all entries together, counted
            // across the loop.
            if (entryBytes > limits.maxEntryBytes || total > limits.maxTotalBytes) {
                out.error = QStringLiteral("La copia de seguridad contiene un archivo demasiado grande (") +
                            name + QStringLiteral("). No se ha recuperado nada.");
                return out;
            }
            if (f.write(chunk, got) != got) {
                out.error = QStringLiteral("No se pudo preparar la recuperación: ") + f.errorString();
                return out;
            }
        }
        if (got < 0) { // includes a CRC that does not match
            out.error = damaged(name + QStringLiteral(": ") +
                                QString::fromLocal8Bit(zip_error_strerror(zip_file_get_error(zf.get()))));
            return out;
        }
        // Each staged file reaches the disk before any log is replaced.
        if (!syncFile(f)) {
            out.error = QStringLiteral("No se pudo preparar la recuperación: ") + f.errorString();
            return out;
        }
        f.close();
        staged.insert(name, stagedPath);
        byLower.insert(name.toLower(), name);
    }
    // The archive is closed before the check runs and before any file is moved.
    za.reset();

    // The check sees each bare name mapped to its staged path. A refusal returns here, before any
    // file in logsDir is touched.
    if (check) {
        const QString refusal = check(staged);
        if (!refusal.isEmpty()) {
            out.error = refusal;
            return out;
        }
    }

    // Each staged file replaces its target in one rename; the previous file is kept
    // aside until all are in place.
    struct Done {
        QString target;
        QString kept; // empty when the target did not exist
    };
    QList<Done> done;
    // Walks the replaced files newest first: a file that had no previous version is removed,
    // otherwise the kept file is renamed back over the target.
    auto rollBack = [&] {
        for (qsizetype k = done.size() - 1; k >= 0; --k) {
            if (done[k].kept.isEmpty())
                QFile::remove(done[k].target);
            else
                replaceFile(done[k].kept, done[k].target);
        }
    };
    // The kept files live in the staging folder, on the same file system as the logs, so putting
    // them back is a rename.
    const QString keptDir = staging.filePath(QStringLiteral("anteriores"));
    QDir().mkpath(keptDir);
    QStringList names = staged.keys();
    // Sorting gives a fixed order of replacement.
    names.sort();
    for (const QString& name : names) {
        // A file that exists under another case is replaced under its own spelling: archive
        // "LOG.zlb" over folder "log.zlb" writes to "log.zlb".
        const QString existing = AppPaths::findNoCase(logsDir, name);
        const QString target = existing.isEmpty() ? QDir(logsDir).filePath(name) : existing;
        Done d{target, {}};
        if (!existing.isEmpty()) {
            d.kept = QDir(keptDir).filePath(name);
            // The previous file is kept aside before the rename replaces the target, so it can
            // still be reached for the rollback.
            if (!keepPrevious(target, d.kept)) {
                rollBack();
                out.error = QStringLiteral("No se pudo recuperar ") + name +
                            QStringLiteral(". No se ha cambiado nada.");
                return out;
            }
        }
        if (!replaceFile(staged.value(name), target)) {
            rollBack();
            out.error =
                QStringLiteral("No se pudo recuperar ") + name + QStringLiteral(". No se ha cambiado nada.");
            return out;
        }
        // An entry is recorded only after its rename succeeds, so rollBack touches only targets
        // that were actually replaced.
        done << d;
    }
    out.ok = true;
    out.files = names;
    return out;
}

} // namespace zel
