/*
 * Reads WAV files into mono float samples, writes 16-bit mono PCM WAV files, and implements an
 * in-memory audio device. readWavFile walks the RIFF chunks in order, remembering the fields of
 * the last fmt chunk seen and converting the first data chunk it reaches. writeWavFile builds the
 * whole file in memory, writes it to a temporary name and renames it over the target.
 * MemoryAudioDevice hands out the recording given to setRecording one block per read, with an
 * empty read after each block, and keeps everything written to it.
 */
#include "memory_audio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace zel::modem {

namespace {

// Assembles four bytes little-endian; the caller guarantees they lie inside the buffer.
std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void put16(std::vector<unsigned char>& out, std::uint16_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

} // namespace

std::optional<WavAudio> readWavFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "No se puede abrir el archivo de sonido " + path;
        return std::nullopt;
    }
    // The whole file is loaded into memory before any parsing.
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) != 0 ||
        std::memcmp(data.data() + 8, "WAVE", 4) != 0) {
        error = "El archivo " + path + " no es un archivo WAV";
        return std::nullopt;
    }
    int format = 0, channels = 0, bits = 0;
    WavAudio audio;
    bool haveFormat = false;
    std::size_t pos = 12;
    // Each chunk is an 8-byte header (4-byte id, 4-byte little-endian size) followed by its body;
    // the walk ends when no full header remains.
    while (pos + 8 <= data.size()) {
        const std::uint32_t size = le32(data.data() + pos + 4);
        const std::size_t body = pos + 8;
        // Compared against the bytes left rather than as body + size, so a huge declared size
        // cannot overflow; a truncated chunk other than data ends the walk with the no-data error.
        if (size > data.size() - body) {
            // A truncated last chunk: take what is there.
            if (std::memcmp(data.data() + pos, "data", 4) != 0) break;
        }
        const std::size_t length = std::min<std::size_t>(size, data.size() - body);
        if (std::memcmp(data.data() + pos, "fmt ", 4) == 0 && length >= 16) {
            format = le16(data.data() + body);
            channels = le16(data.data() + body + 2);
            audio.sampleRate = static_cast<int>(le32(data.data() + body + 4));
            bits = le16(data.data() + body + 14);
            // For the extensible format tag, the real tag is read from offset 24 of the fmt body.
            if (format == 0xFFFE && length >= 26) format = le16(data.data() + body + 24); // extensible
            haveFormat = true;
        } else if (std::memcmp(data.data() + pos, "data", 4) == 0) {
            // A data chunk that comes before any usable fmt chunk is rejected as unsupported.
            if (!haveFormat || channels <= 0 || audio.sampleRate <= 0 ||
                !((format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                  (format == 3 && bits == 32))) {
                error = "Formato de sonido no admitido en " + path;
                return std::nullopt;
            }
            const std::size_t bytesPerSample = static_cast<std::size_t>(bits / 8);
            const std::size_t frame = bytesPerSample * static_cast<std::size_t>(channels);
            // A partial trailing frame is dropped: 16-bit stereo has 4-byte frames, so 10 bytes
            // give 2 frames.
            const std::size_t frames = length / frame;
            audio.samples.resize(frames);
            for (std::size_t f = 0; f < frames; ++f) {
                double sum = 0;
                for (int c = 0; c < channels; ++c) {
                    const unsigned char* p =
                        data.data() + body + f * frame + static_cast<std::size_t>(c) * bytesPerSample;
                    double v = 0;
                    if (format == 3) {
                        float x;
                        std::memcpy(&x, p, 4);
                        v = x;
                    } else if (bits == 8) {
                        // 8-bit PCM is unsigned and centred on 128.
                        v = (p[0] - 128) / 128.0;
                    } else if (bits == 16) {
                        v = static_cast<std::int16_t>(le16(p)) / 32768.0;
                    } else if (bits == 24) {
                        // The three bytes go into the top of a 32-bit word and the arithmetic
                        // shift sign-extends: bytes 00 00 80 give -8388608, which is -1.0.
                        const std::int32_t x =
                            static_cast<std::int32_t>((p[0] << 8) | (p[1] << 16) |
                                                      (static_cast<std::uint32_t>(p[2]) << 24)) >>
                            8;
                        v = x / 8388608.0;
                    } else {
                        v = static_cast<std::int32_t>(le32(p)) / 2147483648.0;
                    }
                    sum += v;
                }
                audio.samples[f] = static_cast<float>(sum / channels);
            }
            return audio;
        }
        // Chunk bodies are padded to an even length, so an odd length skips one pad byte.
        pos = body + length + (length & 1);
    }
    error = "El archivo " + path + " no tiene datos de sonido";
    return std::nullopt;
}

bool writeWavFile(const std::string& path, const WavAudio& audio, std::string& error) {
    std::vector<unsigned char> out;
    const auto dataBytes = static_cast<std::uint32_t>(audio.samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts the 36 header bytes after this field plus the data.
    put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, static_cast<std::uint32_t>(audio.sampleRate));
    // Byte rate and block align follow from one channel of 2-byte samples.
    put32(out, static_cast<std::uint32_t>(audio.sampleRate * 2));
    put16(out, 2);
    put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, dataBytes);
    for (float s : audio.samples) {
        // Clamped to -1..1 and scaled by 32767, so both ends map to ±32767.
        const float clamped = std::max(-1.0f, std::min(1.0f, s));
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clamped * 32767.0f))));
    }
    // Whole new file first, then one rename: a crash leaves the old file as it was.
    const std::string temporary = path + ".part";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        error = "No se puede escribir el archivo de sonido " + path;
        return false;
    }
    // The fsync puts the data on disk before the rename can expose it.
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size() && std::fflush(f) == 0 &&
                         ::fsync(fileno(f)) == 0;
    const bool closed = std::fclose(f) == 0;
    // On any failure the temporary file is deleted and the target is left untouched.
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        error = "No se puede escribir el archivo de sonido " + path;
        return false;
    }
    return true;
}

void MemoryAudioDevice::setRecording(std::vector<float> samples, std::size_t blockSize) {
    recording_ = std::move(samples);
    readPosition_ = 0;
    // A block size of zero becomes 1, so reads keep advancing.
    blockSize_ = std::max<std::size_t>(1, blockSize);
}

std::size_t MemoryAudioDevice::read(std::span<float> out) {
    // One block per exchange, as a card delivers what arrived since the last look.
    if (servedThisCall_) {
        servedThisCall_ = false;
        return 0;
    }
    // Once the recording is used up, n is 0, the flag stays false, and every later read returns 0.
    const std::size_t n = std::min({out.size(), blockSize_, recording_.size() - readPosition_});
    std::copy_n(recording_.begin() + static_cast<long>(readPosition_), n, out.begin());
    readPosition_ += n;
    servedThisCall_ = n > 0;
    return n;
}

std::size_t MemoryAudioDevice::write(std::span<const float> in) {
    // Written samples are appended in order and never cleared here.
    played_.insert(played_.end(), in.begin(), in.end());
    return in.size();
}

} // namespace zel::modem
