#pragma once
// TXMMVView: the modem's spectrum, waterfall and wave/sync view. It paints from the frames
// of the modem whose handle it is given (one waterfall row per spectrum frame), shows the
// receive carrier, the notches and a cursor, and tells the frequency under the mouse.

#include "radio/modem/modem_property.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <vector>

class TXMMVView : public QWidget {
    Q_OBJECT

  public:
    explicit TXMMVView(QWidget* parent = nullptr);

    int type() const { return type_; }
    void setType(int type);
    int widthFreq() const { return widthFreq_; }
    void setWidthFreq(int hz);
    int cursorFreq() const { return cursorFreq_; }
    void setCursorFreq(int hz);
    int mouseNotch() const { return mouseNotch_; }

    // 0 FFT, 1 waterfall, 2 sync or wave (as the modem's wCollectType collects).
    zel::modem::Property<TXMMVView, int, &TXMMVView::type, &TXMMVView::setType> wType{this};
    zel::modem::Property<TXMMVView, int, &TXMMVView::widthFreq, &TXMMVView::setWidthFreq> wWidthFreq{this};
    zel::modem::Property<TXMMVView, int, &TXMMVView::cursorFreq, &TXMMVView::setCursorFreq> wCursorFreq{this};
    // 1-based index of the notch marker under the mouse, 0 when none.
    zel::modem::ReadOnlyProperty<TXMMVView, int, &TXMMVView::mouseNotch> wMouseNotch{this};

    // Takes the modem's newest spectrum frame (and adds a waterfall row).
    void Draw(std::uint32_t handle);
    // Takes the modem's newest wave or sync frame.
    void DrawWave(std::uint32_t handle);

    int frequencyAt(int x) const;
    int columnOf(double hz) const;
    const QImage& waterfallImage() const { return waterfall_; }

  signals:
    void OnLMouseDown(int frequency);
    void OnLMouseUp(int frequency);
    void OnRMouseDown(int frequency);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    void addWaterfallRow();
    void updateMouseNotch(int x);

    int type_ = 1;
    int widthFreq_ = 3000;
    int cursorFreq_ = 0;
    int mouseNotch_ = 0;
    int mouseX_ = -1;
    QImage waterfall_;
    std::vector<float> spectrumDb_;
    double binHz_ = 0;
    double carrierHz_ = 0;
    std::vector<double> notches_;
    std::vector<float> wave_;
    bool waveIsSync_ = false;
    double floorDb_ = -100;
};
