#include "interchange/adif_reader.h"

#include "interchange/adif_export.h"

#include "logbook/band_plan.h"
#include "logbook/frequency_units.h"
#include "logbook/qso_add.h"
#include "platform/text_codec.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zel {

namespace {

// What a value may hold. Values are read by their lengths, so a colon is ordinary text.
// Free text takes "<", ">" and line breaks replaced, since a cell cannot hold them; the
// other fields are refused with them, as a broken record.
enum class Check { LtGt, None };

struct FieldRule {
    const char* tag;
    bool required;
    const char* defaultValue;
    Check check;
    bool freeText;
    int column; // -1: not a preview column of its own
};

// In the order their checks run; the first failure names the record's error. Indexed
// by AdifTag.
constexpr FieldRule kRules[kAdifTagCount] = {
    {"CALL", true, "", Check::LtGt, false, pvIndicativo},
    {"MODE", true, "", Check::LtGt, false, pvModo},
    {"QSO_DATE", true, "", Check::LtGt, false, pvFecha},
    {"RST_RCVD", false, "", Check::LtGt, false, pvRstRecibido},
    {"RST_SENT", false, "", Check::LtGt, false, pvRstEnviado},
    {"TIME_ON", false, "000000", Check::LtGt, false, pvUtc},
    {"BAND", true, "", Check::LtGt, false, pvBanda},
    {"OPERATOR", false, "", Check::LtGt, false, pvOperador},
    {"QSL_SENT", false, "N", Check::LtGt, false, pvQslEnviada},
    {"QSL_RCVD", false, "N", Check::LtGt, false, pvQslRecibida},
    {"QSL_SENT_VIA", false, "", Check::LtGt, false, pvQslModo},
    {"EQSL_QSL_RCVD", false, "N", Check::LtGt, false, pvEqslRecibida},
    {"EQSL_QSL_SENT", false, "N", Check::LtGt, false, pvEqslEnviada},
    {"NAME", false, "", Check::LtGt, true, pvNombre},
    {"ADDRESS", false, "", Check::LtGt, true, pvDireccion},
    {"COUNTRY", false, "", Check::LtGt, true, pvPais},
    {"GRIDSQUARE", false, "", Check::LtGt, false, pvLocator},
    {"EMAIL", false, "", Check::LtGt, false, pvEmail},
    {"QSL_VIA", false, "", Check::None, true, pvQslInfo},
    {"COMMENT", false, "", Check::LtGt, true, pvComentarios},
    {"FREQ", false, "", Check::LtGt, false, pvFrecuencia},
    {"SUBMODE", false, "", Check::LtGt, false, -1},
    {"APP_ZELRIDEVAV_BAND", false, "", Check::LtGt, false, -1},
    {"APP_ZELRIDEVAV_QSL_SENT_VIA", false, "", Check::LtGt, true, -1},
    {"QSLMSG", false, "", Check::None, true, -1}, // read by the eQSL mailbox, not by the import
    {"APP_ZELRIDEVAV_ADDRESS_LINE1", false, "", Check::LtGt, true, -1},
    {"APP_ZELRIDEVAV_ADDRESS_LINE2", false, "", Check::LtGt, true, -1},
    {"APP_ZELRIDEVAV_POSTALCODE", false, "", Check::LtGt, true, -1},
};

// The tag names as strings, made once: a list of changed fields shares them.
const QString& ruleTag(int tag) {
    static const auto names = [] {
        std::array<QString, kAdifTagCount> out;
        for (int i = 0; i < kAdifTagCount; ++i)
            out[size_t(i)] = QString::fromLatin1(kRules[i].tag);
        return out;
    }();
    return names[size_t(tag)];
}

// Tags by their length and first and last letters, in a table where no two of ours meet:
// a field of any name costs one look and, when the slot holds a tag, one compare.
constexpr unsigned tagSlot(qsizetype length, char first, char last) {
    return (unsigned(length) + (unsigned(static_cast<unsigned char>(first)) | 0x20) * 24 +
            (unsigned(static_cast<unsigned char>(last)) | 0x20) * 18) &
           63;
}

struct TagTable {
    signed char bySlot[64];
    // Each name with 0x20 set in every byte, padded with zeros: over letters, digits and
    // "_" (all a tag may hold) that is a comparison in any letter case.
    alignas(16) char folded[kAdifTagCount][32];
    qsizetype length[kAdifTagCount];
    bool collides = false;
    constexpr TagTable() : bySlot{}, folded{}, length{} {
        for (auto& slot : bySlot)
            slot = -1;
        for (int i = 0; i < kAdifTagCount; ++i) {
            qsizetype len = 0;
            while (kRules[i].tag[len]) {
                folded[i][len] = char(kRules[i].tag[len] | 0x20);
                ++len;
            }
            length[i] = len;
            signed char& slot = bySlot[tagSlot(len, kRules[i].tag[0], kRules[i].tag[len - 1])];
            if (slot >= 0) collides = true;
            slot = static_cast<signed char>(i);
        }
    }
};
constexpr TagTable kTagTable;
static_assert(!kTagTable.collides, "two tags share a slot: change tagSlot");

// Our tag `i` in any letter case; `end` is where the bytes holding `tag` end.
inline bool isTag(QByteArrayView tag, int i, const char* end) {
    if (tag.size() != kTagTable.length[i]) return false;
#if defined(__SSE2__)
    if (end - tag.data() >= 32) {
        // The whole name in one or two compares of sixteen bytes, the bytes past it masked.
        const __m128i fold = _mm_set1_epi8(0x20);
        const auto* name = reinterpret_cast<const __m128i*>(kTagTable.folded[i]);
        const auto* text = reinterpret_cast<const __m128i*>(tag.data());
        const unsigned lo = unsigned(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_or_si128(_mm_loadu_si128(text), fold), _mm_load_si128(name))));
        const unsigned hi = unsigned(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_or_si128(_mm_loadu_si128(text + 1), fold), _mm_load_si128(name + 1))));
        const quint32 same = lo | (hi << 16);
        const quint32 wanted = (quint32(1) << tag.size()) - 1; // our names are shorter than 32
        return (same & wanted) == wanted;
    }
