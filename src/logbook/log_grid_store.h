#pragma once
// Where the cells of the log live. A log of a million QSOs must open, save and rescore
// in seconds, so cells are not kept as one string object each: rows are gathered in
// chunks of a few thousand, and inside a chunk every column is one array. Columns whose
// values repeat (band, mode, reports, entity, zones, operator, QSL marks, date, time,
// frequency) hold a small number per cell that names a value in the column's table;
// the other columns hold their text as UTF-8 bytes one after another with the end of
// each cell. A cell becomes a QString only when someone asks for it.
//
// Chunks are shared between copies and copied only when changed, so a copy of the
// whole store for the writer thread costs a few hundred pointers, and the next change
// copies one chunk, not the log.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSharedData>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace zel {

using LogRow = QStringList;

class LogStore {
  public:
    static constexpr int kChunkRows = 4096;
    static constexpr quint32 kNoValue = 0xFFFFFFFFu;

    // A store of `columns` columns; with the log's 30 columns the repeating ones use
    // value tables, other layouts (label queues) keep every column as text.
    explicit LogStore(int columns = 30);

    int columnCount() const { return columns_; }
    int rowCount() const { return rows_; }

    QString cell(int col, int row) const;
    LogRow row(int r) const;
    // Every row as a list (a full copy).
    QList<LogRow> rows() const;
    // The cell as UTF-8 bytes; valid until the store changes.
    QByteArrayView bytes(int col, int row) const;

    // Columns with a value table, and the number of a cell's value in it (0 is "").
    bool hasValueTable(int col) const { return col >= 0 && col < columns_ && interned_[col]; }
    quint32 valueId(int col, int row) const;
    const QString& value(int col, quint32 id) const { return values_[col].values.at(id); }
    int valueCount(int col) const { return int(values_[col].values.size()); }
    // kNoValue when no cell of the column ever held `text`.
    quint32 findValue(int col, const QString& text) const;

    // Cells are stored as given: cleaning is the grid's business.
    void setCell(int col, int row, const QString& text);
    // A text column's cell from its UTF-8 bytes.
    void setTextCell(int col, int row, QByteArrayView utf8);
    void appendRow(const LogRow& cells);
    // Many rows at once (an import): `fill` tells for row `i` of the `count` where the
    // text of each column is (`cells` has one entry per column, null for an empty cell);
    // the strings are read before the next row is asked for, and are neither copied nor
    // made, so that a row costs no string of its own. `clean` makes a cell fit for the
    // store; it is asked only about cells that are not plain printable ASCII and about
    // each value of a value-table column the first time its string is met, since a
    // batch shares its repeating values (one "20M" for every row) and is looked up once
    // per string.
    using RowFiller = std::function<void(qsizetype i, const QString** cells)>;
    using CellCleaner = QString (*)(int col, const QString& text);
    void appendRows(qsizetype count, const RowFiller& fill, CellCleaner clean);
    void appendEmptyRows(int count);
    void removeRow(int r);
    void truncate(int rows);
    // A store holding the rows of this one in `order`.
    LogStore reordered(const std::vector<int>& order) const;

    // A copy for another thread: the chunks and value tables are shared, the look-up
    // tables that only changes need are left out.
    LogStore frozen() const;

    // Writes the data-file lines of column `col`, rows 0..rowCount()-1, each ended by
    // CR LF, in Windows-1252.
    void encodeColumn(int col, QByteArray& out) const;
    // Roughly the bytes encodeColumn writes for every column.
    qsizetype encodedSizeHint() const;

    // Filling a store from a data file, column by column: the loader sizes the store
    // first, then hands each column's cells in row order as the file's bytes
    // (Windows-1252, no line end).
    void prepareRows(int rows);
    class ColumnFiller {
      public:
        ColumnFiller(LogStore& store, int col);
        ~ColumnFiller();
        void next(const char* cp1252, qsizetype size);

      private:
        LogStore& store_;
        int col_;
        int row_ = 0;
        QHash<QByteArray, quint32> pool_;
        // The cell before: neighbouring QSOs often share a value.
        QByteArray last_;
        quint32 lastId_ = kNoValue;
    };

  private:
    struct Chunk : QSharedData {
        int rows = 0;
        // Per column: for a column with a value table the value number of each row;
        // for a text column the end offset of each row's bytes in `text`.
        std::vector<std::vector<quint32>> refs;
        std::vector<QByteArray> text;
    };
    struct ValueTable {
        QList<QString> values;  // 0 is ""
        QList<QByteArray> file; // each value as the data file holds it
    };

    int chunkOf(int row, int* offset) const;
    Chunk& writableChunk(int index) { return *chunks_[index]; }
    quint32 intern(int col, const QString& text);
    void setInChunk(Chunk& ch, int col, int at, const QString& text);
    static void setBytesInChunk(Chunk& ch, int col, int at, QByteArrayView utf8);
    void appendToChunk(Chunk& ch, int col, const QString& text);
    void appendBytesToChunk(Chunk& ch, int col, QByteArrayView utf8);
    void appendIdToChunk(Chunk& ch, int col, quint32 id);
    static void appendCleanToChunk(Chunk& ch, int col, const QString& text, CellCleaner clean);
    Chunk& lastChunkWithRoom();
    void rebuildStarts();

    int columns_;
    int rows_ = 0;
    std::vector<bool> interned_;
    QList<QExplicitlySharedDataPointer<Chunk>> chunks_;
    // First row of each chunk, and one past the last row at the end.
    QList<int> starts_;
    bool uniform_ = true; // every chunk but the last is full: row / kChunkRows finds it
    QList<ValueTable> values_;
    QList<QHash<QString, quint32>> lookup_;
};

} // namespace zel
