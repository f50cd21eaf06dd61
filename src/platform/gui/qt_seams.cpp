#include "platform/gui/qt_seams.h"

#include "platform/gui/window_positions.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace zel {

QWidget* QtPrompter::owner() const {
    return promptParent(parent_);
}

void QtPrompter::message(const QString& text, Kind kind) {
    const QString title = QApplication::applicationName();
    switch (kind) {
    case Kind::Warning:
        QMessageBox::warning(owner(), title, text);
        break;
    case Kind::Error:
        QMessageBox::critical(owner(), title, text);
        break;
    default:
        QMessageBox::information(owner(), title, text);
        break;
    }
}

bool QtPrompter::question(const QString& text) {
    return QMessageBox::question(owner(), QApplication::applicationName(), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

Prompter::Answer QtPrompter::questionWithCancel(const QString& text) {
    const auto b = QMessageBox::question(owner(), QApplication::applicationName(), text,
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    return b == QMessageBox::Yes ? Answer::Yes : b == QMessageBox::No ? Answer::No : Answer::Cancel;
}

bool QtPrompter::inputText(const QString& title, const QString& label, QString& value) {
    bool ok = false;
    const QString v = QInputDialog::getText(owner(), title, label, QLineEdit::Normal, value, &ok);
    if (ok) value = v;
    return ok;
}

QString QtPrompter::openFileName(const QString& title, const QString& filter, const QString& dir) {
    return QFileDialog::getOpenFileName(owner(), title, dir, qtFilterFromPipeFilter(filter));
}

QString QtPrompter::saveFileName(const QString& title, const QString& filter, const QString& suggested) {
    return QFileDialog::getSaveFileName(owner(), title, suggested, qtFilterFromPipeFilter(filter));
}

QSystemTrayIcon* TrayNotifier::icon() {
    if (!icon_) {
        icon_ = new QSystemTrayIcon(qApp);
        icon_->setIcon(QApplication::windowIcon());
    }
    return icon_;
}

void TrayNotifier::balloon(const QString& title, const QString& text) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        qInfo("%s: %s", qPrintable(title), qPrintable(text));
        return;
    }
    icon()->setVisible(true);
    icon()->showMessage(title, text, QSystemTrayIcon::Information, 5000);
}

void TrayNotifier::hideAll() {
    if (icon_) icon_->setVisible(false);
}

void DesktopUrlOpener::open(const QString& target) {
    const QUrl url = QFileInfo::exists(target) ? QUrl::fromLocalFile(target) : QUrl::fromUserInput(target);
    QDesktopServices::openUrl(url);
}

} // namespace zel