#else
    (void)end;
#endif
    return adif_field::tagIs(tag, kRules[i].tag);
}

int tagIndex(QByteArrayView tag, const char* end) {
    if (tag.isEmpty()) return -1;
    const int i = kTagTable.bySlot[tagSlot(tag.size(), tag.front(), tag.back())];
    return i >= 0 && isTag(tag, i, end) ? i : -1;
}

// Digits with at most one point ("14.074000"), as nearly every FREQ is written, read
// without the locale's number reader, which a file of 100,000 records would feel.
std::optional<double> plainDecimal(QStringView s) {
    if (s.isEmpty() || s.size() > 18) return std::nullopt;
    qint64 digits = 0;
    int decimals = -1;
    for (QChar c : s) {
        if (c == u'.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < u'0' || c > u'9') return std::nullopt;
        digits = digits * 10 + (c.unicode() - u'0');
        if (decimals >= 0) ++decimals;
    }
    if (s.size() == 1 && decimals == 0) return std::nullopt; // "."
    // One division by a power of ten held exactly: the value nearest the text.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                         1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    return double(digits) / kPowers[std::max(decimals, 0)];
}

// A FREQ the log can hold: MHz on the record's own band ("14,074" from a writer that
// follows the system's locale is 14.074). One in kHz by mistake (14074 on 20M) names no
// frequency of that band; such a record is refused with the reason rather than logged
// with a frequency its own band contradicts, which the exports would then drop or move to
// the band edge. "On the band" is the band plan's word, as for the Cabrillo export; a
// band the plan has no edges for (2190M, 1.25CM) is not checked. Zero, which some
// programs write for no frequency, is none. Empty when the value is good; `value`
// becomes the text the log keeps.
QString adifFrequencyProblem(QString& value, const QString& band) {
    std::optional<double> mhz = plainDecimal(value);
    if (!mhz) {
        value = withDecimalPoint(value);
        if (value.isEmpty()) return {};
        mhz = parseFrequencyMHz(value);
    }
    if (mhz && *mhz == 0) {
        value.clear();
        return {};
    }
    // The bounds every reader of the log's frequency cell keeps (`hzFromMHzText`).
    if (!mhz || !(*mhz > 0) || *mhz > 1.0e6) return QStringLiteral("frecuencia no válida");
    // As `bandFromFrequencyMHz` compares: to the Hz, edges included.
    const double v = std::round(*mhz * 1e6) / 1e6;
    const auto inside = [v](double lowKHz, double highKHz) {
        return v >= lowKHz / 1000.0 - 1e-9 && v <= highKHz / 1000.0 + 1e-9;
    };
    // Where ADIF's own band reaches wider than our plan, another logger's QSO there is on its
    // band all the same (60 m and 4 m allocations differ from country to country).
    static const BandEdges kAdifWider[] = {{QStringLiteral("60M"), 5060, 5450},
                                           {QStringLiteral("4M"), 70000, 71000}};
    for (const BandEdges& b : kAdifWider)
        if (b.band == band && inside(b.lowKHz, b.highKHz)) return {};
    for (const BandEdges& b : bandEdges(BandEdgeSet::Entry)) {
        if (b.band != band) continue;
        if (inside(b.lowKHz, b.highKHz)) return {};
        return QStringLiteral("frecuencia fuera de la banda ") + band;
    }
    return {};
}

// Line breaks and other control characters a cell cannot hold: the comment keeps a
// break as backslash + "n", as the log stores it; elsewhere it becomes a blank.
bool dropControls(QString& v, bool comment) {
    const auto isControl = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; };
    if (std::none_of(v.cbegin(), v.cend(), isControl)) return false;
    QString out;
    out.reserve(v.size() + 8);
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < v.size() && v[i + 1] == u'\n') ++i;
            out += comment ? QStringLiteral("\\n") : QStringLiteral(" ");
        } else if (c == u'\t') {
            out += QLatin1Char(' ');
        } else if (!isControl(c)) {
            out += c;
        }
    }
    v = out;
    return true;
}

