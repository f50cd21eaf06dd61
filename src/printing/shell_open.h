#pragma once
#include "platform/gui/window_showing.h"
#include "platform/notifier.h"

// The program's shell-open routine: hands a web address, document or program to the
// desktop. It never shows a window of its own.
class TForm24 : public zel::HolderForm {
    Q_OBJECT
  public:
    explicit TForm24(zel::UrlOpener* opener, QWidget* parent = nullptr);
    ~TForm24() override;

    // What the desktop does with it is its own business: nothing comes back.
    void Open(const QString& command);

  private:
    zel::UrlOpener* opener_;
};

extern TForm24* Form24;
