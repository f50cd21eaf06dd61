#pragma once
// The program's look: the two palettes, and the one rule for a colour a window chooses
// for a background: it always comes with the text colour that reads on it, so a window
// reads in both styles whatever the palette's own text colour is.
#include <QColor>
#include <QString>

class QTableWidgetItem;
class QWidget;

namespace zel {

// "Windows" is the light palette, "Carbon" the dark one ("Alto Contraste"), both on Qt's
// Fusion style.
void applyVisualStyle(const QString& name);

// The text colour that reads on `background`: black on a light colour, white on a dark one.
QColor textColourOn(const QColor& background);

// Gives `w` (and the children that show through it) the background `background` with the
// text colour that reads on it; disabled text stays greyed on that background.
void setOwnBackground(QWidget* w, const QColor& background);

// A table cell's background with the text colour that reads on it.
void setCellBackground(QTableWidgetItem* item, const QColor& background);

// The style sheet declarations for the same pair: "background-color: …; color: …;".
QString backgroundStyle(const QColor& background);

} // namespace zel
