/*
 * Puts the program's prompts, notices and link opening on Qt. QtPrompter shows message boxes,
 * questions, an input box and file dialogs over the window owner() picks as each opens, and every
 * message box and question goes through showBox, which decides whether the box is owned by that
 * window or stands alone. The file dialogs share lastFolder_, set by remember() and passed to
 * fileDialogStart with any given folder or name and the home folder. TrayNotifier shows tray
 * balloons and DesktopUrlOpener hands paths and addresses to the desktop.
 */
#include "platform/gui/qt_seams.h"

#include "platform/gui/window_positions.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace zel {

namespace {

// A box opens over the window it belongs to, and window managers keep a dialog with its
// owner's layer. Several windows stay on top of the others (digital modes, CAT panel,
// cluster, QSL designer): a box owned by a window under them would open under them too. Then
// the box stands on its own above them all, over its owner.
QMessageBox::StandardButton showBox(QWidget* owner, QMessageBox::Icon icon, const QString& text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                    const QString& title = QString()) {
    QWidget* window = owner ? owner->window() : nullptr;
    // The box stands on its own only when there is an owner window, that window does not stay on
    // top, and another one does; otherwise the owner parents it as usual.
    const bool onItsOwn = window && !staysOnTop(window) && otherWindowStaysOnTop(window);
    QMessageBox box(icon, title.isEmpty() ? QApplication::applicationName() : title, text, buttons,
                    onItsOwn ? nullptr : owner);
    // (Setting a message box's modality resets its window flags: the flag comes after.)
    if (onItsOwn) box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    // With no parent the window manager would place the box anywhere; adjustSize first gives
    // rect() the box's real size, so centring it on the owner's frame keeps it over its window.
    if (onItsOwn) {
        box.adjustSize();
        box.move(window->frameGeometry().center() - box.rect().center());
    }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

QWidget* QtPrompter::owner() const {
    return promptParent(parent_);
}

void QtPrompter::message(const QString& text, Kind kind) {
    titledMessage(QString(), text, kind);
}

void QtPrompter::titledMessage(const QString& title, const QString& text, Kind kind) {
    // Warning and Error get their own icons; every other kind shows as information. An empty title
    // becomes the application name in showBox.
    const QMessageBox::Icon icon = kind == Kind::Warning ? QMessageBox::Warning
                                   : kind == Kind::Error ? QMessageBox::Critical
                                                         : QMessageBox::Information;
    showBox(owner(), icon, text, QMessageBox::Ok, QMessageBox::NoButton, title);
}

bool QtPrompter::question(const QString& text, Answer defaultAnswer) {
    return showBox(owner(), QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No,
                   defaultAnswer == Answer::No ? QMessageBox::No : QMessageBox::Yes) == QMessageBox::Yes;
}

Prompter::Answer QtPrompter::questionWithCancel(const QString& text) {
    const auto b = showBox(owner(), QMessageBox::Question, text,
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Any button other than Yes or No counts as Cancel.
    return b == QMessageBox::Yes ? Answer::Yes : b == QMessageBox::No ? Answer::No : Answer::Cancel;
}

bool QtPrompter::inputText(const QString& title, const QString& label, QString& value) {
    QInputDialog box(owner());
    box.setWindowTitle(title);
    box.setLabelText(label);
    box.setTextValue(value);
    fitTitle(&box);
    // A cancelled box leaves value as the caller passed it and returns false.
    if (box.exec() != QDialog::Accepted) return false;
    value = box.textValue();
    return true;
}

QString QtPrompter::openFileName(const QString& title, const QString& filter, const QString& dir) {
    return remember(QFileDialog::getOpenFileName(
        owner(), title, fileDialogStart(dir, lastFolder_, QDir::homePath()), qtFilterFromPipeFilter(filter)));
}

QString QtPrompter::saveFileName(const QString& title, const QString& filter, const QString& suggested) {
    return remember(QFileDialog::getSaveFileName(owner(), title,
                                                 fileDialogStart(suggested, lastFolder_, QDir::homePath()),
                                                 qtFilterFromPipeFilter(filter)));
}

// As saveFileName, but the dialog does not ask before overwriting an existing file, so the caller
// must confirm that itself.
QString QtPrompter::saveFileNameCallerConfirms(const QString& title, const QString& filter,
                                               const QString& suggested) {
    return remember(QFileDialog::getSaveFileName(
        owner(), title, fileDialogStart(suggested, lastFolder_, QDir::homePath()),
        qtFilterFromPipeFilter(filter), nullptr, QFileDialog::DontConfirmOverwrite));
}

// Only a non-empty choice moves lastFolder_; a cancelled dialog returns empty and keeps the folder
// from before.
QString QtPrompter::remember(const QString& chosen) {
    if (!chosen.isEmpty()) lastFolder_ = QFileInfo(chosen).absolutePath();
    return chosen;
}

QSystemTrayIcon* TrayNotifier::icon() {
    // Made on first use, parented to the application so it lasts as long as the application, with
    // the application's window icon.
    if (!icon_) {
        icon_ = new QSystemTrayIcon(qApp);
        icon_->setIcon(QApplication::windowIcon());
    }
    return icon_;
}

void TrayNotifier::balloon(const QString& title, const QString& text) {
    // Without a system tray the notice goes to the log as "title: text" instead.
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
    // An existing path opens as a local file, so a name with spaces or odd characters is not read
    // as an address; anything else is parsed as something a user might type, such as a bare host
    // name.
    const QUrl url = QFileInfo::exists(target) ? QUrl::fromLocalFile(target) : QUrl::fromUserInput(target);
    QDesktopServices::openUrl(url);
}

} // namespace zel
