/*
 * Checks WaveImageReader::read against images built byte by byte with WavBuilder. The first test
 * walks a table of cases, each pairing an image with the fields the reader should report, or with
 * Format::none where the header is refused. Loop fields are compared only when a loop is expected,
 * and the data size only when a data chunk is expected. The second test reads every prefix of one
 * image, checking that reported data never extends past the bytes given and always holds whole
 * frames.
 */
#include "instrument/WaveImageReader.h"

#include "tests/instrument/WavBuilder.h"

#include <gtest/gtest.h>

#include <string>

namespace TESK {
namespace {

using Format = WaveSampleFormat;

// The sample bytes are never inspected; only their count matters to the reader.
std::vector<uint8_t> zeros(size_t n) {
    return std::vector<uint8_t>(n, 0);
}

struct Case {
    std::string name;
    std::vector<uint8_t> image;
    Format format;
    int32_t frameSize;
    int32_t secondChannelOffset;
    int32_t dataSize; // -1: no data chunk
    // -1 is expected whenever no usable sampler chunk is read.
    float sampleNote;
    bool hasLoop;
    float loopStart;
    float loopEnd;
};

// Sampler fractions are 32-bit fixed point: 0x80000000 adds 0.5 to the note or to the loop end.
std::vector<Case> cases() {
    using W = WavBuilder;
    std::vector<Case> c;
    c.push_back({"mono 16", W().fmt(1, 1, 44100, 2, 16).data(zeros(8)).build(), Format::signed16, 2, 0, 8, -1,
                 false, 0, 0});
    c.push_back({"stereo 16", W().fmt(1, 2, 44100, 4, 16).data(zeros(8)).build(), Format::signed16, 4, 2, 8,
                 -1, false, 0, 0});
    c.push_back({"mono 8", W().fmt(1, 1, 8000, 1, 8).data(zeros(5)).build(), Format::unsigned8, 1, 0, 5, -1,
                 false, 0, 0});
    c.push_back({"stereo 24", W().fmt(1, 2, 48000, 6, 24).data(zeros(12)).build(), Format::signed24, 6, 3, 12,
                 -1, false, 0, 0});
    c.push_back({"stereo 32", W().fmt(1, 2, 48000, 8, 32).data(zeros(16)).build(), Format::signed32, 8, 4, 16,
                 -1, false, 0, 0});
    c.push_back({"float mono", W().fmt(3, 1, 48000, 4, 32).data(zeros(8)).build(), Format::float32, 4, 0, 8,
                 -1, false, 0, 0});
    c.push_back({"fmt of 18 bytes", W().fmt(1, 1, 44100, 2, 16, 18).data(zeros(4)).build(), Format::signed16,
                 2, 0, 4, -1, false, 0, 0});
    c.push_back({"extensible 24", W().fmt(0xFFFE, 2, 96000, 6, 24, 40, 1).data(zeros(6)).build(),
                 Format::signed24, 6, 3, 6, -1, false, 0, 0});
    c.push_back({"extensible 16", W().fmt(0xFFFE, 1, 44100, 2, 16, 40, 1).data(zeros(6)).build(),
                 Format::signed16, 2, 0, 6, -1, false, 0, 0});
    c.push_back({"extensible float", W().fmt(0xFFFE, 2, 44100, 8, 32, 40, 3).data(zeros(8)).build(),
                 Format::float32, 8, 4, 8, -1, false, 0, 0});
    c.push_back({"extensible, foreign GUID",
                 W().fmt(0xFFFE, 1, 44100, 2, 16, 40, 1, false).data(zeros(4)).build(), Format::none, 2, 0, 4,
                 -1, false, 0, 0});
    c.push_back({"extensible without its extension",
                 W().fmt(0xFFFE, 1, 44100, 2, 16, 18).data(zeros(4)).build(), Format::none, 2, 0, 4, -1,
                 false, 0, 0});
    c.push_back({"odd chunk with its pad byte before the data",
                 W().fmt(1, 1, 44100, 2, 16).chunk("LIST", {1, 2, 3}).data(zeros(4)).build(),
                 Format::signed16, 2, 0, 4, -1, false, 0, 0});
    // Only the last loop is reported: start 100, and end 999 + 1 = 1000, the expected end being
    // one past the stored end frame. The note is 60 + 0.5 = 60.5.
    c.push_back({"sampler chunk after the data, three loops: the last counts",
                 W().fmt(1, 1, 44100, 2, 16)
                     .data(zeros(4000))
                     .smpl(60, 0x80000000u, {{1, 10, 0}, {2, 20, 0}, {100, 999, 0}})
                     .build(),
                 Format::signed16, 2, 0, 4000, 60.5f, true, 100, 1000});
    c.push_back({"loop end fraction",
                 W().fmt(1, 1, 44100, 2, 16).smpl(69, 0, {{0, 999, 0x80000000u}}).data(zeros(4)).build(),
                 Format::signed16, 2, 0, 4, 69, true, 0, 1000.5f});
    // The declared count of 100000 runs past the chunk, which holds one record, so that record
    // supplies start 7 and end 9 + 1 = 10.
    c.push_back({"loop count beyond the chunk: the last record inside it",
                 W().fmt(1, 1, 44100, 2, 16).smpl(50, 0, {{7, 9, 0}}, 100000).data(zeros(4)).build(),
                 Format::signed16, 2, 0, 4, 50, true, 7, 10});
    // A sampler chunk needs 36 bytes before its loop records (nine 32-bit fields), so 35 bytes
    // yield no note and no loop.
    c.push_back({"sampler chunk of 35 bytes is ignored",
                 W().fmt(1, 1, 44100, 2, 16).chunk("smpl", zeros(35)).data(zeros(4)).build(),
                 Format::signed16, 2, 0, 4, -1, false, 0, 0});
    // 10 bytes remain against a declared 1000000; with 4-byte stereo frames the size drops to 8.
    c.push_back({"data size beyond the file is clamped to whole frames",
                 W().fmt(1, 2, 44100, 4, 16).chunk("data", zeros(10), 1000000).build(), Format::signed16, 4,
                 2, 8, -1, false, 0, 0});
    c.push_back(
        {"no data chunk", W().fmt(1, 1, 44100, 2, 16).build(), Format::signed16, 2, 0, -1, -1, false, 0, 0});
    c.push_back({"block align 0", W().fmt(1, 1, 44100, 0, 16).data(zeros(4)).build(), Format::none, 0, 0, 4,
                 -1, false, 0, 0});
    c.push_back({"more channels than the frame holds", W().fmt(1, 8, 44100, 4, 16).data(zeros(8)).build(),
                 Format::none, 4, 14, 8, -1, false, 0, 0});
    c.push_back({"negative sample rate", W().fmt(1, 1, -44100, 2, 16).data(zeros(4)).build(), Format::none, 2,
                 0, 4, -1, false, 0, 0});
    // Four bytes are less than one 256-byte block, so the whole-frame data size is 0.
    c.push_back({"ADPCM", W().fmt(2, 1, 44100, 256, 4).data(zeros(4)).build(), Format::none, 256, 0, 0, -1,
                 false, 0, 0});
    c.push_back({"64-bit float", W().fmt(3, 1, 44100, 8, 64).data(zeros(16)).build(), Format::none, 8, 0, 16,
                 -1, false, 0, 0});
    c.push_back({"12-bit depth", W().fmt(1, 1, 44100, 2, 12).data(zeros(4)).build(), Format::none, 2, 0, 4,
                 -1, false, 0, 0});
    // The chunk declares 16 bytes but the image ends after 8, so nothing of the format is taken.
    c.push_back({"fmt chunk cut short by the file's end", W().chunk("fmt ", zeros(8), 16).build(),
                 Format::none, 0, 0, -1, -1, false, 0, 0});
    // A size of 0xFFFFFFF8 would, added with 32-bit wraparound, move the position backwards; the
    // walk stops there, so the format stands but the data chunk is never reached.
    c.push_back({"chunk size that would walk backwards",
                 W().fmt(1, 1, 44100, 2, 16).chunk("junk", zeros(4), 0xFFFFFFF8u).data(zeros(4)).build(),
                 Format::signed16, 2, 0, -1, -1, false, 0, 0});
    // 12 bytes of RIFF header plus 8 of chunk header put the format body at bytes 20 to 35, so 30
    // bytes cut it short.
    std::vector<uint8_t> truncated = W().fmt(1, 1, 44100, 2, 16).data(zeros(4)).build();
    truncated.resize(30);
    c.push_back({"header truncated inside fmt", truncated, Format::none, 0, 0, -1, -1, false, 0, 0});
    return c;
}

TEST(WaveImageReaderTest, FixturesParseToTheirFieldsOrAreRefused) {
    for (const Case& c : cases()) {
        // Names the failing case in every failure report of this iteration.
        SCOPED_TRACE(c.name);
        const WaveImageInfo info = WaveImageReader::read(c.image.data(), int32_t(c.image.size()));
        EXPECT_EQ(info.sampleFormat, c.format);
        EXPECT_EQ(info.frameSize, c.frameSize);
        EXPECT_EQ(info.secondChannelOffset, c.secondChannelOffset);
        EXPECT_EQ(info.hasData, c.dataSize >= 0);
        if (c.dataSize >= 0) {
            EXPECT_EQ(info.dataSize, c.dataSize);
        }
        EXPECT_FLOAT_EQ(info.sampleNote, c.sampleNote);
        EXPECT_EQ(info.hasLoop, c.hasLoop);
        if (c.hasLoop) {
            EXPECT_FLOAT_EQ(info.loopStart, c.loopStart);
            EXPECT_FLOAT_EQ(info.loopEnd, c.loopEnd);
        }
        // Whatever the header says, the data lies inside the image.
        if (info.hasData) {
            EXPECT_LE(int64_t(info.dataOffset) + info.dataSize, int64_t(c.image.size()));
        }
    }
}

// The image is stereo 24-bit extensible, so a frame is 6 bytes, with a sampler chunk before the
// data.
TEST(WaveImageReaderTest, EveryPrefixOfAFileStaysInsideItsBytes) {
    const std::vector<uint8_t> image =
        WavBuilder().fmt(0xFFFE, 2, 44100, 6, 24, 40).smpl(60, 0, {{0, 3, 0}}).data(zeros(60)).build();
    // n runs from 0 up to the full size, so the empty image and the complete one are both read.
    for (size_t n = 0; n <= image.size(); ++n) {
        // An exact-size copy, so that the sanitizer sees any read past the prefix.
        std::vector<uint8_t> prefix(image.begin(), image.begin() + long(n));
        const WaveImageInfo info = WaveImageReader::read(prefix.data(), int32_t(n));
        if (info.hasData) {
            EXPECT_LE(int64_t(info.dataOffset) + info.dataSize, int64_t(n));
            // Clamping a cut data chunk must keep whole 6-byte frames.
            EXPECT_EQ(info.dataSize % 6, 0);
        }
    }
    // A null pointer with a positive length yields no format.
    EXPECT_FALSE(WaveImageReader::read(nullptr, 100).hasFormat);
}

} // namespace
} // namespace TESK
