#include "platform/gui/window_positions.h"

#include "platform/window_placement.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <optional>

namespace zel {

namespace {

QList<QRect> screenAreas() {
    QList<QRect> areas;
    for (const QScreen* s : QGuiApplication::screens())
        areas.append(s->availableGeometry());
    return areas;
}

// The outer size of `w`; before the window manager has framed it, the client size plus
// the frame its main window wears, the best guess there is.
QSize frameSize(const QWidget* w) {
    if (w->isVisible()) return w->frameGeometry().size();
    QSize size = w->size();
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (top != w && top->isVisible() && top->frameGeometry() != top->geometry()) {
            size += top->frameGeometry().size() - top->geometry().size();
            break;
        }
    }
    return size;
}

// The one watcher a window has until the window manager frames it. Before that its outer
// size is a guess, and some managers take a position asked for as the client's, so the
// window lands a title bar lower (and is stored a title bar higher at close, creeping up
// session after session). Once the frame is known, the watcher puts the frame where it was
// last asked to be, if it was, and applies the placement rule again with the real title
// bar; then it goes away. No event tells when the frame becomes known, so it looks a few
// times a second for a short while. One watcher, told every place asked for since: two,
// each with its own idea of where the window goes, moved it back below the screen.
class FramedPlacement : public QObject {
  public:
    static constexpr const char* kName = "zelFramedPlacement";

    explicit FramedPlacement(QWidget* w) : QObject(w), window_(w) {
        setObjectName(QLatin1String(kName));
        connect(&tick_, &QTimer::timeout, this, [this] { look(); });
        tick_.start(50);
        QTimer::singleShot(3000, this, [this] { deleteLater(); });
    }
    void ask(const QPoint& framePos) { asked_ = framePos; }

  private:
    void look() {
        if (!window_->isVisible() || window_->frameGeometry() == window_->geometry()) return;
        tick_.stop();
        if (asked_ && window_->frameGeometry().topLeft() != *asked_) window_->move(*asked_);
        keepWindowOnScreen(window_);
        deleteLater();
    }

    QWidget* window_;
    std::optional<QPoint> asked_;
    QTimer tick_;
};

FramedPlacement* placementWatcher(QWidget* w) {
    return static_cast<FramedPlacement*>(
        w->findChild<QObject*>(QLatin1String(FramedPlacement::kName), Qt::FindDirectChildrenOnly));
}

bool frameKnown(const QWidget* w) {
    return w->isVisible() && w->frameGeometry() != w->geometry();
}

// Puts the frame's top-left corner at `framePos` (QWidget::move on a window places its
// frame, the same corner framePosition reads); a window not framed yet is put there again
// once it is.
void moveFrame(QWidget* w, const QPoint& framePos) {
    w->move(framePos);
    FramedPlacement* watcher = placementWatcher(w);
    if (!watcher && !frameKnown(w)) watcher = new FramedPlacement(w);
    if (watcher) watcher->ask(framePos);
}

} // namespace

void moveFrameOnScreen(QWidget* w, const QPoint& framePos) {
    if (!w) return;
    // A place kept from another screen goes through the one placement rule like any other.
    moveFrame(w, framePos);
    keepWindowOnScreen(w);
}

void keepWindowOnScreen(QWidget* w) {
    if (!w || !w->isWindow()) return;
    const QSize outer = frameSize(w);
    const QSize margins = outer - w->size();
    const QRect frame(framePosition(w), outer);
    const QRect fitted = fitOnScreens(frame, screenAreas(), w->minimumSize() + margins);
    if (fitted.size() != outer) w->resize(fitted.size() - margins);
    if (fitted.topLeft() != frame.topLeft()) moveFrame(w, fitted.topLeft());
}

