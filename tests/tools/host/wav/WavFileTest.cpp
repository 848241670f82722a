/*
 * Tests the WAV reader and writer of WavFile against file images built here byte by byte, so the
 * expected layouts come from the test and not from the writer. Parsing is checked on integer and
 * float data, on several chunk orders, on malformed headers and on every truncation of one valid
 * file. A refused image must set an error and leave the output object unchanged. Serialization is
 * checked by parsing the written image back, and save and load by a round trip through a temporary
 * directory.
 */
#include "tools/host/wav/WavFile.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

namespace TESK {
namespace {

// Builds file images byte by byte, independently of the writer under test.
struct Bytes {
    // The image so far; every helper appends to it and returns the builder, so calls chain.
    std::vector<std::uint8_t> v;
    Bytes& tag(const char* t) {
        v.insert(v.end(), t, t + 4);
        return *this;
    }
    // Little-endian, low byte first; only the low 16 bits of x are written.
    Bytes& u16(std::uint32_t x) {
        v.push_back(std::uint8_t(x));
        v.push_back(std::uint8_t(x >> 8));
        return *this;
    }
    // Four bytes, low byte first: 0x12345678 is appended as 78 56 34 12.
    Bytes& u32(std::uint32_t x) {
        for (int s = 0; s < 32; s += 8) v.push_back(std::uint8_t(x >> s));
        return *this;
    }
    // Writes the float's bit pattern unchanged, so signs and NaN payloads survive exactly.
    Bytes& f32(float x) { return u32(std::bit_cast<std::uint32_t>(x)); }
    Bytes& raw(const std::vector<std::uint8_t>& b) {
        v.insert(v.end(), b.begin(), b.end());
        return *this;
    }
    // The size field counts only the body; an odd body gets a zero pad byte that the size leaves
    // out, so the next chunk starts at an even offset.
    Bytes& chunk(const char* t, const Bytes& body) {
        tag(t).u32(std::uint32_t(body.v.size())).raw(body.v);
        if (body.v.size() & 1) v.push_back(0);
        return *this;
    }
};

// Block alignment is channels * bits / 8 and the byte rate is rate times that: 2 channels of 16
// bits at 48000 give alignment 4 and 192000 bytes per second.
Bytes fmtBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    Bytes b;
    const std::uint16_t align = std::uint16_t(channels * bits / 8);
    b.u16(tag).u16(channels).u32(rate).u32(rate * align).u16(align).u16(bits);
    return b;
}

// The RIFF size covers the WAVE tag plus all chunks, which is the whole image minus its first 8
// bytes.
std::vector<std::uint8_t> riff(const Bytes& chunks) {
    Bytes file;
    file.tag("RIFF").u32(std::uint32_t(4 + chunks.v.size())).tag("WAVE").raw(chunks.v);
    return file.v;
}

bool parse(const std::vector<std::uint8_t>& image, WavFile& out, std::string& error) {
    return WavFile::parse(image.data(), image.size(), out, error);
}

TEST(WavFile, ReadsSixteenBitStereo) {
    Bytes data;
    // Dividing by 32768 maps 0x8000 to -1, 0x7FFF to 32767/32768 and 0x4000 to 0.5; four samples
    // over two channels make two frames.
    data.u16(0x8000).u16(0x7FFF).u16(0).u16(0x4000);
    Bytes chunks;
    chunks.chunk("fmt ", fmtBody(1, 2, 48000, 16)).chunk("data", data);
    WavFile wav;
    std::string error;
    ASSERT_TRUE(parse(riff(chunks), wav, error)) << error;
    EXPECT_EQ(wav.sampleRate, 48000u);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.format, WavFile::Format::pcm16);
    EXPECT_EQ(wav.frames(), 2u);
    EXPECT_EQ(wav.samples, (std::vector<float>{-1.0f, 32767.0f / 32768.0f, 0.0f, 0.5f}));
}