// The log keeps a comment's line break as backslash + "n" and our export writes it so:
// upper-casing must not make it "\\N", which no reader takes for a break.
void keepBreakMarks(QString& upper, QByteArrayView raw, bool utf8) {
    if (!raw.contains("\\n")) return;
    const QStringList parts = adif_field::decode(raw, utf8).split(QStringLiteral("\\n"));
    QStringList upperParts;
    upperParts.reserve(parts.size());
    for (const QString& p : parts)
        upperParts << text::upperForLog(p);
    upper = upperParts.join(QStringLiteral("\\n"));
}

// Where each line holding "<EOR>" is: the count the progress bar runs to.
int linesWithEor(QByteArrayView b) {
    int found = 0;
    qsizetype lastCountedLineEnd = -1; // "\n" that ends the last line counted
    const char* data = b.data();
    const qsizetype n = b.size();
    for (qsizetype at = adif_field::detail::findEor(b, 0, n); at >= 0;
         at = adif_field::detail::findEor(b, at + 5, n)) {
        if (at > lastCountedLineEnd) {
            ++found;
            const void* nl = std::memchr(data + at, '\n', size_t(n - at));
            lastCountedLineEnd = nl ? static_cast<const char*>(nl) - data : n;
        }
    }
    return found;
}

qsizetype findMarker(QByteArrayView b, const char* upperMarker, qsizetype from) {
    const qsizetype len = qsizetype(std::strlen(upperMarker));
    const char* data = b.data();
    for (qsizetype p = from; p + len <= b.size();) {
        const void* lt = std::memchr(data + p, '<', size_t(b.size() - p));
        if (!lt) return -1;
        const qsizetype at = static_cast<const char*>(lt) - data;
        if (at + len <= b.size() && adif_field::tagIs(b.sliced(at, len), upperMarker)) return at;
        p = at + 1;
    }
    return -1;
}

