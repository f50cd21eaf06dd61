// Modem figures: character error rate through noise against theory, squelch on noise,
// AFC pull-in and decoding speed. Prints numbers; it passes or fails nothing.
#include "loopback_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "probe") == 0) {
        LoopbackSetup s;
        s.mode = argc > 2 ? std::atoi(argv[2]) : 4;
        s.baud = argc > 3 ? std::atof(argv[3]) : 31.25;
        s.snrDb = argc > 4 ? std::atof(argv[4]) : 10;
        const std::size_t n = argc > 5 ? static_cast<std::size_t>(std::atoi(argv[5])) : 200;
        if (argc > 6) s.offsetHz = std::atof(argv[6]);
        if (argc > 7) s.clockPpm = std::atof(argv[7]);
        s.trace = std::getenv("MODEM_TRACE") != nullptr;
        const std::string text = benchText(n);
        const LoopbackResult r = runLoopback(s, text);
        std::printf("CER %.4f over %zu chars, %.1f s\n", r.characterErrorRate, text.size(), r.audioSeconds);
        std::printf("--- received:\n%s\n---\n", r.received.c_str());
        return 0;
    }
    return 0;
}
