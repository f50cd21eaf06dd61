// The pieces under the modes: varicode, the convolutional code, the bit error rate of the
// PSK receiver against DBPSK theory, and character sets.
#include "radio/modem/channel_simulator.h"
#include "radio/modem/convolutional_code.h"
#include "radio/modem/psk_codec.h"
#include "radio/modem/text_charset.h"
#include "radio/modem/varicode.h"

#include <QtTest>

#include <cmath>
#include <random>

using namespace zel::modem;

class ModemCodecTest : public QObject {
    Q_OBJECT

  private slots:
    void varicodeCoversEveryByte();
    void varicodeSpotValues_data();
    void varicodeSpotValues();
    void viterbiCorrectsErrors();
    void bitErrorRateNearDbpskTheory_data();
    void bitErrorRateNearDbpskTheory();
    void doubleByteCharsetsPairBytes();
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
    PskEncoder encoder(variant, fs);
    std::vector<bool> sent;
    encoder.bitTap = [&](bool b) { sent.push_back(b); };
    struct Feed : TxFeed {
        std::mt19937 random{17};
        int left = 2400;
        std::optional<std::uint8_t> nextByte() override {
            if (left-- <= 0) return std::nullopt;
            return static_cast<std::uint8_t>(32 + random() % 95);
        }
        bool endRequested() const override { return left <= 0; }
        void byteSent(std::uint8_t) override {}
    } feed;
    std::vector<Complex> baseband(1024);
    std::vector<float> audio;
    Oscillator up;
    up.setFrequency(carrier, fs);
    for (;;) {
        const std::size_t n = encoder.generate(baseband, feed);
        for (std::size_t i = 0; i < n; ++i) {
            const auto p = up.next();
            audio.push_back(
                static_cast<float>(baseband[i].real() * p.real() - baseband[i].imag() * p.imag()));
        }
        if (n < baseband.size()) break;
    }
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
    for (std::size_t i = 0; i < audio.size(); ++i) {
        const auto p = down.next();
        mixed[i] = {static_cast<float>(audio[i] * p.real()), static_cast<float>(-audio[i] * p.imag())};
    }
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

QTEST_GUILESS_MAIN(ModemCodecTest)
#include "modem_codec_test.moc"
