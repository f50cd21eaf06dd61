// The one place that knows which decoder and encoder serve each mode number.
#include "mode_codec.h"
#include "psk_codec.h"
#include "rtty_codec.h"

namespace zel::modem {

namespace {
std::optional<PskVariant> pskVariant(const ModeSettings& s) {
    const double baud = s.baud > 0 ? s.baud : 31.25;
    switch (s.mode) {
    case kModeBpsk:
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
    return RttyVariant{s.baud > 0 ? s.baud : 45.45, s.mode == kModeRttyLower, 170.0};
}
} // namespace

std::unique_ptr<ModeDecoder> makeModeDecoder(const ModeSettings& settings) {
    if (const auto psk = pskVariant(settings)) return std::make_unique<PskDecoder>(*psk, settings.sampleRate);
    if (const auto rtty = rttyVariant(settings))
        return std::make_unique<RttyDecoder>(*rtty, settings.sampleRate);
    return nullptr;
}

std::unique_ptr<ModeEncoder> makeModeEncoder(const ModeSettings& settings) {
    if (const auto psk = pskVariant(settings)) return std::make_unique<PskEncoder>(*psk, settings.sampleRate);
    if (const auto rtty = rttyVariant(settings))
        return std::make_unique<RttyEncoder>(*rtty, settings.sampleRate);
    return nullptr;
}

bool modeImplemented(int mode) {
    return mode == kModeBpsk || mode == kModeQpskUpper || mode == kModeQpskLower || mode == kModeRttyLower ||
           mode == kModeRttyUpper;
}

double defaultSpeedFor(int mode) {
    switch (mode) {
    case kModeRttyLower:
    case kModeRttyUpper:
        return 45.45;
    default:
        return 31.25;
    }
}

} // namespace zel::modem
