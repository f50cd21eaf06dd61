/*
 * Shows one phrase in large letters in a window that stays on top, with a font button and a
 * background-colour button above it. PhraseLabel lays the phrase out itself, shrinking the font
 * until it fits, so a long phrase never resizes the window. The global Form7 points to the live
 * window and is how other code reaches Label1. The two buttons go through replaceable chooser
 * hooks, which by default open the standard colour and font dialogs.
 */
#include "radio/promotion/promotion_display.h"

#include "platform/gui/visual_style.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Set by the constructor and cleared by the destructor only while it still points at that window.
TForm7* Form7 = nullptr;

namespace {

// The phrase as plain text in the label's own size: words wrap, a word longer than a line
// breaks where it must, and a phrase taller than the label is drawn smaller. However long
// the phrase, the window keeps its size.
class PhraseLabel : public QLabel {
  public:
    explicit PhraseLabel(QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        // The ignored size policy and the zero hints below keep the text from setting the label's,
        // and so the window's, size.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    }
    QSize sizeHint() const override { return {0, 0}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = contentsRect();
        if (text().isEmpty() || area.isEmpty()) return;
        QFont f = font();
        double height = 0;
        // Smaller steps of a tenth until the phrase fits, down to a size still read.
        const bool pixels = f.pixelSize() > 0;
        const double start = pixels ? f.pixelSize() : f.pointSizeF();
        // Each pass is a tenth smaller, floored at 8. Example from 40 pixels: 40, 36, 32 (32.4
        // truncated), 29 and so on until the lines fit or size 8 is reached, which is drawn even
        // if too tall.
        for (double size = start;; size = std::max(8.0, size * 0.9)) {
            pixels ? f.setPixelSize(int(size)) : f.setPointSizeF(size);
            height = layOut(f, area.width(), &layout_);
            if (height <= area.height() || size <= 8.0) break;
        }
        painter.setPen(palette().color(QPalette::WindowText));
        // Centred vertically; a phrase taller than the area starts at its top.
        const double top = area.top() + std::max(0.0, (area.height() - height) / 2);
        layout_.draw(&painter, QPointF(area.left(), top));
    }

  private:
    // Each line takes the full width and sits under the one before; the summed height is returned
    // and the lines stay in the layout, which paintEvent then draws.
    double layOut(const QFont& f, int width, QTextLayout* layout) {
        layout->setText(text());
        layout->setFont(f);
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->beginLayout();
        double y = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout->endLayout();
        return y;
    }

    QTextLayout layout_;
};

} // namespace

TForm7::TForm7(zel::AppContext& ctx, TForm1* main, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), ctx_(ctx), main_(main) {
    Form7 = this;
    setWindowTitle(QStringLiteral("Pantalla de Promoción de la Radio"));
    resize(721, 525);
    // Centres the window on the primary screen's available area, when there is one.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    zel::setOwnBackground(this, Qt::white);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setFixedHeight(33);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    SpeedButton2 = new QToolButton(bar);
    SpeedButton2->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    SpeedButton2->setToolTip(QStringLiteral("Fuente"));
    SpeedButton2->setFixedSize(33, 33);
    SpeedButton1 = new QToolButton(bar);
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DesktopIcon));
    SpeedButton1->setToolTip(QStringLiteral("Color"));
    SpeedButton1->setFixedSize(33, 33);
    barLayout->addWidget(SpeedButton2);
    barLayout->addWidget(SpeedButton1);
    barLayout->addStretch(1);
    layout->addWidget(bar);

    Label1 = new PhraseLabel(this);
    // The label fills its own background, so the colour chosen with SpeedButton1Click shows behind
    // the text.
    Label1->setAutoFillBackground(true);
    QFont big(QStringLiteral("Tahoma"));
    big.setPixelSize(40);
    Label1->setFont(big);
    layout->addWidget(Label1, 1);

    // Default choosers; each returns false when its dialog is cancelled and changes the value only
    // when it returns true.
    chooseColourHook = [this](QColor& colour) {
        const QColor chosen = QColorDialog::getColor(colour, this);
        if (!chosen.isValid()) return false;
        colour = chosen;
        return true;
    };
    chooseFontHook = [this](QFont& font) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, this);
        if (ok) font = chosen;
        return ok;
    };
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
}

TForm7::~TForm7() {
    if (Form7 == this) Form7 = nullptr;
}

void TForm7::SpeedButton1Click() {
    QColor colour = Label1->palette().color(QPalette::Window);
    // Nothing changes when there is no hook or the hook returns false.
    if (!chooseColourHook || !chooseColourHook(colour)) return;
    zel::setOwnBackground(Label1, colour);
}

void TForm7::SpeedButton2Click() {
    QFont font = Label1->font();
    if (!chooseFontHook || !chooseFontHook(font)) return;
    Label1->setFont(font);
}
