#pragma once
// ADIF files in the forms other loggers write them, for the import benchmark: UTF-8 with
// lengths in bytes, lower- and upper-case tags, type indicators, application fields,
// "<" and line breaks inside comments, MODE with SUBMODE, a header with free text. The
// QSOs come from the synthetic log, so the same options give the same file.
#include "common/synthetic_log.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace zel::bench {

// What the import must make of each record, in the preview's terms.
struct ForeignExpected {
    QString call, date, time, band, mode, rstSent, rstRcvd, name, comment, freq, gridsquare;
    bool changed = false; // a comment with "<", ">" or a line break
};

struct ForeignAdif {
    QByteArray bytes;
    QList<ForeignExpected> expected;
};

ForeignAdif generateForeignAdif(int qsoCount, quint32 seed = 20241214);

} // namespace zel::bench
