#pragma once
// A splitter whose divider shows a grip, so the user sees there is something to drag.
#include <QSplitter>

namespace zel {

class GripSplitter : public QSplitter {
    Q_OBJECT
  public:
    explicit GripSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

  protected:
    QSplitterHandle* createHandle() override;
};

} // namespace zel
