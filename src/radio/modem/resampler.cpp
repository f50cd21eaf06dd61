/*
 * Converts a float stream between two integer rates by the ratio up/down, reduced by their common
 * divisor, through a polyphase low-pass filter. The constructor splits one prototype low-pass into
 * up phases. process then stores each input in a doubled ring, and for every output due by then it
 * takes the dot product of one phase with the newest inputs. State carries across calls, so blocks
 * must come in order; reset clears it.
 */
#include "resampler.h"
#include "dsp_util.h"

#include <algorithm>
#include <numeric>

namespace zel::modem {

RationalResampler::RationalResampler(int inputRate, int outputRate) {
    const int g = std::gcd(inputRate, outputRate);
    up_ = outputRate / g;
    down_ = inputRate / g;
    if (passThrough()) {
        tapsPerPhase_ = 1;
        phases_ = {1.0f};
    } else {
        // About 16 zero crossings of the sinc on each side at the narrower of the two rates.
        const int widest = std::max(up_, down_);
        // Rounds up: 48000 to 8000 gives up 1, down 6, so max(8, 192) = 192 taps per phase.
        tapsPerPhase_ = std::max(8, (32 * widest + up_ - 1) / up_);
        const int length = tapsPerPhase_ * up_;
        const std::vector<float> prototype = designLowPass(length, 0.46 / widest, 8.0);
        phases_.assign(static_cast<std::size_t>(length), 0.0f);
        for (int p = 0; p < up_; ++p)
            for (int k = 0; k < tapsPerPhase_; ++k)
                phases_[static_cast<std::size_t>(p * tapsPerPhase_ + k)] =
                    prototype[static_cast<std::size_t>(p + k * up_)] * static_cast<float>(up_);
    }
    reset();
}

void RationalResampler::reset() {
    history_.assign(static_cast<std::size_t>(tapsPerPhase_) * 2, 0.0f);
    position_ = 0;
    inputCount_ = 0;
    nextOutputAt_ = 0;
}

void RationalResampler::process(std::span<const float> input, std::vector<float>& output) {
    if (passThrough()) {
        output.insert(output.end(), input.begin(), input.end());
        return;
    }
    for (float x : input) {
        // Newest sample first in the window read below.
        position_ = position_ == 0 ? tapsPerPhase_ - 1 : position_ - 1;
        history_[static_cast<std::size_t>(position_)] = x;
        // Storing each sample twice lets the window at position_ read tapsPerPhase_ values without
        // wrapping.
        history_[static_cast<std::size_t>(position_ + tapsPerPhase_)] = x;
        ++inputCount_;
        // Output j sits at up-sampled index j*down; it needs input floor(index / up).
        while (nextOutputAt_ / up_ < inputCount_) {
            const int phase = static_cast<int>(nextOutputAt_ % up_);
            const float* taps = phases_.data() + static_cast<std::size_t>(phase) * tapsPerPhase_;
            const float* window = history_.data() + position_;
            float sum = 0;
            for (int k = 0; k < tapsPerPhase_; ++k)
                sum += taps[k] * window[k];
            output.push_back(sum);
            nextOutputAt_ += down_;
        }
        // Keep the counters small.
        if (inputCount_ > (1 << 30)) {
            const std::int64_t shift = static_cast<std::int64_t>(1 << 29);
            inputCount_ -= shift;
            // Taking shift from the input count and shift times up from the output index leaves
            // their ratio's timing unchanged.
            nextOutputAt_ -= shift * up_;
        }
    }
}

} // namespace zel::modem
