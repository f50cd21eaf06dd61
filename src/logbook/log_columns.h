#pragma once
// The 30 columns of the log grid, in order. Every part of the program addresses a QSO
// field by these numbers; files and the station network carry them in this order too.
#include <QString>
#include <QStringList>

enum LogColumn {
    colNumeral = 0,
    colDistintivo,
    colUTC,
    colFecha,
    colBanda,
    colModo,
    colRSTEnviado,
    colRSTRecibido,
    colDXCC,
    colContinente,
    colCQ,
    colITU,
    colOperador,
    colUnix,
    colQSLEnviada,
    colQSLRecibida,
    colQSLVia,
    colEQSLEnviada,
    colEQSLRecibida,
    colNombre,
    colDireccion1,
    colDireccion2,
    colCodigoPostal,
    colPais,
    colLocator,
    colEmail,
    colQSLInfo,
    colComentarios,
    colDiplomas,
    colFrecuencia,
};

namespace zel {

inline constexpr int kLogColumnCount = 30;

// Titles of row 0.
const QStringList& logColumnTitles();

// Mode list of the form, and the one a log gets when it is opened or created.
const QStringList& formModeList();
const QStringList& logModeList();

// A QSO number as stored: at least 5 digits, zero-padded.
QString formatQsoNumber(qint64 number);

} // namespace zel
