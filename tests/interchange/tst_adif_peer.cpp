// Our ADIF export read back by an ADIF reader written by others (adif-parser-ts under
// Node), every record and every field compared. The reader is installed from the npm
// registry into the build folder; without node, npm or a network the test is skipped.
#include "interchange/adif_export.h"
#include "interchange/export_range.h"
#include "logbook/band_plan.h"
#include "logbook/log_grid.h"
#include "platform/text_codec.h"
#include "sample_log.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;

// Test class that writes a sample log as ADIF and has a Node-based ADIF reader parse it, so the
// export is checked against a parser from outside this codebase.
class TestAdifPeer : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void exportReadByAnotherReader();

  private:
    // Path of the node executable, set in initTestCase; exportReadByAnotherReader starts the
    // reader with it, so initTestCase must run first.
    QString node_;
    // Build folder where the reader's package files are copied and its dependencies installed. It
    // is kept between runs, so npm only installs when the package is absent.
    QString work_ = QStringLiteral(ADIF_JS_WORK_DIR);
};

// Skips the whole test, rather than failing it, when node or npm is absent or the install does not
// finish, so machines without them still pass.
void TestAdifPeer::initTestCase() {
    node_ = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString npm = QStandardPaths::findExecutable(QStringLiteral("npm"));
    if (node_.isEmpty() || npm.isEmpty())
        QSKIP("node o npm no están instalados: no se compara con adif-parser-ts");
    const QString source =
        qEnvironmentVariable("ZEL_SOURCE_DIR") + QStringLiteral("/tests/interchange/adif_reader_js/");
    QVERIFY(QDir().mkpath(work_));
    // Each file is removed before copying because QFile::copy does not overwrite an existing
    // destination. This keeps the work folder in step with the source tree on every run.
    for (const char* name : {"package.json", "package-lock.json", "read_adif.js"}) {
        const QString to = work_ + QLatin1Char('/') + QLatin1String(name);
        QFile::remove(to);
        QVERIFY2(QFile::copy(source + QLatin1String(name), to), name);
    }
    // An earlier run left the reader installed, so the network step is skipped.
    if (QFile::exists(work_ + QStringLiteral("/node_modules/adif-parser-ts/package.json"))) return;
    QProcess install;
    install.setWorkingDirectory(work_);
    install.setProcessChannelMode(QProcess::MergedChannels);
    // npm ci installs exactly the versions pinned in package-lock.json, so every machine compares
    // against the same reader.
    install.start(npm, {QStringLiteral("ci"), QStringLiteral("--no-audit"), QStringLiteral("--no-fund"),
                        QStringLiteral("--loglevel=error")});
    // Two minutes at most. An install that has not finished is killed, and the test is skipped
    // with the first 300 characters of npm's merged output.
    const bool done = install.waitForFinished(120000);
    if (!done) install.kill();
    if (!done || install.exitCode() != 0)
        QSKIP(qPrintable(QStringLiteral("npm no pudo instalar adif-parser-ts (¿sin red?): ") +
                         QString::fromLocal8Bit(install.readAll()).left(300)));
}

