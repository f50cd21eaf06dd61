#include "app/splash.h"

#include "platform/version.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

TForm36* Form36 = nullptr;

TForm36::TForm36(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    Form36 = this;
    setObjectName(QStringLiteral("Form36"));
    setFixedSize(700, 300);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(24, 24, 24, 16);
    l->addStretch(1);
    Label1 = new QLabel(QStringLiteral("--"), this);
    Label2 = new QLabel(this);
    Label3 = new QLabel(QStringLiteral("Hecho por el equipo de ZEL Ridevav"), this);
    for (QLabel* lab : {Label1, Label2, Label3})
        lab->setStyleSheet(QStringLiteral("color: white;"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 30);
    ProgressBar1->setTextVisible(false);
    l->addWidget(Label1);
    l->addWidget(ProgressBar1);
    l->addWidget(Label2);
    l->addWidget(Label3);
    if (const QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

TForm36::~TForm36() {
    if (Form36 == this) Form36 = nullptr;
}

void TForm36::FormShow() {
    Label2->setText(QStringLiteral("Ver") + zel::appVersionText() + QStringLiteral(" (Beta) - Murna"));
}

void TForm36::showEvent(QShowEvent* e) {
    FormShow();
    QWidget::showEvent(e);
}

void TForm36::setBar(int position) {
    ProgressBar1->setValue(std::min(position, ProgressBar1->maximum()));
}

void TForm36::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(10, 40, 90));
    g.setColorAt(1, QColor(40, 110, 170));
    p.fillRect(rect(), g);
    p.setPen(Qt::white);
    QFont f = font();
    f.setPointSize(34);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 30, width(), 90), Qt::AlignCenter, QStringLiteral("ZEL Ridevav"));
}
