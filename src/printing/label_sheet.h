#pragma once
// Label sheets: the sheet templates, where each label of a queue lands on which sheet, the
// template files (.lab) that name a label's elements, and the placeholders of an element.
// All lengths are tenths of a millimetre, as on the sheet makers' own drawings.
#include "printing/label_queue.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace zel {

struct LabelTemplate {
    QString caption;
    QString file; // bare name inside the "etiquetas" folder
    int qsosPerLabel = 1;
    bool a5 = false;
    QPoint origin;
    QSize label;
    int columnGap = 0;
    int rowGap = 0;
    int maxStart = 1;
};

// The templates of "Modelo de Etiqueta", in list order.
const QList<LabelTemplate>& labelTemplates();
// Paper in tenths of a millimetre: A4 2100 x 2970, the A5 sheets 1600 x 2156.
QSize labelPaper(const LabelTemplate& t);

struct PlacedLabel {
    int page = 0;
    QRect rect;
};

// The place of each of `count` labels, the first at start position `start` (1-based) of
// the first sheet. A sheet is begun only when a label lands on it, so an exactly full
// last sheet is not followed by a blank one.
QList<PlacedLabel> planLabels(const LabelTemplate& t, int count, int start);
int labelPageCount(const QList<PlacedLabel>& plan);

struct LabelElement {
    QString file; // bare name inside "etiquetas"
    QPoint offset;
    bool isLogo() const { return file.endsWith(QLatin1String(".bmp")); }
};

struct LabelTemplateFile {
    bool ok = false;
    QList<LabelElement> elements;
    QString error; // Spanish
};

// Line 0 the element count, then name, X and Y per element. Names are bare: a name that
// would leave the folder is refused with the file.
LabelTemplateFile parseLabelTemplate(const QByteArray& bytes);
QByteArray encodeLabelTemplate(const QList<LabelElement>& elements);

// What one label prints: its QSOs' queue rows in group order, the station's own call and
// the comment of the queue window.
struct LabelData {
    QList<QStringList> qsos;
    QString ownCall;
    QString comment;
};
LabelData labelData(const LabelQueue& queue, const LabelGroup& group, const QString& ownCall,
                    const QString& comment);

// Replaces every placeholder of `text` for `label` ("[mo1]", "[SUINDI]"...; without regard
// to case). The slots of QSOs the label lacks print nothing. A value is never searched
// again, so a comment holding "[mo1]" prints as typed.
QString fillLabelPlaceholders(const QString& text, const LabelData& label);

} // namespace zel
