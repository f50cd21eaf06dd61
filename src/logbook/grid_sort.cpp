#include "logbook/grid_sort.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <numeric>
#include <vector>

namespace zel {

QString sortKeyOf(const QStringList& cells, int column) {
    const QString cell = cells.value(column);
    if (column != colFecha) return cell;
    QString key = cell;
    key.remove(QLatin1Char('/'));
    QString time = cells.value(colUTC);
    time.remove(QLatin1Char(':'));
    return key + time;
}

QList<int> stableTextOrder(const QStringList& keys, bool descending) {
    const int n = int(keys.size());
    QList<int> order;
    if (n == 0) return order;

    // Most columns repeat few values (bands, modes, marks), so each distinct text is
    // collated once and the rows are then placed by rank.
    QHash<QString, int> distinctIndex;
    distinctIndex.reserve(n);
    QStringList distinct;
    std::vector<int> distinctOfRow(n);
    for (int i = 0; i < n; ++i) {
        auto it = distinctIndex.constFind(keys[i]);
        if (it == distinctIndex.constEnd()) {
            it = distinctIndex.insert(keys[i], int(distinct.size()));
            distinct.append(keys[i]);
        }
        distinctOfRow[i] = it.value();
    }

    // A fixed collation keeps the order the same on every machine the log travels to.
    QCollator collator(QLocale(QLocale::Spanish, QLocale::Spain));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    const int d = int(distinct.size());
    std::vector<QCollatorSortKey> collated;
    collated.reserve(d);
    for (const QString& s : distinct)
        collated.push_back(collator.sortKey(s));
    std::vector<int> byCollation(d);
    std::iota(byCollation.begin(), byCollation.end(), 0);
    std::sort(byCollation.begin(), byCollation.end(),
              [&](int a, int b) { return collated[a].compare(collated[b]) < 0; });
    // Texts that collate equal ("ea1abc", "EA1ABC") share a rank.
    std::vector<int> rank(d);
    int ranks = 0;
    for (int i = 0; i < d; ++i) {
        if (i > 0 && collated[byCollation[i]].compare(collated[byCollation[i - 1]]) != 0) ++ranks;
        rank[byCollation[i]] = ranks;
    }
    ++ranks;

    // Counting sort by rank: stable by construction.
    std::vector<int> start(ranks + 1, 0);
    auto rankOfRow = [&](int i) {
        const int r = rank[distinctOfRow[i]];
        return descending ? ranks - 1 - r : r;
    };
    for (int i = 0; i < n; ++i)
        ++start[rankOfRow(i) + 1];
    for (int r = 0; r < ranks; ++r)
        start[r + 1] += start[r];
    std::vector<int> placed(n);
    for (int i = 0; i < n; ++i)
        placed[start[rankOfRow(i)]++] = i;
    order.reserve(n);
    for (int i : placed)
        order.append(i);
    return order;
}

QList<int> sortOrder(const LogGrid& grid, int column, bool descending) {
    const int n = grid.qsoCount();
    QStringList keys;
    keys.reserve(n);
    for (int r = 1; r <= n; ++r)
        keys.append(sortKeyOf(grid.row(r), column));
    QList<int> order = stableTextOrder(keys, descending);
    for (int& i : order)
        i += 1;
    return order;
}

bool sortLog(LogGrid& grid, int column, bool descending) {
    if (grid.qsoCount() < 2) return false;
    grid.permuteQsoRows(sortOrder(grid, column, descending));
    return true;
}

void sortRows(QList<QStringList>& rows, int first, int last, int column, bool descending) {
    first = std::max(first, 0);
    last = std::min(last, int(rows.size()) - 1);
    if (last - first < 1) return;
    QStringList keys;
    keys.reserve(last - first + 1);
    for (int r = first; r <= last; ++r)
        keys.append(sortKeyOf(rows[r], column));
    const QList<int> order = stableTextOrder(keys, descending);
    QList<QStringList> sorted;
    sorted.reserve(order.size());
    for (int i : order)
        sorted.append(rows[first + i]);
    for (int i = 0; i < sorted.size(); ++i)
        rows[first + i] = std::move(sorted[i]);
}

const QList<SortChoice>& sortChoices() {
    static const QList<SortChoice> choices = {
        {QStringLiteral("Número de Contacto"), colNumeral, true},
        {QStringLiteral("Fecha y Hora"), colFecha, true},
        {QStringLiteral("Indicativo"), colDistintivo, true},
        {QStringLiteral("Banda"), colBanda, true},
        {QStringLiteral("Modo"), colModo, true},
        {QStringLiteral("DXCC"), colDXCC, true},
        {QStringLiteral("Continente"), colContinente, true},
        {QStringLiteral("Zona CQ"), colCQ, true},
        {QStringLiteral("Zona ITU"), colITU, true},
        {QStringLiteral("Operador"), colOperador, true},
        {QStringLiteral("eQSL Rc."), colEQSLRecibida, false},
        {QStringLiteral("QSL Rc."), colQSLRecibida, false},
        {QStringLiteral("Diplomas"), colDiplomas, true},
    };
    return choices;
}

} // namespace zel
