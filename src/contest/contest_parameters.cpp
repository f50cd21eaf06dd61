/*
 * Builds a log's contest parameters from its header lines and turns the weight texts into the
 * integers the scorer uses. readContestParameters keeps each weight as the raw header text. It
 * collects one warning for those that are not whole numbers. scoringWeights later converts the
 * same texts, so a text rejected there counts 0.
 */
#include "contest/contest_parameters.h"

#include "contest/decimal_text.h"

#include <QLocale>

#include <cmath>

namespace zel {

namespace {

// Lines are indexed from 0. An index past the end of the header gives the same "--" as a missing
// line.
QString headerLine(const QStringList& header, int i) {
    return i < header.size() ? header.at(i) : QStringLiteral("--");
}

// The text is trimmed first. Text that is not a number, or is outside the int range, gives 0.
int weightOf(const QString& text) {
    return parseDecimalInt(QStringView(text).trimmed()).value_or(0);
}

// The C locale always takes '.' as the decimal point, whatever the user's locale. Bad text,
// infinity and NaN all give 0.
double factorOf(const QString& text) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

} // namespace

QString multieaFromLine(const QString& line) {
    // This is an ordinal comparison by UTF-16 code units. "3" and "00" sort after "0" and are
    // kept, while "" and "0" give "0".
    return QString::compare(line, QLatin1String("0"), Qt::CaseSensitive) > 0 ? line : QStringLiteral("0");
}

ContestParametersRead readContestParameters(const QStringList& header, const ContestParameters& previous) {
    ContestParametersRead out;
    ContestParameters& p = out.params;
    p = previous;

    QString mode = headerLine(header, 14);
    // Removing the blanks lets " Si" and "S i" switch contest mode on as well.
    mode.remove(QLatin1Char(' '));
    p.contest = mode == QLatin1String("Si");

    const QString exchange = headerLine(header, 20);
    // "--" marks a missing line, and it is stored as no exchange.
    p.intercambio = exchange == QLatin1String("--") ? QString() : exchange;
    p.fc = factorOf(headerLine(header, 84));
    // For a plain log, the remaining fields keep the values copied from `previous`.
    if (!p.contest) return out;

    p.puntosea = headerLine(header, 15);
    p.puntosdx = headerLine(header, 16);
    p.multidx = headerLine(header, 17);
    p.multimatricula = headerLine(header, 18);
    // Only the exact text "1" switches a flag on. " 1" or "--" leave it off.
    const auto on = [&](int line) { return headerLine(header, line) == QLatin1String("1") ? 1 : 0; };
    p.multioperador = on(22);
    p.multibanda = on(23);
    p.distritos = on(24);
    p.distritosea = on(90);
    p.multiea = multieaFromLine(headerLine(header, 91));

    // A damaged weight must not stop the scoring half-way; it counts 0 and the user is
    // told once, when the log is opened.
    QStringList bad;
    const struct {
        int line;
        const QString& text;
    } weights[] = {
        {15, p.puntosea}, {16, p.puntosdx}, {17, p.multidx}, {18, p.multimatricula}, {91, p.multiea}};
    for (const auto& w : weights) {
        // A text is checked only after trimming, but the warning quotes it untrimmed.
        if (!parseDecimalInt(QStringView(w.text).trimmed()))
            bad << QStringLiteral("línea %1: \"%2\"").arg(w.line).arg(w.text);
    }
    if (!bad.isEmpty()) {
        out.warning = QStringLiteral("La cabecera del concurso tiene valores que no son números (%1); "
                                     "se cuentan como 0.")
                          .arg(bad.join(QStringLiteral(", ")));
    }
    return out;
}

ScoringWeights scoringWeights(const ContestParameters& params) {
    ScoringWeights w;
    w.puntosea = weightOf(params.puntosea);
    w.puntosdx = weightOf(params.puntosdx);
    w.multidx = weightOf(params.multidx);
    w.multimatricula = weightOf(params.multimatricula);
    w.multiea = weightOf(params.multiea);
    // The test is on the untrimmed text. " 0" or "--" run the rule with weight 0, so the band's
    // multiplier cell gets written.
    w.entityRule = params.multidx != QLatin1String("0");
    w.exchangeRule = params.multimatricula != QLatin1String("0");
    w.callAreaRule = params.distritos == 1;
    w.spanishDistrictRule = params.distritosea == 1;
    return w;
}

} // namespace zel
