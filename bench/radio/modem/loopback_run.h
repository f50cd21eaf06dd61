#pragma once
// One transmission from one modem to another through the simulated radio path.

#include <string>

struct LoopbackSetup {
    int mode = 4;
    double baud = 31.25;
    double snrDb = 0;
    double offsetHz = 7.0;   // sender's carrier above the receiver's
    double clockPpm = 100.0; // sender's card clock error
    unsigned seed = 1;
    int receiverCarrier = 1000;
    bool afc = true;
    int squelch = 300;  // MODEM_BENCH_SQUELCH overrides it in probe and channels
    bool trace = false; // print carrier moves and squelch changes
};

struct LoopbackResult {
    std::string received;
    double characterErrorRate = 0;
    double audioSeconds = 0;
};

std::string benchText(std::size_t characters);
LoopbackResult runLoopback(const LoopbackSetup& setup, const std::string& text);
std::size_t editDistance(const std::string& a, const std::string& b);
