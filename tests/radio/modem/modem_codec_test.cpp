// The pieces under the modes: varicode, the convolutional code, the bit error rate of the
// PSK receiver against DBPSK theory, and character sets.
#include "loopback.h"
#include "radio/modem/channel_simulator.h"
#include "radio/modem/convolutional_code.h"
#include "radio/modem/psk_codec.h"
#include "radio/modem/text_charset.h"
#include "radio/modem/tmmvari.h"
#include "radio/modem/varicode.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>

using namespace zel::modem;

namespace {

// A clean PSK transmission of `text` on `carrierHz`, after `leadSeconds` of silence; each data
// bit goes to `bitTap` as it is modulated.
std::vector<float> pskOnAir(const PskVariant& variant, const std::string& text, double carrierHz, double fs,
                            double leadSeconds = 0.0, std::function<void(bool)> bitTap = {}) {
    modemtest::TextFeed feed;
    feed.text = text;
    PskEncoder encoder(variant, fs);
    encoder.bitTap = std::move(bitTap);
    std::vector<Complex> baseband(1024);
    std::vector<float> audio(static_cast<std::size_t>(leadSeconds * fs), 0.0f);
    Oscillator up;
    up.setFrequency(carrierHz, fs);
    for (;;) {
        const std::size_t n = encoder.generate(baseband, feed);
        for (std::size_t i = 0; i < n; ++i) {
            const auto p = up.next();
            audio.push_back(
                static_cast<float>(baseband[i].real() * p.real() - baseband[i].imag() * p.imag()));
        }
        if (n < baseband.size()) return audio;
    }
}

// The block of `audio` from `at`, as long as `block`, mixed down the way the modem does.
void mixDown(const std::vector<float>& audio, std::size_t at, Oscillator& oscillator,
             std::vector<Complex>& block) {
    for (std::size_t i = 0; i < block.size(); ++i) {
        const auto p = oscillator.next();
        block[i] = {static_cast<float>(audio[at + i] * p.real()),
                    static_cast<float>(-audio[at + i] * p.imag())};
    }
}

} // namespace

class ModemCodecTest : public QObject {
    Q_OBJECT

  private slots:
    void varicodeCoversEveryByte();
    void varicodeSpotValues_data();
    void varicodeSpotValues();
    void viterbiCorrectsErrors();
    void bitErrorRateNearDbpskTheory_data();
    void bitErrorRateNearDbpskTheory();
    void characterFollowsItsLastSymbolClosely_data();
    void characterFollowsItsLastSymbolClosely();
    void lockedLoopHandsItsFrequencyToTheCarrier_data();
    void lockedLoopHandsItsFrequencyToTheCarrier();
    void wordsReadAgainAfterCarrierJumpWereSent_data();
    void wordsReadAgainAfterCarrierJumpWereSent();
    void doubleByteCharsetsPairBytes();
    void commonPsk31WaveformDecodes_data();
    void commonPsk31WaveformDecodes();
};

void ModemCodecTest::varicodeCoversEveryByte() {
    varicode::BitDecoder decoder;
    std::vector<int> decoded;
    for (int b = 0; b < 256; ++b) {
        const std::string_view code = varicode::encode(static_cast<std::uint8_t>(b));
        QVERIFY(!code.empty());
        QVERIFY(code.front() == '1' && code.back() == '1');
        QVERIFY(code.find("00") == std::string_view::npos);
        for (char c : code)
            QCOMPARE(decoder.push(c == '1'), -1);
        decoder.push(false);
        decoded.push_back(decoder.push(false));
        decoder.push(false); // extra idle zeros are harmless
    }
    for (int b = 0; b < 256; ++b)
        QCOMPARE(decoded[static_cast<std::size_t>(b)], b);
}

void ModemCodecTest::varicodeSpotValues_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<QString>("code");
    QTest::newRow("space") << 32 << "1";
    QTest::newRow("e") << int('e') << "11";
    QTest::newRow("CR") << 13 << "11111";
    QTest::newRow("A") << int('A') << "1111101";
    QTest::newRow("first extension") << 128 << "1110111101";
    QTest::newRow("first 11-bit extension") << 143 << "10101010101";
    QTest::newRow("first 12-bit extension") << 232 << "101010101011";
}

