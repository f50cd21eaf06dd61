#pragma once
// A modem channel for the scanner's tests, whose signal quality depends on where its carrier
// stands.
#include "radio/digital/smart_scan.h"

#include <functional>

namespace scantest {

struct FakeModem : zel::digital::ScanModem {
    int carrier = 0;
    bool tx = false, active = false, afc = false, net = true;
    int afcWidth = 0, afcLevel = 0, modeNumber = 4;
    int restarts = 0; // times switched on again after being off
    double baud = 31.25;
    std::function<int(int)> quality = [](int) { return 0; };

    int rxCarrier() const override { return carrier; }
    void setRxCarrier(int hz) override { carrier = hz; }
    int signalQuality() const override { return quality(carrier); }
    bool transmitting() const override { return tx; }
    void setTransmitting(bool on) override { tx = on; }
    void setReceiveRequested(bool) override {}
    void setActive(bool on) override {
        if (on && !active) ++restarts;
        active = on;
    }
    void setNet(bool on) override { net = on; }
    void setRxEnabled(bool) override {}
    void setAfc(bool on) override { afc = on; }
    void setAfcWidth(int hz) override { afcWidth = hz; }
    void setAfcLevel(int level) override { afcLevel = level; }
    int mode() const override { return modeNumber; }
    void setMode(int m) override { modeNumber = m; }
    double speed() const override { return baud; }
    void setSpeed(double b) override { baud = b; }
};

// A strong station (wSN 30, +4 dB) on [low, high].
inline std::function<int(int)> stationAt(int low, int high) {
    return [low, high](int hz) { return hz >= low && hz <= high ? 30 : 0; };
}

} // namespace scantest
