/*
 * Computes a contest scoreboard from log rows by applying each scoring rule directly, so its
 * result can be compared with the program's scorer. The rows between the title row and the
 * trailing entry row are walked in order. For each rule, a row adds its weight only when no later
 * QSO row shares its key, so each distinct key counts once. Weights build up as decimal text on a
 * Board whose seven columns are first seeded with the bands of the current scoreboard, so a band
 * keeps its column across rescoring; bands that find all seven columns taken wait in an overflow
 * list. Only after the last row are zero-point bands dropped and free columns refilled, and the
 * result goes into a fresh scoreboard with the totals in column 8 and the first waiting band in
 * column 9.
 */
#include "scoring_oracle.h"

#include "contest/exchange_code.h"

#include <functional>

namespace zel::test {

namespace {

// One board column as text: the band name and its running points and multiplier figures, each
// empty until something is written.
struct Column {
    QString band, points, multipliers;
};

// Columns 1-7 of the board, then every band that found them taken.
struct Board {
    QList<Column> columns = QList<Column>(7);
    QList<Column> overflow;

    // Returns the points or multiplier cell for a band and claims a column on first use. A column
    // already holding the band wins, then the first column with no band, then a matching overflow
    // entry, and otherwise a new overflow entry at the end. The search stops at the first match,
    // so if the seed holds a band twice the later copy gets nothing, keeps its seeded "0" points
    // and is emptied at clean-up.
    QString* cellOf(const QString& band, bool points) {
        const auto pick = [&](Column& c) { return points ? &c.points : &c.multipliers; };
        for (Column& c : columns) {
            if (c.band == band) return pick(c);
        }
        for (Column& c : columns) {
            if (c.band.isEmpty()) {
                c.band = band;
                return pick(c);
            }
        }
        for (Column& c : overflow) {
            if (c.band == band) return pick(c);
        }
        overflow.append({band, {}, {}});
        return pick(overflow.last());
    }

