#include "logbook/grid_views.h"

#include "platform/settings_store.h"

#include <QSet>

#include <algorithm>

namespace zel {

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
    return QStringLiteral("ColCheck%1").arg(column + 1);
}

QList<bool> defaultVisibleColumns() {
    QList<bool> visible(kLogColumnCount, false);
    for (int c : {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 14, 15, 17, 18, 19, 24, 27})
        visible[c] = true;
    return visible;
}

QList<bool> readColumnVisibility(const SettingsStore& settings) {
    if (settings.read(columnCheckKey(0)).isEmpty()) return defaultVisibleColumns();
    QList<bool> visible(kLogColumnCount, false);
    for (int c = 0; c < kLogColumnCount; ++c)
        visible[c] = settings.read(columnCheckKey(c)) == QLatin1String("TRUE");
    return visible;
}

void writeColumnVisibility(SettingsStore& settings, const QList<bool>& visible) {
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

CharAdvanceCache::CharAdvanceCache(std::function<int(QChar)> measure)
    : measure_(std::move(measure)), table_(0x10000, -1) {}

int CharAdvanceCache::learn(QChar c) {
    const int w = std::max(0, measure_ ? measure_(c) : 0);
    table_[c.unicode()] = w;
    return w;
}

int CharAdvanceCache::estimate(const QString& text) {
    int w = 0;
    for (QChar c : text)
        w += advance(c);
    return w;
}

QStringList widestTextCandidates(const LogGrid& grid, int column, CharAdvanceCache& widths, int limit) {
    QStringList out;
    if (column < 0 || column >= kLogColumnCount || limit <= 0) return out;
    const int rows = grid.rowCount();
    std::vector<std::pair<int, int>> estimated; // (width, row)
    estimated.reserve(rows);
    for (int r = 0; r < rows; ++r)
        estimated.emplace_back(widths.estimate(grid.row(r).at(column)), r);
    // Repeated texts crowd the top, so keep a few times the limit before removing them.
    const size_t keep = std::min(estimated.size(), size_t(limit) * 8);
    auto wider = [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    };
    if (keep < estimated.size()) {
        std::nth_element(estimated.begin(), estimated.begin() + keep, estimated.end(), wider);
        estimated.resize(keep);
    }
    std::sort(estimated.begin(), estimated.end(), wider);
    QSet<QString> seen;
    for (const auto& [w, r] : estimated) {
        const QString& text = grid.row(r).at(column);
        if (seen.contains(text)) continue;
        seen.insert(text);
        out.append(text);
        if (out.size() >= limit) break;
    }
    return out;
}

const QList<int>& gridFontSizes() {
    static const QList<int> sizes = {8, 10, 12, 14, 16, 18};
    return sizes;
}

bool markPaperQsl(LogGrid& grid, int row, int column) {
    if (column != colQSLEnviada && column != colQSLRecibida) return false;
    if (row < 1 || row > grid.rowCount() - 2) return false;
    grid.setCell(column, row, QStringLiteral("Y"));
    return true;
}

const QStringList& gridMenuCaptions() {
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
    on[menuVerQRZ] = on[menuVerHamQTH] = on[menuVerMyeQSL] = false;
    return on;
}

QList<bool> gridMenuEnabling(const QList<bool>& current, bool connectedSlave, const QString& band) {
    QList<bool> on = current;
    on.resize(kGridMenuItemCount);
    const int perRow[] = {menuEQSLEnviada,       menuEQSLRecibida, menuColaImpresion,
                          menuConfirmarImprimir, menuQSLEnviada,   menuQSLRecibida};
    if (connectedSlave) {
        for (int i : perRow)
            on[i] = false;
        on[menuEnviarleEQSL] = on[menuEnviarleMyeQSL] = on[menuVerMyeQSL] = false;
        return on;
    }
    const bool cb = band == QLatin1String("11M");
    on[menuEnviarleEQSL] = on[menuVerQRZ] = on[menuVerHamQTH] = !cb;
    on[menuEnviarleMyeQSL] = on[menuVerMyeQSL] = cb;
    for (int i : perRow)
        on[i] = true;
    return on;
}

} // namespace zel
