#include "app/startup.h"

#include "app/splash.h"
#include "logbook/main_window.h"

#include <QApplication>
#include <QThread>

#include <vector>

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

namespace {
// The start-up in order: which windows are created, when the splash speaks, where its bar
// stands and when the window system may breathe. `creationOrder()` is read from the same
// table, so the order that is checked is the order that runs.
struct StartupStep {
    enum Kind { Create, ShowSplash, Text, Bar, Pump } kind;
    const char* text = nullptr;
    int bar = 0;
};

StartupStep createForms(const char* names) {
    return {StartupStep::Create, names};
}
StartupStep text(const char* t) {
    return {StartupStep::Text, t};
}
StartupStep barAt(int position) {
    return {StartupStep::Bar, nullptr, position};
}
StartupStep pumpNow() {
    return {StartupStep::Pump};
}

const std::vector<StartupStep>& startupSteps() {
    static const std::vector<StartupStep> steps = {
        pumpNow(),
        createForms("TForm1 TForm46 TForm47 TForm48 TForm49 TForm50 TForm52 TForm54 TForm55 TForm44 TForm45 "
                    "TForm57 TForm51 TForm36 TForm38 TForm39 TForm40 TForm41 TForm42 TForm43"),
        {StartupStep::ShowSplash},
        barAt(15),
        text("Cargando Ventanas"),
        pumpNow(),
        createForms("TForm2 TForm3 TForm4 TForm5 TForm6"),
        barAt(30),
        text("Cargando DX CLúster"),
        pumpNow(),
        createForms("TForm7 TForm8 TForm9 TForm10 TForm11"),
        text("Cargando Macros"),
        barAt(37),
        pumpNow(),
        createForms("TForm12 TForm13"),
        barAt(45),
        text("Cargando Entitades y Divisones"),
        pumpNow(),
        createForms("TForm14 TForm17 TForm16 TForm18 TForm19 TForm20 TForm21 TForm22"),
        barAt(60),
        text("Cargando Configuraciones"),
        pumpNow(),
        createForms("TForm25 TForm24 TForm26 TForm27 TForm28"),
        barAt(75),
        pumpNow(),
        createForms("TForm29 TForm30 TForm31 TForm32"),
        text("Cargando Gestores de QSL´s"),
        pumpNow(),
        createForms("TForm33 TForm34"),
        barAt(90),
        pumpNow(),
        createForms("TForm35 TForm37"),
        text("Cargando Gestores de Servicios Externos"),
        barAt(100),
        pumpNow(),
    };
    return steps;
}

QStringList formsOf(const StartupStep& step) {
    return QString::fromLatin1(step.text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
} // namespace

const QStringList& StartupBlock::creationOrder() {
    static const QStringList order = [] {
        QStringList out;
        for (const StartupStep& step : startupSteps()) {
            if (step.kind == StartupStep::Create) out << formsOf(step);
        }
        return out;
    }();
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
    if (it == factories().end()) return; // a window this build does not have
    if (QWidget* w = it->second(ctx_, main_)) {
        Q_UNUSED(w);
        createdOrder << className;
    }
}

void StartupBlock::step(const QString& text) {
    stepTexts << text;
    if (splash_) splash_->Label1->setText(text);
}

void StartupBlock::bar(int position) {
    if (splash_) splash_->setBar(position);
    barPositions << (splash_ ? splash_->ProgressBar1->value() : position);
}

TForm1* StartupBlock::run() {
    QCoreApplication::setApplicationName(QStringLiteral("ZEL Ridevav"));
    for (const StartupStep& step : startupSteps()) {
        switch (step.kind) {
        case StartupStep::Create:
            for (const QString& name : formsOf(step))
                create(name);
            break;
        case StartupStep::ShowSplash:
            splash_->show();
            splash_->repaint();
            break;
        case StartupStep::Text:
            this->step(QString::fromUtf8(step.text));
            break;
        case StartupStep::Bar:
            bar(step.bar);
            break;
        case StartupStep::Pump:
            pump();
            break;
        }
    }
    pause(500);
    if (splash_->ProgressBar1->value() == splash_->ProgressBar1->maximum()) {
        splash_->hide();
        delete splash_;
        splash_ = nullptr;
    }
    return main_;
}

} // namespace zel