    // Adding 0 still matters: the cellOf call claims a column for the band and leaves a "0" in the
    // cell.
    void add(const QString& band, bool points, int value) {
        QString* cell = cellOf(band, points);
        if (cell->isEmpty()) *cell = QStringLiteral("0");
        *cell = QString::number(cell->toLongLong() + value);
    }
};

// Reads a parameter as an integer after trimming blanks. Text that does not parse, such as "--" or
// "x", weighs 0, while " 2" weighs 2 and "-1" weighs -1.
int weight(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// Makes the stored marker "--" and an empty entity one and the same unknown entity, so both share
// one multiplier key.
QString unknownAsEmpty(const QString& key) {
    return key == QLatin1String("--") ? QString() : key;
}

// Only these four keys are Spanish. Any other key, the empty one included, scores DX points and
// takes no exchange-code multiplier.
bool spanish(const QString& key) {
    return key == QLatin1String("EA") || key == QLatin1String("EA6") || key == QLatin1String("EA8") ||
           key == QLatin1String("EA9");
}

// True for a digit from the given one up to '9': with '0' any digit passes, with '1' a '0' is
// refused.
bool digitIn(QChar c, char from) {
    return c >= QLatin1Char(from) && c <= QLatin1Char('9');
}

// A call needs at least three characters, one of these prefixes and a digit 1-9 in third place.
// EA1AA and EB1BB share district 1, while ED0X is refused for its '0'.
bool spanishDistrictCall(const QString& call) {
    static const QStringList prefixes = {"EA", "EB", "EC", "EH", "EG", "ED", "AO", "AM"};
    return call.size() >= 3 && prefixes.contains(call.left(2)) && digitIn(call[2], '1');
}

} // namespace

Scoreboard scoreByRules(const QList<LogRow>& rows, const ContestParameters& params, const Scoreboard& current,
                        const EntityKeyFn& entityKeyOfCall) {
    // Outside contest mode the current board comes back untouched.
    if (!params.contest) return current;

    Board board;
    // Seeding each stored band with "0" figures keeps it in its column. A seeded band that gets no
    // points in this log is emptied at clean-up, which frees the column for a new band.
    for (int c = 0; c < 7; ++c) {
        const QString band = current.cell(c + 1, 0);
        if (!band.isEmpty()) board.columns[c] = {band, QStringLiteral("0"), QStringLiteral("0")};
    }

    // Row 0 is the title row and the last row is the entry row, so QSOs run from 1 to size-2. With
    // only those two rows, or none, the loop below does nothing.
    const int lastQso = int(rows.size()) - 2;
    // QList::value yields an empty string for a column past the end of a short row.
    const auto cell = [&](int col, int r) { return rows[r].value(col); };
    // The row counts when no QSO row below it, down to the last QSO, matches.
    const auto lastOfItsKey = [&](int r, const std::function<bool(int)>& sameKey) {
        // Only rows after r are scanned, so of several matching rows just the last one counts;
        // each row and rule rescans the rest of the log.
        for (int j = lastQso; j > r; --j) {
            if (sameKey(j)) return false;
        }
        return true;
    };

    for (int r = 1; r <= lastQso; ++r) {
        const QString call = cell(colDistintivo, r);
        const QString band = cell(colBanda, r);
        const QString date = cell(colFecha, r);
        // A QSO without a band adds nothing and claims no column.
        if (band.isEmpty()) continue;
        // The entity comes from the look-up when one is given, otherwise from the stored cell. The
        // later rows it is matched against below are read from their stored entity cells.
        const QString entity =
            unknownAsEmpty(entityKeyOfCall ? entityKeyOfCall(call).trimmed() : cell(colDXCC, r));
        const bool isSpanish = spanish(entity);

        // A rule is on for any text other than "0", so "00" or "x" turns it on with weight 0,
        // which still writes "0" multiplier cells.
        if (params.multidx != QLatin1String("0")) {
            const bool counts = lastOfItsKey(r, [&](int j) {
                return unknownAsEmpty(cell(colDXCC, j)) == entity && cell(colBanda, j) == band;
            });
            // A row that does not count still adds 0, so its band claims a column.
            board.add(band, false, counts ? weight(params.multidx) : 0);
        }

        if (params.multimatricula != QLatin1String("0")) {
            int value = 0;
            // Codes count only for Spanish entities. For example, codes M, M and B on 20M from
            // three EA calls and B from an F call give two keys, M and B, each weighing
            // multimatricula.
            if (isSpanish) {
                const QString code = damematri(cell(colRSTRecibido, r));
                const bool counts = lastOfItsKey(r, [&](int j) {
                    return spanish(unknownAsEmpty(cell(colDXCC, j))) &&
                           damematri(cell(colRSTRecibido, j)) == code && cell(colBanda, j) == band;
                });
                value = counts ? weight(params.multimatricula) : 0;
            }
            board.add(band, false, value);
        }

        {
            // Points come once per call, date and band: the same call on the same day and band
            // scores once, and on another date it scores again. Spanish entities weigh puntosea,
            // all others puntosdx.
            const bool counts = lastOfItsKey(r, [&](int j) {
                return cell(colDistintivo, j) == call && cell(colFecha, j) == date &&
                       cell(colBanda, j) == band;
            });
            board.add(band, true, counts ? weight(isSpanish ? params.puntosea : params.puntosdx) : 0);
        }

        if (params.distritos == 1) {
            int sum = 0;
            // W plus a digit makes a two-character area (W1AW gives W1, WA1ABC has none). VK, VE
            // or JA plus a digit makes a three-character area (VK2AB gives VK2, VKA1 has none).
            // Each area counts once per band at the multidx weight, on top of the entity
            // multiplier.
            if (call.size() >= 2 && call[0] == QLatin1Char('W') && digitIn(call[1], '0')) {
                const QString area = call.left(2);
                if (lastOfItsKey(r, [&](int j) {
                        return cell(colDistintivo, j).left(2) == area && cell(colBanda, j) == band;
                    }))
                    sum += weight(params.multidx);
            }
            const QString first2 = call.left(2);
            if (call.size() >= 3 && (first2 == "VK" || first2 == "VE" || first2 == "JA") &&
                digitIn(call[2], '0')) {
                const QString area = call.left(3);
                if (lastOfItsKey(r, [&](int j) {
                        return cell(colDistintivo, j).left(3) == area && cell(colBanda, j) == band;
                    }))
                    sum += weight(params.multidx);
            }
            board.add(band, false, sum);
        }

        if (params.distritosea == 1) {
            int sum = 0;
            // Districts are keyed by the digit and band only, so EA1AA then EB1BB on 40M give one
            // district, weighed by multiea.
            if (spanishDistrictCall(call)) {
                if (lastOfItsKey(r, [&](int j) {
                        const QString other = cell(colDistintivo, j);
                        return spanishDistrictCall(other) && other[2] == call[2] && cell(colBanda, j) == band;
                    }))
                    sum += weight(params.multiea);
            }
            board.add(band, false, sum);
        }
    }

    // After the last row: bands without points go, waiting bands move in.
    for (Column& c : board.columns) {
        // Only the exact text "0" means no points. The emptied column takes its multipliers with
        // it, so they leave the totals too, as with DX points 0 on a 20M column.
        if (c.points == QLatin1String("0")) c = Column();
    }
    board.overflow.removeIf([](const Column& c) { return c.points == QLatin1String("0"); });
    // Free columns are refilled in board order from the front of the overflow list. If column 3
    // was freed and 12M and 10M wait, 12M takes column 3 and 10M keeps waiting.
    for (Column& c : board.columns) {
        if (c.band.isEmpty() && !board.overflow.isEmpty()) c = board.overflow.takeFirst();
    }

    // Without any multiplier rule no multiplier cell is written, not even "0".
    const bool multiplierRule = params.multidx != QLatin1String("0") ||
                                params.multimatricula != QLatin1String("0") || params.distritos == 1 ||
                                params.distritosea == 1;
    if (!multiplierRule) {
        for (Column& c : board.columns)
            c.multipliers.clear();
        for (Column& c : board.overflow)
            c.multipliers.clear();
    }

    // Columns 1-7 are written in full, so a freed column overwrites earlier text with empty cells.
    Scoreboard out = Scoreboard::initial();
    qint64 points = 0, multipliers = 0;
    // Empty cells parse as 0, so free columns and multiplier cells cleared above add nothing.
    for (int c = 0; c < 7; ++c) {
        const Column& col = board.columns[c];
        out.setCell(c + 1, 0, col.band);
        out.setCell(c + 1, 1, col.points);
        out.setCell(c + 1, 2, col.multipliers);
        points += col.points.toLongLong();
        multipliers += col.multipliers.toLongLong();
    }
    // Bands still waiting in overflow count in the totals, although only the first is shown.
    for (const Column& col : board.overflow) {
        points += col.points.toLongLong();
        multipliers += col.multipliers.toLongLong();
    }
    // Column 9 shows the first waiting band. With nine bands from 160M to 10M, 12M appears there
    // and 10M only in the totals.
    if (!board.overflow.isEmpty()) {
        out.setCell(9, 0, board.overflow.first().band);
        out.setCell(9, 1, board.overflow.first().points);
        out.setCell(9, 2, board.overflow.first().multipliers);
    }
    out.setCell(8, 1, QString::number(points));
    out.setCell(8, 2, QString::number(multipliers));
    // The score is the product of the totals, e.g. 9 points and 9 multipliers give "PUNTOS: 81".
    // With no multiplier rule the multiplier total is 0, and so is the score.
    out.scoreLabel = QStringLiteral("PUNTOS: ") + QString::number(points * multipliers);
    return out;
}

} // namespace zel::test