void TestAdifPeer::exportReadByAnotherReader() {
    LogGrid grid;
    test::fillSampleLog(grid);
    // A fourth QSO mixes characters cp1252 holds (euro sign, accents) with an ideograph it lacks,
    // plus markup-like text in the comment, to show the tag lengths stay right after folding.
    LogRow ft4 = test::sampleRow("00004", "JA1XYZ", "03:07", "2025/02/11", "17M", "FT4", "Bureau");
    ft4[colFrecuencia] = "18.104";
    ft4[colComentarios] = QString::fromUtf8("5€ <tnx> déjà vu");
    ft4[colNombre] = QString::fromUtf8("Zoë \u4e2d");
    grid.addQsoAtEntryRow(ft4);
    // An 11M QSO has no ADIF band, so it exercises the program's own band field.
    LogRow cb = test::sampleRow("00005", "30AT123", "18:40", "2025/06/01", "11M", "AM", "Eurao");
    cb[colFrecuencia] = "27.555";
    grid.addQsoAtEntryRow(cb);
    // An empty range text exports every row, from 1 to qsoCount.
    const ExportRows rows = exportRowsFor(QString(), grid.qsoCount());
    // The leading blank in the version text is the form the export expects. The UTC time becomes
    // the CREATED_TIMESTAMP checked below.
    const AdifExportHeader header{" 1.2.3.4", "EA4ZZ", "hoy", "EA4ZZ",
                                  QDateTime(QDate(2025, 6, 2), QTime(9, 0), Qt::UTC)};

    QTemporaryDir dir;
    const QString path = dir.filePath("log.adi");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file is written with the same line encoding the program uses, so the reader sees the
    // real bytes.
    f.write(text::encodeLines(adifExportLines(grid, rows, header)));
    f.close();

    QProcess reader;
    reader.setWorkingDirectory(work_);
    reader.start(node_, {work_ + QStringLiteral("/read_adif.js"), path});
    QVERIFY(reader.waitForFinished(20000));
    QCOMPARE(reader.exitCode(), 0);
    // read_adif.js prints one JSON object holding a header object and a records array, with field
    // names in lower case.
    const QJsonObject doc = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    QCOMPARE(doc.value("header").toObject().value("adif_ver").toString(), QString("3.1.4"));
    QCOMPARE(doc.value("header").toObject().value("programid").toString(), QString("ZEL Ridevav"));
    // The UTC QDateTime of 2 June 2025, 09:00 becomes "20250602 090000".
    QCOMPARE(doc.value("header").toObject().value("created_timestamp").toString(),
             QString("20250602 090000"));
    const QJsonArray records = doc.value("records").toArray();
    // One record per QSO; a lost or split record fails here, before the field-by-field check.
    QCOMPARE(records.size(), grid.qsoCount());

    for (int r = 1; r <= grid.qsoCount(); ++r) {
        const LogRow& c = grid.row(r);
        // What each cell must become as ADIF says it, independently of how we write it.
        // Colons stay (every reader counts lengths); what the file cannot hold is folded.
        const auto text = [](const QString& v) { return text::decodeCp1252(text::encodeCp1252(v)); };
        // The whole map is compared, so any extra field the reader finds, or any missing one,
        // fails the row.
        QMap<QString, QString> expected = {
            {"call", text(c[colDistintivo])},
            {"qso_date", QString(c[colFecha]).remove('/')},
            {"time_on", QString(c[colUTC]).remove(':')},
            {"rst_sent", c[colRSTEnviado]},
            {"rst_rcvd", c[colRSTRecibido]},
            {"station_callsign", "EA4ZZ"},
            {"operator", c[colOperador]},
            {"qsl_sent", c[colQSLEnviada]},
            {"qsl_rcvd", c[colQSLRecibida]},
            {"eqsl_qsl_rcvd", c[colEQSLRecibida]},
            {"eqsl_qsl_sent", c[colEQSLEnviada]},
            {"name", text(c[colNombre])},
            // The address cells that hold something, one blank between them.
            {"address", text(QStringList({c[colDireccion1], c[colDireccion2], c[colCodigoPostal]})
                                 .filter(QRegularExpression("\\S"))
                                 .join(' '))},
            {"country", text(c[colPais])},
            {"gridsquare", text(c[colLocator])},
            {"email", text(c[colEmail])},
            {"qsl_via", text(c[colQSLInfo])},
            {"comment", text(c[colComentarios])},
        };
        // ADIF has no 11M band, so the band travels only in the program's own field and BAND is
        // left out.
        if (c[colBanda] == "11M")
            expected["app_zelridevav_band"] = "11M";
        else
            expected["band"] = c[colBanda];
        // ADIF treats FT4 as a submode, so it is written as MODE MFSK with SUBMODE FT4.
        if (c[colModo] == "FT4") {
            expected["mode"] = "MFSK";
            expected["submode"] = "FT4";
        } else {
            expected["mode"] = c[colModo];
        }
        // ADIF's route codes, and our own field where a code is missing or names another
        // route (Email goes as E, like Digital).
        const QString via = qslRouteToAdif(c[colQSLVia]);
        // Code "U" is not a QSL_SENT_VIA value, so it goes only in the program's own field. An
        // empty code writes neither field.
        if (via == "U")
            expected["app_zelridevav_qsl_sent_via"] = "U";
        else if (!via.isEmpty())
            expected["qsl_sent_via"] = via;
        // Email and En Mano share their codes with other routes (E and D), so the exact route name
        // is also kept in the program's field.
        if (c[colQSLVia] == "Email" || c[colQSLVia] == "En Mano")
            expected["app_zelridevav_qsl_sent_via"] = c[colQSLVia];
        if (!c[colDireccion2].isEmpty() || !c[colCodigoPostal].isEmpty()) {
            expected["app_zelridevav_address_line1"] = text(c[colDireccion1]);
            expected["app_zelridevav_address_line2"] = text(c[colDireccion2]);
            expected["app_zelridevav_postalcode"] = text(c[colCodigoPostal]);
        }
        // A missing, unparsable or zero frequency writes no FREQ.
        if (parseFrequencyMHz(c[colFrecuencia]).value_or(0) > 0)
            expected["freq"] = c[colFrecuencia]; // MHz, as the log holds it

        QMap<QString, QString> got;
        const QJsonObject rec = records[r - 1].toObject();
        for (auto it = rec.begin(); it != rec.end(); ++it)
            got[it.key()] = it.value().toString();
        QCOMPARE(got, expected);
    }
    // The record with characters from outside the code page still reads whole.
    QCOMPARE(records[3].toObject().value("name").toString(), QString::fromUtf8("Zoë ?"));
    QCOMPARE(records[3].toObject().value("comment").toString(), QString::fromUtf8("5€ <tnx> déjà vu"));
}

QTEST_GUILESS_MAIN(TestAdifPeer)
#include "tst_adif_peer.moc"