// Chunk order, unknown odd-sized chunks with their pad byte, the extensible header and a partial frame.
TEST(WavFile, ReadsFloatInTheLayoutsWritersUse) {
    Bytes odd;
    odd.tag("INFO").v.push_back('x'); // 5 bytes, padded to 6
    Bytes data;
    data.f32(0.25f).f32(-1.5f).f32(3.0f);
    Bytes partial = data;
    // A frame of one 32-bit channel is four bytes, so these two extra bytes are an incomplete
    // frame that must be dropped, not read.
    partial.u16(0xABCD); // half a frame more
    Bytes extensible = fmtBody(0xFFFE, 1, 96000, 32);
    // Extension size, valid bits per sample and channel mask, followed by the sub-format.
    extensible.u16(22).u16(32).u32(4);
    extensible.u16(3).u16(0).u32(0x00100000).u32(0xAA000080).u32(0x719B3800); // float sub-format

    struct Case {
        const char* what;
        Bytes chunks;
    } cases[] = {
        {"plain", Bytes().chunk("fmt ", fmtBody(3, 1, 96000, 32)).chunk("data", data)},
        {"data first, odd chunk",
         Bytes().chunk("LIST", odd).chunk("data", data).chunk("fmt ", fmtBody(3, 1, 96000, 32))},
        {"extensible", Bytes().chunk("fmt ", extensible).chunk("fact", Bytes().u32(3)).chunk("data", data)},
        {"partial frame", Bytes().chunk("fmt ", fmtBody(3, 1, 96000, 32)).chunk("data", partial)},
    };
    // Every layout must yield the same three samples as the plain one.
    for (const auto& c : cases) {
        WavFile wav;
        std::string error;
        ASSERT_TRUE(parse(riff(c.chunks), wav, error)) << c.what << ": " << error;
        EXPECT_EQ(wav.format, WavFile::Format::float32) << c.what;
        EXPECT_EQ(wav.sampleRate, 96000u) << c.what;
        EXPECT_EQ(wav.samples, (std::vector<float>{0.25f, -1.5f, 3.0f})) << c.what;
    }
}

