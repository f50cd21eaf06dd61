#include "logbook/awards.h"

#include "logbook/grid_sort.h"
#include "platform/app_paths.h"
#include "platform/text_codec.h"

namespace zel {

namespace {
bool hasControlCharacter(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
    }
    return false;
}

bool holdsSeparator(const QString& text) {
    return text.contains(QLatin1Char('+')) || text.contains(QLatin1Char('|')) ||
           text.contains(kAwardItemSeparator) || hasControlCharacter(text);
}
} // namespace

QStringList awardItemsFromCell(const QString& cell) {
    QStringList items = cell.split(QLatin1Char('+'));
    // Only the empty text after the final "+" is dropped: a cell written by another
    // program without the last "+" keeps its last reference.
    if (!items.isEmpty() && items.last().isEmpty()) items.removeLast();
    return items;
}

QString awardCellFromItems(const QStringList& items) {
    QString cell;
    for (const QString& item : items)
        cell += item + QLatin1Char('+');
    return cell;
}

AwardItem splitAwardItem(const QString& item) {
    const qsizetype at = item.indexOf(kAwardItemSeparator);
    if (at < 0) return {item, {}};
    return {item.left(at), item.mid(at + kAwardItemSeparator.size())};
}

QString joinAwardItem(const QString& reference, const QString& award) {
    return reference + kAwardItemSeparator + award;
}

QString awardItemProblem(const QString& reference, const QString& award) {
    const QString rule = QStringLiteral("no puede contener \"+\", \"|\", \" @ \" ni saltos de línea.");
    if (holdsSeparator(reference)) return QStringLiteral("La referencia ") + rule;
    if (holdsSeparator(award)) return QStringLiteral("El nombre del diploma ") + rule;
    // A reference means nothing without the award it counts for.
    if (award.trimmed().isEmpty())
        return QStringLiteral("Elige el diploma de la referencia en la lista (o créalo con \"+Diploma\").");
    // "EA @" followed by " @ " would read back as another reference.
    const AwardItem back = splitAwardItem(joinAwardItem(reference, award));
    if (back.reference != reference || back.award != award)
        return QStringLiteral("La referencia no puede terminar en \" @\".");
    return {};
}

QString awardNameProblem(const QString& name) {
    if (holdsSeparator(name))
        return QStringLiteral(
            "El nombre del diploma no puede contener \"+\", \"|\", \" @ \" ni saltos de línea.");
    return {};
}

QStringList sortedAwardNames(QStringList names) {
    const QList<int> order = stableTextOrder(names, false);
    QStringList sorted;
    sorted.reserve(names.size());
    for (int i : order)
        sorted.append(names[i]);
    return sorted;
}

QString awardsFilePath(const AppPaths& paths) {
    return paths.homeFile(QStringLiteral("diplomas.zel"));
}

QStringList loadAwardsList(const QString& path) {
    const text::ReadResult r = text::readLines(path);
    QStringList names;
    if (!r.ok) return names;
    for (const QString& line : r.lines) {
        const QString name = line.trimmed();
        if (!name.isEmpty()) names.append(name);
    }
    return names;
}

bool saveAwardsList(const QString& path, const QStringList& names, QString* error) {
    return text::writeLines(path, names, error);
}

QString awardsMessageValue(const QStringList& names) {
    return names.join(QLatin1Char('|'));
}

ReceivedAwards awardNamesFromMessage(const QString& value) {
    ReceivedAwards out;
    for (const QString& piece : value.split(QLatin1Char('|'))) {
        const QString name = piece.trimmed();
        if (name.isEmpty()) continue;
        if (!awardNameProblem(name).isEmpty())
            out.refused.append(name);
        else
            out.names.append(name);
    }
    out.names = sortedAwardNames(out.names);
    return out;
}

} // namespace zel
