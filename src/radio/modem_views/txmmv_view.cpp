// TXMMVView: spectrum, waterfall and wave view of the digital-modes window.
#include "txmmv_view.h"
#include "waterfall_palette.h"

#include "radio/modem/tmmvari.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kRangeDb = 45.0; // shown above the noise floor
// Distance in pixels within which updateMouseNotch counts the mouse as on a notch marker.
constexpr int kNotchGrabPixels = 4;
} // namespace

TXMMVView::TXMMVView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(64, 24);
}

void TXMMVView::setType(int type) {
    // Out-of-range types snap to 0 or 2.
    type_ = std::clamp(type, 0, 2);
    update();
}

void TXMMVView::setWidthFreq(int hz) {
    // Old rows are cleared because each column stands for a different frequency once the span
    // changes.
    widthFreq_ = std::clamp(hz, 100, 4000);
    waterfall_.fill(Qt::black);
    update();
}

void TXMMVView::setCursorFreq(int hz) {
    cursorFreq_ = std::max(0, hz);
    update();
}

// Frequency at a pixel's centre. Example: width 300, span 3000 Hz, x 10 gives lround(10.5 * 10) =
// 105 Hz, and columnOf(105) = floor(10.5) = 10, so the two round-trip.
int TXMMVView::frequencyAt(int x) const {
    const int w = std::max(1, width());
    return static_cast<int>(std::lround((x + 0.5) * widthFreq_ / w));
}

int TXMMVView::columnOf(double hz) const {
    return static_cast<int>(std::floor(hz * std::max(1, width()) / widthFreq_));
}

