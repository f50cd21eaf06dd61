#pragma once
// Reads the ADIF records of a file into preview rows. The fields read are those the
// export writes (STATION_CALLSIGN aside), SUBMODE, and the program's own band field;
// other fields are passed over by their lengths.
#include "interchange/adif_field.h"
#include "interchange/import_preview.h"
#include "platform/result.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace zel {

struct AdifReadResult {
    QList<PreviewRow> rows; // accepted records, "SI" in column 0
    int found = 0;          // lines holding "<EOR>"
    int records = 0;        // records read (accepted and rejected)
    QStringList rejections; // one Spanish line per rejected record
    // One Spanish line per accepted record whose values had characters the log cannot
    // hold ("<", ">", line breaks, letters outside Windows-1252), replaced so that the
    // QSO is not lost.
    QStringList changes;
    // The whole file is UTF-8. Each value is read as UTF-8 when it is valid UTF-8 and as
    // Windows-1252 otherwise, so that a file joined from two programs keeps both right.
    bool utf8 = false;
};

// The fields of one record as views into the file's bytes, first occurrence of each.
enum AdifTag {
    tagCall,
    tagMode,
    tagQsoDate,
    tagRstRcvd,
    tagRstSent,
    tagTimeOn,
    tagBand,
    tagOperator,
    tagQslSent,
    tagQslRcvd,
    tagQslSentVia,
    tagEqslQslRcvd,
    tagEqslQslSent,
    tagName,
    tagAddress,
    tagCountry,
    tagGridsquare,
    tagEmail,
    tagQslVia,
    tagComment,
    tagFreq,
    tagSubmode,
    tagOwnBand,       // APP_ZELRIDEVAV_BAND: a band ADIF has no name for (11M)
    tagOwnQslSentVia, // APP_ZELRIDEVAV_QSL_SENT_VIA: a QSL route ADIF has no code for
    tagQslMsg,        // QSLMSG: the eQSL mailbox's card message
    // APP_ZELRIDEVAV_ADDRESS_LINE1, _LINE2 and _POSTALCODE: the address cells that
    // ADDRESS joins, apart.
    tagOwnAddress1,
    tagOwnAddress2,
    tagOwnPostalCode,
    kAdifTagCount
};
// A value as a view; left unset until its field is met (a record is read in 100,000s
// and only the flags of presence are cleared for each).
struct AdifSpan {
    const char* data;
    qsizetype size;
    AdifSpan& operator=(QByteArrayView v) {
        data = v.data();
        size = v.size();
        return *this;
    }
    operator QByteArrayView() const { return QByteArrayView(data, size); }
};
struct AdifRecordSpans {
    AdifSpan value[kAdifTagCount]; // valid where `present`
    bool present[kAdifTagCount] = {};
};

// Walks the records of `bytes` (from the first "<EOH>", else from the start) without
// building anything: `onRecord` gets each record's fields, `onError` each record that
// could not be read (its ordinal, the field at fault). Returns the records seen.
struct AdifScanCallbacks {
    std::function<void(const AdifRecordSpans&)> onRecord;
    std::function<void(int ordinal, QByteArrayView tag)> onError;
};
int scanAdif(QByteArrayView bytes, adif_field::LengthUnit unit, bool retryInChars,
             const AdifScanCallbacks& cb);

// Values that repeat from record to record (bands, modes, reports, flags) decoded once
// and shared, so that 100,000 records do not hold 100,000 copies of "20M".
class AdifValueCache {
  public:
    // The decoded, upper-cased value of `bytes` for tag `tag`, when it is held.
    const QString* find(int tag, QByteArrayView bytes) const;
    void keep(int tag, QByteArrayView bytes, const QString& value);
    // QSO_DATE and TIME_ON as the row shows them ("yyyy/mm/dd", "hh:mm") when `bytes`
    // are plain digits read before: logs run in date order, and a day has 1,440 minutes.
    const QString* findDateOrTime(int tag, QByteArrayView bytes) const;
    void keepDateOrTime(int tag, QByteArrayView bytes, const QString& value);

  private:
    static constexpr int kSlots = 16;
    struct Slots {
        QByteArrayView key[kSlots];
        QString value[kSlots];
        int used = 0;
    };
    Slots slots_[kAdifTagCount];
    char lastDateBytes_[8] = {};
    QString lastDate_;
    std::vector<QString> times_; // by the first four digits, made when first needed
};

// A record's fields as a preview row: cut by the declared length, then upper-cased and
// checked. nullopt with `failedTag` set when the record is refused (and `failedReason`
// for a date or time that does not exist); `changedTags` lists the fields whose
// characters were replaced or folded. `cache` must not outlive the bytes the spans
// point into.
std::optional<PreviewRow> adifRow(const AdifRecordSpans& spans, bool utf8, QString* failedTag,
                                  QStringList* changedTags = nullptr, AdifValueCache* cache = nullptr,
                                  QString* failedReason = nullptr);

// One record's text (between "<EOH>" or the previous "<EOR>" and its "<EOR>"), lengths
// counted in its characters. Returns the row, or the tag of the first failing field.
std::optional<PreviewRow> parseAdifRecord(const QString& record, QString* failedTag);

// A text whose lengths count its characters.
AdifReadResult parseAdif(const QString& text);
// A file's bytes, each value UTF-8 when it is valid UTF-8 (a BOM is passed over),
// Windows-1252 otherwise; lengths count bytes, as ADIF says. A UTF-8 record that only reads cleanly
// with its lengths counted in characters is read that way.
AdifReadResult parseAdifBytes(QByteArrayView bytes);
// The file mapped (or read) whole and parsed.
Result<AdifReadResult> readAdifFile(const QString& path);

// Text of a file for the importers: UTF-8 when it is valid UTF-8 or carries a BOM,
// Windows-1252 otherwise.
struct ImportFileText {
    bool ok = false;
    QString text;
    QString error; // Spanish
};
ImportFileText readImportFile(const QString& path);

// The import's closing summary: records read, added, duplicates skipped, refused (with
// the first reasons) and changed (with the first records).
struct ImportSummary {
    int read = 0;
    int added = 0;
    int duplicates = 0;
    QStringList refused;
    QStringList changed;
};
QString importSummaryText(const ImportSummary& s);

} // namespace zel
