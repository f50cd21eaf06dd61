#pragma once
// Log rows for tests: a QSO number and a call, then only the cells the test is about;
// every other cell stays empty, as in a row the add has not touched.
#include "logbook/log_columns.h"
#include "logbook/log_grid.h"

namespace zel::test {

class QsoRow {
  public:
    QsoRow(int number, const QString& call) : QsoRow(formatQsoNumber(number), call) {}
    QsoRow(const QString& number, const QString& call) : row_(LogGrid::emptyRow()) {
        row_[colNumeral] = number;
        row_[colDistintivo] = call;
    }

    QsoRow& set(int column, const QString& text) {
        row_[column] = text;
        return *this;
    }
    QsoRow& when(const QString& date, const QString& time) { return set(colFecha, date).set(colUTC, time); }
    QsoRow& band(const QString& b) { return set(colBanda, b); }
    QsoRow& mode(const QString& m) { return set(colModo, m); }
    QsoRow& rst(const QString& sent, const QString& received) {
        return set(colRSTEnviado, sent).set(colRSTRecibido, received);
    }
    QsoRow& frequency(const QString& mhz) { return set(colFrecuencia, mhz); }
    QsoRow& locator(const QString& l) { return set(colLocator, l); }
    QsoRow& operatorName(const QString& o) { return set(colOperador, o); }
    // QSL and eQSL, sent and received, all "N".
    QsoRow& noQsl() {
        return set(colQSLEnviada, "N")
            .set(colQSLRecibida, "N")
            .set(colEQSLEnviada, "N")
            .set(colEQSLRecibida, "N");
    }

    operator LogRow() const { return row_; }

  private:
    LogRow row_;
};

} // namespace zel::test