void ModemCodecTest::varicodeSpotValues() {
    QFETCH(int, byte);
    QFETCH(QString, code);
    QCOMPARE(QString::fromLatin1(varicode::encode(static_cast<std::uint8_t>(byte)).data(),
                                 static_cast<int>(varicode::encode(static_cast<std::uint8_t>(byte)).size())),
             code);
}

void ModemCodecTest::viterbiCorrectsErrors() {
    std::mt19937 random(3);
    std::vector<int> bits(2000);
    for (int& b : bits)
        b = static_cast<int>(random() & 1u);
    ConvolutionalEncoder encoder;
    ViterbiDecoder decoder(32);
    std::vector<int> out;
    int flipped = 0;
    for (std::size_t i = 0; i < bits.size() + 40; ++i) {
        int code = encoder.encode(i < bits.size() ? bits[i] != 0 : false);
        // One code in twenty arrives wrong.
        if (i % 20 == 7) {
            code ^= 1;
            ++flipped;
        }
        std::array<float, 4> metric{};
        for (int c = 0; c < 4; ++c)
            metric[static_cast<std::size_t>(c)] =
                c == code ? 1.0f : (std::popcount(unsigned(c ^ code)) == 1 ? 0.0f : -1.0f);
        const int bit = decoder.step(metric);
        if (bit >= 0) out.push_back(bit);
    }
    QVERIFY(flipped > 90);
    out.resize(bits.size());
    QCOMPARE(out, bits);
}

void ModemCodecTest::bitErrorRateNearDbpskTheory_data() {
    QTest::addColumn<double>("ebN0Db");
    QTest::newRow("Eb/N0 6 dB") << 6.0;
    QTest::newRow("Eb/N0 8 dB") << 8.0;
}

// Random text at 250 baud through noise at the receiver's own carrier: the bit error rate
// must lie within 2 dB of differential BPSK theory, Pb = exp(-Eb/N0) / 2.
void ModemCodecTest::bitErrorRateNearDbpskTheory() {
    QFETCH(double, ebN0Db);
    constexpr double baud = 250.0, fs = 8000.0, carrier = 1500.0;
    PskVariant variant{baud, false, false};
    std::mt19937 random{17};
    std::string text;
    for (int i = 0; i < 2400; ++i)
        text += static_cast<char>(32 + random() % 95);
    std::vector<bool> sent;
    std::vector<float> audio = pskOnAir(variant, text, carrier, fs, 0.0, [&](bool b) { sent.push_back(b); });
    const double snr2500 = ebN0Db - 10.0 * std::log10(2500.0 / baud);
    addNoise(audio, noiseSigmaFor(meanPower(audio), snr2500, fs), 29);

    PskDecoder decoder(variant, fs);
    std::vector<bool> received;
    decoder.bitTap = [&](bool b) { received.push_back(b); };
    struct Sink : DecoderSink {
        void decodedByte(std::uint8_t) override {}
        void frequencyError(double, double) override {}
    } sink;
    Oscillator down;
    down.setFrequency(carrier, fs);
    std::vector<Complex> mixed(audio.size());
    mixDown(audio, 0, down, mixed);
    decoder.process(mixed, RxContext{true, carrier}, sink);

    // Line the two streams up on the first few hundred bits, then count.
    std::size_t bestShift = 0, bestAgree = 0;
    for (std::size_t shift = 0; shift < 600 && shift + 600 < received.size(); ++shift) {
        std::size_t agree = 0;
        for (std::size_t i = 0; i < 500; ++i)
            agree += received[shift + i] == sent[i];
        if (agree > bestAgree) {
            bestAgree = agree;
            bestShift = shift;
        }
    }
    QVERIFY(bestAgree > 450);
    std::size_t errors = 0, compared = 0;
    for (std::size_t i = 200; i < sent.size() - 50 && i + bestShift < received.size(); ++i, ++compared)
        errors += received[i + bestShift] != sent[i];
    QVERIFY(compared > 15000);
    const double ber = static_cast<double>(errors) / static_cast<double>(compared);
    auto theory = [](double db) { return 0.5 * std::exp(-std::pow(10.0, db / 10.0)); };
    const QString report = QStringLiteral("BER %1, theory %2 (+2 dB %3, -2 dB %4)")
                               .arg(ber)
                               .arg(theory(ebN0Db))
                               .arg(theory(ebN0Db + 2))
                               .arg(theory(ebN0Db - 2));
    QVERIFY2(ber <= theory(ebN0Db - 2.0), qPrintable(report));
    QVERIFY2(ber >= theory(ebN0Db + 2.0), qPrintable(report));
}

