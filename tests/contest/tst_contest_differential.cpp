// The fast scorer against the rules written out plainly, on many random small logs full
// of the cases that go wrong: the same call on other dates, EA and EB districts, a DL1
// after an EA1, W1 and WA1, "5NN", unknown entities stored as "--" or empty, eight and
// nine bands, a QSO without band, damaged weights, and boards left by other logs.
#include "contest/scorer.h"
#include "contest_test_log.h"
#include "scoring_oracle.h"
#include "support/contest_rules.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace zel;
using namespace zel::test;

namespace {

template <typename T> const T& pick(QRandomGenerator& rng, const QList<T>& from) {
    return from[rng.bounded(int(from.size()))];
}

const QStringList kCalls = {"EA1ABC", "EB1XYZ", "EA4AA", "EC7ZZ", "EA6BB",  "EA8CC",  "EA9DD", "AM1A",
                            "AO9B",   "ED0X",   "EH3K",  "EG5L",  "ea1abc", "DL1ABC", "DL1AA", "W1AW",
                            "WA1XYZ", "W2",     "W",     "W0XX",  "VK2AB",  "VE3XX",  "JA1ZZ", "VKA1",
                            "JA",     "F5NN",   "5NN",   "4U1A",  "",       "T77C"};
const QStringList kBands = {"160M", "80M", "40M", "30M", "20M", "17M", "15M", "12M", "10M", "6M", "T"};
const QStringList kDates = {"2024/03/02", "2024/03/03"};
const QStringList kReports = {"59 M", "599 M", "59 B", "599 B ", "5NN 12", "599 012", "59",
                              "599",  "",      "5NN",  "ABC M",  "59  M",  "5N M",    "599 m"};
const QStringList kPoints = {"0", "1", "3", "--", " 2", "-1"};
const QStringList kWeights = {"0", "1", "2", "x", "00"};

struct Case {
    QList<LogRow> rows;
    ContestParameters params;
    Scoreboard seed;
    EntityKeyFn lookup;
    bool consistent = false; // stored entities agree with the look-up
};

QString describeRows(const QList<LogRow>& rows) {
    QStringList out;
    for (int r = 1; r < rows.size() - 1; ++r)
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(rows[r][colDistintivo], rows[r][colBanda], rows[r][colFecha], rows[r][colRSTRecibido],
                        rows[r][colDXCC]);
    return out.join(QLatin1String("; "));
}

QString describeBoard(const Scoreboard& b) {
    QStringList cells;
    for (int col = 0; col < Scoreboard::kColumns; ++col)
        cells << QStringLiteral("%1/%2/%3").arg(b.cell(col, 0), b.cell(col, 1), b.cell(col, 2));
    return cells.join(QLatin1Char(' ')) + QLatin1String(" | ") + b.scoreLabel;
}

Case randomCase(QRandomGenerator& rng, int maxRows, const Scoreboard& previous) {
    Case c;
    c.consistent = rng.bounded(2) == 0;
    const int lookupKind = rng.bounded(5);
    if (lookupKind == 0)
        c.lookup = nullptr;
    else if (lookupKind == 1)
        c.lookup = [](const QString& call) {
            const QString key = testEntityKey(call);
            return key.isEmpty() ? QStringLiteral("--") : key;
        };
    else
        c.lookup = testEntityKey;
    if (!c.lookup) c.consistent = true; // the stored cell is the entity then

    QStringList bands = kBands;
    for (int i = int(bands.size()) - 1; i > 0; --i)
        bands.swapItemsAt(i, rng.bounded(i + 1));
    bands = bands.mid(0, 1 + rng.bounded(int(bands.size())));
    if (rng.bounded(6) == 0) bands << QString(); // a QSO without band

    QList<Qso> qsos;
    const int n = rng.bounded(maxRows + 1);
    for (int i = 0; i < n; ++i) {
        Qso q{pick(rng, kCalls), pick(rng, bands), pick(rng, kDates), pick(rng, kReports), {}};
        const QString key = testEntityKey(q.call);
        q.dxcc = key.isEmpty() ? QStringLiteral("--") : key;
        if (key.isEmpty() && rng.bounded(3) == 0) q.dxcc.clear(); // unknown stored empty
        if (!c.consistent && rng.bounded(8) == 0)
            q.dxcc = pick(rng, QStringList{"EA", "DL", "K", "--", "", "EA8"});
        qsos << q;
    }
    c.rows = logOf(qsos);

    ContestParameters& p = c.params;
    p.contest = true;
    p.puntosea = pick(rng, kPoints);
    p.puntosdx = pick(rng, kPoints);
    p.multidx = pick(rng, kWeights);
    p.multimatricula = pick(rng, kWeights);
    p.distritos = rng.bounded(2);
    p.distritosea = rng.bounded(2);
    p.multiea = multieaFromLine(pick(rng, QStringList{"0", "1", "2", "--", "x"}));

    switch (rng.bounded(3)) {
    case 0:
        c.seed = Scoreboard::initial();
        break;
    case 1:
        c.seed = Scoreboard::initial();
        for (int col = 1; col <= 7; ++col) {
            if (rng.bounded(2) == 0)
                c.seed.setCell(col, 0, pick(rng, kBands)); // repeats and bands not in the log
        }
        break;
    default:
        c.seed = previous;
    }
    return c;
}

} // namespace

