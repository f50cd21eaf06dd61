// The one place that knows which decoder and encoder serve each mode number.
#include "binary_fsk_codec.h"
#include "cw_codec.h"
#include "mfsk_codec.h"
#include "mode_codec.h"
#include "psk_codec.h"
#include "rtty_codec.h"

namespace zel::modem {

namespace {
std::optional<PskVariant> pskVariant(const ModeSettings& s) {
    // Zero or negative speed falls back to 31.25 baud.
    const double baud = s.baud > 0 ? s.baud : 31.25;
    switch (s.mode) {
    case kModeBpsk:
    // Returns a variant whose first two flags are both false for BPSK and the
    // multi-byte-character-set mode.
    case kModeBpskMbcs: // the same signal; multi-byte text goes as its bytes, as in BPSK
        return PskVariant{baud, false, false};
    case kModeQpskUpper:
        return PskVariant{baud, true, false};
    case kModeQpskLower:
        return PskVariant{baud, true, true};
    default:
        return std::nullopt;
    }
}
std::optional<RttyVariant> rttyVariant(const ModeSettings& s) {
    if (s.mode != kModeRttyLower && s.mode != kModeRttyUpper) return std::nullopt;
    // A speed of zero or below becomes 45.45. The second field is true only for the lower-sideband
    // number, and 170.0 is the same for both.
    return RttyVariant{s.baud > 0 ? s.baud : 45.45, s.mode == kModeRttyLower, 170.0};
}
std::optional<MfskVariant> mfskVariant(const ModeSettings& s) {
    if (s.mode != kModeMfskLower && s.mode != kModeMfskUpper) return std::nullopt;
    // The speed goes through unchanged; mfskVariantForSpeed decides what a bad one becomes.
    return mfskVariantForSpeed(s.baud, s.mode == kModeMfskLower);
}
// The three modes differ only in the second field (0.5, 1.0, 2.0), and only GMSK sets the third.
std::optional<BinaryFskVariant> binaryFskVariant(const ModeSettings& s) {
    const double baud = s.baud > 0 ? s.baud : 31.25;
    switch (s.mode) {
    case kModeGmsk:
        return BinaryFskVariant{baud, 0.5, true};
    case kModeFsk:
        return BinaryFskVariant{baud, 1.0, false};
    case kModeFskWide:
        return BinaryFskVariant{baud, 2.0, false};
    default:
        return std::nullopt;
    }
}
} // namespace

// Each helper returns nothing for numbers outside its own set, so at most one branch matches. CW
// takes settings.baud as given, and any number without a branch (e.g. 12) yields null.
std::unique_ptr<ModeDecoder> makeModeDecoder(const ModeSettings& settings) {
    if (const auto psk = pskVariant(settings)) return std::make_unique<PskDecoder>(*psk, settings.sampleRate);
    if (const auto rtty = rttyVariant(settings))
        return std::make_unique<RttyDecoder>(*rtty, settings.sampleRate);
    if (const auto mfsk = mfskVariant(settings))
        return std::make_unique<MfskDecoder>(*mfsk, settings.sampleRate);
    if (const auto fsk = binaryFskVariant(settings))
        return std::make_unique<BinaryFskDecoder>(*fsk, settings.sampleRate);
    if (settings.mode == kModeCw) return std::make_unique<CwDecoder>(settings.baud, settings.sampleRate);
    return nullptr;
}

// Tries the variants in the same order as makeModeDecoder, so a number gets its decoder's
// counterpart.
std::unique_ptr<ModeEncoder> makeModeEncoder(const ModeSettings& settings) {
    if (const auto psk = pskVariant(settings)) return std::make_unique<PskEncoder>(*psk, settings.sampleRate);
    if (const auto rtty = rttyVariant(settings))
        return std::make_unique<RttyEncoder>(*rtty, settings.sampleRate);
    if (const auto mfsk = mfskVariant(settings))
        return std::make_unique<MfskEncoder>(*mfsk, settings.sampleRate);
    if (const auto fsk = binaryFskVariant(settings))
        return std::make_unique<BinaryFskEncoder>(*fsk, settings.sampleRate);
    if (settings.mode == kModeCw) return std::make_unique<CwEncoder>(settings.baud, settings.sampleRate);
    return nullptr;
}

bool modeImplemented(int mode) {
    // Every number from 0 to 11 has a branch in both factories, so this range matches them.
    return mode >= kModeGmsk && mode <= kModeCw;
}

double defaultSpeedFor(int mode) {
    // These values match the fallback speeds that rttyVariant, pskVariant and binaryFskVariant
    // use.
    switch (mode) {
    case kModeRttyLower:
    case kModeRttyUpper:
        return 45.45;
    default:
        return 31.25;
    }
}

} // namespace zel::modem
