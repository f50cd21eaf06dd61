#include "platform/save_target.h"

#include <QFileInfo>

namespace zel {

QString chooseSaveTarget(Prompter& prompter, const QString& title, const QString& filter,
                         const QString& extension, const QString& overwriteQuestion,
                         const QString& suggested) {
    QString path = prompter.saveFileNameCallerConfirms(title, filter, suggested);
    if (path.isEmpty()) return {};
    if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + extension;
    if (QFileInfo::exists(path) && !prompter.destructiveQuestion(overwriteQuestion)) return {};
    return path;
}

} // namespace zel
