#pragma once
// Opening and creating log books. Opening reads and checks both files into temporaries
// first; only a log that loaded whole replaces the open one.
#include "logbook/log_files.h"

#include <QString>
#include <QStringList>

namespace zel {

struct OpenedLog {
    bool ok = false;
    QString error;
    QString headerPath;
    QString dataPath;
    QStringList header;
    GridDump data;
};

// Reads `headerPath` and its data partner (found without regard to case).
OpenedLog readLogFiles(const QString& headerPath);

// What the creation dialog holds.
struct NewLogForm {
    QString name, dme, call;
    QStringList operators;
    bool contest = false;
    QString puntosEA = "0", puntosDX = "0", multiDX = "0", multiMatricula = "0";
    QString specialCall, specialPoints = "0";
    QString exchange;
    bool numeral = false;
    bool multiOperador = false, multiBanda = false, multiDistritos = false, multiDistritosEA = false;
    QString multiEA = "0";
};

// The 101 header lines of a new log: lines 0-24, 90, 91 from the form, 52-72 the bands,
// 74-83 the modes, 84 the score factor when not 0.
QStringList buildNewLogHeader(const NewLogForm& form, const QStringList& bands, const QStringList& modes,
                              double scoreFactor = 0);

// `*.zlb` files of a folder, matched without case, sorted by name.
QStringList listLogFiles(const QString& logsDir);

} // namespace zel
