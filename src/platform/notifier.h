#pragma once
// Tray balloons and shell opening, behind interfaces so windows stay testable.
#include <QString>
#include <QStringList>

namespace zel {

class Notifier {
  public:
    virtual ~Notifier() = default;
    virtual void balloon(const QString& title, const QString& text) = 0;
    // Hides the tray icons the balloons showed.
    virtual void hideAll() {}
};

class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    // A web address, or a document or program path.
    virtual void open(const QString& target) = 0;
};

} // namespace zel
