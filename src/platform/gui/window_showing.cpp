#include "platform/gui/window_showing.h"

namespace zel {

void showOrBringBack(QWidget* w) {
    if (!w) return;
    if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
    w->activateWindow();
}

HolderForm::HolderForm(QWidget* owner) : QWidget(owner, Qt::Window) {
    setAttribute(Qt::WA_DontShowOnScreen);
}

void HolderForm::setVisible(bool visible) {
    if (!visible) QWidget::setVisible(false);
}

} // namespace zel