TEST(WavFile, RefusesWhatItCannotTrust) {
    const Bytes goodData = Bytes().u16(1).u16(2);
    Bytes fmtShort;
    fmtShort.u16(1).u16(1).u32(44100);
    Bytes badAlign = fmtBody(1, 2, 44100, 16);
    // Byte 12 of the format body is the low byte of the block alignment; 3 contradicts the 4 that
    // two 16-bit channels need.
    badAlign.v[12] = 3;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> image;
    } cases[] = {
        {"empty", {}},
        {"too short", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A'}},
        {"not RIFF", riff(Bytes().chunk("fmt ", fmtBody(1, 1, 44100, 16)))},
        {"no fmt", riff(Bytes().chunk("data", goodData))},
        {"no data", riff(Bytes().chunk("fmt ", fmtBody(1, 1, 44100, 16)))},
        {"short fmt", riff(Bytes().chunk("fmt ", fmtShort).chunk("data", goodData))},
        {"24 bit", riff(Bytes().chunk("fmt ", fmtBody(1, 1, 44100, 24)).chunk("data", goodData))},
        {"16-bit float", riff(Bytes().chunk("fmt ", fmtBody(3, 1, 44100, 16)).chunk("data", goodData))},
        {"three channels", riff(Bytes().chunk("fmt ", fmtBody(1, 3, 44100, 16)).chunk("data", goodData))},
        {"rate 0", riff(Bytes().chunk("fmt ", fmtBody(1, 1, 0, 16)).chunk("data", goodData))},
        {"rate absurd", riff(Bytes().chunk("fmt ", fmtBody(1, 1, 50000000, 16)).chunk("data", goodData))},
        {"alignment", riff(Bytes().chunk("fmt ", badAlign).chunk("data", goodData))},
        {"short extensible",
         riff(Bytes().chunk("fmt ", fmtBody(0xFFFE, 1, 44100, 16)).chunk("data", goodData))},
    };
    // Until here the "not RIFF" image is a valid file; overwriting the first byte of its RIFF tag
    // makes that its only fault.
    cases[2].image[0] = 'X';
    // A data chunk claiming more bytes than the file holds.
    auto overlong = riff(Bytes().chunk("fmt ", fmtBody(1, 1, 44100, 16)).chunk("data", goodData));
    // The data chunk is last, so 8 bytes from the end is the low byte of its size: 0xFF claims 255
    // bytes where only 4 remain.
    overlong[overlong.size() - 8] = 0xFF;
    // A RIFF size too small to hold anything.
    auto tinyRiff = riff(Bytes().chunk("fmt ", fmtBody(1, 1, 44100, 16)).chunk("data", goodData));
    // The low byte of the RIFF size; 2 is smaller than even the 4-byte WAVE tag it must cover.
    tinyRiff[4] = 2;

    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back({"overlong data", overlong});
    all.push_back({"tiny RIFF size", tinyRiff});
    for (const auto& c : all) {
        WavFile wav;
        // A sentinel sample shows whether a failed parse wrote into the output.
        wav.samples = {7.0f};
        std::string error;
        EXPECT_FALSE(parse(c.image, wav, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(wav.samples, std::vector<float>{7.0f}) << c.what << ": output touched";
    }
}

// Every prefix of a valid file is either read or refused; none reads past its end (ASan watches).
TEST(WavFile, EveryTruncationIsHandled) {
    Bytes data;
    for (int i = 0; i < 9; ++i) data.u16(std::uint32_t(i * 1000));
    // A leading unknown chunk and nine 16-bit samples, so prefixes end inside every kind of field.
    const auto image = riff(
        Bytes().chunk("LIST", Bytes().u32(1)).chunk("fmt ", fmtBody(1, 1, 8000, 16)).chunk("data", data));
    for (std::size_t size = 0; size <= image.size(); ++size) {
        std::vector<std::uint8_t> prefix(image.begin(), image.begin() + std::ptrdiff_t(size));
        WavFile wav;
        std::string error;
        const bool ok = parse(prefix, wav, error);
        if (size == image.size()) {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(wav.frames(), 9u);
        } else {
            // Even a prefix lacking only the last data bytes is refused, since its data chunk then
            // claims more bytes than the image holds.
            EXPECT_FALSE(ok) << "prefix of " << size << " bytes";
        }
    }
}

TEST(WavFile, WritesWhatItReadsBack) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    WavFile source;
    source.sampleRate = 22050;
    source.channels = 2;
    source.samples = {0.25f, -0.5f, 1.5f, -2.0f, nan, 1.0f / 32768.0f, 0.99999f, -1.0f};

    // Float keeps every bit, NaN included.
    source.format = WavFile::Format::float32;
    std::vector<std::uint8_t> image;
    std::string error;
    ASSERT_TRUE(source.serialize(image, error)) << error;
    EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "RIFF");
    EXPECT_EQ(image[4] | image[5] << 8 | image[6] << 16 | image[7] << 24, int(image.size() - 8));
    // 8 for the RIFF header, 4 for WAVE, a format chunk with an 18-byte body, one more chunk with
    // a 4-byte body, the data header and eight 4-byte samples: 86 bytes.
    EXPECT_EQ(image.size(), 8u + 4 + (8 + 18) + (8 + 4) + 8 + 8 * 4);
    WavFile back;
    ASSERT_TRUE(parse(image, back, error)) << error;
    EXPECT_EQ(back.sampleRate, 22050u);
    EXPECT_EQ(back.channels, 2);
    ASSERT_EQ(back.samples.size(), source.samples.size());
    for (std::size_t i = 0; i < source.samples.size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(back.samples[i]),
                  std::bit_cast<std::uint32_t>(source.samples[i]));

    // 16 bits round, clip at the integer range and write non-finite samples as silence.
    source.format = WavFile::Format::pcm16;
    ASSERT_TRUE(source.serialize(image, error)) << error;
    // A 44-byte header (12 for RIFF and WAVE, 24 for a format chunk with a 16-byte body, 8 for the
    // data header) plus eight 2-byte samples.
    EXPECT_EQ(image.size(), 44u + 16u);
    ASSERT_TRUE(parse(image, back, error)) << error;
    EXPECT_EQ(back.format, WavFile::Format::pcm16);
    // 1.5 and -2 clip to the ends of the range and NaN becomes 0; 0.99999 * 32768 is about
    // 32767.7, which rounds to 32768 and then clips to 32767.
    EXPECT_EQ(back.samples, (std::vector<float>{0.25f, -0.5f, 32767.0f / 32768.0f, -1.0f, 0.0f,
                                                1.0f / 32768.0f, 32767.0f / 32768.0f, -1.0f}));
}

TEST(WavFile, FilesOnDisk) {
    // The process id keeps concurrent test runs from sharing one directory.
    const auto dir = std::filesystem::temp_directory_path() / ("tesk_wav_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    WavFile source;
    source.channels = 1;
    source.samples = {0.5f, -0.25f};
    std::string error;
    ASSERT_TRUE(source.save((dir / "a.wav").string(), error)) << error;
    WavFile back;
    ASSERT_TRUE(WavFile::load((dir / "a.wav").string(), back, error)) << error;
    EXPECT_EQ(back.samples, source.samples);
    EXPECT_FALSE(WavFile::load((dir / "missing.wav").string(), back, error));
    // The error of a failed load names the path that failed.
    EXPECT_NE(error.find("missing.wav"), std::string::npos);
    // Saving does not create missing folders, so this path must fail.
    EXPECT_FALSE(source.save((dir / "no" / "such" / "folder.wav").string(), error));
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace TESK