// One record from `from`: its fields, where the next record starts, and the loose ends
// met. `error` holds the field at fault when it could not be read.
struct RecordRead {
    enum class Outcome { Record, Error, End } outcome = Outcome::End;
    AdifRecordSpans spans;
    qsizetype next = 0;
    int looseEnds = 0;
    QByteArrayView errorTag;
    qsizetype errorAt = 0;
    int fields = 0; // every field met, read or not
};

RecordRead readRecord(QByteArrayView bytes, qsizetype from, adif_field::LengthUnit unit) {
    RecordRead r;
    adif_field::FieldReader reader(bytes, unit, from);
    reader.setRecordBound(true);
    adif_field::Field f;
    for (;;) {
        const adif_field::FieldReader::Step s = reader.next(&f);
        if (s == adif_field::FieldReader::Step::End) {
            r.outcome = RecordRead::Outcome::End;
            r.next = bytes.size();
            r.looseEnds = reader.looseEnds();
            return r;
        }
        if (s == adif_field::FieldReader::Step::Error) {
            r.outcome = RecordRead::Outcome::Error;
            r.errorTag = reader.errorTag();
            r.errorAt = reader.errorAt();
            r.looseEnds = reader.looseEnds();
            return r;
        }
        if (f.marker) {
            if (adif_field::tagIs(f.tag, "EOR")) {
                r.outcome = RecordRead::Outcome::Record;
                r.next = reader.position();
                r.looseEnds = reader.looseEnds();
                return r;
            }
            continue; // <EOH> again, or a <word> of free text
        }
        ++r.fields;
        const int i = tagIndex(f.tag, bytes.data() + bytes.size());
        if (i >= 0 && !r.spans.present[i]) {
            r.spans.present[i] = true;
            r.spans.value[i] = f.value;
        }
    }
}

AdifReadResult collect(QByteArrayView bytes, adif_field::LengthUnit unit, bool utf8, bool retryInChars) {
    AdifReadResult out;
    out.utf8 = utf8;
    out.found = linesWithEor(bytes);
    out.rows.reserve(out.found);
    QString failed, reason;
    QStringList changed;
    AdifValueCache cache;
    AdifScanCallbacks cb;
    int ordinal = 0;
    cb.onRecord = [&](const AdifRecordSpans& spans) {
        ++ordinal;
        changed.clear();
        if (auto row = adifRow(spans, utf8, &failed, &changed, &cache, &reason)) {
            if (!changed.isEmpty()) {
                // "QSO n (CALL): TAG, TAG", put together in one string.
                const QString number = QString::number(ordinal);
                QString line;
                line.reserve(16 + number.size() + row->at(pvIndicativo).size() + 24 * changed.size());
                line.append(QLatin1String("QSO ")).append(number).append(QLatin1String(" ("));
                line.append(row->at(pvIndicativo)).append(QLatin1String("): "));
                for (qsizetype k = 0; k < changed.size(); ++k)
                    line.append(k ? QLatin1String(", ") : QLatin1String()).append(changed[k]);
                out.changes << line;
            }
            out.rows.append(std::move(*row));
        } else {
            out.rejections << QStringLiteral("Hay un error en el QSO ") + QString::number(ordinal) +
                                  QStringLiteral(" campo ") + failed +
                                  (reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + u')') +
                                  QStringLiteral(", este contacto no se procesa.");
        }
    };
    cb.onError = [&](int, QByteArrayView tag) {
        ++ordinal;
        out.rejections << QStringLiteral("Hay un error en el QSO ") + QString::number(ordinal) +
                              QStringLiteral(" campo ") + QString::fromLatin1(tag).toUpper() +
                              QStringLiteral(", este contacto no se procesa.");
    };
    out.records = scanAdif(bytes, unit, retryInChars, cb);
    return out;
}

} // namespace