void ModemCodecTest::characterFollowsItsLastSymbolClosely_data() {
    QTest::addColumn<double>("baud");
    QTest::newRow("BPSK31") << 31.25;
    QTest::newRow("BPSK125") << 125.0;
}

// How long after a character's last symbol (the second zero of its gap, at full strength)
// the receiver gives it, counted in samples of a clean signal: the matched filter needs the
// rest of that symbol's pulse and the equaliser one symbol more, so a little over two
// symbols; a receiver that waits longer shows on screen as lag (at 31.25 baud each symbol
// is 32 ms).
void ModemCodecTest::characterFollowsItsLastSymbolClosely() {
    QFETCH(double, baud);
    constexpr double fs = 8000.0;
    const PskVariant variant{baud, false, false};
    struct Feed : modemtest::TextFeed {
        long long now = 0;
        std::vector<long long> sentAt;
        void byteSent(std::uint8_t) override { sentAt.push_back(now); }
    } feed;
    feed.text = "cq cq de ea4zzz pse k";
    PskEncoder encoder(variant, fs);
    std::vector<Complex> baseband;
    for (std::array<Complex, 1> one{}; encoder.generate(one, feed) == 1; ++feed.now)
        baseband.push_back(one[0]);
    QCOMPARE(feed.sentAt.size(), feed.text.size());

    struct Sink : DecoderSink {
        long long now = 0;
        std::vector<long long> decodedAt;
        std::string text;
        void decodedByte(std::uint8_t b) override {
            decodedAt.push_back(now);
            text += static_cast<char>(b);
        }
        void frequencyError(double, double) override {}
    } sink;
    PskDecoder decoder(variant, fs);
    for (; sink.now < static_cast<long long>(baseband.size()); ++sink.now)
        decoder.process(std::span<const Complex>(&baseband[static_cast<std::size_t>(sink.now)], 1),
                        RxContext{true, 0.0}, sink);
    QCOMPARE(QString::fromStdString(sink.text), QString::fromStdString(feed.text));
    const double symbol = fs / baud;
    double latest = 0;
    for (std::size_t i = 0; i < feed.sentAt.size(); ++i)
        latest = std::max(latest, static_cast<double>(sink.decodedAt[i] - feed.sentAt[i]) / symbol);
    QVERIFY2(latest <= 2.5, qPrintable(QStringLiteral("%1 symbols").arg(latest)));
}

void ModemCodecTest::lockedLoopHandsItsFrequencyToTheCarrier_data() {
    QTest::addColumn<double>("baud");
    QTest::addColumn<double>("offsetHz");
    QTest::newRow("BPSK31 1.2 Hz above") << 31.25 << 1.2;
    QTest::newRow("BPSK63 1.5 Hz below") << 62.5 << -1.5;
}