class TestContestDifferential : public QObject {
    Q_OBJECT
  private slots:
    void fastScorerFollowsTheRules_data();
    void fastScorerFollowsTheRules();
    void thousandsOfBandTextsScoreTheSame();
};

void TestContestDifferential::fastScorerFollowsTheRules_data() {
    QTest::addColumn<int>("cases");
    QTest::addColumn<int>("maxRows");
    QTest::newRow("small logs") << 3000 << 24;
    QTest::newRow("longer logs") << 60 << 250;
}

void TestContestDifferential::fastScorerFollowsTheRules() {
    QFETCH(int, cases);
    QFETCH(int, maxRows);

    Scoreboard previous = Scoreboard::initial();
    for (int i = 0; i < cases; ++i) {
        const quint32 seed = 7001u + quint32(i) + quint32(maxRows) * 100000u;
        QRandomGenerator rng(seed);
        const Case c = randomCase(rng, maxRows, previous);

        const Scoreboard fast = rescoreLog(c.rows, c.params, c.seed, c.lookup);
        const Scoreboard oracle = scoreByRules(c.rows, c.params, c.seed, c.lookup);
        if (fast != oracle) {
            qWarning().noquote() << "seed" << seed << "\nlog:" << describeRows(c.rows)
                                 << "\nboard before:" << describeBoard(c.seed)
                                 << "\nfast:  " << describeBoard(fast)
                                 << "\nrules: " << describeBoard(oracle);
            QFAIL("the fast scorer and the rules disagree");
        }

        // The program scores the grid it holds, on its stored values: the same board.
        LogGrid grid;
        grid.replaceAll(c.rows);
        QCOMPARE(rescoreLog(grid, c.params, c.seed, c.lookup), fast);

        // Rescoring the same log again changes nothing.
        QCOMPARE(rescoreLog(c.rows, c.params, fast, c.lookup), fast);

        // The totals do not depend on the order of the rows.
        if (c.consistent && c.rows.size() > 3) {
            QList<LogRow> shuffled = c.rows;
            for (qsizetype k = shuffled.size() - 2; k > 1; --k)
                shuffled.swapItemsAt(k, 1 + rng.bounded(int(k)));
            const Scoreboard other = rescoreLog(shuffled, c.params, c.seed, c.lookup);
            QCOMPARE(other.cell(8, 1), fast.cell(8, 1));
            QCOMPARE(other.cell(8, 2), fast.cell(8, 2));
        }
        previous = fast;
    }
}

void TestContestDifferential::thousandsOfBandTextsScoreTheSame() {
    // More band texts than the grid's packed keys hold: a damaged or hostile log is still
    // scored, by the rules, on its rows.
    const ContestParameters p = everyContestRule();
    QList<LogRow> rows{LogGrid::titleRow()};
    for (int i = 0; i < 4200; ++i) {
        LogRow row = LogGrid::emptyRow();
        row[colNumeral] = formatQsoNumber(i + 1);
        row[colDistintivo] =
            i % 3 ? QStringLiteral("EA%1AB").arg(1 + i % 9) : QStringLiteral("W%1XY").arg(i % 10);
        row[colFecha] = QStringLiteral("2024/03/02");
        row[colBanda] = QStringLiteral("B%1").arg(i);
        row[colRSTRecibido] = QStringLiteral("59 M");
        row[colDXCC] = i % 3 ? QStringLiteral("EA") : QStringLiteral("K");
        rows << row;
    }
    rows << LogGrid::emptyRow();
    LogGrid grid;
    grid.replaceAll(rows);
    const EntityKeyFn lookup = [](const QString& call) { return call.startsWith('W') ? "K" : "EA"; };
    QCOMPARE(rescoreLog(grid, p, Scoreboard::initial(), lookup),
             rescoreLog(rows, p, Scoreboard::initial(), lookup));
    QCOMPARE(rescoreLog(grid, p, Scoreboard::initial()), rescoreLog(rows, p, Scoreboard::initial()));
}

QTEST_GUILESS_MAIN(TestContestDifferential)
#include "tst_contest_differential.moc"