// Earlier rows are dropped: the waterfall is replaced by a black image of the new size, at least
// 1x1.
void TXMMVView::resizeEvent(QResizeEvent*) {
    QImage resized(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    resized.fill(Qt::black);
    waterfall_ = resized;
}

// Frames from a handle with no modem are ignored.
void TXMMVView::Draw(std::uint32_t handle) {
    const zel::modem::TMMVARI* modem = zel::modem::TMMVARI::fromHandle(handle);
    if (!modem) return;
    spectrumDb_ = modem->spectrumDb();
    binHz_ = modem->spectrumBinHz();
    carrierHz_ = modem->carrierHz();
    notches_ = modem->notchFrequencies();
    // The floor follows the median of the shown span, smoothed, so the colours hold still.
    const auto shownBins =
        static_cast<std::size_t>(std::min<double>(spectrumDb_.size(), widthFreq_ / binHz_));
    if (shownBins > 4) {
        std::vector<float> shown(spectrumDb_.begin(), spectrumDb_.begin() + static_cast<long>(shownBins));
        std::nth_element(shown.begin(), shown.begin() + static_cast<long>(shown.size() / 2), shown.end());
        const double median = shown[shown.size() / 2];
        // The first frame, with the floor still at its -100 start, takes the median as is; after
        // that the floor moves a tenth of the way, e.g. from -60 toward a median of -50 to -59.
        floorDb_ = floorDb_ < -99 ? median : floorDb_ + 0.1 * (median - floorDb_);
    }
    // Rows are added only while the waterfall is shown, so it builds from the moment it is chosen.
    if (type_ == 1) addWaterfallRow();
    // In wave mode the repaints come from DrawWave instead.
    if (type_ != 2) update();
}

void TXMMVView::addWaterfallRow() {
    if (waterfall_.isNull() || spectrumDb_.empty()) return;
    const int w = waterfall_.width();
    const int h = waterfall_.height();
    // Scroll down one row; the new row goes on top.
    if (h > 1)
        std::memmove(waterfall_.scanLine(1), waterfall_.scanLine(0),
                     static_cast<std::size_t>(waterfall_.bytesPerLine()) * (h - 1));
    auto* row = reinterpret_cast<QRgb*>(waterfall_.scanLine(0));
    for (int x = 0; x < w; ++x) {
        // Strongest bin within the column, so a narrow line never falls between pixels.
        const double lowHz = static_cast<double>(x) * widthFreq_ / w;
        const double highHz = static_cast<double>(x + 1) * widthFreq_ / w;
        // Bins whose centres fall in the column. Example: span 3000 Hz, width 300, 4 Hz bins, x 10
        // covers 100..110 Hz: first = floor(25.5) = 25, last = ceil(27) = 27, so bins 25..27; last
        // is never below first.
        const int first = std::clamp(static_cast<int>(std::floor(lowHz / binHz_ + 0.5)), 0,
                                     static_cast<int>(spectrumDb_.size()) - 1);
        const int last = std::clamp(static_cast<int>(std::ceil(highHz / binHz_ - 0.5)), first,
                                    static_cast<int>(spectrumDb_.size()) - 1);
        float db = spectrumDb_[static_cast<std::size_t>(first)];
        for (int k = first + 1; k <= last; ++k)
            db = std::max(db, spectrumDb_[static_cast<std::size_t>(k)]);
        // Levels start 5 dB below the floor, so a bin at the floor gives 5 / 45, about 0.11, and
        // one 40 dB above it reaches 1.
        row[x] = zel::modemviews::waterfallColour((db - (floorDb_ - 5.0)) / kRangeDb);
    }
}

void TXMMVView::DrawWave(std::uint32_t handle) {
    const zel::modem::TMMVARI* modem = zel::modem::TMMVARI::fromHandle(handle);
    if (!modem) return;
    wave_ = modem->waveData();
    // Collect type 1 means the frame holds phase points rather than samples.
    waveIsSync_ = modem->collectType() == 1;
    carrierHz_ = modem->carrierHz();
    if (type_ == 2) update();
}

void TXMMVView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    if (type_ == 1) {
        p.drawImage(0, 0, waterfall_);
    } else {
        p.fillRect(rect(), Qt::black);
    }
    if (type_ == 0 && !spectrumDb_.empty() && binHz_ > 0) {
        QPainterPath path;
        for (int x = 0; x < w; ++x) {
            // Bin under the pixel's centre frequency, truncated and kept in range.
            const auto k =
                static_cast<std::size_t>(std::clamp(frequencyAt(x) / binHz_, 0.0, spectrumDb_.size() - 1.0));
            const double level = std::clamp((spectrumDb_[k] - (floorDb_ - 5.0)) / kRangeDb, 0.0, 1.0);
            // Level 0 lands on the bottom row h-1 and level 1 on row 1.
            const double y = h - 1 - level * (h - 2);
            if (x == 0)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        p.setPen(QColor(0, 230, 120));
        p.drawPath(path);
    } else if (type_ == 2 && !wave_.empty()) {
        p.setPen(QColor(0, 230, 120));
        if (waveIsSync_) {
            // Differential phase points: a clean BPSK signal sits on two dots.
            const double r = std::min(w, h) / 2.0 - 3;
            // Values come in x,y pairs scaled by the radius; an odd last value is skipped.
            for (std::size_t i = 0; i + 1 < wave_.size(); i += 2)
                p.drawEllipse(QPointF(w / 2.0 + wave_[i] * r, h / 2.0 - wave_[i + 1] * r), 1.5, 1.5);
        } else {
            // The trace is scaled to its own peak; the small start value keeps an all-zero frame
            // from dividing by zero.
            float peak = 1e-6f;
            for (float s : wave_)
                peak = std::max(peak, std::fabs(s));
            QPainterPath path;
            for (std::size_t i = 0; i < wave_.size(); ++i) {
                const double x =
                    static_cast<double>(i) * (w - 1) / std::max<std::size_t>(1, wave_.size() - 1);
                const double y = h / 2.0 - wave_[i] / peak * (h / 2.0 - 2);
                if (i == 0)
                    path.moveTo(x, y);
                else
                    path.lineTo(x, y);
            }
            p.drawPath(path);
        }
    }
    // Markers are drawn only over the spectrum and waterfall, not over the wave view.
    if (type_ != 2) {
        p.setPen(QPen(QColor(255, 60, 60), 1));
        for (double notch : notches_) {
            const int x = columnOf(notch);
            p.drawLine(x, 0, x, h / 4);
            p.drawLine(x - 3, 0, x + 3, 0);
        }
        if (carrierHz_ > 0) {
            const int x = columnOf(carrierHz_);
            p.setPen(QColor(255, 230, 0));
            p.drawLine(x, 0, x, 5);
            p.drawLine(x - 3, 0, x + 3, 0);
        }
        // A cursor frequency of 0 means no cursor.
        if (cursorFreq_ > 0) {
            p.setPen(QPen(Qt::white, 1, Qt::DashLine));
            const int x = columnOf(cursorFreq_);
            p.drawLine(x, 0, x, h);
        }
    }
}

// Takes the first notch whose marker column is within 4 pixels of x, as a 1-based index, else 0.
void TXMMVView::updateMouseNotch(int x) {
    mouseNotch_ = 0;
    for (std::size_t i = 0; i < notches_.size(); ++i)
        if (std::abs(columnOf(notches_[i]) - x) <= kNotchGrabPixels) {
            mouseNotch_ = static_cast<int>(i) + 1;
            break;
        }
}

void TXMMVView::mousePressEvent(QMouseEvent* event) {
    const int x = static_cast<int>(event->position().x());
    // Updated before the signals so that slots reading wMouseNotch see the notch under the click.
    updateMouseNotch(x);
    if (event->button() == Qt::LeftButton) emit OnLMouseDown(frequencyAt(x));
    if (event->button() == Qt::RightButton) emit OnRMouseDown(frequencyAt(x));
}

void TXMMVView::mouseReleaseEvent(QMouseEvent* event) {
    const int x = static_cast<int>(event->position().x());
    if (event->button() == Qt::LeftButton) emit OnLMouseUp(frequencyAt(x));
}

void TXMMVView::mouseMoveEvent(QMouseEvent* event) {
    updateMouseNotch(static_cast<int>(event->position().x()));
}
