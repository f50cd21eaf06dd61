// Full backup archives to restore: whatever the archive holds, nothing is written outside
// the logs folder, a refused restore leaves the folder as it was, and a restore that is
// taken changes only the files it names.
#include "fuzz_support.h"
#include "services/backup/full_backup.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>

namespace {

// Every file and folder under `root`, with the contents of the files.
QMap<QString, QByteArray> tree(const QString& root) {
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        QFile f(path);
        if (it.fileInfo().isDir())
            out.insert(rel + QLatin1Char('/'), {});
        else
            out.insert(rel, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("?"));
    }
    return out;
}

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    // A program folder with a log book and a settings file beside the logs folder.
    const QString root = fuzz::scratch() + QStringLiteral("/restore");
    QDir(root).removeRecursively();
    const QString home = root + QStringLiteral("/home");
    const QString logs = home + QStringLiteral("/logs");
    FUZZ_CHECK(QDir().mkpath(logs));
    put(home + QStringLiteral("/config.ini"), "[section 1]\r\nIndicativo=EA4ZZ\r\n");
    put(logs + QStringLiteral("/PREVIO.zlb"), "PREVIO\r\n");
    put(logs + QStringLiteral("/PREVIO.zlg"), "30\r\n2\r\n");
    const QString archive = fuzz::writeScratch(QStringLiteral("copia.zbk"), fuzz::bytesOf(data, size));

    const QMap<QString, QByteArray> before = tree(root);
    const BackupOutcome r = restoreFullBackup(archive, logs);
    const QMap<QString, QByteArray> after = tree(root);

    // Outside logs/ nothing at all has changed, nothing was added.
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("home/logs/"))) continue;
        FUZZ_CHECK(before.contains(it.key()) && before.value(it.key()) == it.value());
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        FUZZ_CHECK(after.contains(it.key()));
    if (!r.ok) {
        FUZZ_CHECK(!r.error.isEmpty());
        FUZZ_CHECK(after == before);
        return 0;
    }
    // Within logs/: only bare log file names, and every change is a file the restore names.
    QStringList restored;
    for (const QString& f : r.files)
        restored << f.toLower();
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!it.key().startsWith(QLatin1String("home/logs/"))) continue;
        const QString name = it.key().mid(10);
        FUZZ_CHECK(!name.contains(QLatin1Char('/')));
        if (name.isEmpty()) continue; // the logs folder itself
        FUZZ_CHECK(isLogBookFileName(name));
        if (before.value(it.key()) != it.value() || !before.contains(it.key()))
            FUZZ_CHECK(restored.contains(name.toLower()));
    }
    return 0;
}
