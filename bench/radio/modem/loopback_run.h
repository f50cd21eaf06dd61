#pragma once
// One transmission from one modem to another through the simulated radio path.

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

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

// Workers for the many independent runs: the machine may be shared, so a few at most
// (MODEM_BENCH_THREADS overrides it).
inline unsigned workerCount() {
    if (const char* env = std::getenv("MODEM_BENCH_THREADS")) return std::max(1, std::atoi(env));
    return std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
}

// body(i) for every i below `count`, spread over the workers.
template <class F> void parallelFor(std::size_t count, F&& body) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < workerCount(); ++w)
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < count; i = next++)
                body(i);
        });
    for (auto& t : workers)
        t.join();
}
