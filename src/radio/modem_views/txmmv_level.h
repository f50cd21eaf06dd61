#pragma once
// TXMMVLvl: the modem's level meter. It shows the signal at the receive carrier (the
// squelch measure, 0..20 dB) with the squelch level as a mark; a left click sets the
// squelch level where the click fell.

#include <QWidget>

#include <cstdint>

class TXMMVLvl : public QWidget {
    Q_OBJECT

  public:
    explicit TXMMVLvl(QWidget* parent = nullptr);

    void Draw(std::uint32_t handle, int unused = 0);
    int level() const { return level_; }
    int squelchLevel() const { return squelch_; }
    // The squelch value (0..2000) at a point of the meter.
    int squelchAt(QPoint point) const;

  signals:
    void OnLMouseUp();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    bool vertical() const { return height() > width(); }

    std::uint32_t handle_ = 0;
    int level_ = 0;
    int squelch_ = 0;
    bool open_ = false;
};
