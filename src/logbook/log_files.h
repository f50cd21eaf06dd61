#pragma once
// The two files of a log book: the header (.zlb, 101 numbered lines) and the data file
// (.zlg, a dump of the whole grid, column by column). The label queue files use the
// data layout too.
#include "logbook/log_grid.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zel {

inline constexpr int kHeaderLines = 101;

struct GridDump {
    int columns = 0;
    int rows = 0;
    QList<int> widths;
    LogStore store{0}; // `rows` rows of `columns` cells
};

struct GridLoadResult {
    bool ok = false;
    GridDump dump;
    QString error; // Spanish, for the status text or message
};

// The data-file layout of `rows` (each of `widths.size()` cells).
QByteArray encodeGridDump(const QList<LogRow>& rows, const QList<int>& widths);
QByteArray encodeGridDump(const LogStore& store, const QList<int>& widths);
bool saveGridDump(const QString& path, const QList<LogRow>& rows, const QList<int>& widths,
                  QString* error = nullptr);
bool saveGridDump(const QString& path, const LogStore& store, const QList<int>& widths,
                  QString* error = nullptr);
// Parses and checks the whole file before anything is handed back: the line count must
// be 3 + (line 3 + 1) + C x R and every count a number. The counts are weighed against
// the file's size before anything is built, so a hostile file costs little to refuse.
GridLoadResult parseGridDump(const QByteArray& bytes);
GridLoadResult loadGridDump(const QString& path);

// A dump with the log grid's 30 columns and one width line for each.
bool isLogGridDump(const GridDump& dump);
// Makes a dump of an older, narrower log (fewer than 30 columns, one width line for
// each) into a log grid: the missing columns come empty, with their titles and the
// usual width. False, and the dump untouched, for anything else that is not a log grid.
bool widenToLogGrid(GridDump& dump);

// `TForm1.SaveStringGrid` / `TForm1.LoadStringGrid` on the log grid.
bool SaveStringGrid(const LogGrid& grid, const QString& fileName, QString* error = nullptr);
// Replaces the grid only when the whole file is sound; otherwise the grid is untouched.
bool LoadStringGrid(LogGrid& grid, const QString& fileName, QString* error = nullptr);

// Header: always 101 lines, padded with "--".
QStringList padHeader(QStringList lines);
struct HeaderLoadResult {
    bool ok = false;
    QStringList lines;
    QString error;
};
HeaderLoadResult readHeader(const QString& path);
bool writeHeader(const QString& path, const QStringList& lines, QString* error = nullptr);

// The one rule for a header's data file. Its name when none exists yet: the header name's
// last three characters become "zlg", in the letter case of the header's ("X.ZLB" goes
// with "X.ZLG"); the cloud copies travel under this name.
QString dataNameOf(const QString& headerName);
// The data file a log opens, saves and is restored onto: the partner that exists beside the
// header, its name compared without case ("zlg" in small letters first, as a log copied
// from Windows may spell it either way), else the name of dataNameOf.
QString dataPathForHeader(const QString& headerPath);

} // namespace zel
