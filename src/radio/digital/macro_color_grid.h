#pragma once
// The macro editor's 16-colour grid: a left click picks the foreground (font) colour, a
// right click the background (panel) colour; "FG" and "BG" mark the two cells.
#include "radio/digital/macro_set.h"

#include <QWidget>

class MacroColorGrid : public QWidget {
    Q_OBJECT
  public:
    explicit MacroColorGrid(QWidget* parent = nullptr);

    int foregroundIndex() const { return foreground_; }
    int backgroundIndex() const { return background_; }
    void setForegroundIndex(int cell);
    void setBackgroundIndex(int cell);
    zel::MacroColor foregroundColor() const { return zel::macroColorOfGridCell(foreground_); }
    zel::MacroColor backgroundColor() const { return zel::macroColorOfGridCell(background_); }

    // The cell under a point, -1 outside the cells.
    int cellAt(const QPoint& p) const;
    QRect cellRect(int cell) const;

    QSize sizeHint() const override { return {128, 128}; }

  signals:
    void changed();

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

  private:
    int foreground_ = 0;
    int background_ = 15;
};
