#include "logbook/log_opening.h"

#include "platform/app_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace zel {

OpenedLog readLogFiles(const QString& headerPath) {
    OpenedLog out;
    out.headerPath = headerPath;
    const HeaderLoadResult h = readHeader(headerPath);
    if (!h.ok) {
        out.error = QStringLiteral("Este log contiene errores...");
        return out;
    }
    // The data file is the header's partner; a log copied from Windows may spell the
    // extension in capitals.
    const QString dataPath = dataPathForHeader(headerPath);
    GridLoadResult d = loadGridDump(dataPath);
    if (!d.ok || !widenToLogGrid(d.dump)) {
        out.error = QStringLiteral("Este log contiene errores...");
        return out;
    }
    out.header = h.lines;
    out.dataPath = dataPath;
    out.data = std::move(d.dump);
    out.ok = true;
    return out;
}

QStringList buildNewLogHeader(const NewLogForm& f, const QStringList& bands, const QStringList& modes,
                              double scoreFactor) {
    QStringList h;
    for (int i = 0; i < kHeaderLines; ++i)
        h << QStringLiteral("--");
    auto orDash = [](const QString& s) { return s.isEmpty() ? QStringLiteral("--") : s; };
    auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    h[0] = f.name;
    h[1] = f.dme;
    h[2] = f.call;
    h[3] = QString::number(std::min<qsizetype>(f.operators.size(), 10));
    for (int i = 0; i < f.operators.size() && i < 10; ++i)
        h[4 + i] = orDash(f.operators[i]);
    h[14] = f.contest ? QStringLiteral("Si") : QStringLiteral("No");
    h[15] = f.puntosEA;
    h[16] = f.puntosDX;
    h[17] = f.multiDX;
    h[18] = f.multiMatricula;
    h[19] = f.specialCall;
    h[20] = f.numeral ? QStringLiteral("numeral") : f.exchange;
    h[21] = f.specialPoints;
    h[22] = flag(f.multiOperador);
    h[23] = flag(f.multiBanda);
    h[24] = flag(f.multiDistritos);
    h[90] = flag(f.multiDistritosEA);
    h[91] = f.multiEA;
    for (int i = 0; i <= 20; ++i)
        h[52 + i] = i < bands.size() ? bands[i] : QStringLiteral("--");
    for (int i = 0; i <= 9; ++i)
        h[74 + i] = i < modes.size() ? modes[i] : QStringLiteral("--");
    if (scoreFactor != 0) h[84] = QLocale::c().toString(scoreFactor, 'g', 12);
    return h;
}

QStringList listLogFiles(const QString& logsDir) {
    QStringList out;
    const QStringList entries = QDir(logsDir).entryList(QDir::Files);
    for (const QString& e : entries) {
        if (e.endsWith(QStringLiteral(".zlb"), Qt::CaseInsensitive)) out << e;
    }
    out.sort(Qt::CaseInsensitive);
    return out;
}

} // namespace zel
