#include "logbook/log_files.h"

#include "platform/app_paths.h"
#include "platform/atomic_file.h"
#include "platform/text_codec.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <utility>

namespace zel {

namespace {

const QString kLoadError = QStringLiteral("Este log contiene errores...");

// Lines of a data file, one after another: CR LF, LF and lone CR all end a line, and
// the last line may lack its end.
class LineReader {
  public:
    LineReader(const char* data, qsizetype size) : p_(data), end_(data + size) {}
    bool next(const char** start, qsizetype* size) {
        if (p_ >= end_) return false;
        const char* s = p_;
        const char* q = s;
        while (q < end_ && *q != '\r' && *q != '\n')
            ++q;
        *start = s;
        *size = q - s;
        if (q < end_ && *q == '\r' && q + 1 < end_ && q[1] == '\n') ++q;
        p_ = q < end_ ? q + 1 : end_;
        return true;
    }
    qsizetype remaining() const { return end_ - p_; }

  private:
    const char* p_;
    const char* end_;
};

bool readNumber(LineReader& lines, qint64* value) {
    const char* p = nullptr;
    qsizetype n = 0;
    if (!lines.next(&p, &n)) return false;
    bool ok = false;
    *value = QByteArray::fromRawData(p, n).trimmed().toLongLong(&ok);
    return ok;
}

QByteArray encodeHeaderLines(int columns, int rows, const QList<int>& widths) {
    QByteArray out;
    auto line = [&out](qint64 v) {
        out += QByteArray::number(v);
        out += "\r\n";
    };
    line(columns);
    line(rows);
    line(columns - 1);
    for (int w : widths)
        line(w);
    return out;
}

} // namespace

QByteArray encodeGridDump(const LogStore& store, const QList<int>& widths) {
    const int columns = int(widths.size());
    QByteArray out = encodeHeaderLines(columns, store.rowCount(), widths);
    out.reserve(out.size() + store.encodedSizeHint());
    for (int c = 0; c < columns; ++c) {
        if (c < store.columnCount()) {
            store.encodeColumn(c, out);
        } else {
            for (int r = 0; r < store.rowCount(); ++r)
                out += "\r\n";
        }
    }
    return out;
}

QByteArray encodeGridDump(const QList<LogRow>& rows, const QList<int>& widths) {
    // A line break inside a cell would shift every later line of the file, so a cell
    // handed in with one (rows that did not come from a LogGrid) is cleaned here too.
    const int columns = int(widths.size());
    LogStore store(columns);
    for (const LogRow& row : rows) {
        LogRow clean(columns);
        for (int c = 0; c < columns && c < row.size(); ++c)
            clean[c] = LogGrid::cleanCell(c, row[c]);
        store.appendRow(clean);
    }
    return encodeGridDump(store, widths);
}

bool saveGridDump(const QString& path, const QList<LogRow>& rows, const QList<int>& widths, QString* error) {
    return saveAtomically(path, encodeGridDump(rows, widths), error);
}

bool saveGridDump(const QString& path, const LogStore& store, const QList<int>& widths, QString* error) {
    return saveAtomically(path, encodeGridDump(store, widths), error);
}

GridLoadResult parseGridDump(const QByteArray& bytes) {
    GridLoadResult r;
    r.error = kLoadError;
    LineReader lines(bytes.constData(), bytes.size());
    qint64 columns = 0, rows = 0, lastIndex = 0;
    if (!readNumber(lines, &columns) || !readNumber(lines, &rows) || !readNumber(lines, &lastIndex)) return r;
    if (columns < 2 || rows < 2 || columns > 1000 || rows > 50'000'000 || lastIndex < 0 || lastIndex > 1000)
        return r;
    // Every line takes at least one byte (its end), so the cells a file declares can
    // never outnumber its remaining bytes: checked before a single cell is built.
    const qint64 widthLines = lastIndex + 1;
    if (widthLines + columns * rows > lines.remaining() + 1) return r;
    r.dump.widths.reserve(widthLines);
    for (qint64 i = 0; i < widthLines; ++i) {
        qint64 w = 0;
        if (!readNumber(lines, &w)) return r;
        r.dump.widths.append(int(w));
    }
    if (columns * rows > lines.remaining() + 1) return r;
    LogStore store{int(columns)};
    store.prepareRows(int(rows));
    for (qint64 c = 0; c < columns; ++c) {
        LogStore::ColumnFiller fill(store, int(c));
        for (qint64 row = 0; row < rows; ++row) {
            const char* p = nullptr;
            qsizetype n = 0;
            if (!lines.next(&p, &n)) return r;
            fill.next(p, n);
        }
    }
    r.dump.columns = int(columns);
    r.dump.rows = int(rows);
    r.dump.store = std::move(store);
    r.error.clear();
    r.ok = true;
    return r;
}

GridLoadResult loadGridDump(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        GridLoadResult r;
        r.error = kLoadError;
        return r;
    }
    // Read straight from the page cache where the file can be mapped.
    if (f.size() > 0) {
        if (uchar* mapped = f.map(0, f.size())) {
            GridLoadResult r = parseGridDump(
                QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(f.size())));
            f.unmap(mapped);
            return r;
        }
    }
    return parseGridDump(f.readAll());
}

