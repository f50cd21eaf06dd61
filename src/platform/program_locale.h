#pragma once
// The program speaks Spanish whatever the desktop's locale: dates written into exports,
// the printed log and file names use Spanish forms, and Qt's own buttons and dialogs load
// Qt's Spanish translations. Numbers keep the C locale everywhere (decimal point ".").
#include <QDateTime>
#include <QLocale>
#include <QString>

class QCoreApplication;

namespace zel {

QLocale spanishLocale();

// "dd/MM/yyyy": day first, never a month name.
QString spanishDateText(const QDate& date);
// "HH:mm:ss".
QString spanishTimeText(const QTime& time);
// Date and time joined by one blank.
QString spanishDateTimeText(const QDateTime& when);

// Installs Qt's Spanish translations (qtbase: standard buttons, file and input dialogs)
// from Qt's translation folder, or from `folder` when given. False when none was found;
// the program then goes on with Qt's English texts.
bool installQtSpanishTranslations(QCoreApplication& app, const QString& folder = {});

} // namespace zel
