#include "platform/settings_store.h"

#include "platform/atomic_file.h"
#include "platform/text_codec.h"

#include <QFile>
#include <QFileInfo>

namespace zel {

namespace {
const QString kSection = QStringLiteral("section 1");
const QString kReadFailure =
    QStringLiteral("No se ha podido acceder al registro. Cierre y vuelva a abrir el programa...");

// The file's lines as bytes, split by the one rule for line ends (Latin-1 keeps every
// byte as it is).
QList<QByteArray> byteLines(const QByteArray& bytes) {
    QList<QByteArray> out;
    for (const QString& line : text::splitLines(QString::fromLatin1(bytes)))
        out << line.toLatin1();
    return out;
}

// Our own file is UTF-8; one edited on Windows may be in its 8-bit code page, and one
// edited there in part may hold both. Each line is read in the encoding it is valid in,
// so one stray byte does not garble the values of every other line (nor, once written
// back, keep them garbled).
QString decodedLine(const QByteArray& line) {
    return text::decodeUtf8OrCp1252(line);
}

// A key of nothing but control characters (a damaged line) names nothing.
bool isControlsOnly(const QString& key) {
    for (const QChar c : key) {
        if (c.category() != QChar::Other_Control) return false;
    }
    return true;
}

} // namespace

bool SettingsStore::open(const QString& path) {
    QMutexLocker lock(&mutex_);
    path_ = path;
    index_.clear();
    entries_.clear();
    linesBefore_.clear();
    linesAfter_.clear();
    unsaved_ = false;
    saveError_.clear();
    open_ = false;
    QFile f(path);
    if (!f.exists()) {
        open_ = true;
        return true;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        lock.unlock();
        reportReadOnce();
        return false;
    }
    // Where a line stands: before our section is first met, in it, or after it.
    enum { Before, Inside, After } place = Before;
    for (const QByteArray& bytes : byteLines(f.readAll())) {
        const QString raw = decodedLine(bytes);
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const bool ours =
                line.mid(1, line.size() - 2).trimmed().compare(kSection, Qt::CaseInsensitive) == 0;
            // A second header of our section adds its keys to the first.
            if (ours) {
                place = Inside;
                continue;
            }
            place = place == Before ? Before : After;
        }
        if (place != Inside) {
            (place == Before ? linesBefore_ : linesAfter_) << bytes;
            continue;
        }
        if (line.isEmpty()) continue;
        if (line.startsWith(QLatin1Char(';'))) {
            entries_.append({QString(), raw});
            continue;
        }
        const qsizetype eq = raw.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        const QString key = raw.left(eq).trimmed();
        if (isControlsOnly(key)) continue;
        const QString value = raw.mid(eq + 1);
        const QString folded = key.toLower();
        auto it = index_.find(folded);
        if (it == index_.end()) {
            index_.insert(folded, entries_.size());
            entries_.append({key, value});
        } else {
            entries_[*it].second = value;
        }
    }
    open_ = true;
    return true;
}

void SettingsStore::close() {
    QMutexLocker lock(&mutex_);
    open_ = false;
}

bool SettingsStore::isOpen() const {
    QMutexLocker lock(&mutex_);
    return open_;
}

QString SettingsStore::path() const {
    QMutexLocker lock(&mutex_);
    return path_;
}

QString SettingsStore::read(const QString& key, bool* ok) const {
    QMutexLocker lock(&mutex_);
    if (!open_) {
        lock.unlock();
        if (ok) *ok = false;
        reportReadOnce();
        return {};
    }
    if (ok) *ok = true;
    auto it = index_.constFind(key.trimmed().toLower());
    return it == index_.cend() ? QString() : entries_[*it].second;
}

bool SettingsStore::write(const QString& key, const QString& value) {
    QMutexLocker lock(&mutex_);
    // A line break would split the entry in two on the next read.
    QString clean = value;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString k = key.trimmed();
    const QString folded = k.toLower();
    auto it = index_.find(folded);
    if (it == index_.end()) {
        index_.insert(folded, entries_.size());
        entries_.append({k, clean});
    } else {
        entries_[*it].second = clean;
    }
    QString error = QStringLiteral("almacén cerrado");
    const bool saved = open_ && saveLocked(&error);
    if (open_) {
        unsaved_ = !saved;
        saveError_ = saved ? QString() : error;
    }
    const auto handler = onSave_;
    lock.unlock();
    if (open_ && handler) handler(saved, error);
    return saved;
}

bool SettingsStore::saveAgain(QString* error) {
    QMutexLocker lock(&mutex_);
    QString why = QStringLiteral("almacén cerrado");
    const bool saved = open_ && saveLocked(&why);
    if (open_) {
        unsaved_ = !saved;
        saveError_ = saved ? QString() : why;
    }
    if (!saved && error) *error = why;
    return saved;
}

bool SettingsStore::unsaved(QString* error) const {
    QMutexLocker lock(&mutex_);
    if (error) *error = saveError_;
    return unsaved_;
}

bool SettingsStore::saveLocked(QString* error) const {
    QByteArray out;
    for (const QByteArray& line : linesBefore_)
        out += line + "\r\n";
    out += "[" + kSection.toUtf8() + "]\r\n";
    for (const auto& [k, v] : entries_)
        out += (k.isNull() ? v.toUtf8() : k.toUtf8() + '=' + v.toUtf8()) + "\r\n";
    for (const QByteArray& line : linesAfter_)
        out += line + "\r\n";
    return saveAtomically(path_, out, error, QFile::ReadOwner | QFile::WriteOwner);
}

void SettingsStore::setFailureHandler(std::function<void(const QString&, const QString&)> handler) {
    QMutexLocker lock(&mutex_);
    onFailure_ = std::move(handler);
}

void SettingsStore::setSaveHandler(std::function<void(bool, const QString&)> handler) {
    QMutexLocker lock(&mutex_);
    onSave_ = std::move(handler);
}

void SettingsStore::reportReadOnce() const {
    std::function<void(const QString&, const QString&)> handler;
    {
        QMutexLocker lock(&mutex_);
        if (readReported_) return;
        readReported_ = true;
        handler = onFailure_;
    }
    if (handler) handler(QStringLiteral("read"), kReadFailure);
}

QStringList SettingsStore::keys() const {
    QMutexLocker lock(&mutex_);
    QStringList out;
    for (const auto& e : entries_)
        if (!e.first.isNull()) out << e.first;
    return out;
}

} // namespace zel
