#include "logbook/grid_sort.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

namespace {

// A row's key as the text of one cell, or for the date column the date and the time,
// whose "/" and ":" do not count.
struct KeyPieces {
    QStringView first;
    QStringView second;
    bool dateTime = false;
};

bool isDateMark(QChar c) {
    return c == u'/' || c == u':';
}

// Characters whose order under the collation below is the order of their upper-case
// codes: blank, "-", ".", "/", digits and plain letters. Keys made only of these (calls,
// numbers, dates, bands, modes, marks) are compared as bytes, which gives the same order
// without a collation key per text.
char simpleUpper(char16_t c) {
    if (c >= u'a' && c <= u'z') return char(c - u'a' + 'A');
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ' || c == u'-' || c == u'.' ||
        c == u'/')
        return char(c);
    return 0;
}

QString keyText(const KeyPieces& p) {
    if (!p.dateTime) return p.first.toString();
    QString key;
    key.reserve(p.first.size() + p.second.size());
    for (QStringView piece : {p.first, p.second})
        for (QChar c : piece)
            if (!isDateMark(c)) key += c;
    return key;
}

// Stable order by collation: each distinct text is collated once, rows are placed by rank.
QList<int> collatedOrder(const std::vector<QString>& keys, bool descending) {
    const int n = int(keys.size());
    QHash<QString, int> distinctIndex;
    distinctIndex.reserve(n);
    std::vector<QString> distinct;
    std::vector<int> distinctOfRow(n);
    for (int i = 0; i < n; ++i) {
        auto it = distinctIndex.constFind(keys[i]);
        if (it == distinctIndex.constEnd()) {
            it = distinctIndex.insert(keys[i], int(distinct.size()));
            distinct.push_back(keys[i]);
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
    auto rankOfRow = [&](int i) {
        const int r = rank[distinctOfRow[i]];
        return descending ? ranks - 1 - r : r;
    };
    std::vector<int> start(ranks + 1, 0);
    for (int i = 0; i < n; ++i)
        ++start[rankOfRow(i) + 1];
    for (int r = 0; r < ranks; ++r)
        start[r + 1] += start[r];
    std::vector<int> placed(n);
    for (int i = 0; i < n; ++i)
        placed[start[rankOfRow(i)]++] = i;
    return QList<int>(placed.begin(), placed.end());
}

template <typename PiecesOf> QList<int> orderOf(int n, PiecesOf piecesOf, bool descending) {
    if (n <= 0) return {};
    std::string chars;
    chars.reserve(size_t(n) * 8);
    std::vector<quint32> start(n + 1);
    bool simple = true;
    for (int i = 0; i < n && simple; ++i) {
        start[i] = quint32(chars.size());
        const KeyPieces p = piecesOf(i);
        for (QStringView piece : {p.first, p.second}) {
            for (QChar c : piece) {
                if (p.dateTime && isDateMark(c)) continue;
                const char u = simpleUpper(c.unicode());
                if (!u) {
                    simple = false;
                    break;
                }
                chars.push_back(u);
            }
        }
    }
    if (simple) {
        start[n] = quint32(chars.size());
        auto key = [&](int i) { return std::string_view(chars.data() + start[i], start[i + 1] - start[i]); };
        std::vector<int> order(n);
        std::iota(order.begin(), order.end(), 0);
        if (descending)
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(b) < key(a); });
        else
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
        return QList<int>(order.begin(), order.end());
    }
    std::vector<QString> keys;
    keys.reserve(n);
    for (int i = 0; i < n; ++i)
        keys.push_back(keyText(piecesOf(i)));
    return collatedOrder(keys, descending);
}

KeyPieces piecesOfRow(const QStringList& cells, int column) {
    if (column == colFecha) return {QStringView(cells.at(colFecha)), QStringView(cells.at(colUTC)), true};
    return {QStringView(cells.at(column)), {}, false};
}

} // namespace

QString sortKeyOf(const QStringList& cells, int column) {
    if (column != colFecha) return cells.value(column);
    const QString date = cells.value(colFecha);
    const QString time = cells.value(colUTC);
    return keyText({QStringView(date), QStringView(time), true});
}

QList<int> stableTextOrder(const QStringList& keys, bool descending) {
    return orderOf(
        int(keys.size()),
        [&](int i) {
            return KeyPieces{QStringView(keys[i]), {}, false};
        },
        descending);
}

QList<int> sortOrder(const LogGrid& grid, int column, bool descending) {
    if (column < 0 || column >= kLogColumnCount) return {};
    // The key cells of one row at a time, held while its pieces are read.
    QStringList held(kLogColumnCount);
    QList<int> order = orderOf(
        grid.qsoCount(),
        [&](int i) {
            held[column] = grid.cell(column, i + 1);
            if (column == colFecha) held[colUTC] = grid.cell(colUTC, i + 1);
            return piecesOfRow(held, column);
        },
        descending);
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
    // Rows of other tables may be short; a missing cell is empty.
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
