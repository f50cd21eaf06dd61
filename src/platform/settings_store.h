#pragma once
// config.ini: one INI section "section 1", keys matched without case, values kept
// verbatim. Every write reaches the disk at once, atomically, with mode 0600, since
// the file holds service passwords. Other sections and ";" comment lines of the file are
// written back as they were read. Safe to call from any thread.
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

    // Called once with kind "read" and a Spanish text when the file cannot be read, from
    // the thread that failed; the owner moves it to the UI thread.
    void setFailureHandler(std::function<void(const QString& kind, const QString& message)> handler);
    // Called after every write's save, saved or not (with the reason), from the thread that
    // wrote: a failed save is no single event but a state that lasts until a save succeeds.
    void setSaveHandler(std::function<void(bool saved, const QString& error)> handler);
    // Writes what the store holds now (the retry of a failed save); the caller has the
    // outcome, the save handler is not called.
    bool saveAgain(QString* error = nullptr);
    // True while the last save failed: the file lacks values the program holds.
    bool unsaved(QString* error = nullptr) const;

    QStringList keys() const;

  private:
    bool saveLocked(QString* error) const;
    void reportReadOnce() const;

    mutable QMutex mutex_;
    QString path_;
    bool open_ = false;
    // Lower-case key -> (key as first written, value), kept in first-seen order. A ";"
    // comment line of the section is kept in its place as an entry with a null key.
    QHash<QString, qsizetype> index_;
    QList<QPair<QString, QString>> entries_;
    // The file's lines outside our section, as bytes, before and after it.
    QList<QByteArray> linesBefore_, linesAfter_;
    std::function<void(const QString&, const QString&)> onFailure_;
    std::function<void(bool, const QString&)> onSave_;
    mutable bool readReported_ = false;
    bool unsaved_ = false;
    QString saveError_;
};

} // namespace zel