namespace {

// Where the records start: after the header's <EOH>, found by reading the header's fields
// by their lengths, so that a value telling of "<EOH>" ends no header. A file whose first
// record ends before any <EOH> has none and is read from its first byte. A header the
// reader cannot walk (a "<" opening a broken field in its text) ends at its first <EOH>,
// unless a record ends before that.
qsizetype recordsStart(QByteArrayView bytes, adif_field::LengthUnit unit) {
    adif_field::FieldReader reader(bytes, unit);
    adif_field::Field f;
    for (;;) {
        const adif_field::FieldReader::Step s = reader.next(&f);
        if (s == adif_field::FieldReader::Step::End) return 0;
        if (s == adif_field::FieldReader::Step::Error) break;
        if (!f.marker) continue;
        if (adif_field::tagIs(f.tag, "EOH")) return reader.position();
        if (adif_field::tagIs(f.tag, "EOR")) return 0;
    }
    const qsizetype eoh = findMarker(bytes, "<EOH>", 0);
    if (eoh < 0) return 0;
    const qsizetype eor = findMarker(bytes, "<EOR>", 0);
    return eor >= 0 && eor < eoh ? 0 : eoh + 5;
}

} // namespace

int scanAdif(QByteArrayView bytes, adif_field::LengthUnit unit, bool retryInChars,
             const AdifScanCallbacks& cb) {
    qsizetype pos = recordsStart(bytes, unit);
    int records = 0;
    // A record is whole at its <EOR>, or at the end of the file when the last one lacks it
    // (a file cut short or edited by hand): every value read whole, it is a record.
    const auto whole = [](const RecordRead& r) {
        return r.outcome == RecordRead::Outcome::Record ||
               (r.outcome == RecordRead::Outcome::End && r.fields > 0);
    };
    while (pos < bytes.size()) {
        RecordRead r = readRecord(bytes, pos, unit);
        // A UTF-8 record counted in characters by its writer reads badly counted in
        // bytes; it is read again the other way and kept when that reads better.
        if (retryInChars &&
            (r.outcome == RecordRead::Outcome::Error ||
             (whole(r) && r.looseEnds > 0 && adif_field::hasNonAscii(bytes.sliced(pos, r.next - pos))))) {
            RecordRead again = readRecord(bytes, pos, adif_field::LengthUnit::Utf8Chars);
            if (whole(again) && (!whole(r) || again.looseEnds < r.looseEnds)) r = again;
        }
        // An "<EOR>" with no field before it is no record (text after a refused one),
        // and neither is text without fields after the last one.
        if (r.fields == 0 && r.outcome != RecordRead::Outcome::Error) {
            if (r.outcome == RecordRead::Outcome::End) break;
            pos = r.next;
            continue;
        }
        ++records;
        if (whole(r)) {
            if (cb.onRecord) cb.onRecord(r.spans);
            pos = r.next;
            continue;
        }
        // The record ends at its "<EOR>"; the next one is read from there. One cut off
        // inside a field at the end of the file is refused all the same.
        if (cb.onError) cb.onError(records, r.errorTag);
        const qsizetype eor = findMarker(bytes, "<EOR>", r.errorAt);
        if (eor < 0) break;
        pos = eor + 5;
    }
    return records;
}

const QString* AdifValueCache::find(int tag, QByteArrayView bytes) const {
    const Slots& s = slots_[tag];
    for (int i = 0; i < s.used; ++i) {
        if (s.key[i].size() == bytes.size() &&
            std::memcmp(s.key[i].data(), bytes.data(), size_t(bytes.size())) == 0)
            return &s.value[i];
    }
    return nullptr;
}

void AdifValueCache::keep(int tag, QByteArrayView bytes, const QString& value) {
    Slots& s = slots_[tag];
    if (s.used < kSlots) {
        s.key[s.used] = bytes;
        s.value[s.used] = value;
        ++s.used;
    }
}

