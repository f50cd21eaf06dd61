/*
 * Holds the log grid's fixed tables and view logic: the column check-box captions and their
 * settings keys, the visible-column set and widths, a per-character width cache used to find each
 * column's widest texts, paper-QSL marking, and the grid menu's captions, names and enabling.
 * Visibility is read and written as "TRUE"/"FALSE" per column key. Column widths take the
 * automatic widths only for visible columns. The widest-text search estimates widths with
 * `CharAdvanceCache` and returns distinct texts for measuring.
 */
#include "logbook/grid_views.h"

#include "platform/settings_store.h"

#include <QSet>

#include <algorithm>

namespace zel {

// Thirty captions, one per column check box.
const QStringList& columnCheckCaptions() {
    static const QStringList captions = {
        QStringLiteral("Número de QSO"), QStringLiteral("Indicativo"),    QStringLiteral("UTC"),
        QStringLiteral("Fecha"),         QStringLiteral("Banda"),         QStringLiteral("Modo"),
        QStringLiteral("RST Enviado"),   QStringLiteral("RST Recibido"),  QStringLiteral("DXCC"),
        QStringLiteral("Continente"),    QStringLiteral("Zona CQ"),       QStringLiteral("Zona ITU"),
        QStringLiteral("Operador"),      QStringLiteral("UTC Unix"),      QStringLiteral("QSL Enviada"),
        QStringLiteral("QSL Recibida"),  QStringLiteral("Modo de QSL"),   QStringLiteral("eQSL Enviada"),
        QStringLiteral("eQSL Recibida"), QStringLiteral("Nombre"),        QStringLiteral("Dirección 1"),
        QStringLiteral("Dirección 2"),   QStringLiteral("Código Postal"), QStringLiteral("País"),
        QStringLiteral("Locator"),       QStringLiteral("Email"),         QStringLiteral("Manager QSL "),
        QStringLiteral("Comentarios"),   QStringLiteral("Diplomas"),      QStringLiteral("Frecuencia")};
    return captions;
}

QString columnCheckKey(int column) {
    // Keys count from one: column 0 is "ColCheck1".
    return QStringLiteral("ColCheck%1").arg(column + 1);
}

QList<bool> defaultVisibleColumns() {
    QList<bool> visible(kLogColumnCount, false);
    // Column indexes shown before any visibility has been saved.
    for (int c : {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 14, 15, 17, 18, 19, 24, 27})
        visible[c] = true;
    return visible;
}

QList<bool> readColumnVisibility(const SettingsStore& settings) {
    // An empty first key is taken as never saved, so the defaults apply. Otherwise only the exact
    // text "TRUE" shows a column, and a missing or other value hides it.
    if (settings.read(columnCheckKey(0)).isEmpty()) return defaultVisibleColumns();
    QList<bool> visible(kLogColumnCount, false);
    for (int c = 0; c < kLogColumnCount; ++c)
        visible[c] = settings.read(columnCheckKey(c)) == QLatin1String("TRUE");
    return visible;
}

void writeColumnVisibility(SettingsStore& settings, const QList<bool>& visible) {
    // Writes every column; positions missing from a short `visible` list are written as "FALSE".
    for (int c = 0; c < kLogColumnCount; ++c)
        settings.write(columnCheckKey(c),
                       visible.value(c) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

QList<int> layoutWidths(const QList<int>& autoWidths, const QList<bool>& visible) {
    QList<int> widths(kLogColumnCount, -1);
    for (int c = 0; c < kLogColumnCount; ++c)
        widths[c] = visible.value(c) ? autoWidths.value(c, autoSizeWidth(0)) : -1;
    return widths;
}

// One slot per UTF-16 code unit, with -1 marking a character not yet measured.
CharAdvanceCache::CharAdvanceCache(std::function<int(QChar)> measure)
    : measure_(std::move(measure)), table_(0x10000, -1) {}

int CharAdvanceCache::learn(QChar c) {
    // A negative result or a missing measure is stored as 0, so a learned width never looks
    // unmeasured.
    const int w = std::max(0, measure_ ? measure_(c) : 0);
    table_[c.unicode()] = w;
    return w;
}

// The width of a text is estimated as the sum of its characters' advances.
int CharAdvanceCache::estimate(const QString& text) {
    int w = 0;
    for (QChar c : text)
        w += advance(c);
    return w;
}

QStringList widestTextCandidates(const LogGrid& grid, int column, CharAdvanceCache& widths, int limit) {
    // A single-column call of the list version below.
    return widestTextCandidates(grid, QList<int>{column}, widths, limit).value(0);
}

QList<QStringList> widestTextCandidates(const LogGrid& grid, const QList<int>& columns,
                                        CharAdvanceCache& widths, int limit) {
    using Entry = std::pair<int, int>; // (estimated width, row)
    // Wider first; between equals the earlier row.
    auto wider = [](const Entry& a, const Entry& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    };
    // Repeated texts crowd the top, so a few times the limit are kept before removing them.
    const size_t keep = size_t(std::max(limit, 0)) * 8;
    std::vector<std::vector<Entry>> top(columns.size());
    for (auto& t : top)
        t.reserve(keep);
    const int rows = grid.rowCount();
    // Row by row: each row's cells are read while they are at hand. Each column keeps a
    // heap whose front is the narrowest of its current top entries.
    for (int r = 0; r < rows && keep > 0; ++r) {
        const LogRow& row = grid.row(r);
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const int column = columns[i];
            // Cells beyond a short row are skipped.
            if (column < 0 || column >= row.size()) continue;
            const Entry e{widths.estimate(row.at(column)), r};
            std::vector<Entry>& t = top[i];
            if (t.size() < keep) {
                t.push_back(e);
                std::push_heap(t.begin(), t.end(), wider);
            } else if (e.first > t.front().first) {
                std::pop_heap(t.begin(), t.end(), wider);
                t.back() = e;
                std::push_heap(t.begin(), t.end(), wider);
            }
        }
    }
    QList<QStringList> out;
    out.reserve(columns.size());
    for (qsizetype i = 0; i < columns.size(); ++i) {
        std::vector<Entry>& t = top[i];
        // Wider texts come first, and among equals the earlier row. Repeated texts are dropped,
        // and at most `limit` are returned.
        std::sort(t.begin(), t.end(), wider);
        QStringList texts;
        QSet<QString> seen;
        for (const auto& [w, r] : t) {
            const QString text = grid.cell(columns[i], r);
            if (seen.contains(text)) continue;
            seen.insert(text);
            texts.append(text);
            if (texts.size() >= limit) break;
        }
        out.append(texts);
    }
    return out;
}

const QList<int>& gridFontSizes() {
    static const QList<int> sizes = {8, 10, 12, 14, 16, 18};
    return sizes;
}

bool markPaperQsl(LogGrid& grid, int row, int column) {
    if (column != colQSLEnviada && column != colQSLRecibida) return false;
    // Only rows 1 to rowCount-2 are accepted, so the first and last grid rows are never marked;
    // with 12 rows, rows 1 to 10.
    if (row < 1 || row > grid.rowCount() - 2) return false;
    grid.setCell(column, row, QStringLiteral("Y"));
    return true;
}

const QStringList& gridMenuCaptions() {
    // Fifteen captions, kept in the same order as the fifteen names below, so one index gives an
    // item's caption and its name.
    static const QStringList captions = {
        QStringLiteral("&Editar QSO"),
        QStringLiteral("Eli&minar QSO"),
        QStringLiteral("Descargar Info QRZ.com"),
        QStringLiteral("Descargar Info HamQTH"),
        QStringLiteral("Enviarle e&QSL"),
        QStringLiteral("Enviarle &MyeQSL"),
        QStringLiteral("eQSL Enviada"),
        QStringLiteral("eQSL Recibida"),
        QStringLiteral("QSL Enviada"),
        QStringLiteral("QSL Recibida"),
        QStringLiteral("Enviar a Cola de &Impresión"),
        QStringLiteral("Confirmar/Imprimir QSL"),
        QStringLiteral("Ver en &QRZ.com"),
        QStringLiteral("Ver en &HamQTH"),
        QStringLiteral("Ver en M&yeQSL"),
    };
    return captions;
}

const QStringList& gridMenuNames() {
    static const QStringList names = {
        QStringLiteral("EditarQSO1"),
        QStringLiteral("EliminarQSO1"),
        QStringLiteral("DescargarInfoQRZcom1"),
        QStringLiteral("DescargarInfo1"),
        QStringLiteral("EnviarleeQSL1"),
        QStringLiteral("EnviarleMyeQSL1"),
        QStringLiteral("eQSLEnviada1"),
        QStringLiteral("eQSLRecibida1"),
        QStringLiteral("QSLEnviada1"),
        QStringLiteral("QSLRecibida1"),
        QStringLiteral("EnviaraColadeImpresion1"),
        QStringLiteral("ConfirmarImprimirQSL1"),
        QStringLiteral("QRZcom1"),
        QStringLiteral("HamQTHcom1"),
        QStringLiteral("VerenMyeQSL1"),
    };
    return names;
}

QList<bool> gridMenuInitialEnabling() {
    QList<bool> on(kGridMenuItemCount, true);
    // Every item starts enabled except the three view items.
    on[menuVerQRZ] = on[menuVerHamQTH] = on[menuVerMyeQSL] = false;
    return on;
}

QList<bool> gridMenuEnabling(const QList<bool>& current, bool connectedSlave, const QString& band) {
    QList<bool> on = current;
    // Missing entries are padded as disabled. Items not set below keep their current state.
    on.resize(kGridMenuItemCount);
    const int perRow[] = {menuEQSLEnviada,       menuEQSLRecibida, menuColaImpresion,
                          menuConfirmarImprimir, menuQSLEnviada,   menuQSLRecibida};
    // When connected as a slave, the per-row QSL items and the eQSL and MyeQSL items are turned
    // off and the view items keep their state.
    if (connectedSlave) {
        for (int i : perRow)
            on[i] = false;
        on[menuEnviarleEQSL] = on[menuEnviarleMyeQSL] = on[menuVerMyeQSL] = false;
        return on;
    }
    // "11M" is matched exactly. On it, the MyeQSL items go on and the eQSL, QRZ and HamQTH items
    // go off; on any other band, the reverse.
    const bool cb = band == QLatin1String("11M");
    on[menuEnviarleEQSL] = on[menuVerQRZ] = on[menuVerHamQTH] = !cb;
    on[menuEnviarleMyeQSL] = on[menuVerMyeQSL] = cb;
    for (int i : perRow)
        on[i] = true;
    return on;
}

} // namespace zel
