#include "app/program_folder_lock.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

namespace zel {

QString folderInUseText(const QString& folder) {
    return QStringLiteral("ZEL Ridevav ya está abierto con la carpeta del programa %1.\n\n"
                          "Dos copias del programa en la misma carpeta se borrarían los QSOs la una a la "
                          "otra, así que esta copia se cierra sin abrir nada. Use la que ya está abierta, "
                          "o abra esta con otra carpeta (--home CARPETA).")
        .arg(QDir::toNativeSeparators(folder));
}

std::unique_ptr<InstanceLock> claimProgramFolder(const AppPaths& paths, Prompter& prompter) {
    auto lock = std::make_unique<InstanceLock>();
    QString error;
    switch (lock->acquire(paths.home(), &error)) {
    case InstanceLock::Outcome::Held:
        break;
    case InstanceLock::Outcome::Unavailable:
        qWarning("No se puede bloquear la carpeta del programa %s: %s", qPrintable(paths.home()),
                 qPrintable(error));
        break;
    case InstanceLock::Outcome::InUse: {
        const QString text = folderInUseText(paths.home());
        // Also where a copy started from a terminal or a desktop session's log can read it.
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
        // Without a screen nobody could answer the box, and the copy would never end.
        const QString platform = QGuiApplication::platformName();
        if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
            prompter.message(text, Prompter::Kind::Error);
        return nullptr;
    }
    }
    return lock;
}

} // namespace zel
