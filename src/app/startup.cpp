#include "app/startup.h"

#include "app/splash.h"
#include "logbook/main_window.h"

#include <QApplication>
#include <QThread>

namespace zel {

StartupBlock::StartupBlock(AppContext& ctx) : ctx_(ctx) {
    pump = [] { QCoreApplication::processEvents(); };
    pause = [](int ms) { QThread::msleep(ms); };
}

std::map<QString, FormFactory>& StartupBlock::factories() {
    static std::map<QString, FormFactory> f;
    return f;
}

void StartupBlock::registerForm(const QString& className, FormFactory factory) {
    factories()[className] = std::move(factory);
}

const QStringList& StartupBlock::creationOrder() {
    static const QStringList order = {
        "TForm1",  "TForm46", "TForm47", "TForm48", "TForm49", "TForm50", "TForm52", "TForm54", "TForm55",
        "TForm44", "TForm45", "TForm57", "TForm51", "TForm36", "TForm38", "TForm39", "TForm40", "TForm41",
        "TForm42", "TForm43", "TForm2",  "TForm3",  "TForm4",  "TForm5",  "TForm6",  "TForm7",  "TForm8",
        "TForm9",  "TForm10", "TForm11", "TForm12", "TForm13", "TForm14", "TForm17", "TForm16", "TForm18",
        "TForm19", "TForm20", "TForm21", "TForm22", "TForm25", "TForm24", "TForm26", "TForm27", "TForm28",
        "TForm29", "TForm30", "TForm31", "TForm32", "TForm33", "TForm34", "TForm35", "TForm37"};
    return order;
}

void StartupBlock::create(const QString& className) {
    if (className == QLatin1String("TForm1")) {
        main_ = new TForm1(ctx_);
        createdOrder << className;
        return;
    }
    if (className == QLatin1String("TForm36")) {
        splash_ = new TForm36;
        createdOrder << className;
        return;
    }
    auto it = factories().find(className);
    if (it == factories().end())
        return; // a window this build does not have
    if (QWidget* w = it->second(ctx_, main_)) {
        Q_UNUSED(w);
        createdOrder << className;
    }
}

void StartupBlock::step(const QString& text) {
    stepTexts << text;
    if (splash_)
        splash_->Label1->setText(text);
}

void StartupBlock::bar(int position) {
    if (splash_)
        splash_->setBar(position);
    barPositions << (splash_ ? splash_->ProgressBar1->value() : position);
}

TForm1* StartupBlock::run() {
    QCoreApplication::setApplicationName(QStringLiteral("ZEL Ridevav"));
    pump();
    for (const char* c : {"TForm1", "TForm46", "TForm47", "TForm48", "TForm49", "TForm50", "TForm52", "TForm54",
                          "TForm55", "TForm44", "TForm45", "TForm57", "TForm51", "TForm36", "TForm38", "TForm39",
                          "TForm40", "TForm41", "TForm42", "TForm43"})
        create(QLatin1String(c));
    splash_->show();
    splash_->repaint();
    bar(15);
    step(QStringLiteral("Cargando Ventanas"));
    pump();
    for (const char* c : {"TForm2", "TForm3", "TForm4", "TForm5", "TForm6"})
        create(QLatin1String(c));
    bar(30);
    step(QStringLiteral("Cargando DX CLúster"));
    pump();
    for (const char* c : {"TForm7", "TForm8", "TForm9", "TForm10", "TForm11"})
        create(QLatin1String(c));
    step(QStringLiteral("Cargando Macros"));
    bar(37);
    pump();
    create(QStringLiteral("TForm12"));
    create(QStringLiteral("TForm13"));
    bar(45);
    step(QStringLiteral("Cargando Entitades y Divisones"));
    pump();
    for (const char* c : {"TForm14", "TForm17", "TForm16", "TForm18", "TForm19", "TForm20", "TForm21", "TForm22"})
        create(QLatin1String(c));
    bar(60);
    step(QStringLiteral("Cargando Configuraciones"));
    pump();
    for (const char* c : {"TForm25", "TForm24", "TForm26", "TForm27", "TForm28"})
        create(QLatin1String(c));
    bar(75);
    pump();
    for (const char* c : {"TForm29", "TForm30", "TForm31", "TForm32"})
        create(QLatin1String(c));
    step(QStringLiteral("Cargando Gestores de QSL´s"));
    pump();
    create(QStringLiteral("TForm33"));
    create(QStringLiteral("TForm34"));
    bar(90);
    pump();
    create(QStringLiteral("TForm35"));
    create(QStringLiteral("TForm37"));
    step(QStringLiteral("Cargando Gestores de Servicios Externos"));
    bar(100);
    pump();
    pause(500);
    if (splash_->ProgressBar1->value() == splash_->ProgressBar1->maximum()) {
        splash_->hide();
        delete splash_;
        splash_ = nullptr;
    }
    return main_;
}

} // namespace zel
