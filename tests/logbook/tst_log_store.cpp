// The log as the program keeps it in memory: a log taken from a real file, edited the
// ways an operator edits it (adds, cells changed, deletes, a sort, a width), must be
// written byte for byte as earlier releases wrote it, and read back the same. The data
// loader widens an older, narrower file and refuses a hostile one cheaply.
#include "logbook/log_files.h"
#include "logbook/log_grid.h"
#include "logbook/log_opening.h"
#include "logbook/log_writer.h"
#include "support/file_bytes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

using namespace zel;
using zel::test::readAll;
using zel::test::writeBytes;

namespace {

QString fixture(const QString& name) {
    return QStringLiteral(ZEL_LOGBOOK_FIXTURES "/") + name;
}

QList<int> widthsOf(const LogGrid& g) {
    QList<int> w;
    for (int c = 0; c < g.colCount(); ++c)
        w << g.colWidth(c);
    return w;
}

// The hand-written fixture, then more than a few thousand QSOs (names and comments
// with accents, characters the file's code page lacks, line breaks), cells changed in
// the middle of the log, deletes, the QSO rows reversed and a width changed.
bool buildEditedLog(LogGrid& grid) {
    if (!LoadStringGrid(grid, fixture("hand_written.zlg"))) return false;
    static const char* const bands[] = {"40M", "20M", "15M", "10M", "11M"};
    static const char* const modes[] = {"SSB", "CW", "FT8"};
    for (int i = 0; i < 4300; ++i) {
        LogRow row = LogGrid::emptyRow();
        row[colNumeral] = formatQsoNumber(i + 6);
        row[colDistintivo] = QStringLiteral("EA%1X%2").arg(i % 97).arg(QChar(u'A' + i % 26));
        row[colUTC] = QStringLiteral("%1:%2")
                          .arg(i / 60 % 24, 2, 10, QLatin1Char('0'))
                          .arg(i % 60, 2, 10, QLatin1Char('0'));
        row[colFecha] = QStringLiteral("2024/01/%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        row[colBanda] = QString::fromLatin1(bands[i % 5]);
        row[colModo] = QString::fromLatin1(modes[i % 3]);
        row[colRSTEnviado] = QStringLiteral("59");
        row[colRSTRecibido] = QStringLiteral("59 %1").arg(i % 13);
        row[colDXCC] = QStringLiteral("EA");
        row[colOperador] = i % 2 ? QStringLiteral("EA4ZZ") : QString();
        row[colUnix] = QString::number(1704067200 + i * 60);
        row[colQSLEnviada] = QStringLiteral("N");
        row[colQSLRecibida] = i % 7 ? QStringLiteral("N") : QStringLiteral("Y");
        if (i % 500 == 3)
            row[colNombre] = QStringLiteral("Łukasz Ωmega");
        else if (i % 11 == 0)
            row[colNombre] = QStringLiteral("Begoña Núñez");
        if (i % 700 == 5) row[colComentarios] = QStringLiteral("línea\r\ndos");
        row[colFrecuencia] = QStringLiteral("14.0%1").arg(i % 50);
        grid.addQsoAtEntryRow(row);
    }
    grid.setCell(colQSLRecibida, 3, QStringLiteral("Y"));
    grid.setCell(colNombre, 2, QStringLiteral("María"));
    grid.setCell(colNombre, 4100, QString(30, QLatin1Char('X')));
    grid.setCell(colBanda, 4000, QStringLiteral("NUEVA"));
    grid.setCell(colComentarios, 4001, QStringLiteral("a\nb"));
    grid.setCell(colDistintivo, 17, QString());
    grid.deleteRow(1);
    grid.deleteRow(4097);
    grid.deleteRow(10);
    grid.setColWidth(colEmail, 77);
    QList<int> order;
    for (int r = grid.qsoCount(); r >= 1; --r)
        order << r;
    grid.permuteQsoRows(order);
    grid.setCell(colPais, 5, QStringLiteral("España"));
    return true;
}

QByteArray digest(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A data file of `columns` columns: titles, one QSO and the entry row.
QByteArray narrowDataFile(int columns) {
    QByteArray out = QByteArray::number(columns) + "\r\n3\r\n" + QByteArray::number(columns - 1) + "\r\n";
    for (int c = 0; c < columns; ++c)
        out += QByteArray::number(40 + c) + "\r\n";
    for (int c = 0; c < columns; ++c) {
        out += logColumnTitles().at(c).toLatin1() + "\r\n";
        out += (c == colNumeral ? QByteArray("00001") : "v" + QByteArray::number(c)) + "\r\n";
        out += (c == colNumeral ? QByteArray(">>") : QByteArray()) + "\r\n";
    }
    return out;
}

long peakResidentKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// What earlier releases wrote for the edited log (size and SHA-256).
constexpr qsizetype kEditedLogSize = 521801;
const QByteArray kEditedLogDigest = "29a6d4817e52c00a1bb2d3dddb1931e5ce57a9f292e5ffdda39987c4e533e107";

} // namespace

class TestLogStore : public QObject {
    Q_OBJECT
  private slots:
    void editedLogIsWrittenAsBefore();
    void narrowDataFileIsWidened_data();
    void narrowDataFileIsWidened();
    void hostileFileIsRefusedCheaply_data();
    void hostileFileIsRefusedCheaply();
    void lettersTheFileCannotHoldAreFolded_data();
    void lettersTheFileCannotHoldAreFolded();
};

void TestLogStore::editedLogIsWrittenAsBefore() {
    QTemporaryDir dir;
    LogGrid grid;
    QVERIFY(buildEditedLog(grid));
    const QString path = dir.filePath("EDITADO.zlg");
    QVERIFY(SaveStringGrid(grid, path));
    const QByteArray bytes = readAll(path);
    QCOMPARE(bytes.size(), kEditedLogSize);
    // Earlier releases wrote "?ukasz ?mega" where the log now holds, shows and writes the
    // folded "Lukasz Omega"; every other byte is the same.
    QVERIFY(bytes.contains("Lukasz Omega"));
    QByteArray before = bytes;
    before.replace("Lukasz Omega", "?ukasz ?mega");
    QCOMPARE(digest(before), kEditedLogDigest);
    // Rows handed to the encoder as lists (label queues) take the same road.
    QCOMPARE(encodeGridDump(grid.snapshot().rows, widthsOf(grid)), bytes);

    // The background writer, working on its own copy while the grid changes, writes the
    // same bytes.
    {
        LogWriter writer;
        const QString background = dir.filePath("FONDO.zlg");
        const QString name1 = grid.cell(colNombre, 1);
        writer.requestSave(background, grid);
        LogRow later = LogGrid::emptyRow();
        later[colNumeral] = QStringLiteral("99999");
        later[colDistintivo] = QStringLiteral("EA9ZZ");
        const int r = grid.addQsoAtEntryRow(later);
        grid.setCell(colNombre, 1, QStringLiteral("Otro"));
        writer.flush();
        QCOMPARE(readAll(background), bytes);
        grid.deleteRow(r);
        grid.setCell(colNombre, 1, name1);
    }

    // Read back, the log is the same and is written the same again.
    LogGrid back;
    QVERIFY(LoadStringGrid(back, path));
    QVERIFY(SaveStringGrid(back, dir.filePath("OTRA.zlg")));
    QCOMPARE(readAll(dir.filePath("OTRA.zlg")), bytes);
    QCOMPARE(back.rowCount(), grid.rowCount());
    QCOMPARE(back.row(100), grid.row(100));
    QCOMPARE(back.rowsOfCall("EA5XF"), grid.rowsOfCall("EA5XF"));
    QCOMPARE(back.rowOfNumber("00100"), grid.rowOfNumber("00100"));
}

void TestLogStore::narrowDataFileIsWidened_data() {
    QTest::addColumn<int>("columns");
    QTest::newRow("29 columns, before the frequency") << 29;
    QTest::newRow("2 columns") << 2;
}

void TestLogStore::narrowDataFileIsWidened() {
    QFETCH(int, columns);
    QTemporaryDir dir;
    const QString data = dir.filePath("VIEJO.zlg");
    QVERIFY(writeBytes(data, narrowDataFile(columns)));

    LogGrid grid;
    QString error;
    QVERIFY2(LoadStringGrid(grid, data, &error), qPrintable(error));
    QCOMPARE(grid.rowCount(), 3);
    QCOMPARE(grid.cell(colNumeral, 1), QString("00001"));
    QCOMPARE(grid.cell(columns - 1, 1), QString("v%1").arg(columns - 1));
    QCOMPARE(grid.colWidth(columns - 1), 40 + columns - 1);
    // The missing columns come empty, with their titles and the usual width.
    for (int c = columns; c < kLogColumnCount; ++c) {
        QCOMPARE(grid.cell(c, 0), logColumnTitles().at(c));
        QCOMPARE(grid.cell(c, 1), QString());
        QCOMPARE(grid.colWidth(c), 64);
    }
    QCOMPARE(grid.rowOfNumber("00001"), 1);

    // Opening the log book takes the same road.
    QVERIFY(QFile::copy(fixture("hand_written.zlb"), dir.filePath("VIEJO.zlb")));
    const OpenedLog opened = readLogFiles(dir.filePath("VIEJO.zlb"));
    QVERIFY2(opened.ok, qPrintable(opened.error));
    QCOMPARE(opened.data.columns, kLogColumnCount);
    QCOMPARE(opened.data.store.cell(colFrecuencia, 0), QString("Frecuencia"));

    // Saved again, it is a log of 30 columns.
    QVERIFY(SaveStringGrid(grid, data));
    const GridLoadResult back = loadGridDump(data);
    QVERIFY(back.ok && isLogGridDump(back.dump));
}

void TestLogStore::hostileFileIsRefusedCheaply_data() {
    QTest::addColumn<QByteArray>("head");
    // 32 MB of nothing but empty lines.
    QTest::newRow("empty lines") << QByteArray();
    QTest::newRow("more cells declared than the file could hold")
        << QByteArray("30\r\n2000000\r\n29\r\n") + QByteArray(30, 'x').replace("x", "64\r\n");
}

void TestLogStore::hostileFileIsRefusedCheaply() {
    QFETCH(QByteArray, head);
    QTemporaryDir dir;
    const QString path = dir.filePath("HOSTIL.zlg");
    constexpr qsizetype kSize = 32 * 1024 * 1024;
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(head);
        const QByteArray block(1024 * 1024, '\n');
        for (qsizetype written = 0; written < kSize; written += block.size())
            f.write(block);
    }
    LogGrid grid;
    QVERIFY(LoadStringGrid(grid, fixture("hand_written.zlg")));
    const long before = peakResidentKb();
    QString error;
    QVERIFY(!LoadStringGrid(grid, path, &error));
    QCOMPARE(error, QString("Este log contiene errores..."));
    // Refusing it costs no more than a small multiple of the file's size.
    const long grownKb = peakResidentKb() - before;
    QVERIFY2(grownKb < 2 * kSize / 1024, qPrintable(QString("peak grew %1 kB").arg(grownKb)));
    QCOMPARE(grid.rowCount(), 5);
}

void TestLogStore::lettersTheFileCannotHoldAreFolded_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("held");
    const QStringList ways = {"setCell", "setRow", "add", "import"};
    for (const QString& way : ways) {
        const QByteArray w = way.toLatin1();
        QTest::newRow(w + ", name") << way << int(colNombre) << QStringLiteral("Łukasz Żółć")
                                    << QStringLiteral("Lukasz Zólc");
        QTest::newRow(w + ", operator (shared values)")
            << way << int(colOperador) << QStringLiteral("ДМИТРИЙ") << QStringLiteral("DMITRII");
        QTest::newRow(w + ", comment with a break")
            << way << int(colComentarios) << QStringLiteral("Γεια\nč") << QStringLiteral("Geia\\nc");
        QTest::newRow(w + ", fits") << way << int(colPais) << QStringLiteral("España €")
                                    << QStringLiteral("España €");
    }
}

void TestLogStore::lettersTheFileCannotHoldAreFolded() {
    QFETCH(QString, way);
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(QString, held);
    LogGrid grid;
    LogRow row = LogGrid::emptyRow();
    row[colNumeral] = QStringLiteral("00001");
    row[colDistintivo] = QStringLiteral("SP5ABC");
    if (way == "setCell") {
        grid.addQsoAtEntryRow(row);
        grid.setCell(column, 1, value);
    } else if (way == "setRow") {
        grid.addQsoAtEntryRow(row);
        row[column] = value;
        grid.setRow(1, row);
    } else if (way == "add") {
        row[column] = value;
        grid.addQsoAtEntryRow(row);
    } else {
        row[column] = value;
        grid.addQsosAtEntryRow(QList<LogRow>{row});
    }
    QCOMPARE(grid.cell(column, 1), held);

    // The file holds what the grid shows.
    QTemporaryDir dir;
    const QString path = dir.filePath("LETRAS.zlg");
    QVERIFY(SaveStringGrid(grid, path));
    LogGrid back;
    QVERIFY(LoadStringGrid(back, path));
    QCOMPARE(back.cell(column, 1), held);
}

QTEST_GUILESS_MAIN(TestLogStore)
#include "tst_log_store.moc"
