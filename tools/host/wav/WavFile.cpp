/*
 * Converts between RIFF/WAVE byte images and WavFile's interleaved float samples. parse walks the
 * chunk list up to the smaller of the claimed RIFF end and the real buffer size, and keeps the
 * first "fmt " and the first "data" chunk. It checks the format with readFormat, then decodes the
 * samples and writes them into out only at the very end. serialize builds the reverse image: "fmt
 * ", a "fact" chunk for float, and "data". load reads a whole file into memory before calling
 * parse, and save calls serialize before it creates the file. All multi-byte fields are
 * little-endian and go through the read/put helpers.
 */
#include "tools/host/wav/WavFile.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace TESK {

namespace {

// Format tags of the fmt chunk as the WAVE format defines them: integer PCM, IEEE float, and the
// extensible wrapper whose real tag sits in its sub-format.
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// Upper bound on the sample rate, shared by parse and serialize so that every rate written can
// also be read back.
constexpr std::uint32_t kMaxSampleRate = 1000000;

// Little-endian: the bytes {0x34, 0x12} give 0x1234. The caller must make sure two bytes are
// readable at p.
std::uint16_t read16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened to 32 bits before shifting, so moving byte 3 up by 24 stays in unsigned
// arithmetic.
std::uint32_t read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Appends the low byte first, matching read16.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Copies exactly four characters and no terminator, so tag must hold at least four.
void putTag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

// Only the fmt fields this reader uses; the byte rate at offset 8 is never read.
struct FormatChunk {
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bits = 0;
};

// Field offsets: tag 0, channels 2, rate 4, block align 12, bits 14. The caller guarantees size
// bytes at p, and only the first 16 are read (40 for the extensible form).
bool readFormat(const std::uint8_t* p, std::uint32_t size, FormatChunk& format, std::string& error) {
    if (size < 16) {
        error = "the fmt chunk is shorter than 16 bytes";
        return false;
    }
    format.tag = read16(p);
    format.channels = read16(p + 2);
    format.sampleRate = read32(p + 4);
    format.blockAlign = read16(p + 12);
    format.bits = read16(p + 14);
    if (format.tag == kFormatExtensible) {
        // The real format is the first two bytes of the sub-format identifier at offset 24.
        if (size < 40 || read16(p + 16) < 22) {
            error = "the extensible fmt chunk is too short";
            return false;
        }
        // From here on, tag is the unwrapped tag, so the checks below and parse only ever see 1 or
        // 3.
        format.tag = read16(p + 24);
    }
    const bool pcm16 = format.tag == kFormatPcm && format.bits == 16;
    const bool float32 = format.tag == kFormatFloat && format.bits == 32;
    if (!pcm16 && !float32) {
        error = "unsupported sample format (format " + std::to_string(format.tag) + ", " +
                std::to_string(format.bits) + " bits); only 16-bit PCM and 32-bit float are read";
        return false;
    }
    if (format.channels != 1 && format.channels != 2) {
        error = "unsupported channel count " + std::to_string(format.channels) +
                "; only mono and stereo are read";
        return false;
    }
    if (format.sampleRate == 0 || format.sampleRate > kMaxSampleRate) {
        error = "implausible sample rate " + std::to_string(format.sampleRate);
        return false;
    }
    // Stereo 16-bit needs 2 * 2 = 4. Passing this keeps blockAlign between 2 and 8, so parse can
    // divide by it and step through samples at the same stride the data really uses.
    if (format.blockAlign != format.channels * (format.bits / 8)) {
        error =
            "block alignment " + std::to_string(format.blockAlign) + " does not match the channels and bits";
        return false;
    }
    return true;
}

} // namespace

