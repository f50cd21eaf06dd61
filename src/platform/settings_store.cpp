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

// Our own file is UTF-8; one edited on Windows may be in its 8-bit code page, and one
// edited there in part may hold both. Each line is read in the encoding it is valid in,
// so one stray byte does not garble the values of every other line (nor, once written
// back, keep them garbled).
QStringList decodedLines(const QByteArray& bytes) {
    // Latin-1 keeps every byte as it is, so the lines are split by the one rule for line
    // ends and each one's bytes decoded on its own.
    QStringList lines = text::splitLines(QString::fromLatin1(bytes));
    for (QString& line : lines)
        line = text::decodeUtf8OrCp1252(line.toLatin1());
    return lines;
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
    open_ = false;
    QFile f(path);
    if (!f.exists()) {
        open_ = true;
        return true;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        lock.unlock();
        reportOnce(QStringLiteral("read"), kReadFailure);
        return false;
    }
    bool inSection = false;
    for (const QString& raw : decodedLines(f.readAll())) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inSection = line.mid(1, line.size() - 2).trimmed().compare(kSection, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection || line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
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
        reportOnce(QStringLiteral("read"), kReadFailure);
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
    QString error;
    const bool saved = open_ && saveLocked(&error);
    lock.unlock();
    if (!saved)
        reportOnce(QStringLiteral("write"),
                   QStringLiteral("No se ha podido guardar la configuración (%1). Los cambios se perderán al "
                                  "cerrar el programa.")
                       .arg(open_ ? error : QStringLiteral("almacén cerrado")));
    return saved;
}

bool SettingsStore::saveLocked(QString* error) const {
    QByteArray out = "[" + kSection.toUtf8() + "]\r\n";
    for (const auto& [k, v] : entries_)
        out += k.toUtf8() + '=' + v.toUtf8() + "\r\n";
    return saveAtomically(path_, out, error, QFile::ReadOwner | QFile::WriteOwner);
}

void SettingsStore::setFailureHandler(std::function<void(const QString&, const QString&)> handler) {
    QMutexLocker lock(&mutex_);
    onFailure_ = std::move(handler);
}

void SettingsStore::reportOnce(const QString& kind, const QString& message) const {
    std::function<void(const QString&, const QString&)> handler;
    {
        QMutexLocker lock(&mutex_);
        bool& flag = kind == QLatin1String("read") ? readReported_ : writeReported_;
        if (flag) return;
        flag = true;
        handler = onFailure_;
    }
    if (handler) handler(kind, message);
}

QStringList SettingsStore::keys() const {
    QMutexLocker lock(&mutex_);
    QStringList out;
    for (const auto& e : entries_)
        out << e.first;
    return out;
}

} // namespace zel
