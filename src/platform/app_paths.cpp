/*
 * Resolves where the program keeps its files. fromArguments picks the home folder from a --home
 * argument, then ZEL_HOME, then the XDG data folder, and the other methods build paths under it.
 * Names are matched ignoring case through findNoCase, so an existing file spelled in another case
 * is reused. dataFile also searches the data folders after home, and ensureHome creates home with
 * owner-only access, plus its logs folder.
 */
#include "platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace zel {

AppPaths AppPaths::fromArguments(const QStringList& args) {
    QString home;
    // Only the first --home counts, and a --home with no value after it is ignored.
    for (int i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--home")) {
            home = args[i + 1];
            break;
        }
    }
    if (home.isEmpty()) home = qEnvironmentVariable("ZEL_HOME");
    if (home.isEmpty()) {
        QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
        if (xdg.isEmpty()) xdg = QDir::homePath() + QStringLiteral("/.local/share");
        home = xdg + QStringLiteral("/zel-ridevav");
    }
    return AppPaths(QDir(home).absolutePath());
}

AppPaths::AppPaths(const QString& home, const QStringList& dataDirs) : home_(home), dataDirs_(dataDirs) {}

QStringList AppPaths::defaultDataDirs() {
    return {QStringLiteral(ZEL_DATA_DIR), QStringLiteral(ZEL_SOURCE_DATA_DIR)};
}

QString AppPaths::settingsFile() const {
    return home_ + QStringLiteral("/config.ini");
}

QString AppPaths::logsDir() const {
    const QString found = findNoCase(home_, QStringLiteral("logs"));
    return found.isEmpty() ? home_ + QStringLiteral("/logs") : found;
}

bool AppPaths::ensureHome(QString* error) const {
    QDir dir;
    if (!QFileInfo::exists(home_)) {
        if (!dir.mkpath(home_)) {
            if (error) *error = QStringLiteral("No se puede crear la carpeta ") + home_;
            return false;
        }
        // Permissions are set only on a folder made here; an existing home keeps its own.
        QFile::setPermissions(home_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (!QFileInfo::exists(logsDir()) && !dir.mkpath(logsDir())) {
        if (error) *error = QStringLiteral("No se puede crear la carpeta ") + logsDir();
        return false;
    }
    return true;
}

// The exact name wins; otherwise the first entry equal to it ignoring case, in entryList order;
// empty when none matches.
QString AppPaths::findNoCase(const QString& dir, const QString& name) {
    const QString exact = dir + QLatin1Char('/') + name;
    if (QFileInfo::exists(exact)) return exact;
    const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& e : entries) {
        if (e.compare(name, Qt::CaseInsensitive) == 0) return dir + QLatin1Char('/') + e;
    }
    return {};
}

QString AppPaths::dataFile(const QString& name) const {
    QString found = findNoCase(home_, name);
    if (!found.isEmpty()) return found;
    for (const QString& d : dataDirs_) {
        found = findNoCase(d, name);
        if (!found.isEmpty()) return found;
    }
    return {};
}

QString AppPaths::homeFile(const QString& name) const {
    const QString found = findNoCase(home_, name);
    // Unlike dataFile, this always returns a path: the name as given under home when nothing
    // matches, for files about to be created.
    return found.isEmpty() ? home_ + QLatin1Char('/') + name : found;
}

// Rejects empty names, a leading dot, either slash, control characters and any "..", so "log.adi"
// passes and "a..b" fails.
bool isBareFileName(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) return false;
    for (QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    }
    return !name.contains(QStringLiteral(".."));
}

} // namespace zel
