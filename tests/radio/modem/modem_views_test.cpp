// The modem's views, offscreen: a tone lands in the right waterfall column, the mouse
// reports frequencies and notch markers, the meter sets the squelch.
#include "radio/modem/channel_simulator.h"
#include "radio/modem/tmmvari.h"
#include "radio/modem_views/txmmv_level.h"
#include "radio/modem_views/txmmv_view.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using namespace zel::modem;

class ModemViewsTest : public QObject {
    Q_OBJECT

  private slots:
    void toneLandsInItsColumn_data();
    void toneLandsInItsColumn();
    void mouseTellsFrequencyAndNotch();
    void meterClickSetsSquelch();
};

void ModemViewsTest::toneLandsInItsColumn_data() {
    QTest::addColumn<int>("widthFreq");
    QTest::addColumn<double>("toneHz");
    QTest::newRow("3000 Hz span, 1500 Hz") << 3000 << 1500.0;
    QTest::newRow("3000 Hz span, 712 Hz") << 3000 << 712.0;
    QTest::newRow("2000 Hz span, 1843 Hz") << 2000 << 1843.0;
}

void ModemViewsTest::toneLandsInItsColumn() {
    QFETCH(int, widthFreq);
    QFETCH(double, toneHz);
    TMMVARI modem;
    modem.bActive = true;
    TXMMVView view;
    view.resize(300, 80);
    view.wType = 1;
    view.wWidthFreq = widthFreq;
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const std::uint32_t handle = modem.dwHandle;
    int frames = 0;
    modem.OnDrawFFT = [&] {
        view.Draw(handle);
        ++frames;
    };
    std::vector<float> audio(8000);
    for (std::size_t i = 0; i < audio.size(); ++i)
        audio[i] = 0.3f * static_cast<float>(std::sin(2 * M_PI * toneHz * static_cast<double>(i) / 8000.0));
    addNoise(audio, 0.01, 4);
    modem.pushRx(audio);
    QVERIFY(frames >= 10);
    const QImage& image = view.waterfallImage();
    // Brightest column of the newest row.
    int brightest = -1, bestValue = -1;
    for (int x = 0; x < image.width(); ++x) {
        const QRgb c = image.pixel(x, 0);
        const int value = qRed(c) + qGreen(c) + qBlue(c);
        if (value > bestValue) {
            bestValue = value;
            brightest = x;
        }
    }
    const int expected = static_cast<int>(toneHz * image.width() / widthFreq);
    QVERIFY2(std::abs(brightest - expected) <= 1,
             qPrintable(QStringLiteral("%1 vs %2").arg(brightest).arg(expected)));
    // Far from the tone the row is dark.
    const QRgb far = image.pixel((expected + image.width() / 2) % image.width(), 0);
    QVERIFY(qRed(far) + qGreen(far) + qBlue(far) < bestValue / 3);
    // Frames scroll down.
    QCOMPARE(image.pixel(brightest, 5), image.pixel(brightest, 0));
    QImage shot(view.size(), QImage::Format_RGB32);
    view.render(&shot);
    QVERIFY(!shot.isNull());
}

void ModemViewsTest::mouseTellsFrequencyAndNotch() {
    TMMVARI modem;
    modem.bActive = true;
    modem.AddNotchFreq(1000);
    modem.AddNotchFreq(2000);
    TXMMVView view;
    view.resize(300, 60);
    view.wWidthFreq = 3000;
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.Draw(modem.dwHandle);
    QSignalSpy left(&view, &TXMMVView::OnLMouseDown);
    QSignalSpy right(&view, &TXMMVView::OnRMouseDown);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(150, 30));
    QCOMPARE(left.count(), 1);
    QCOMPARE(left.at(0).at(0).toInt(), 1505);
    QTest::mouseMove(&view, QPoint(200, 30));
    QTest::mousePress(&view, Qt::RightButton, {}, QPoint(200, 30));
    QCOMPARE(int(view.wMouseNotch), 2);
    QCOMPARE(right.at(0).at(0).toInt(), 2005);
    QTest::mousePress(&view, Qt::RightButton, {}, QPoint(120, 30));
    QCOMPARE(int(view.wMouseNotch), 0);
    view.wCursorFreq = 1200;
    QCOMPARE(int(view.wCursorFreq), 1200);
}

void ModemViewsTest::meterClickSetsSquelch() {
    TMMVARI modem;
    modem.bActive = true;
    TXMMVLvl meter;
    meter.resize(20, 201);
    meter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&meter));
    meter.Draw(modem.dwHandle, 0);
    QCOMPARE(meter.squelchLevel(), 300);
    QSignalSpy released(&meter, &TXMMVLvl::OnLMouseUp);
    QTest::mouseClick(&meter, Qt::LeftButton, {}, QPoint(10, 100)); // middle: 10 dB
    QCOMPARE(released.count(), 1);
    QCOMPARE(int(modem.wSQLevel), 1000);
}

QTEST_MAIN(ModemViewsTest)
#include "modem_views_test.moc"
