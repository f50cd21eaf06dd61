#pragma once
// Awards ("Diplomas"): the list of award names shared by every log, kept in the program
// folder, and the award references of one QSO, kept in its column 28 as items
// "reference @ award", each followed by "+".
#include <QString>
#include <QStringList>

namespace zel {

class AppPaths;

inline const QString kAwardItemSeparator = QStringLiteral(" @ ");

// Items of a column-28 cell. The cell is split at every "+"; the empty text after the
// final "+" is not an item. A cell whose last item lacks its "+" keeps that item.
QStringList awardItemsFromCell(const QString& cell);
// Each item followed by "+".
QString awardCellFromItems(const QStringList& items);

struct AwardItem {
    QString reference;
    QString award;
};
// Split at the first " @ "; an item without one is all reference.
AwardItem splitAwardItem(const QString& item);
QString joinAwardItem(const QString& reference, const QString& award);

// Empty when the pair can be stored as one item and read back unchanged; otherwise a
// Spanish text saying why. "+" ends an item, "|" separates names on the network and
// " @ " separates reference and award, so none may appear inside either.
QString awardItemProblem(const QString& reference, const QString& award);
// The same for a new award name, which also becomes a line of the awards file.
QString awardNameProblem(const QString& name);

// The list's own order: case-insensitive, as a sorted combo box keeps it.
QStringList sortedAwardNames(QStringList names);

// "diplomas.zel" in the program folder.
QString awardsFilePath(const AppPaths& paths);
// A missing or unreadable file is an empty list. Blank lines are skipped.
QStringList loadAwardsList(const QString& path);
// One name per line, in the order given; replaced atomically.
bool saveAwardsList(const QString& path, const QStringList& names, QString* error = nullptr);

// The DIPLOMAS value of the network message: names joined by "|".
QString awardsMessageValue(const QStringList& names);
struct ReceivedAwards {
    QStringList names;   // trimmed, non-empty, sorted
    QStringList refused; // pieces that could not be stored as names
};
ReceivedAwards awardNamesFromMessage(const QString& value);

} // namespace zel
