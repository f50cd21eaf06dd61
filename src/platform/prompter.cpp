#include "platform/prompter.h"

#include <QDir>
#include <QFileInfo>

namespace zel {

QString qtFilterFromPipeFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        const QString pattern = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (!desc.contains(QLatin1Char('('))) desc += QStringLiteral(" (") + pattern + QLatin1Char(')');
        out << desc;
    }
    return out.join(QStringLiteral(";;"));
}

QString fileDialogStart(const QString& given, const QString& lastFolder, const QString& home) {
    if (QDir::isAbsolutePath(given)) return given;
    const QString folder = !lastFolder.isEmpty() && QFileInfo(lastFolder).isDir() ? lastFolder : home;
    return given.isEmpty() ? folder : QDir(folder).filePath(given);
}

} // namespace zel
