#pragma once
// Whether the mouse reaches what a window offers: for every visible button, tool button,
// menu-bar title, tab and input field, the widget found at its centre and just inside its
// top edge must be that control or one of its own children. A widget laid over another
// (a child left at its parent's corner, two controls in one grid cell) takes the clicks
// meant for the one under it; a click from code would never notice.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

namespace zel::test {

namespace reach_detail {

inline QString nameOf(const QWidget* w) {
    if (!w) return QStringLiteral("(nothing)");
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
    QString out = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) out += QLatin1Char(' ') + w->objectName();
    if (!text.isEmpty()) out += QStringLiteral(" \"") + text + QLatin1Char('"');
    return out;
}

// Where `w` can be seen inside `window`: its rectangle cut by every parent's, in the
// window's coordinates (a control scrolled out of a scroll area is out of reach by design).
inline QRect seenRect(const QWidget* w, const QWidget* window) {
    QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        r &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return r & window->rect();
}

inline bool isControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

// The points a user aims at in `area` (window coordinates): its centre and just inside its
// top edge.
inline QList<QPoint> aimPoints(const QRect& area) {
    return {area.center(), QPoint(area.center().x(), area.top() + 1)};
}

// Notes in `faults` every point of `area` where the window offers a widget that is neither
// `owner` nor inside it.
inline void checkArea(QWidget* window, QWidget* owner, const QRect& area, const QString& what,
                      QStringList& faults) {
    for (const QPoint& p : aimPoints(area)) {
        QWidget* hit = window->childAt(p);
        if (!hit && window == owner) continue;
        if (hit == owner || (hit && owner->isAncestorOf(hit))) continue;
        faults << QStringLiteral("%1: %2 at (%3,%4) is under %5")
                      .arg(window->windowTitle(), what)
                      .arg(p.x())
                      .arg(p.y())
                      .arg(nameOf(hit));
    }
}

inline void checkShownControls(QWidget* window, QStringList& faults) {
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (!w->isVisible() || w->isWindow() || w->window() != window) continue;
        const QRect seen = seenRect(w, window);
        if (seen.width() < 2 || seen.height() < 2) continue;
        if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            for (QAction* a : bar->actions()) {
                const QRect g = bar->actionGeometry(a);
                if (!a->isVisible() || a->isSeparator() || g.isEmpty()) continue;
                checkArea(window, bar, QRect(bar->mapTo(window, g.topLeft()), g.size()) & seen,
                          QStringLiteral("menu \"%1\"").arg(a->text()), faults);
            }
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                const QRect g = tabs->tabRect(i);
                if (!tabs->isTabVisible(i) || g.isEmpty()) continue;
                checkArea(window, tabs, QRect(tabs->mapTo(window, g.topLeft()), g.size()) & seen,
                          QStringLiteral("tab \"%1\"").arg(tabs->tabText(i)), faults);
            }
        } else if (isControl(w)) {
            // The inner editor of a combo box or spin box is its owner's part.
            if (qobject_cast<QLineEdit*>(w) && (qobject_cast<QComboBox*>(w->parentWidget()) ||
                                                qobject_cast<QAbstractSpinBox*>(w->parentWidget())))
                continue;
            checkArea(window, w, seen, nameOf(w), faults);
        }
    }
}

} // namespace reach_detail

// Every control of `window` (shown, laid out) that the mouse cannot reach, one line each;
// every page of every tab widget is looked at in turn, then the page shown before is shown
// again.
inline QStringList unreachableControls(QWidget* window) {
    QStringList faults;
    QCoreApplication::processEvents();
    reach_detail::checkShownControls(window, faults);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        if (!tabs->isVisible() || tabs->window() != window) continue;
        const int was = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == was || !tabs->isTabEnabled(i)) continue;
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            reach_detail::checkShownControls(window, faults);
        }
        tabs->setCurrentIndex(was);
    }
    faults.removeDuplicates();
    return faults;
}

// Shows `window` as the user meets it, checks it and hides it again (when it was hidden).
inline QStringList unreachableControlsShown(QWidget* window) {
    const bool wasShown = window->isVisible();
    if (!wasShown) window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return {window->windowTitle() + QStringLiteral(": never shown")};
    QStringList faults = unreachableControls(window);
    if (!wasShown) window->hide();
    return faults;
}

} // namespace zel::test
