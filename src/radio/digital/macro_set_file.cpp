/*
 * Reads, writes and installs macro set files on disk. Reading decodes the lines over a base set;
 * when the file cannot be read at all, the base set is returned with a Spanish error. Writing
 * first checks that every line survives the file's text encoding. Installing copies the default
 * set into the home folder only when it is not there yet.
 */
#include "radio/digital/macro_set_file.h"

#include "platform/atomic_file.h"
#include "platform/text_codec.h"

#include <QFile>
#include <QFileInfo>

namespace zel {

bool MacroSetFileRead::textsComplete() const {
    if (!ok) return false;
    for (int line : read.defaulted)
        if (line <= 2 * kMacroCount) return false;
    return true;
}

MacroSetFileRead readMacroSetFile(const QString& path, const MacroSet& base) {
    MacroSetFileRead r;
    const text::ReadResult lines = text::readLinesUtf8OrCp1252(path);
    if (!lines.ok) {
        r.error =
            QStringLiteral("No se ha podido leer el archivo de macros %1.").arg(QFileInfo(path).fileName());
        // The caller can still use read.set: it holds the base unchanged.
        r.read.set = base;
        return r;
    }
    r.ok = true;
    r.read = decodeMacroSet(lines.lines, base);
    return r;
}

bool writeMacroSetFile(const QString& path, const MacroSet& set, QString* error) {
    const QStringList lines = encodeMacroSet(set);
    // A letter the file cannot hold is told before anything is written, not found as "?" later.
    if (!text::linesKeepTheirLetters(lines, error)) return false;
    if (text::writeLines(path, lines)) return true;
    if (error)
        *error = QStringLiteral("No se ha podido guardar el archivo de macros %1.")
                     .arg(QFileInfo(path).fileName());
    return false;
}

QString installDefaultMacroSet(const AppPaths& paths, QString* error) {
    const QString name = QLatin1String(kDefaultMacroSetFile);
    const QString target = paths.homeFile(name);
    if (QFileInfo::exists(target)) return target;
    const QString source = paths.dataFile(name);
    // With no installed data, or when the data file is the target itself, there is nothing to
    // copy.
    if (source.isEmpty() || QFileInfo(source) == QFileInfo(target)) return target;
    QFile in(source);
    QString why;
    // The reason in `why` is dropped, and the path is returned whether or not the copy worked.
    if (!in.open(QIODevice::ReadOnly) || !saveAtomically(target, in.readAll(), &why)) {
        if (error)
            *error =
                QStringLiteral("No se ha podido copiar el juego de macros por defecto en %1.").arg(target);
        return target;
    }
    return target;
}

} // namespace zel
