// The one place that knows which decoder and encoder serve each mode number.
#include "mode_codec.h"
#include "psk_codec.h"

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
} // namespace

std::unique_ptr<ModeDecoder> makeModeDecoder(const ModeSettings& settings) {
    if (const auto psk = pskVariant(settings)) return std::make_unique<PskDecoder>(*psk, settings.sampleRate);
    return nullptr;
}

std::unique_ptr<ModeEncoder> makeModeEncoder(const ModeSettings& settings) {
    if (const auto psk = pskVariant(settings)) return std::make_unique<PskEncoder>(*psk, settings.sampleRate);
    return nullptr;
}

bool modeImplemented(int mode) {
    return mode == kModeBpsk || mode == kModeQpskUpper || mode == kModeQpskLower;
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
