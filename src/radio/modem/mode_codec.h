#pragma once
// The seam between a modem channel and the modulation it speaks. A channel owns the carrier
// oscillator, the squelch, the automatic frequency control and the character set; a mode
// brings a decoder (complex baseband in, bytes out) and an encoder (bytes in, complex
// baseband out). Adding a mode means writing one decoder, one encoder and one line in
// mode_factory.cpp; nothing else in the engine knows a mode by name.

#include <complex>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zel::modem {

using Complex = std::complex<float>;

// Every mode runs at this rate; the front end converts from and to the sound card's rate.
inline constexpr double kModemSampleRate = 8000.0;

// Mode numbers as the digital-modes window writes them into wMode.
enum ModeNumber : int {
    kModeGmsk = 0,     // experimental, HF
    kModeFsk = 1,      // experimental, V/UHF
    kModeFskWide = 2,  // experimental, V/UHF and satellite
    kModeBpskMbcs = 3, // experimental BPSK carrying multi-byte character sets
    kModeBpsk = 4,
    kModeRttyLower = 5,
    kModeRttyUpper = 6,
    kModeMfskLower = 7,
    kModeMfskUpper = 8,
    kModeQpskLower = 9,
    kModeQpskUpper = 10,
    kModeCw = 11, // our own number: the window writes none for CW
};

struct ModeSettings {
    int mode = kModeBpsk;
    double baud = 31.25;
    double sampleRate = kModemSampleRate;
};

// How much of the spectrum a signal of the mode takes, around the channel's carrier.
// The channel measures signal power over [carrier - occupiedBelowHz, carrier + occupiedAboveHz]
// and states the squelch value as that power over the noise in referenceBandwidthHz
// (the symbol rate for PSK, so the squelch reads as Es/N0).
struct SignalShape {
    double occupiedBelowHz = 31.25;
    double occupiedAboveHz = 31.25;
    double referenceBandwidthHz = 31.25;
    // Largest carrier error the decoder's own fine tracking can pull in; beyond it the channel
    // re-centres the carrier from the spectrum.
    double fineCaptureHz = 7.8;
    // Tones of the mode relative to the carrier (RTTY's mark and space, MFSK's tone set), each
    // about toneWidthHz wide. When given, the channel finds a signal by matching these tones
    // in the spectrum, not by its centre of power (a keyed tone pair is rarely balanced).
    std::vector<double> toneOffsetsHz;
    double toneWidthHz = 0;
    // The tone (index into toneOffsetsHz) a sender holds while idle, RTTY's mark, or -1. A tone
    // heard alone is then taken for that one: read as another of the set, it would place the
    // carrier a shift beside the signal, where the pattern matches that single tone again.
    int idleTone = -1;
};

struct RxContext {
    bool squelchOpen = false; // the channel lets characters through
    double carrierHz = 0;     // current carrier, for decoders that need it
};

// Receives what a decoder finds.
class DecoderSink {
  public:
    virtual ~DecoderSink() = default;
    // One received byte of text (the channel turns bytes into characters of its charset).
    virtual void decodedByte(std::uint8_t byte) = 0;
    // A measurement of the carrier error in Hz (signal above the channel's carrier is positive),
    // with a weight 0..1 telling how much to trust it. Only sent while the decoder is locked.
    virtual void frequencyError(double errorHz, double weight) = 0;
};

class ModeDecoder {
  public:
    virtual ~ModeDecoder() = default;
    virtual void reset() = 0;
    // Complex baseband at ModeSettings::sampleRate, mixed down by the channel's carrier.
    virtual void process(std::span<const Complex> baseband, const RxContext& context, DecoderSink& sink) = 0;
    virtual SignalShape shape() const = 0;
    // Points of the synchronisation display (pairs x, y in -1..1), most recent last.
    virtual void syncTrace(std::vector<float>& xy) const { xy.clear(); }
    // The decoder has seen the end of a transmission and holds its output until a new one starts.
    virtual bool holdingAfterEnd() const { return false; }
    // The decoder is copying a signal it can tell from noise by itself (MFSK: the text fits the
    // code as noise never does). An open squelch stays open while it does: near the limit the
    // spectrum's measure of a signal wanders below the level while the decoder still copies.
    virtual bool copyingSignal() const { return false; }
    // Whether locked() means anything for this decoder.
    virtual bool reportsLock() const { return false; }
    // The decoder is following a signal of its mode (its own tracking has it), as opposed to
    // noise or a signal it has not yet caught. Decoders that cannot tell say true.
    virtual bool locked() const { return true; }
};

// What an encoder asks of its channel while transmitting.
class TxFeed {
  public:
    virtual ~TxFeed() = default;
    // The next byte to send, or nothing when the queue is empty (the encoder then idles).
    virtual std::optional<std::uint8_t> nextByte() = 0;
    // True once the channel wants to return to receive as soon as the queue is empty.
    virtual bool endRequested() const = 0;
    // The byte has gone out on air completely.
    virtual void byteSent(std::uint8_t byte) = 0;
};

class ModeEncoder {
  public:
    virtual ~ModeEncoder() = default;
    // Fills `out` with complex baseband (unit peak amplitude) and returns how many samples it
    // wrote; fewer than out.size() means the transmission (postamble included) is over.
    virtual std::size_t generate(std::span<Complex> out, TxFeed& feed) = 0;
};

// The modes known to the engine. Each returns null for a mode it does not implement.
std::unique_ptr<ModeDecoder> makeModeDecoder(const ModeSettings& settings);
std::unique_ptr<ModeEncoder> makeModeEncoder(const ModeSettings& settings);
bool modeImplemented(int mode);
// The speed a mode falls back to when given one it cannot use (0 or negative).
double defaultSpeedFor(int mode);

} // namespace zel::modem