namespace {

// Windows of every kind but the short-lived ones the style places itself (menus, tips).
bool placedWindow(const QWidget* w) {
    if (!w->isWindow()) return false;
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

class WindowPlacement : public QObject {
  public:
    static constexpr const char* kName = "zelWindowPlacement";
    explicit WindowPlacement(QObject* parent) : QObject(parent) { setObjectName(QLatin1String(kName)); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (placedWindow(w)) {
                // Before the window system maps it, and again after the window's own show
                // handler has placed it (a place kept from a larger screen).
                keepWindowOnScreen(w);
                QPointer<QWidget> guard(w);
                QTimer::singleShot(0, w, [guard] {
                    if (guard && guard->isVisible()) keepWindowOnScreen(guard);
                });
                if (!frameKnown(w) && !placementWatcher(w)) new FramedPlacement(w);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void installWindowPlacement(QObject* application) {
    if (!application ||
        application->findChild<QObject*>(QLatin1String(WindowPlacement::kName), Qt::FindDirectChildrenOnly))
        return;
    application->installEventFilter(new WindowPlacement(application));
}

void keepAbove(QWidget* w, QWidget* owner) {
    if (!w || !w->isWindow()) return;
    QWidget* top = owner ? owner->window() : nullptr;
    const bool over = top && top != w && top->isVisible();
    w->winId(); // the window system's window, so that it can be told whose it is
    if (QWindow* window = w->windowHandle()) window->setTransientParent(over ? top->windowHandle() : nullptr);
    if (!over) return;
    w->raise();
    // The owner may be mapped after this call (it is being shown): raised again after it.
    QPointer<QWidget> guard(w);
    QTimer::singleShot(0, w, [guard] {
        if (guard && guard->isVisible()) guard->raise();
    });
}

QRect keptOnScreen(const QRect& rect) {
    return QRect(placeOnScreens(rect, screenAreas()), rect.size());
}

QPoint framePosition(const QWidget* w) {
    return w ? w->frameGeometry().topLeft() : QPoint();
}

void centreOver(QWidget* w, const QWidget* owner) {
    if (!w) return;
    QRect area;
    if (owner && owner->isVisible()) {
        area = owner->frameGeometry();
    } else {
        const QScreen* s = QGuiApplication::screenAt(QCursor::pos());
        if (!s) s = QGuiApplication::primaryScreen();
        if (!s) return;
        area = s->availableGeometry();
    }
    moveFrameOnScreen(w, centredOver(area, frameSize(w)));
}

QWidget* promptParent(QWidget* fallback) {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return fallback;
}

bool staysOnTop(const QWidget* w) {
    return w && w->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

bool otherWindowStaysOnTop(const QWidget* except) {
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != except && w->isVisible() && !w->isMinimized() && staysOnTop(w)) return true;
    return false;
}

namespace {

// The flag a dialog was made with, kept so that it comes back once no window stays on top.
constexpr const char* kOwnStaysOnTop = "zelOwnStaysOnTop";

class DialogStacking : public QObject {
  public:
    static constexpr const char* kName = "zelDialogStacking";
    explicit DialogStacking(QObject* parent) : QObject(parent) { setObjectName(QLatin1String(kName)); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && w->windowType() == Qt::Dialog) standOverStayOnTopWindows(w);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void standOverStayOnTopWindows(QWidget* dialog) {
    if (!dialog || !dialog->isWindow()) return;
    QVariant own = dialog->property(kOwnStaysOnTop);
    if (!own.isValid()) {
        own = dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        dialog->setProperty(kOwnStaysOnTop, own);
    }
    const bool lift = otherWindowStaysOnTop(dialog);
    const bool onTop = own.toBool() || lift;
    QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    const bool onItsOwn = lift && (!owner || !staysOnTop(owner));
    // setWindowFlags would hide the dialog while it is being shown: the widget is told
    // without the window system, and the window itself before it is mapped.
    Qt::WindowFlags flags = dialog->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    dialog->overrideWindowFlags(flags);
    QWindow* window = dialog->windowHandle();
    if (!window) return;
    window->setFlags(flags);
    window->setTransientParent(onItsOwn || !owner ? nullptr : owner->windowHandle());
}

void installDialogsOverStayOnTop(QObject* application) {
    if (!application ||
        application->findChild<QObject*>(QLatin1String(DialogStacking::kName), Qt::FindDirectChildrenOnly))
        return;
    application->installEventFilter(new DialogStacking(application));
}

void fitTitle(QWidget* w) {
    if (!w) return;
    // Title bars draw in a bold face a little larger than the program's text; the icon and
    // three buttons take about 150 pixels.
    QFont font = w->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.1);
    const int needed = QFontMetrics(font).horizontalAdvance(w->windowTitle()) + 150;
    int room = needed;
    if (const QScreen* screen = w->screen()) room = qMin(needed, screen->availableGeometry().width());
    if (w->minimumWidth() < room) w->setMinimumWidth(room);
    // A window whose layout sets its size (an input box's does, from its contents) would
    // put its own narrower minimum back when it is shown: the layout is told the width too.
    (void)w->minimumSizeHint(); // an input box makes its layout only when it is measured
    if (auto* box = qobject_cast<QBoxLayout*>(w->layout())) {
        const QMargins m = box->contentsMargins();
        const bool vertical =
            box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop;
        if (vertical) box->addStrut(room - m.left() - m.right());
    }
}

} // namespace zel
