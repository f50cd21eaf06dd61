#include "platform/program_locale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace zel {

QLocale spanishLocale() {
    return QLocale(QLocale::Spanish, QLocale::Spain);
}

QString spanishDateText(const QDate& date) {
    return spanishLocale().toString(date, QStringLiteral("dd/MM/yyyy"));
}

QString spanishTimeText(const QTime& time) {
    return spanishLocale().toString(time, QStringLiteral("HH:mm:ss"));
}

QString spanishDateTimeText(const QDateTime& when) {
    return spanishDateText(when.date()) + QLatin1Char(' ') + spanishTimeText(when.time());
}

bool installQtSpanishTranslations(QCoreApplication& app, const QString& folder) {
    const QString dir = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    bool any = false;
    // qtbase holds the texts of QMessageBox, QFileDialog and QInputDialog; the serial port
    // module has its own error texts.
    for (const char* name : {"qtbase", "qtserialport"}) {
        auto* t = new QTranslator(&app);
        if (t->load(spanishLocale(), QLatin1String(name), QStringLiteral("_"), dir)) {
            QCoreApplication::installTranslator(t);
            any = true;
        } else {
            delete t;
        }
    }
    return any;
}

} // namespace zel
