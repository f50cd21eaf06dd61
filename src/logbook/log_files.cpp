#include "logbook/log_files.h"

#include "platform/atomic_file.h"
#include "platform/text_codec.h"

#include <QFile>
#include <QHash>

namespace zel {

namespace {

const QString kLoadError = QStringLiteral("Este log contiene errores...");

// Columns whose values repeat through a log: equal cells share one string, which keeps a
// large log small in memory.
bool isRepetitiveColumn(int col) {
    switch (col) {
    case colBanda: case colModo: case colRSTEnviado: case colRSTRecibido: case colDXCC:
    case colContinente: case colCQ: case colITU: case colOperador: case colQSLEnviada:
    case colQSLRecibida: case colQSLVia: case colEQSLEnviada: case colEQSLRecibida:
    case colPais: case colQSLInfo: case colFecha: case colFrecuencia: case colUTC:
        return true;
    default:
        return false;
    }
}

// Control characters in a file (a tab typed in another program) never reach a cell.
inline QString decodeCell(int col, const char* p, qsizetype n) {
    bool ascii = true;
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        if (b < 0x20 || b == 0x7F)
            return LogGrid::cleanCell(col, text::decodeCp1252(QByteArray::fromRawData(p, n)));
        if (b >= 0x80)
            ascii = false;
    }
    return ascii ? QString::fromLatin1(p, n) : text::decodeCp1252(QByteArray::fromRawData(p, n));
}

} // namespace

QByteArray encodeGridDump(const QList<LogRow>& rows, const QList<int>& widths) {
    const int columns = int(widths.size());
    const int rowCount = int(rows.size());
    QByteArray out;
    out.reserve(qsizetype(rowCount) * columns * 8 + 64);
    // A line break inside a cell would shift every later line of the file, so a cell
    // handed in with one (rows that did not come from a LogGrid) is cleaned here too.
    auto line = [&out](int col, const QString& s) {
        bool ascii = true;
        for (QChar c : s) {
            const char16_t u = c.unicode();
            if (u < 0x20 || u == 0x7F) {
                out += text::encodeCp1252(LogGrid::cleanCell(col, s));
                out += "\r\n";
                return;
            }
            if (u >= 0x80)
                ascii = false;
        }
        out += ascii ? s.toLatin1() : text::encodeCp1252(s);
        out += "\r\n";
    };
    line(-1, QString::number(columns));
    line(-1, QString::number(rowCount));
    line(-1, QString::number(columns - 1));
    for (int w : widths)
        line(-1, QString::number(w));
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rowCount; ++r)
            line(c, c < rows[r].size() ? rows[r][c] : QString());
    }
    return out;
}

bool saveGridDump(const QString& path, const QList<LogRow>& rows, const QList<int>& widths, QString* error) {
    return saveAtomically(path, encodeGridDump(rows, widths), error);
}

GridLoadResult parseGridDump(const QByteArray& bytes) {
    GridLoadResult r;
    // Line starts and lengths, found once; CR LF, LF and lone CR all end a line.
    QList<qsizetype> starts;
    QList<qsizetype> lengths;
    starts.reserve(bytes.size() / 6 + 4);
    lengths.reserve(bytes.size() / 6 + 4);
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype s = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char ch = data[i];
        if (ch == '\r' || ch == '\n') {
            starts.append(s);
            lengths.append(i - s);
            if (ch == '\r' && i + 1 < size && data[i + 1] == '\n')
                ++i;
            s = i + 1;
        }
    }
    if (s < size) {
        starts.append(s);
        lengths.append(size - s);
    }
    auto number = [&](qsizetype idx, bool* ok) -> qint64 {
        if (idx >= starts.size()) {
            *ok = false;
            return 0;
        }
        return QByteArray::fromRawData(data + starts[idx], lengths[idx]).trimmed().toLongLong(ok);
    };
    bool ok1 = false, ok2 = false, ok3 = false;
    const qint64 columns = number(0, &ok1);
    const qint64 rows = number(1, &ok2);
    const qint64 lastIndex = number(2, &ok3);
    if (!ok1 || !ok2 || !ok3 || columns < 2 || rows < 2 || columns > 1000 || rows > 50'000'000 ||
        lastIndex < 0 || lastIndex > 1000) {
        r.error = kLoadError;
        return r;
    }
    const qint64 widthLines = lastIndex + 1;
    const qint64 needed = 3 + widthLines + columns * rows;
    if (starts.size() < needed) {
        r.error = kLoadError;
        return r;
    }
    r.dump.columns = int(columns);
    r.dump.rows = int(rows);
    r.dump.widths.reserve(widthLines);
    for (qint64 i = 0; i < widthLines; ++i) {
        bool ok = false;
        const qint64 w = number(3 + i, &ok);
        if (!ok) {
            r.error = kLoadError;
            return r;
        }
        r.dump.widths.append(int(w));
    }
    // Rows are allocated at their exact size: growing an empty list rounds its block up
    // to a power of two, which on a large log costs more than the cells themselves.
    r.dump.cells.reserve(rows);
    for (qint64 row = 0; row < rows; ++row)
        r.dump.cells.append(LogRow(qsizetype(columns)));
    QHash<QByteArray, QString> pool;
    qsizetype idx = 3 + widthLines;
    for (qint64 c = 0; c < columns; ++c) {
        const bool intern = isRepetitiveColumn(int(c));
        for (qint64 row = 0; row < rows; ++row, ++idx) {
            const char* p = data + starts[idx];
            const qsizetype n = lengths[idx];
            if (n == 0)
                continue;
            if (intern && n <= 16) {
                const QByteArray key = QByteArray::fromRawData(p, n);
                auto it = pool.constFind(key);
                if (it == pool.cend())
                    it = pool.insert(QByteArray(p, n), decodeCell(int(c), p, n));
                r.dump.cells[row][c] = *it;
            } else {
                r.dump.cells[row][c] = decodeCell(int(c), p, n);
            }
        }
    }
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
    return parseGridDump(f.readAll());
}

bool isLogGridDump(const GridDump& dump) {
    return dump.columns == kLogColumnCount && dump.widths.size() == kLogColumnCount;
}

bool SaveStringGrid(const LogGrid& grid, const QString& fileName, QString* error) {
    if (fileName.isEmpty())
        return false;
    QList<int> widths;
    for (int c = 0; c < grid.colCount(); ++c)
        widths.append(grid.colWidth(c));
    return saveGridDump(fileName, grid.snapshot().rows, widths, error);
}

bool LoadStringGrid(LogGrid& grid, const QString& fileName, QString* error) {
    GridLoadResult r = loadGridDump(fileName);
    // A last-column index other than C-1 would shift every cell by the difference; the
    // program always writes C-1, so any other value means a damaged file.
    if (!r.ok || !isLogGridDump(r.dump)) {
        if (error)
            *error = kLoadError;
        return false;
    }
    grid.replaceAll(std::move(r.dump.cells));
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

QString dataPathForHeader(const QString& headerPath) {
    if (headerPath.size() < 3)
        return headerPath;
    return headerPath.left(headerPath.size() - 3) + QStringLiteral("zlg");
}

} // namespace zel
