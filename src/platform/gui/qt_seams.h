#pragma once
// Window-system implementations of the seams.
#include "platform/notifier.h"
#include "platform/prompter.h"

#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

namespace zel {

class QtPrompter : public Prompter {
  public:
    // The owner when no window is modal or active (the main window).
    void setParentWidget(QWidget* w) { parent_ = w; }
    // The window each prompt belongs to, chosen when it opens.
    QWidget* owner() const;
    void message(const QString& text, Kind kind = Kind::Information) override;
    void titledMessage(const QString& title, const QString& text, Kind kind) override;
    bool question(const QString& text, Answer defaultAnswer = Answer::Yes) override;
    Answer questionWithCancel(const QString& text) override;
    bool inputText(const QString& title, const QString& label, QString& value) override;
    QString openFileName(const QString& title, const QString& filter, const QString& dir = {}) override;
    QString saveFileName(const QString& title, const QString& filter, const QString& suggested = {}) override;
    QString saveFileNameCallerConfirms(const QString& title, const QString& filter,
                                       const QString& suggested = {}) override;

  private:
    QString remember(const QString& chosen); // notes the folder of a chosen file
    QPointer<QWidget> parent_;
    QString lastFolder_;
};

class TrayNotifier : public Notifier {
  public:
    void balloon(const QString& title, const QString& text) override;
    void hideAll() override;

  private:
    QSystemTrayIcon* icon();
    QSystemTrayIcon* icon_ = nullptr;
};

class DesktopUrlOpener : public UrlOpener {
  public:
    void open(const QString& target) override;
};

} // namespace zel
