#pragma once
// The rows an importer offers before anything enters the log, and the step that turns
// the marked ones into log rows. Nothing reaches the log until every marked row has been
// read: an import goes in whole or not at all.
#include "logbook/log_grid.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

namespace zel {

enum class ImportKind { Adif, Cabrillo };

// Preview columns; column 0 holds "SI" or "NO".
enum PreviewColumn {
    pvImportar = 0,
    pvIndicativo,
    pvFecha,
    pvUtc,
    pvBanda,
    pvModo,
    pvRstEnviado,
    pvRstRecibido,
    pvOperador,
    pvQslEnviada,
    pvQslRecibida,
    pvQslModo,
    pvEqslRecibida,
    pvEqslEnviada,
    pvNombre,
    pvDireccion,
    pvPais,
    pvLocator,
    pvEmail,
    pvQslInfo,
    pvComentarios,
    pvFrecuencia,
    // Not shown: the address's second line and postal code, which only our own ADIF
    // carries apart (in its own fields), so that a log read back keeps them apart.
    pvDireccion2,
    pvCodigoPostal,
    kPreviewColumnCount
};
using PreviewRow = QStringList;

// Titles of the preview: 22 for ADIF, the first 9 for Cabrillo.
QStringList previewTitles(ImportKind kind);
// The log column each preview column fills (-1 for column 0).
int logColumnOfPreview(int previewColumn);

// DXCC prefix, continent, CQ and ITU of a call; empty cells when no prefix matches.
using ImportEntityFn = std::function<QStringList(const QString& call)>;

struct ImportOptions {
    ImportKind kind = ImportKind::Adif;
    bool skipDuplicates = true;
    QDateTime nowUtc;   // a year past 2199 becomes this one's
    QDateTime nowLocal; // an impossible date is stamped with this, read as UTC
    ImportEntityFn entity;
};

// The rows an import takes, in preview order. A row is not copied: the plan keeps where
// it stands in the preview (whose list it shares) and what the plan adds to it, and the
// log row is made only as it goes into the log.
struct ImportPlan {
    struct Taken {
        qsizetype preview = 0; // index in `preview`
        qint64 number = 0;
        qint64 unixTime = 0;
        QStringList entity; // DXCC prefix, continent, CQ, ITU
    };
    QList<PreviewRow> preview;
    QList<Taken> taken;
    int marked = 0;
    int duplicates = 0;
    QString error; // Spanish; set when a marked row cannot be read (then nothing is taken)

    qsizetype size() const { return taken.size(); }
    bool isEmpty() const { return taken.isEmpty(); }
    // Log row `i` of the plan.
    LogRow row(qsizetype i) const;
    // The rows for the log's bulk append (LogStore::appendRows); the plan must outlive it.
    LogStore::RowFiller filler() const;

  private:
    // Where each log cell of row `i` is; the number and time stamp are written into the
    // two strings given.
    void cellsOf(qsizetype i, const QString** cells, QString& number, QString& unixTime) const;
};

// The band a QSO was made on, whatever text form its cells give it: "20m", a Cabrillo
// frequency in kHz ("14025") or band designator ("144", "1.2G"), or, when the band cell
// is empty, the band of the frequency cell (MHz). Other texts come back upper-cased.
QString canonicalBand(const QString& band, const QString& frequency);

// Unix time of a date "yyyy/mm/dd" and time "hh:mm"; nullopt when a part is not a number.
std::optional<qint64> importUnixTime(const QString& date, const QString& time, const QDateTime& nowUtc,
                                     const QDateTime& nowLocal);

// Reads every marked row against the log as it stands; writes nothing.
ImportPlan planImport(const LogGrid& grid, const QList<PreviewRow>& preview, const ImportOptions& options);
// Appends the planned rows to the log grid; returns the row of the last one (-1 when none).
int appendImportedRows(LogGrid& grid, const ImportPlan& plan);

} // namespace zel