// out is assigned only after every check has passed.
bool WavFile::parse(const std::uint8_t* bytes, std::size_t size, WavFile& out, std::string& error) {
    // Twelve bytes are the minimum: "RIFF", the 32-bit size and "WAVE".
    if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file";
        return false;
    }
    // The RIFF size is often wrong in files cut short or still being written: walk what is really there,
    // but no further than the size claims.
    const std::uint64_t claimedEnd = 8 + static_cast<std::uint64_t>(read32(bytes + 4));
    // Computed in 64 bits so that 8 + 0xFFFFFFFF does not wrap. Example: a size field of 1000 with
    // a 600-byte buffer gives claimedEnd 1008 and end 600.
    const std::size_t end = claimedEnd < size ? static_cast<std::size_t>(claimedEnd) : size;
    // Only a RIFF size field below 4 gets here.
    if (end < 12) {
        error = "the RIFF size leaves no room for chunks";
        return false;
    }

    FormatChunk format;
    bool haveFormat = false;
    const std::uint8_t* data = nullptr;
    std::uint32_t dataSize = 0;
    std::size_t pos = 12;
    // pos never passes end: it starts at 12 <= end, grows by 8 only when 8 bytes remain, by
    // chunkSize only after the check below, and by the pad byte only while pos < end. So end - pos
    // cannot underflow.
    while (end - pos >= 8) {
        const std::uint8_t* header = bytes + pos;
        const std::uint32_t chunkSize = read32(header + 4);
        pos += 8;
        // Compared against the remaining bytes, not pos + chunkSize, so a huge size cannot
        // overflow the test.
        if (chunkSize > end - pos) {
            error = "chunk '" + std::string(reinterpret_cast<const char*>(header), 4) + "' of " +
                    std::to_string(chunkSize) + " bytes runs past the end of the file";
            return false;
        }
        // Later duplicates are skipped. The fmt chunk may come after data, because both are
        // checked only after the walk.
        if (std::memcmp(header, "fmt ", 4) == 0 && !haveFormat) {
            if (!readFormat(bytes + pos, chunkSize, format, error)) return false;
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0 && !data) {
            data = bytes + pos;
            dataSize = chunkSize;
        }
        pos += chunkSize;
        // The pad byte is skipped only while it lies inside end, so a file ending on an odd chunk
        // still parses.
        if ((chunkSize & 1u) && pos < end) ++pos; // chunks are padded to even sizes
    }
    if (!haveFormat) {
        error = "no fmt chunk";
        return false;
    }
    if (!data) {
        error = "no data chunk";
        return false;
    }

    // Integer division drops a trailing partial frame. Example: 10 data bytes with blockAlign 4
    // give 2 frames, so 4 stereo samples, and 2 bytes are ignored.
    const std::size_t frameCount = dataSize / format.blockAlign;
    const std::size_t sampleCount = frameCount * format.channels;
    std::vector<float> samples(sampleCount);
    // PCM maps -32768 to -1.0 and 32767 to about 0.99997. Float bits are taken as they are, NaN
    // and infinity included. Either way the reads stay within dataSize.
    if (format.tag == kFormatPcm)
        for (std::size_t i = 0; i < sampleCount; ++i)
            samples[i] = static_cast<float>(static_cast<std::int16_t>(read16(data + 2 * i))) / 32768.0f;
    else
        for (std::size_t i = 0; i < sampleCount; ++i) samples[i] = std::bit_cast<float>(read32(data + 4 * i));

    out.sampleRate = format.sampleRate;
    out.channels = format.channels;
    out.format = format.tag == kFormatPcm ? Format::pcm16 : Format::float32;
    out.samples = std::move(samples);
    return true;
}

