/*
 * Sets the look of the whole application and gives single widgets, table cells and style sheets a
 * background with readable text. applyVisualStyle always installs Fusion wrapped in
 * VisibleIndicators, then either the style's standard palette or, for the name Carbon, a dark
 * palette built here. textColourOn picks black or white for any background, and setOwnBackground,
 * setCellBackground and backgroundStyle all use it, so text follows the background in each.
 */
#include "platform/gui/visual_style.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTableWidgetItem>
#include <QWidget>

namespace zel {

namespace {

// Linear blend per channel: partOfB 0 gives a, 1 gives b. Alpha is not carried, so the result is
// always opaque.
QColor mixed(const QColor& a, const QColor& b, double partOfB) {
    return QColor::fromRgbF(float(a.redF() * (1 - partOfB) + b.redF() * partOfB),
                            float(a.greenF() * (1 - partOfB) + b.greenF() * partOfB),
                            float(a.blueF() * (1 - partOfB) + b.blueF() * partOfB));
}

// Fusion outlines a check box and a radio button a little darker than the window: on the
// dark palette that outline is all but black on black, and an unticked box vanishes. The
// box gets an outline in the text's colour, dimmed, on every palette.
class VisibleIndicators : public QProxyStyle {
  public:
    explicit VisibleIndicators(QStyle* base) : QProxyStyle(base) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element != PE_IndicatorCheckBox && element != PE_IndicatorItemViewItemCheck &&
            element != PE_IndicatorRadioButton)
            return;
        const QPalette& pal = option->palette;
        // A check in a table or list sits on the view's Text colour, other boxes on the window's.
        const QColor text = element == PE_IndicatorItemViewItemCheck ? pal.color(QPalette::Text)
                                                                     : pal.color(QPalette::WindowText);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, element == PE_IndicatorRadioButton);
        painter->setBrush(Qt::NoBrush);
        // The outline lies 60% of the way from Base to the text colour: on Carbon, from (30,30,30)
        // to (230,230,230), that is (150,150,150).
        painter->setPen(QPen(mixed(pal.color(QPalette::Base), text, 0.6), 1));
        // The half-pixel inset puts a one-pixel pen on pixel centres, so the square stays crisp
        // inside option->rect; the circle is inset a further half pixel and antialiased.
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (element == PE_IndicatorRadioButton)
            painter->drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
        else
            painter->drawRect(box);
        painter->restore();
    }
};

} // namespace

void applyVisualStyle(const QString& name) {
    QApplication::setStyle(new VisibleIndicators(QStyleFactory::create(QStringLiteral("Fusion"))));
    // Any name other than Carbon, empty included, gets Fusion's own light palette, which also
    // replaces a dark palette set earlier.
    if (name != QLatin1String("Carbon")) {
        QApplication::setPalette(QApplication::style()->standardPalette());
        return;
    }
    QPalette p;
    const QColor window(45, 45, 48), base(30, 30, 30), text(230, 230, 230), button(60, 60, 64);
    const QColor greyed(120, 120, 120);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Shadow, QColor(20, 20, 20));
    p.setColor(QPalette::Highlight, QColor(38, 79, 120));
    p.setColor(QPalette::HighlightedText, Qt::white);
    // Disabled text is grey; the light palette's bevels would etch it in white, which on a
    // dark menu reads as an enabled entry.
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, greyed);
    p.setColor(QPalette::Disabled, QPalette::Light, window);
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, greyed);
    QApplication::setPalette(p);
}

QColor textColourOn(const QColor& background) {
    // Lightness as the eye sees it: green counts most, blue least.
    const QColor c = background.toRgb();
    // Pure red (255,0,0) gives 76.2, under 140, so white text; yellow (255,255,0) gives 225.9, so
    // black text.
    const double seen = 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
    return seen >= 140 ? QColor(Qt::black) : QColor(Qt::white);
}

void setOwnBackground(QWidget* w, const QColor& background) {
    if (!w) return;
    const QColor text = textColourOn(background);
    // Disabled text lies 45% of the way from the background to the text colour, so it reads as
    // greyed on any background.
    const QColor greyed = mixed(background, text, 0.45);
    QPalette p = w->palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
        p.setColor(role, background);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text}) {
        p.setColor(role, text);
        p.setColor(QPalette::Disabled, role, greyed);
    }
    w->setPalette(p);
    // Without auto fill the widget does not paint its Window colour and the parent's background
    // shows through.
    w->setAutoFillBackground(true);
}

void setCellBackground(QTableWidgetItem* item, const QColor& background) {
    if (!item) return;
    item->setBackground(background);
    item->setForeground(textColourOn(background));
}

QString backgroundStyle(const QColor& background) {
    const QColor c = background.toRgb();
    // For pure red this gives "background-color: rgb(255,0,0); color: #ffffff;". field_rules tells
    // a refused field by comparing its sheet with this string, so the same colour must always give
    // the same text.
    return QStringLiteral("background-color: rgb(%1,%2,%3); color: %4;")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(textColourOn(background).name());
}

} // namespace zel
