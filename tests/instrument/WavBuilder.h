#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace TESK {

// Builds RIFF WAVE images byte by byte for the instrument tests: chunks in the order they are added, sizes
// as declared (or deliberately lying), pad bytes after odd chunks unless told otherwise.
class WavBuilder {
public:
    struct Loop {
        int32_t start;
        int32_t end;
        uint32_t fraction;
    };

    WavBuilder() {
        text("RIFF");
        u32(0); // patched by build
        text("WAVE");
    }

    // A "fmt " chunk of 16, 18 or 40 bytes; with 40 and tag 0xFFFE, subFormat is the extensible
    // sub-format code (1 PCM, 3 float) and validGuid false spoils its GUID.
    WavBuilder& fmt(uint16_t tag, uint16_t channels, int32_t rate, uint16_t blockAlign, uint16_t bits,
                    uint32_t size = 16, uint16_t subFormat = 1, bool validGuid = true) {
        std::vector<uint8_t> c;
        put16(c, tag);
        put16(c, channels);
        put32(c, uint32_t(rate));
        put32(c, uint32_t(rate) * blockAlign);
        put16(c, blockAlign);
        put16(c, bits);
        if (size >= 18) put16(c, uint16_t(size - 18));
        if (size >= 40) {
            put16(c, bits);
            put32(c, 3);
            put16(c, subFormat);
            const uint8_t tail[14] = {
                0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, validGuid ? uint8_t(0x71) : uint8_t(0)};
            c.insert(c.end(), tail, tail + 14);
        }
        c.resize(size);
        return chunk("fmt ", c);
    }

    // Samples are stored as given (already little-endian bytes).
    WavBuilder& data(const std::vector<uint8_t>& samples) { return chunk("data", samples); }

    WavBuilder& smpl(int32_t note, uint32_t fraction, const std::vector<Loop>& loops,
                     int32_t declaredCount = -1, int32_t declaredSize = -1) {
        std::vector<uint8_t> c;
        for (int i = 0; i < 3; ++i) put32(c, 0); // manufacturer, product, period
        put32(c, uint32_t(note));
        put32(c, fraction);
        put32(c, 0); // SMPTE format
        put32(c, 0); // SMPTE offset
        put32(c, uint32_t(declaredCount >= 0 ? declaredCount : int32_t(loops.size())));
        put32(c, 0); // sampler data
        for (const Loop& loop : loops) {
            put32(c, 0); // cue id
            put32(c, 0); // type
            put32(c, uint32_t(loop.start));
            put32(c, uint32_t(loop.end));
            put32(c, loop.fraction);
            put32(c, 0); // play count
        }
        return chunk("smpl", c, declaredSize);
    }

    // declaredSize < 0 declares the real size; pad adds the byte an odd chunk is followed by.
    WavBuilder& chunk(const char* id, const std::vector<uint8_t>& contents, int64_t declaredSize = -1,
                      bool pad = true) {
        text(id);
        u32(uint32_t(declaredSize >= 0 ? declaredSize : int64_t(contents.size())));
        bytes.insert(bytes.end(), contents.begin(), contents.end());
        if (pad && (contents.size() & 1)) bytes.push_back(0);
        return *this;
    }

    std::vector<uint8_t> build() const {
        std::vector<uint8_t> out = bytes;
        const uint32_t riffSize = uint32_t(out.size() - 8);
        std::memcpy(out.data() + 4, &riffSize, 4);
        return out;
    }

    static void put16(std::vector<uint8_t>& v, uint16_t x) {
        v.push_back(uint8_t(x));
        v.push_back(uint8_t(x >> 8));
    }
    static void put32(std::vector<uint8_t>& v, uint32_t x) {
        for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
    }
    // 16-bit little-endian samples.
    static std::vector<uint8_t> pcm16(const std::vector<int16_t>& samples) {
        std::vector<uint8_t> v;
        for (int16_t s : samples) put16(v, uint16_t(s));
        return v;
    }

private:
    void text(const char* id) { bytes.insert(bytes.end(), id, id + 4); }
    void u32(uint32_t x) { put32(bytes, x); }

    std::vector<uint8_t> bytes;
};

} // namespace TESK
