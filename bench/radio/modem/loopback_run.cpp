/*
 * Runs one modem-to-modem transmission and scores it. A TMMVARI sender turns the text into audio
 * with one second of silence before and after it. passThroughChannel adds noise and clock error,
 * scaled to the signal's power over the transmission alone. A second TMMVARI decodes the result in
 * 512-sample blocks. Both texts are then normalised to what RTTY or CW can carry, and their edit
 * distance becomes the character error rate.
 */
#include "loopback_run.h"

#include "radio/modem/channel_simulator.h"
#include "radio/modem/tmmvari.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

using namespace zel::modem;

// The paragraph is repeated and then cut to length, so the cut can fall mid-word and 0 gives an
// empty string; its lines end in '\r' only.
std::string benchText(std::size_t characters) {
    static const std::string kParagraph =
        "cq cq cq de ea4zzz ea4zzz pse k\r"
        "ea4zzz de dl1abc good morning dear om, thanks for the call. your rst is 579 579 in "
        "munich, name is hans, qth munich jn58td. the rig here is a small transceiver at 30 watts "
        "into a dipole at 12 meters. wx is sunny, 18 degrees. how copy? ea4zzz de dl1abc kn\r"
        "DL1ABC DE EA4ZZZ R R TNX FER RPT HANS. UR 599 IN MADRID, NAME JOSE, QTH IN81. 73 ES GL! SK\r";
    std::string text;
    while (text.size() < characters)
        text += kParagraph;
    text.resize(characters);
    return text;
}

// Levenshtein distance kept in two rows: O(|a|·|b|) time, O(|b|) memory; "CQ" against "CO" gives
// 1, and an empty `a` gives b.size().
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitute = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({substitute, previous[j] + 1, current[j - 1] + 1});
        }
        // After the swap `previous` holds the finished row; the stale values left in `current` are
        // all overwritten on the next pass, since every j is rewritten.
        std::swap(previous, current);
    }
    return previous[b.size()];
}

LoopbackResult runLoopback(const LoopbackSetup& setup, const std::string& text) {
    // Sender: one second of silence, the transmission, one second of silence.
    std::vector<float> air(8000, 0.0f);
    {
        TMMVARI sender;
        sender.setEchoTransmitted(false);
        sender.bActive = true;
        sender.wMode = setup.mode;
        sender.dblSpeed = setup.baud;
        // The sender sits offsetHz above the receiver, truncated to whole hertz: 1000 + 7 gives
        // 1007 Hz.
        sender.wRxCarrier = static_cast<int>(setup.receiverCarrier + setup.offsetHz);
        sender.SendText(text);
        sender.bTX = true;
        sender.bReqRX = true;
        std::vector<float> block(256);
        // The loop ends only when the sender clears bTX on its own after the text is sent.
        while (sender.bTX) {
            std::fill(block.begin(), block.end(), 0.0f);
            sender.pullTx(block);
            air.insert(air.end(), block.begin(), block.end());
        }
    }
    // Signal power over the transmission only.
    const std::vector<float> signalOnly(air.begin() + 8000, air.end());
    // The trailing second is added after signalOnly is copied, so neither silence dilutes the
    // power that sets the SNR.
    air.insert(air.end(), 8000, 0.0f);
    ChannelConditions conditions;
    conditions.snrDb = setup.snrDb;
    conditions.clockPpm = setup.clockPpm;
    conditions.seed = setup.seed;
    const std::vector<float> heard = passThroughChannel(air, conditions, meanPower(signalOnly));

    TMMVARI receiver;
    receiver.setEchoTransmitted(false);
    receiver.bActive = true;
    receiver.wMode = setup.mode;
    receiver.dblSpeed = setup.baud;
    receiver.wRxCarrier = setup.receiverCarrier;
    receiver.bAFC = setup.afc;
    receiver.wSQLevel = setup.squelch;
    LoopbackResult result;
    long long position = 0;
    receiver.OnRxChar = [&](int, const std::string& s, int) {
        // The first words, with the time they print at: where acquisition loses them.
        if (setup.trace && result.received.size() < 80)
            std::printf("%7.2f s text \"%s\"\n", position / 8000.0, s.c_str());
        result.received += s;
    };
    if (setup.trace) {
        receiver.OnRxCarrier = [&](int, int hz) {
            std::printf("%7.2f s carrier %d\n", position / 8000.0, hz);
        };
        // `open` lives in the lambda and remembers the last squelch state, so only changes are
        // printed.
        receiver.OnDrawFFT = [&, open = false]() mutable {
            if (receiver.squelchOpen() != open) {
                open = receiver.squelchOpen();
                std::printf("%7.2f s squelch %s (%d) sn %d\n", position / 8000.0, open ? "open" : "closed",
                            receiver.squelchMetric(), static_cast<int>(receiver.wSN));
            }
        };
    }
    for (std::size_t i = 0; i < heard.size(); i += 512) {
        const std::size_t n = std::min<std::size_t>(512, heard.size() - i);
        receiver.pushRx(std::span<const float>(heard.data() + i, n));
        position += static_cast<long long>(n);
    }
    result.audioSeconds = static_cast<double>(heard.size()) / 8000.0;
    std::string sent = text;
    // Both texts go through the same mapping, so differences the mode's alphabet cannot carry are
    // not counted as errors.
    if (setup.mode == kModeRttyLower || setup.mode == kModeRttyUpper) {
        // Baudot has capitals only and sends every line break as CR LF.
        auto teleprinter = [](std::string t) {
            std::string out;
            for (char c : t)
                if (c != '\n') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return out;
        };
        sent = teleprinter(sent);
        result.received = teleprinter(result.received);
    } else if (setup.mode == kModeCw) {
        // Morse has no case, and a line break goes out as a word space.
        auto morse = [](const std::string& t) {
            std::string out;
            for (char c : t) {
                const char u = c == '\r' || c == '\n'
                                   ? ' '
                                   : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                // Runs of spaces collapse to one and leading spaces go: "cq\r cq" becomes "CQ CQ".
                if (u == ' ' && (out.empty() || out.back() == ' ')) continue;
                out += u;
            }
            while (!out.empty() && out.back() == ' ')
                out.pop_back();
            return out;
        };
        sent = morse(sent);
        result.received = morse(result.received);
    }
    // The max with 1 keeps an empty text from dividing by zero; extra printed characters can push
    // the rate above 1.
    result.characterErrorRate = static_cast<double>(editDistance(sent, result.received)) /
                                static_cast<double>(std::max<std::size_t>(1, sent.size()));
    return result;
}