namespace {

bool allDigitBytes(QByteArrayView b) {
    return std::all_of(b.begin(), b.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Where a time's "hhmm" is kept; -1 for a value that is not a time ADIF writes.
int timeSlot(QByteArrayView b) {
    if ((b.size() != 4 && b.size() != 6) || !allDigitBytes(b) || (b.size() == 6 && b[4] >= '6')) return -1;
    return (b[0] - '0') * 1000 + (b[1] - '0') * 100 + (b[2] - '0') * 10 + (b[3] - '0');
}

} // namespace

const QString* AdifValueCache::findDateOrTime(int tag, QByteArrayView bytes) const {
    if (tag == tagQsoDate) {
        return !lastDate_.isEmpty() && bytes.size() == 8 && std::memcmp(bytes.data(), lastDateBytes_, 8) == 0
                   ? &lastDate_
                   : nullptr;
    }
    const int slot = timeSlot(bytes);
    return slot >= 0 && size_t(slot) < times_.size() && !times_[size_t(slot)].isNull() ? &times_[size_t(slot)]
                                                                                       : nullptr;
}

void AdifValueCache::keepDateOrTime(int tag, QByteArrayView bytes, const QString& value) {
    if (tag == tagQsoDate) {
        if (bytes.size() != 8 || !allDigitBytes(bytes)) return;
        std::memcpy(lastDateBytes_, bytes.data(), 8);
        lastDate_ = value;
        return;
    }
    const int slot = timeSlot(bytes);
    if (slot < 0) return;
    if (times_.empty()) times_.resize(10000);
    times_[size_t(slot)] = value;
}

namespace {

// Fields whose values repeat across a log: worth sharing.
bool repeats(int tag) {
    switch (tag) {
    case tagMode:
    case tagSubmode:
    case tagBand:
    case tagOwnBand:
    case tagRstRcvd:
    case tagRstSent:
    case tagOperator:
    case tagQslSent:
    case tagQslRcvd:
    case tagQslSentVia:
    case tagEqslQslRcvd:
    case tagEqslQslSent:
    case tagCountry:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<PreviewRow> adifRow(const AdifRecordSpans& spans, bool utf8, QString* failedTag,
                                  QStringList* changedTags, AdifValueCache* cache, QString* failedReason) {
    static const QString kSi = QStringLiteral("SI");
    PreviewRow row(kPreviewColumnCount);
    row[pvImportar] = kSi;
    QString values[kAdifTagCount];
    bool present[kAdifTagCount];
    bool known[kAdifTagCount] = {}; // already as the row shows it, checked before
    for (int i = 0; i < kAdifTagCount; ++i) {
        present[i] = spans.present[i] && i != tagQslMsg;
        if (!present[i]) continue;
        if (cache && (i == tagQsoDate || i == tagTimeOn)) {
            if (const QString* held = cache->findDateOrTime(i, spans.value[i])) {
                values[i] = *held;
                known[i] = true;
                continue;
            }
        }
        const bool shared = cache && repeats(i);
        if (shared) {
            if (const QString* held = cache->find(i, spans.value[i])) {
                values[i] = *held;
                continue;
            }
        }
        // Cut by the declared length first (the span), upper-case after: "Strauß" is
        // "STRAUSS", longer than its length, and stays whole. A letter the log cannot
        // hold is folded as the log folds it, and the record is listed as changed.
        bool folded = false;
        values[i] = adif_field::decodeUpper(spans.value[i], utf8, &folded);
        if (i == tagComment) keepBreakMarks(values[i], spans.value[i], utf8);
        const bool controls = dropControls(values[i], i == tagComment);
        if (controls || folded) {
            if (changedTags) changedTags->append(ruleTag(i));
        } else if (shared) {
            cache->keep(i, spans.value[i], values[i]);
        }
    }
    // SUBMODE names the mode more exactly than MODE (MFSK + FT4 is FT4).
    if (present[tagSubmode] && !values[tagSubmode].isEmpty()) {
        values[tagMode] = values[tagSubmode];
        present[tagMode] = true;
    }
    // A band ADIF has no name for travels in the program's own field; a record with a
    // frequency and no band takes the band of the frequency.
    if (!present[tagBand] || values[tagBand].isEmpty()) {
        if (present[tagOwnBand] && !values[tagOwnBand].isEmpty()) {
            values[tagBand] = values[tagOwnBand];
            present[tagBand] = true;
        } else if (present[tagFreq]) {
            if (const auto mhz = parseFrequencyMHz(withDecimalPoint(values[tagFreq]))) {
                const QString band = bandFromFrequencyMHz(*mhz);
                if (!band.isEmpty()) {
                    values[tagBand] = band;
                    present[tagBand] = true;
                }
            }
        }
    }
    // ADIF's 1.25m is the band plan's "1,25M".
    if (present[tagBand]) values[tagBand] = logBandName(values[tagBand]);
    // The program's own route field names the route exactly (Email, which QSL_SENT_VIA
    // can only give as E, like Digital).
    if (present[tagOwnQslSentVia] && !values[tagOwnQslSentVia].isEmpty()) {
        values[tagQslSentVia] = values[tagOwnQslSentVia];
        present[tagQslSentVia] = true;
    }
    // Our own export sends the address cells apart beside ADDRESS, which joins them with
    // a blank each, also when they are empty.
    if (present[tagOwnAddress1] || present[tagOwnAddress2] || present[tagOwnPostalCode]) {
        values[tagAddress] = values[tagOwnAddress1];
        present[tagAddress] = true;
        row[pvDireccion2] = values[tagOwnAddress2].replace(u'<', u'(').replace(u'>', u')');
        row[pvCodigoPostal] = values[tagOwnPostalCode].replace(u'<', u'(').replace(u'>', u')');
    } else if (present[tagAddress]) {
        values[tagAddress] = values[tagAddress].trimmed();
    }
    for (int i = 0; i <= tagFreq; ++i) {
        const FieldRule& rule = kRules[i];
        QString& value = values[i];
        if (known[i]) {
            row[rule.column] = std::move(value);
            continue;
        }
        bool ok = present[i] || !rule.required;
        if (!present[i]) {
            static const QString kN = QStringLiteral("N"), kMidnight = QStringLiteral("000000");
            value = rule.defaultValue[0] == 0 ? QString() : rule.defaultValue[0] == 'N' ? kN : kMidnight;
        } else if (rule.check != Check::None || rule.freeText) {
            // Read without writing, so that a shared value is not copied.
            const bool angle =
                std::any_of(value.cbegin(), value.cend(), [](QChar c) { return c == u'<' || c == u'>'; });
            if (angle && !rule.freeText) ok = false;
            if (angle && ok) {
                value.replace(u'<', u'(').replace(u'>', u')');
                if (changedTags && !changedTags->contains(ruleTag(i))) changedTags->append(ruleTag(i));
            }
        }
        // A date or time the add would refuse (20240230, 2575) is refused here by the same
        // rule, where the user sees why; a value held in the cache passed it before.
        bool moment = true;
        if (ok && i == tagQsoDate) {
            std::optional<QString> cell = adif_field::qsoDateCell(value);
            ok = cell.has_value();
            if (ok) value = std::move(*cell);
            moment = ok || !present[i];
            if (ok && cache && spans.present[i]) cache->keepDateOrTime(i, spans.value[i], value);
        }
        if (ok && i == tagTimeOn) {
            value.replace(QLatin1Char(' '), QLatin1Char('0'));
            std::optional<QString> cell = adif_field::qsoTimeCell(value);
            ok = cell.has_value();
            if (ok) value = std::move(*cell);
            moment = ok;
            if (ok && cache && spans.present[i]) cache->keepDateOrTime(i, spans.value[i], value);
        }
        QString reason;
        if (ok && i == tagFreq && present[i]) {
            reason = adifFrequencyProblem(value, row[pvBanda]);
            ok = reason.isEmpty();
        }
        if (!ok) {
            if (failedTag) *failedTag = ruleTag(i);
            if (failedReason) *failedReason = !moment ? dateTimeRefusalText() : reason;
            return std::nullopt;
        }
        if (i == tagQslSentVia) value = qslRouteFromAdif(value);
        row[rule.column] = std::move(value);
    }
    return row;
}

std::optional<PreviewRow> parseAdifRecord(const QString& record, QString* failedTag) {
    const QByteArray bytes = record.toUtf8() + "<EOR>";
    const RecordRead r = readRecord(bytes, 0, adif_field::LengthUnit::Utf8Chars);
    if (r.outcome != RecordRead::Outcome::Record) {
        if (failedTag) *failedTag = QString::fromLatin1(r.errorTag).toUpper();
        return std::nullopt;
    }
    return adifRow(r.spans, true, failedTag);
}

AdifReadResult parseAdif(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return collect(bytes, adif_field::LengthUnit::Utf8Chars, true, false);
}

AdifReadResult parseAdifBytes(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return collect(bytes.sliced(3), adif_field::LengthUnit::Bytes, true, true);
    // The encoding is decided value by value (a UTF-8 file with one record from a
    // Windows-1252 program keeps both right); lengths count bytes either way.
    AdifReadResult r = collect(bytes, adif_field::LengthUnit::Bytes, true, adif_field::hasNonAscii(bytes));
    r.utf8 = adif_field::isUtf8(bytes);
    return r;
}

Result<AdifReadResult> readAdifFile(const QString& path) {
    QFile f(path);
    const auto failure = [&] {
        return Result<AdifReadResult>::failure(QStringLiteral("No se puede leer el fichero ") + path +
                                               QStringLiteral(": ") + f.errorString());
    };
    if (!f.open(QIODevice::ReadOnly)) return failure();
    if (f.size() == 0) return parseAdifBytes({});
    // Mapped, the file is parsed where it lies; a file that cannot be mapped is read.
    if (uchar* map = f.map(0, f.size())) {
        AdifReadResult r = parseAdifBytes(QByteArrayView(reinterpret_cast<const char*>(map), f.size()));
        f.unmap(map);
        return r;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) return failure();
    return parseAdifBytes(bytes);
}

ImportFileText readImportFile(const QString& path) {
    ImportFileText out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        out.error =
            QStringLiteral("No se puede leer el fichero ") + path + QStringLiteral(": ") + f.errorString();
        return out;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        out.error =
            QStringLiteral("No se puede leer el fichero ") + path + QStringLiteral(": ") + f.errorString();
        return out;
    }
    out.text =
        bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3)) : text::decodeUtf8OrCp1252(bytes);
    out.ok = true;
    return out;
}

QString importSummaryText(const ImportSummary& s) {
    const int shown = 5;
    QString text = QStringLiteral("Importación terminada.\n") + QStringLiteral("Registros leídos: ") +
                   QString::number(s.read) + QStringLiteral("\nAñadidos al log: ") +
                   QString::number(s.added) + QStringLiteral("\nDuplicados no importados: ") +
                   QString::number(s.duplicates) + QStringLiteral("\nRechazados: ") +
                   QString::number(s.refused.size()) + QStringLiteral("\nModificados: ") +
                   QString::number(s.changed.size());
    const auto list = [&](const QString& title, const QStringList& lines) {
        if (lines.isEmpty()) return;
        text += QStringLiteral("\n\n") + title + QStringLiteral(":\n") +
                lines.mid(0, shown).join(QLatin1Char('\n'));
        if (lines.size() > shown)
            text +=
                QStringLiteral("\n... y ") + QString::number(lines.size() - shown) + QStringLiteral(" más.");
    };
    list(QStringLiteral("Primeros rechazados"), s.refused);
    list(QStringLiteral("Modificados (\"<\" y \">\" cambiados por paréntesis, saltos de línea por blancos, "
                        "letras que el log no puede guardar por su forma latina)"),
         s.changed);
    return text;
}

} // namespace zel
