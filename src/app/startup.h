#pragma once
// The start-up block: every window is created once, in a fixed order, behind the splash.
// The order lives in one table so a window joins at its place by registering a factory.
#include "platform/app_context.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>

class TForm1;
class TForm36;

namespace zel {

using FormFactory = std::function<QWidget*(AppContext& ctx, TForm1* main)>;

class StartupBlock {
  public:
    explicit StartupBlock(AppContext& ctx);

    // Creates every window behind the splash; returns the main window, not yet shown.
    TForm1* run();

    // How the block lets the window system breathe, and how it pauses; tests replace both.
    std::function<void()> pump;
    std::function<void(int ms)> pause;

    // What happened, for the curious and for tests.
    QStringList createdOrder;
    QStringList stepTexts;
    QList<int> barPositions;

    // The creation order, window class names.
    static const QStringList& creationOrder();
    static std::map<QString, FormFactory>& factories();
    static void registerForm(const QString& className, FormFactory factory);

  private:
    void create(const QString& className);
    void step(const QString& text);
    void bar(int position);

    AppContext& ctx_;
    TForm1* main_ = nullptr;
    TForm36* splash_ = nullptr;
};

} // namespace zel