bool WavFile::serialize(std::vector<std::uint8_t>& image, std::string& error) const {
    if (channels != 1 && channels != 2) {
        error = "only mono and stereo files are written";
        return false;
    }
    if (sampleRate == 0 || sampleRate > kMaxSampleRate) {
        error = "implausible sample rate " + std::to_string(sampleRate);
        return false;
    }
    const bool isFloat = format == Format::float32;
    const std::uint32_t bytesPerSample = isFloat ? 4 : 2;
    // frames() truncates, so samples past the last whole frame are not written.
    const std::uint64_t frameCount = frames();
    const std::uint64_t dataBytes = frameCount * channels * bytesPerSample;
    // Non-integer formats carry the two-byte extension size (0) in "fmt " and a "fact" chunk.
    const std::uint32_t formatBytes = isFloat ? 18 : 16;
    // Counts every byte after the RIFF size field: "WAVE", fmt header and body, the optional fact
    // chunk and the data header. PCM gives 4 + 24 + 8 = 36; float gives 4 + 26 + 12 + 8 = 50.
    const std::uint64_t headerBytes = 4 + (8 + formatBytes) + (isFloat ? 8 + 4 : 0) + 8;
    // The whole file is 8 + headerBytes + dataBytes. Keeping that within kMaxFileBytes lets both
    // the RIFF size and the data size fit their 32-bit fields.
    if (headerBytes + dataBytes > kMaxFileBytes - 8) {
        error = "too much audio for one WAV file";
        return false;
    }

    image.clear();
    image.reserve(static_cast<std::size_t>(8 + headerBytes + dataBytes));
    putTag(image, "RIFF");
    put32(image, static_cast<std::uint32_t>(headerBytes + dataBytes));
    putTag(image, "WAVE");
    putTag(image, "fmt ");
    put32(image, formatBytes);
    put16(image, isFloat ? kFormatFloat : kFormatPcm);
    put16(image, static_cast<std::uint16_t>(channels));
    put32(image, sampleRate);
    // Byte rate. With at most 1000000 * 2 * 4 it cannot overflow 32 bits.
    put32(image, sampleRate * channels * bytesPerSample);
    // Block alignment follows the same rule that readFormat checks.
    put16(image, static_cast<std::uint16_t>(channels * bytesPerSample));
    put16(image, static_cast<std::uint16_t>(bytesPerSample * 8));
    if (isFloat) {
        // Extension size of zero, which the 18-byte float fmt body ends with.
        put16(image, 0);
        putTag(image, "fact");
        put32(image, 4);
        // The fact chunk holds the frame count.
        put32(image, static_cast<std::uint32_t>(frameCount));
    }
    putTag(image, "data");
    put32(image, static_cast<std::uint32_t>(dataBytes));
    const std::size_t sampleCount = static_cast<std::size_t>(frameCount) * channels;
    for (std::size_t i = 0; i < sampleCount; ++i) {
        const float sample = samples[i];
        if (isFloat) {
            put32(image, std::bit_cast<std::uint32_t>(sample));
        } else {
            // Rounds using the current rounding mode after scaling by 32768. Example: 0.5 gives
            // 16384, 1.0 gives 32768 and is clipped to 32767, -1.0 gives -32768. NaN and infinity
            // become 0.
            float scaled = std::isfinite(sample) ? std::nearbyint(sample * 32768.0f) : 0.0f;
            scaled = scaled < -32768.0f ? -32768.0f : (scaled > 32767.0f ? 32767.0f : scaled);
            // Going through int16_t yields the two's-complement bit pattern that put16 then
            // writes.
            put16(image, static_cast<std::uint16_t>(static_cast<std::int16_t>(scaled)));
        }
    }
    return true;
}

bool WavFile::load(const std::string& path, WavFile& out, std::string& error) {
    // The deleter closes the file on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<std::uint8_t> image;
    std::uint8_t block[65536];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof(block), file.get())) > 0) {
        // Checked before appending, so image never grows past kMaxFileBytes.
        if (image.size() + got > kMaxFileBytes) {
            error = path + " is larger than a WAV file can be";
            return false;
        }
        image.insert(image.end(), block, block + got);
    }
    // fread returns 0 both at end of file and on error; ferror tells the two apart.
    if (std::ferror(file.get())) {
        error = "cannot read " + path;
        return false;
    }
    if (!parse(image.data(), image.size(), out, error)) {
        // The path is put in front of parse's own reason.
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool WavFile::save(const std::string& path, std::string& error) const {
    std::vector<std::uint8_t> image;
    // The image is built first, so a serialize failure creates no file.
    if (!serialize(image, error)) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot create " + path;
        return false;
    }
    const bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    // fclose runs even after a short write. A failing close, such as a failed flush of buffered
    // data, also counts as a write failure.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace TESK
