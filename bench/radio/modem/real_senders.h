#pragma once
// Audio from other programs (minimodem made at run time, fldigi's recordings kept as
// fixtures) through the receiver core and through the digital-modes window's path.

#include <string>
#include <vector>

struct SenderAudio {
    int sampleRate = 8000;
    std::vector<float> samples;
};

// minimodem's RTTY (mark 1585 Hz, space 1415 Hz) of `text` at `baud` with `stopBits`; empty
// when minimodem is missing or fails.
SenderAudio minimodemRtty(const std::string& text, double baud, double stopBits);

struct CopyResult {
    std::string text;
    std::vector<int> carriers; // every carrier the main channel reported, in order
};

struct CopySetup {
    int mode = 0;
    double baud = 45.45;
    int carrier = 1500;
    bool windowPath = false; // a card at `cardRate`, one front end for three channels, as the window runs it
    int cardRate = 48000;
    bool afc = true;
    int squelch = 300;
    bool trace = false;
};

// `audio` (at its own rate) copied by our receiver.
CopyResult copyAudio(const SenderAudio& audio, const CopySetup& setup);

// Noise at `snrDb` in 2500 Hz against the power of the transmission (the samples louder than
// the silence around it), from `seed`.
SenderAudio withNoise(const SenderAudio& audio, double snrDb, unsigned seed);

// The "real senders" section of the benchmark; false when a target failed.
bool printRealSenders();

// modem_bench wav FILE MODE BAUD CARRIER [SNR SEED window]: one recording, with a trace.
int probeRecording(int argc, char** argv);