// A clean BPSK signal a little off the receiver's carrier. The phase loop locks with the AFC
// off and learns the offset as its frequency term; then the AFC takes that term, reported as
// the frequency error, and moves the carrier onto the signal. Each move is the loop's own
// term handed over: the carrier must come to rest on the signal and not run past it, as it
// did while the loop kept reporting a term the carrier had already taken.
void ModemCodecTest::lockedLoopHandsItsFrequencyToTheCarrier() {
    QFETCH(double, baud);
    QFETCH(double, offsetHz);
    constexpr double fs = 8000.0, carrier = 1500.0;
    const double signalHz = carrier + offsetHz;
    const PskVariant variant{baud, false, false};
    std::string text;
    while (text.size() < static_cast<std::size_t>(baud * 2))
        text += "cq cq de ea4zzz ea4zzz pse k ";
    const std::vector<float> audio = pskOnAir(variant, text, signalHz, fs);

    // The channel's AFC as the modem runs it: each error moves the carrier by a share of it,
    // from the next block on.
    struct Afc : DecoderSink {
        bool on = false;
        double carrierHz = carrier;
        void decodedByte(std::uint8_t) override {}
        void frequencyError(double errorHz, double weight) override {
            if (on) carrierHz += 0.05 * errorHz * std::clamp(weight, 0.0, 1.0);
        }
    } afc;
    PskDecoder decoder(variant, fs);
    Oscillator down;
    std::vector<Complex> mixed(256);
    const std::size_t afcFrom = static_cast<std::size_t>(3.0 * fs);
    const std::size_t textEnds = audio.size() - static_cast<std::size_t>(2.0 * fs);
    double furthestPast = 0, lastHz = 0;
    for (std::size_t at = 0; at + mixed.size() <= textEnds; at += mixed.size()) {
        afc.on = at >= afcFrom;
        down.setFrequency(afc.carrierHz, fs);
        mixDown(audio, at, down, mixed);
        decoder.process(mixed, RxContext{true, afc.carrierHz}, afc);
        if (at >= afcFrom)
            QVERIFY2(decoder.locked(), qPrintable(QStringLiteral("lock lost %1 s in").arg(at / fs)));
        // Past the signal, on the side away from where the carrier started.
        furthestPast = std::max(furthestPast, (afc.carrierHz - signalHz) * (offsetHz > 0 ? 1.0 : -1.0));
        lastHz = afc.carrierHz;
    }
    const QString report = QStringLiteral("carrier ran %1 Hz past the signal, ended %2 Hz off it")
                               .arg(furthestPast)
                               .arg(lastHz - signalHz);
    QVERIFY2(furthestPast < 0.15 * std::fabs(offsetHz), qPrintable(report));
    QVERIFY2(std::fabs(lastHz - signalHz) < 0.05, qPrintable(report));
}

void ModemCodecTest::wordsReadAgainAfterCarrierJumpWereSent_data() {
    QTest::addColumn<double>("offHz");
    QTest::addColumn<double>("jumpAt");
    // The jump falls anywhere in a symbol and in a word: a tenth of a second apart.
    for (double off : {15.6, 22.0})
        for (int tenths = 25; tenths <= 44; ++tenths)
            QTest::addRow("%.1f Hz off, jump at %.1f s", off, tenths / 10.0) << off << tenths / 10.0;
}

// A clean BPSK31 signal heard off tune until the carrier jumps onto it, as the spectrum
// moves it. Once the phase loop locks there, the receiver reads again what it heard since
// the jump: that must be the text as sent, without a character made up from the symbols the
// filters gave while they still held what was mixed at the old carrier.
void ModemCodecTest::wordsReadAgainAfterCarrierJumpWereSent() {
    QFETCH(double, offHz);
    QFETCH(double, jumpAt);
    constexpr double fs = 8000.0, baud = 31.25, signalHz = 1500.0;
    const PskVariant variant{baud, false, false};
    const std::string text = "the quick brown fox jumps over the lazy dog 0123456789 ";
    const std::vector<float> audio = pskOnAir(variant, text, signalHz, fs, 1.0);

    struct Sink : DecoderSink {
        std::string text;
        void decodedByte(std::uint8_t b) override { text += static_cast<char>(b); }
        void frequencyError(double, double) override {}
    } sink;
    PskDecoder decoder(variant, fs);
    Oscillator down;
    std::vector<Complex> mixed(256);
    std::size_t heardBeforeJump = 0;
    for (std::size_t at = 0; at + mixed.size() <= audio.size(); at += mixed.size()) {
        const bool jumped = static_cast<double>(at) >= jumpAt * fs;
        if (!jumped) heardBeforeJump = sink.text.size();
        const double carrierHz = jumped ? signalHz : signalHz + offHz;
        down.setFrequency(carrierHz, fs);
        mixDown(audio, at, down, mixed);
        decoder.process(mixed, RxContext{true, carrierHz}, sink);
    }
    const std::string heard = sink.text.substr(heardBeforeJump);
    QVERIFY2(heard.size() > 20, heard.c_str());
    QVERIFY2(text.find(heard) != std::string::npos, qPrintable(QString::fromStdString("[" + heard + "]")));
}

