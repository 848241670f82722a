/*
 * Turns a RIFF WAVE image in memory into a WaveImageInfo. read walks the chunks and passes the fmt
 * and smpl contents to readFormat and readSampler only once their declared size fits in the bytes
 * left; readFormat maps the tag and bit depth through formatFor and bytesPerSample. The walk only
 * locates the data chunk; afterwards it is cut to whole frames, using the frame size of the last
 * fmt chunk read.
 */
#include "instrument/WaveImageReader.h"

#include <cstring>

namespace TESK {
namespace {

uint16_t readU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int32_t readS32(const uint8_t* p) {
    return static_cast<int32_t>(readU32(p));
}

constexpr int32_t kTagPcm = 1;
constexpr int32_t kTagFloat = 3;
constexpr int32_t kTagExtensible = 0xFFFE;

// The sub-format GUID of an extensible image after its two-byte format code.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Only these tag and bit-depth pairs decode; any other pair, such as tag 3 with 64 bits or tag 1
// with 12, gives none.
WaveSampleFormat formatFor(int32_t tag, int32_t bits) {
    if (tag == kTagPcm) {
        switch (bits) {
            case 8:
                return WaveSampleFormat::unsigned8;
            case 16:
                return WaveSampleFormat::signed16;
            case 24:
                return WaveSampleFormat::signed24;
            case 32:
                return WaveSampleFormat::signed32;
            default:
                return WaveSampleFormat::none;
        }
    }
    if (tag == kTagFloat && bits == 32) return WaveSampleFormat::float32;
    return WaveSampleFormat::none;
}

// The fields sit at fixed offsets (tag 0, channels 2, rate 4, block align 12, bits 14), and an
// extensible chunk has its sub-format code at 24 with the rest of its identifier from 26; size is
// already at least 16.
void readFormat(const uint8_t* c, uint32_t size, WaveImageInfo& info) {
    info.hasFormat = true;
    int32_t tag = readU16(c);
    info.channels = readU16(c + 2);
    info.sampleRate = readS32(c + 4);
    info.frameSize = readU16(c + 12);
    info.bitsPerSample = readU16(c + 14);
    if (tag == kTagExtensible) {
        // The sub-format decides; an extensible chunk too short to hold one is refused.
        const bool complete = size >= 40 && std::memcmp(c + 26, kSubFormatTail, sizeof(kSubFormatTail)) == 0;
        tag = complete ? readU16(c + 24) : 0;
    }
    info.formatTag = tag;
    info.sampleFormat = formatFor(tag, info.bitsPerSample);
    const int32_t sampleBytes = WaveImageReader::bytesPerSample(info.sampleFormat);
    // Example: 16-bit stereo gives 2 * 1 = 2, and with a frame size of 4 the check 2 + 2 <= 4
    // passes; a frame size of 2 makes the format none.
    info.secondChannelOffset = info.channels > 1 ? sampleBytes * (info.channels - 1) : 0;
    // Every channel, the last one read as the right one, must lie inside a frame.
    if (info.channels < 1 || info.sampleRate <= 0 || info.secondChannelOffset + sampleBytes > info.frameSize)
        info.sampleFormat = WaveSampleFormat::none;
}

void readSampler(const uint8_t* c, uint32_t size, WaveImageInfo& info) {
    info.hasSampler = true;
    // Example: note 60 with a fraction word of 0x80000000 gives 60.5.
    info.sampleNote = static_cast<float>(readS32(c + 12) + readU32(c + 16) / 4294967296.0);
    const int32_t count = readS32(c + 28);
    // Records of 24 bytes follow a 36-byte header, so a size of 60 fits one record: a count of 5
    // then reads only that one, and a count of 0 or below reads none.
    const int64_t fitting = (static_cast<int64_t>(size) - 36) / 24;
    const int64_t used = count < fitting ? count : fitting;
    if (used <= 0) return;
    const uint8_t* record = c + 36 + 24 * (used - 1);
    info.hasLoop = true;
    info.loopStart = static_cast<float>(readS32(record + 8));
    // The end word is read at offset 12 and its fraction at 16; an end of 99 with no fraction
    // becomes 100.0.
    info.loopEnd = static_cast<float>(static_cast<double>(readS32(record + 12)) + 1.0 +
                                      readU32(record + 16) / 4294967296.0);
}

} // namespace

int32_t WaveImageReader::bytesPerSample(WaveSampleFormat format) {
    switch (format) {
        case WaveSampleFormat::unsigned8:
            return 1;
        case WaveSampleFormat::signed16:
            return 2;
        case WaveSampleFormat::signed24:
            return 3;
        case WaveSampleFormat::signed32:
        case WaveSampleFormat::float32:
            return 4;
        default:
            return 0;
    }
}

WaveImageInfo WaveImageReader::read(const uint8_t* bytes, int32_t length) {
    WaveImageInfo info;
    // Under 12 bytes there is no room for the RIFF header, so the empty, unplayable info is
    // returned.
    if (bytes == nullptr || length < 12) return info;
    const int64_t end = length;
    int64_t dataOffset = -1;
    int64_t dataSize = 0;
    // 64-bit offsets keep contents + declared from overflowing when a size near 4 GB is declared.
    for (int64_t p = 12; p + 8 <= end;) {
        const uint8_t* header = bytes + p;
        const uint32_t declared = readU32(header + 4);
        const int64_t contents = p + 8;
        const int64_t present = end - contents;
        if (std::memcmp(header, "data", 4) == 0) {
            // A data chunk cut short (or one whose writer never filled in the size) keeps what is there.
            dataOffset = contents;
            dataSize = declared < present ? declared : present;
        } else if (std::memcmp(header, "fmt ", 4) == 0 && declared >= 16 && declared <= present) {
            // A chunk too large for the bytes left is not read; its end then lies past the image,
            // and that ends the walk.
            readFormat(bytes + contents, declared, info);
        } else if (std::memcmp(header, "smpl", 4) == 0 && declared >= 36 && declared <= present) {
            readSampler(bytes + contents, declared, info);
        }
        // An odd size is followed by a pad byte: size 5 at p = 12 gives next = 20 + 5 + 1 = 26.
        const int64_t next = contents + declared + (declared & 1u);
        if (next <= p) break;
        p = next;
    }
    if (dataOffset >= 0) {
        info.hasData = true;
        info.dataOffset = static_cast<int32_t>(dataOffset);
        // Whole frames only, so no read of a frame's last channel can pass the end of the data.
        if (info.frameSize > 0) dataSize -= dataSize % info.frameSize;
        // Example: 10 bytes with 4-byte frames keep 8; with no fmt chunk, frameSize is 0 and the
        // size stays as found.
        info.dataSize = static_cast<int32_t>(dataSize);
    }
    return info;
}

} // namespace TESK
