#include "radio/promotion/promotion_display.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TForm7* Form7 = nullptr;

TForm7::TForm7(zel::AppContext& ctx, TForm1* main, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), ctx_(ctx), main_(main) {
    Form7 = this;
    setWindowTitle(QStringLiteral("Pantalla de Promoción de la Radio"));
    resize(721, 525);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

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

    Label1 = new QLabel(this);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setAutoFillBackground(true);
    QFont big(QStringLiteral("Tahoma"));
    big.setPixelSize(40);
    Label1->setFont(big);
    layout->addWidget(Label1, 1);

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
    if (!chooseColourHook || !chooseColourHook(colour)) return;
    QPalette p = Label1->palette();
    p.setColor(QPalette::Window, colour);
    Label1->setPalette(p);
}

void TForm7::SpeedButton2Click() {
    QFont font = Label1->font();
    if (!chooseFontHook || !chooseFontHook(font)) return;
    Label1->setFont(font);
}