void ModemCodecTest::doubleByteCharsetsPairBytes() {
    TextCharset japanese(128);
    const std::string text = "\xE6\x97\xA5\xE6\x9C\xAC a"; // "日本 a"
    const std::vector<std::uint8_t> bytes = japanese.encode(text);
    QCOMPARE(bytes.size(), std::size_t(6));
    std::string back;
    std::vector<int> codes;
    for (std::uint8_t b : bytes)
        if (auto c = japanese.push(b)) {
            back += c->text;
            codes.push_back(c->code);
        }
    QCOMPARE(QString::fromStdString(back), QString::fromStdString(text));
    QCOMPARE(codes.size(), std::size_t(4));
    QCOMPARE(codes[0], (bytes[0] << 8) | bytes[1]);

    TextCharset western(kCharsetAnsi);
    const std::vector<std::uint8_t> spanish = western.encode("a\xC3\xB1o \xE2\x82\xAC \xE6\x97\xA5");
    QCOMPARE(spanish, (std::vector<std::uint8_t>{'a', 0xF1, 'o', ' ', 0x80, ' ', '?'}));
    std::string decoded;
    for (std::uint8_t b : spanish)
        if (auto c = western.push(b)) decoded += c->text;
    QCOMPARE(QString::fromStdString(decoded), QString::fromUtf8("año € ?"));
}

void ModemCodecTest::commonPsk31WaveformDecodes_data() {
    QTest::addColumn<bool>("quadrature");
    QTest::addColumn<int>("listenMode");
    QTest::addColumn<bool>("readable");
    QTest::newRow("BPSK31") << false << int(kModeBpsk) << true;
    QTest::newRow("QPSK31 heard as U") << true << int(kModeQpskUpper) << true;
    QTest::newRow("QPSK31 heard as L") << true << int(kModeQpskLower) << false;
}

// A PSK31 transmission built here straight from the published description, independent of
// our encoder: each symbol selects a phase change (0: 180, 1: 270, 2: 0, 3: 90 degrees),
// BPSK sends 2 for a 1 bit and 0 for a 0 bit, QPSK sends (4 - code) & 3 for the code of each
// bit; I and Q move from the old point to the new one along 0.5 + 0.5 cos(pi t / T) and go
// out as I cos(wt) + Q sin(wt). Our receiver must read it in the matching mode.
void ModemCodecTest::commonPsk31WaveformDecodes() {
    QFETCH(bool, quadrature);
    QFETCH(int, listenMode);
    QFETCH(bool, readable);
    const std::string text = "cq de ea4zzz k";
    std::vector<int> symbols(32, 0); // preamble: reversals
    ConvolutionalEncoder encoder;
    auto sendBit = [&](bool bit) {
        symbols.push_back(quadrature ? (4 - encoder.encode(bit)) & 3 : (bit ? 2 : 0));
    };
    for (unsigned char c : text) {
        for (char b : varicode::encode(c))
            sendBit(b == '1');
        sendBit(false);
        sendBit(false);
    }
    if (quadrature)
        for (int i = 0; i < 32; ++i)
            sendBit(false);
    for (int i = 0; i < 32; ++i)
        symbols.push_back(2); // postamble: steady carrier
    const std::complex<double> turns[4] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    std::vector<float> audio(4000, 0.0f);
    std::complex<double> previous{1, 0};
    double phase = 0;
    for (int sym : symbols) {
        const std::complex<double> next = previous * turns[sym];
        for (int i = 0; i < 256; ++i) {
            const double a = 0.5 * std::cos(i * M_PI / 256) + 0.5;
            const std::complex<double> iq = a * previous + (1 - a) * next;
            audio.push_back(
                static_cast<float>(0.5 * (iq.real() * std::cos(phase) + iq.imag() * std::sin(phase))));
            phase += 2 * M_PI * 1000.0 / 8000.0;
        }
        previous = next;
    }
    audio.insert(audio.end(), 4000, 0.0f);
    addNoise(audio, 0.002, 8);

    TMMVARI receiver;
    receiver.bActive = true;
    receiver.wMode = listenMode;
    receiver.wRxCarrier = 1000;
    std::string heard;
    receiver.OnRxChar = [&](int, const std::string& s, int) { heard += s; };
    for (std::size_t i = 0; i < audio.size(); i += 500)
        receiver.pushRx(
            std::span<const float>(audio.data() + i, std::min<std::size_t>(500, audio.size() - i)));
    if (readable)
        QCOMPARE(QString::fromStdString(heard), QString::fromStdString(text));
    else
        QVERIFY(heard != text);
}

QTEST_GUILESS_MAIN(ModemCodecTest)
#include "modem_codec_test.moc"
