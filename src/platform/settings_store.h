#pragma once
// config.ini: one INI section "section 1", keys matched without case, values kept
// verbatim. Every write reaches the disk at once, atomically, with mode 0600, since
// the file holds service passwords. Safe to call from any thread.
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>

namespace zel {

class SettingsStore {
  public:
    SettingsStore() = default;

    // Loads the file (a missing file is an empty store). False when it exists but
    // cannot be read.
    bool open(const QString& path);
    void close();
    bool isOpen() const;
    QString path() const;

    // Empty when the key is missing. `ok` is false when the store is not open.
    QString read(const QString& key, bool* ok = nullptr) const;
    // False when the file could not be written; the value stays in memory either way
    // so the running program keeps working with what the user chose.
    bool write(const QString& key, const QString& value);

    // Called once per kind of failure ("read" or "write") with a Spanish text, from the
    // thread that failed; the owner moves it to the UI thread.
    void setFailureHandler(std::function<void(const QString& kind, const QString& message)> handler);

    QStringList keys() const;

  private:
    bool saveLocked(QString* error) const;
    void reportOnce(const QString& kind, const QString& message) const;

    mutable QMutex mutex_;
    QString path_;
    bool open_ = false;
    // Lower-case key -> (key as first written, value), kept in first-seen order.
    QHash<QString, qsizetype> index_;
    QList<QPair<QString, QString>> entries_;
    std::function<void(const QString&, const QString&)> onFailure_;
    mutable bool readReported_ = false;
    mutable bool writeReported_ = false;
};

} // namespace zel
