#pragma once
// Where the program keeps its files. The writable home holds config.ini, logs/ and the
// user's own sets; read-only data is looked up in the home first, then the installed
// share folder, then the source tree's data/ (for a program run from its build folder).
#include <QString>
#include <QStringList>

namespace zel {

class AppPaths {
  public:
    // Home from --home DIR in `args`, else ZEL_HOME, else $XDG_DATA_HOME/zel-ridevav.
    static AppPaths fromArguments(const QStringList& args);
    explicit AppPaths(const QString& home, const QStringList& dataDirs = defaultDataDirs());

    QString home() const { return home_; }
    QString settingsFile() const;
    QString logsDir() const;
    // Creates the home (mode 0700) and logs/ when missing.
    bool ensureHome(QString* error = nullptr) const;

    // A read-only data file by name, matched without case in each place in turn;
    // empty when none has it.
    QString dataFile(const QString& name) const;
    // A path in the home for `name`: an existing entry matched without case when there
    // is one (logs copied from Windows may be NAME.ZLB), else home/name.
    QString homeFile(const QString& name) const;

    static QStringList defaultDataDirs();
    // The entry of `dir` whose name equals `name` ignoring case; empty when none.
    static QString findNoCase(const QString& dir, const QString& name);

  private:
    QString home_;
    QStringList dataDirs_;
};

// True when `name` may become a file name: no separators, no "..", no control
// characters, not empty, no leading ".".
bool isBareFileName(const QString& name);

} // namespace zel