bool isLogGridDump(const GridDump& dump) {
    return dump.columns == kLogColumnCount && dump.widths.size() == kLogColumnCount;
}

bool widenToLogGrid(GridDump& dump) {
    if (isLogGridDump(dump)) return true;
    // A last-column index other than C-1 would shift every cell by the difference; the
    // program always writes C-1, so any other value means a damaged file.
    if (dump.columns >= kLogColumnCount || dump.columns < 2 || dump.widths.size() != dump.columns)
        return false;
    const QStringList& titles = logColumnTitles();
    LogStore wide(kLogColumnCount);
    for (int r = 0; r < dump.store.rowCount(); ++r) {
        LogRow row = dump.store.row(r);
        row.resize(kLogColumnCount);
        if (r == 0) {
            for (int c = dump.columns; c < kLogColumnCount; ++c)
                row[c] = titles.value(c);
        }
        wide.appendRow(row);
    }
    while (dump.widths.size() < kLogColumnCount)
        dump.widths.append(64);
    dump.columns = kLogColumnCount;
    dump.store = std::move(wide);
    return true;
}

bool SaveStringGrid(const LogGrid& grid, const QString& fileName, QString* error) {
    if (fileName.isEmpty()) return false;
    QList<int> widths;
    for (int c = 0; c < grid.colCount(); ++c)
        widths.append(grid.colWidth(c));
    return saveGridDump(fileName, grid.store(), widths, error);
}

bool LoadStringGrid(LogGrid& grid, const QString& fileName, QString* error) {
    GridLoadResult r = loadGridDump(fileName);
    if (!r.ok || !widenToLogGrid(r.dump)) {
        if (error) *error = kLoadError;
        return false;
    }
    grid.replaceStore(std::move(r.dump.store));
    for (int c = 0; c < kLogColumnCount && c < r.dump.widths.size(); ++c)
        grid.setColWidth(c, r.dump.widths[c]);
    return true;
}

QStringList padHeader(QStringList lines) {
    while (lines.size() < kHeaderLines)
        lines.append(QStringLiteral("--"));
    return lines;
}

HeaderLoadResult readHeader(const QString& path) {
    HeaderLoadResult r;
    const auto read = text::readLines(path);
    if (!read.ok) {
        r.error = QStringLiteral("No se puede leer ") + path;
        return r;
    }
    r.lines = padHeader(read.lines);
    r.ok = true;
    return r;
}

bool writeHeader(const QString& path, const QStringList& lines, QString* error) {
    return text::writeLines(path, padHeader(lines), error);
}

QString dataNameOf(const QString& headerName) {
    QString out = headerName.left(std::max<qsizetype>(0, headerName.size() - 3));
    const QString ext = headerName.right(3);
    const char16_t data[3] = {u'z', u'l', u'g'};
    for (int i = 0; i < 3; ++i)
        out += i < ext.size() && ext[i].isUpper() ? QChar(data[i]).toUpper() : QChar(data[i]);
    return out;
}

QString dataPathForHeader(const QString& headerPath) {
    if (headerPath.size() < 3) return headerPath;
    const QString stem = headerPath.left(headerPath.size() - 3);
    const QString small = stem + QStringLiteral("zlg");
    if (QFileInfo::exists(small)) return small;
    const QFileInfo header(headerPath);
    const QString found = AppPaths::findNoCase(header.absolutePath(), QFileInfo(small).fileName());
    // The folder as the caller spelled it, the name as the folder holds it.
    if (!found.isEmpty())
        return headerPath.left(headerPath.size() - header.fileName().size()) + QFileInfo(found).fileName();
    return dataNameOf(headerPath);
}

} // namespace zel
