/*
 * Builds a three-row test log: sampleRow lays the fields every row shares over LogGrid::emptyRow,
 * and fillSampleLog clears the grid and then adds rows 00001, 00002 and 00003 in that order
 * through addQsoAtEntryRow, each carrying its own awkward values.
 */
#pragma once
// A small log with the awkward cells export and import must keep apart: colons, a
// stored line break, empty address parts, the QSL routes the ADIF codes merge.
#include "logbook/log_grid.h"

namespace zel::test {

// Starts from emptyRow, so every column not set here keeps the grid's empty value; RST, operator
// and QSL flags are fixed, so only the arguments and the later overrides tell the rows apart.
inline LogRow sampleRow(const QString& number, const QString& call, const QString& time, const QString& date,
                        const QString& band, const QString& mode, const QString& via) {
    LogRow r = LogGrid::emptyRow();
    r[colNumeral] = number;
    r[colDistintivo] = call;
    r[colUTC] = time;
    r[colFecha] = date;
    r[colBanda] = band;
    r[colModo] = mode;
    r[colRSTEnviado] = QStringLiteral("59");
    r[colRSTRecibido] = QStringLiteral("57");
    r[colOperador] = QStringLiteral("EA4ZZ");
    r[colQSLEnviada] = QStringLiteral("Y");
    r[colQSLRecibida] = QStringLiteral("N");
    r[colQSLVia] = via;
    r[colEQSLEnviada] = QStringLiteral("N");
    r[colEQSLRecibida] = QStringLiteral("Y");
    return r;
}

inline void fillSampleLog(LogGrid& grid) {
    grid.clear();
    LogRow a = sampleRow("00001", "EA4ABC", "10:15", "2024/03/05", "20M", "SSB", "Email");
    a[colNombre] = "Juan: Perez";
    a[colDireccion1] = "Calle 1";
    a[colPais] = "Spain";
    a[colLocator] = "IN80";
    a[colEmail] = "a@b.es";
    // The C++ escape writes a backslash followed by an n, two characters, rather than a real line
    // break.
    a[colComentarios] = "Hola: que tal\\nadios";
    a[colFrecuencia] = "14.205";
    grid.addQsoAtEntryRow(a);
    LogRow b = sampleRow("00002", "DL1ABCDEFGHIJKL", "23:59", "2024/12/31", "6MM", "CW", "");
    b[colRSTEnviado] = "599 001";
    b[colRSTRecibido] = "599 017";
    b[colNombre] = "Hans \"Big\"; Müller";
    b[colFrecuencia] = "0";
    grid.addQsoAtEntryRow(b);
    LogRow c = sampleRow("00003", "K1XX", "00:01", "2025/01/01", "160M", "RTTY", "Digital");
    c[colDireccion1] = "Main St";
    c[colDireccion2] = "Apt 2";
    c[colCodigoPostal] = "02134";
    c[colFrecuencia] = "1.840";
    grid.addQsoAtEntryRow(c);
}

} // namespace zel::test
