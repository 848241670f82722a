/*
 * Tests SampleDataHolder, the per-zone record that holds its settings and a loaded wave image. The
 * tests check that settings are reached by name hash and that the loader takes format, unity note
 * and loop from the WAV chunks. They also cover per-format decoding, loop folding in readFrame,
 * loop speed, pitch and loudness estimates, the path block, saved state, copySettings and the
 * shared clipboards. Most tests build an image with WavBuilder and pass it to a zone through
 * zoneWith, then read fields directly or through getParameter.
 */
#include "instrument/SampleDataHolder.h"

#include "core/hash/NameHash.h"
#include "instrument/ZoneClipboard.h"
#include "instrument/ZoneSwitches.h"
#include "tests/instrument/WavBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace TESK {
namespace {

// Frame i holds i * step, so with step 100 a decoded value such as 6000 / 32768 shows that it came
// from frame 60.
std::vector<int16_t> ramp(int n, int step = 100) {
    std::vector<int16_t> v;
    for (int i = 0; i < n; ++i) v.push_back(int16_t(i * step));
    return v;
}

// Passes the image through the wave-data block with the notification flag set, so the zone parses
// it at once; a test further down shows the zone's wavePath stays empty when loading this way.
std::unique_ptr<SampleDataHolder> zoneWith(const std::vector<uint8_t>& image) {
    auto zone = std::make_unique<SampleDataHolder>();
    zone->setParameterData(SampleDataHolder::kDataKind, SampleDataHolder::kWaveDataIndex, image.data(),
                           int32_t(image.size()), true);
    return zone;
}

float settingOf(SampleDataHolder& zone, const char* name) {
    // The sentinel makes it visible when getParameter leaves the value untouched; the validity
    // check names the setting that failed.
    float value = -12345.0f;
    bool valid = false;
    zone.getParameter(SampleDataHolder::kSettingKind, nameHash(name), value, valid);
    EXPECT_TRUE(valid) << name;
    return value;
}

// Writing 1000 + i through the name hash and reading it back through info.field shows that the
// hash lookup and the table's field pointer reach the same member for every setting.
TEST(SampleDataHolderTest, EverySettingIsAddressedByItsNameAndStartsAtItsDefault) {
    SampleDataHolder zone;
    for (int i = 0; i < SampleDataHolder::kSettingCount; ++i) {
        const SampleDataHolder::SettingInfo& info = SampleDataHolder::setting(i);
        EXPECT_EQ(settingOf(zone, info.name), info.defaultValue) << info.name;
        // Ranges are editor limits only: any value is stored.
        zone.setParameter(SampleDataHolder::kSettingKind, nameHash(info.name), false, 1000.0f + float(i));
        EXPECT_EQ(*info.field(zone), 1000.0f + float(i)) << info.name;
    }
    // 1044 is 1000 + 44, so "Release Time" is table entry 44 and is stored in the envelope record;
    // highKey is entry 2.
    EXPECT_EQ(zone.envelope.releaseTime, 1044.0f); // "Release Time" lives in the envelope record
    EXPECT_EQ(zone.highKey, 1002.0f);
    // The lookup is case-sensitive: "Fixed Tuning" with a capital T finds nothing.
    EXPECT_EQ(SampleDataHolder::findSetting(nameHash("Fixed Tuning")), -1); // names are exact
    EXPECT_EQ(SampleDataHolder::findSetting(nameHash("MP Alt. Start Time")), 34);
}

TEST(SampleDataHolderTest, LoadingTakesFormatUnityNoteAndTheLastLoop) {
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        float sampleNote, loopStart, loopEnd;
        int32_t secondChannelOffset;
        bool playable;
    };
    const std::vector<uint8_t> frames = WavBuilder::pcm16(ramp(200));
    // Without a smpl chunk the note is 60; without a data chunk it stays -1 unless a smpl chunk
    // gives one. Of three loops only {10, 40} counts, and its end becomes 41, one past the chunk's
    // end. A stereo 16-bit file reports a second-channel offset of 2 bytes. An end of 5000 is cut
    // to the 200 frames, and format tag 2 leaves no sample data.
    const Case cases[] = {
        {"no sampler chunk: note 60", WavBuilder().fmt(1, 1, 44100, 2, 16).data(frames).build(), 60, 0, 0, 0,
         true},
        {"no data chunk keeps -1", WavBuilder().fmt(1, 1, 44100, 2, 16).build(), -1, 0, 0, 0, false},
        {"no data chunk keeps the sampler's note",
         WavBuilder().fmt(1, 1, 44100, 2, 16).smpl(64, 0, {}).build(), 64, 0, 0, 0, false},
        {"three loops, the last counts",
         WavBuilder()
             .fmt(1, 2, 44100, 4, 16)
             .smpl(61, 0, {{1, 5, 0}, {2, 6, 0}, {10, 40, 0}})
             .data(frames)
             .build(),
         61, 10, 41, 2, true},
        {"a loop end beyond the data is cut to the frames",
         WavBuilder().fmt(1, 1, 44100, 2, 16).smpl(61, 0, {{10, 5000, 0}}).data(frames).build(), 61, 10, 200,
         0, true},
        {"a refused format is silent", WavBuilder().fmt(2, 1, 44100, 2, 16).data(frames).build(), -1, 0, 0, 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto zone = zoneWith(c.image);
        EXPECT_EQ(zone->sampleNote, c.sampleNote);
        EXPECT_EQ(zone->loopStartPoint, c.loopStart);
        EXPECT_EQ(zone->loopEndPoint, c.loopEnd);
        EXPECT_EQ(zone->secondChannelOffset, c.secondChannelOffset);
        EXPECT_EQ(zone->sampleData != nullptr, c.playable);
        // Loading from bytes never records a wave path.
        EXPECT_TRUE(zone->wavePath.isEmpty());
    }
}

// getParameterData must hand back the exact bytes that were loaded, even after loop preparation.
TEST(SampleDataHolderTest, TheSavedImageIsTheLoadedOneEvenWithALoop) {
    // A loop in the middle of a ramp: whatever playback prepares, the bytes after the loop end must stay.
    const std::vector<uint8_t> image = WavBuilder()
                                           .fmt(1, 1, 44100, 2, 16)
                                           .smpl(60, 0, {{10, 49, 0}})
                                           .data(WavBuilder::pcm16(ramp(100)))
                                           .build();
    auto zone = zoneWith(image);
    ASSERT_TRUE(zone->hasLoop());
    const void* bytes = nullptr;
    int32_t length = 0;
    bool valid = false;
    zone->getParameterData(SampleDataHolder::kDataKind, SampleDataHolder::kWaveDataIndex, bytes, length,
                           valid);
    ASSERT_TRUE(valid);
    ASSERT_EQ(length, int32_t(image.size()));
    EXPECT_EQ(
        std::vector<uint8_t>(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + length),
        image);
    // Moving the loop end later plays the recording there, not copied loop material.
    zone->loopEndPoint = 90.0f;
    // With the loop end moved from 49 to 90, frame 60 must read the recording's 60 * 100 = 6000,
    // not material copied in at the old loop end.
    EXPECT_NEAR(zone->readFrame(60, 61, 0.0f).left, 6000.0f / 32768.0f, 1e-6f);
}

// Each image repeats one frame four times, so reading frame 1 with fraction 0 has equal neighbours
// on both sides and the interpolation returns the decoded value exactly.
TEST(SampleDataHolderTest, DecodingPerFormat) {
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        float expected; // frame 1, left
    };
    auto image = [](uint16_t tag, uint16_t align, uint16_t bits, std::vector<uint8_t> frame) {
        std::vector<uint8_t> data;
        for (int i = 0; i < 4; ++i) data.insert(data.end(), frame.begin(), frame.end());
        return WavBuilder().fmt(tag, 1, 44100, align, bits).data(data).build();
    };
    // Copying the float's bytes builds a float-format frame in the host's byte order.
    const float half = 0.5f;
    uint8_t halfBytes[4];
    std::memcpy(halfBytes, &half, 4);
    // 16-bit divides by 32768, and 8-bit is unsigned around 0x80 over 128. 0xC00000 as 24-bit is
    // -2^22, giving -0.5, and 0x40000000 as 32-bit is 2^30, giving 0.5. Float is taken as is, but
    // infinity is read as 0.
    const Case cases[] = {
        {"16-bit 0x7FFF", image(1, 2, 16, {0xFF, 0x7F}), 32767.0f / 32768.0f},
        {"16-bit 0x8000", image(1, 2, 16, {0x00, 0x80}), -1.0f},
        {"8-bit 0x80 is the middle", image(1, 1, 8, {0x80}), 0.0f},
        {"8-bit 0xFF", image(1, 1, 8, {0xFF}), 127.0f / 128.0f},
        {"24-bit -2^22", image(1, 3, 24, {0x00, 0x00, 0xC0}), -0.5f},
        {"32-bit 2^30", image(1, 4, 32, {0x00, 0x00, 0x00, 0x40}), 0.5f},
        {"float 0.5", image(3, 4, 32, {halfBytes[0], halfBytes[1], halfBytes[2], halfBytes[3]}), 0.5f},
        {"float infinity plays silence", image(3, 4, 32, {0x00, 0x00, 0x80, 0x7F}), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto zone = zoneWith(c.image);
        const SampleDataHolder::Frame f = zone->readFrame(1, 2, 0.0f);
        EXPECT_FLOAT_EQ(f.left, c.expected);
        // Mono files feed the same sample to both channels.
        EXPECT_FLOAT_EQ(f.right, c.expected);
    }
}

// Every frame is written with the same pair, so reading frame 3 at fraction 0.3 must give the
// written values back. The 8-bit tolerance is one quantisation step of 1/128.
TEST(SampleDataHolderTest, StereoReadsTheSecondChannelAndWriteFrameRoundTrips) {
    const WaveSampleFormat formats[] = {WaveSampleFormat::unsigned8, WaveSampleFormat::signed16,
                                        WaveSampleFormat::signed24, WaveSampleFormat::signed32,
                                        WaveSampleFormat::float32};
    for (WaveSampleFormat format : formats) {
        const int32_t bytes = WaveImageReader::bytesPerSample(format);
        // Tag 3 marks float data and tag 1 integer PCM; block align and bit depth follow from the
        // sample size.
        const uint16_t tag = format == WaveSampleFormat::float32 ? 3 : 1;
        auto zone = zoneWith(WavBuilder()
                                 .fmt(tag, 2, 44100, uint16_t(2 * bytes), uint16_t(8 * bytes))
                                 .data(std::vector<uint8_t>(size_t(16 * bytes), 0))
                                 .build());
        ASSERT_EQ(zone->sampleFormat, format);
        // dataOffset points writeFrame at the first frame inside the wave image.
        uint8_t* data = zone->waveImage.get() + zone->dataOffset;
        for (int i = 0; i < 8; ++i) zone->writeFrame(i, data, 0.25f, -0.5f);
        const SampleDataHolder::Frame f = zone->readFrame(3, 4, 0.3f);
        const float tolerance = format == WaveSampleFormat::unsigned8 ? 1.0f / 128.0f : 1e-4f;
        EXPECT_NEAR(f.left, 0.25f, tolerance) << int(format);
        EXPECT_NEAR(f.right, -0.5f, tolerance) << int(format);
    }
}

TEST(SampleDataHolderTest, LoopFoldingEndsAndFarPositions) {
    // A ramp: frame k holds k * 100 / 32768, so every read says which frame it came from.
    auto zone = zoneWith(WavBuilder().fmt(1, 1, 44100, 2, 16).data(WavBuilder::pcm16(ramp(100))).build());
    const float unit = 100.0f / 32768.0f;
    // Without a loop: the cubic through a ramp is the ramp; the last frame repeats, past it reads 0.
    EXPECT_NEAR(zone->readFrame(50, 51, 0.5f).left, 50.5f * unit, 1e-6f);
    EXPECT_GT(zone->readFrame(98, 99, 0.0f).left, 0.0f) << "frame 98 still reads";
    // Frame 98 still reads, but frame 99 with its successor past the end reads 0, as do negative
    // frames.
    EXPECT_EQ(zone->readFrame(99, 100, 0.0f).left, 0.0f);
    EXPECT_EQ(zone->readFrame(-5, -4, 0.0f).left, 0.0f);
    // Loop [20, 60): E + 5 reads as S + 5, and so does a position a loop length further on, however far.
    zone->loopStartPoint = 20.0f;
    zone->loopEndPoint = 60.0f;
    ASSERT_TRUE(zone->hasLoop());
    // The loop [20, 60) is 40 frames long, so frame 65 = 60 + 5 folds to 20 + 5 = 25.
    EXPECT_NEAR(zone->readFrame(65, 66, 0.0f).left, 25.0f * unit, 1e-6f);
    // The position is 20 + 7 plus a whole number of 40-frame loops, far beyond 2^24 where a float
    // cannot separate neighbouring frames, yet it must still land on frame 27.
    const int64_t far = 20 + 40 * (int64_t(1) << 45) + 7;
    EXPECT_NEAR(zone->readFrame(far, far + 1, 0.0f).left, 27.0f * unit, 1e-6f);
    // Loop points set to nonsense never read outside the data (the sanitizer would tell).
    const float nonsense[][2] = {{-50.0f, 10.0f}, {-1e30f, 1e30f}, {NAN, 20.0f}, {90.0f, 1e9f}, {5.0f, 5.0f}};
    for (const auto& loop : nonsense) {
        zone->loopStartPoint = loop[0];
        zone->loopEndPoint = loop[1];
        for (int64_t n : {int64_t(-3), int64_t(0), int64_t(98), int64_t(1000), far}) {
            const float v = zone->readFrame(n, n + 1, 0.5f).left;
            EXPECT_TRUE(std::isfinite(v));
            EXPECT_LE(std::fabs(v), 1.5f);
        }
    }
}

TEST(SampleDataHolderTest, LoopSpeedIsKeptOnlyNearTheUnityNotesFrequency) {
    struct Case {
        float sampleNote;
        float loopEnd;
        float expectedSpeed;
    };
    // 44100 / (99 + 1) = 441 repetitions per second.
    const Case cases[] = {{69, 99, 0.5f}, {81, 99, 1.0f}, {57, 99, 1.0f}, {69, 0, 0.5f}, {0, 99, 0.5f}};
    for (const Case& c : cases) {
        SampleDataHolder zone;
        zone.waveSampleRate = 44100;
        zone.sampleNote = c.sampleNote;
        zone.loopStartPoint = 0.0f;
        zone.loopEndPoint = c.loopEnd;
        zone.loopSpeed = 0.5f;
        zone.computeLoopSpeed(false);
        EXPECT_EQ(zone.loopSpeed, c.expectedSpeed) << c.sampleNote << " " << c.loopEnd;
    }
}

TEST(SampleDataHolderTest, ASineOf440HertzEstimatesNote69) {
    std::vector<int16_t> sine;
    for (int i = 0; i < 44100; ++i)
        sine.push_back(int16_t(std::lrint(16000.0 * std::sin(2.0 * M_PI * 440.0 * i / 44100.0))));
    const std::vector<uint8_t> image =
        WavBuilder().fmt(1, 1, 44100, 2, 16).data(WavBuilder::pcm16(sine)).build();
    // The global switch is cleared only while this zone loads so its pitch is analysed, then set
    // back for the other tests.
    skipPitchAnalysis = false;
    auto zone = zoneWith(image);
    skipPitchAnalysis = true;
    // 440 Hz maps to note 69.
    EXPECT_EQ(zone->sampleNote, 69.0f);
    EXPECT_NEAR(zone->estimatePitch(0.75f), 440.0f, 440.0f * 0.01f);
    // Too short for the analysis window: the rate over the frame count.
    auto shortZone =
        zoneWith(WavBuilder().fmt(1, 1, 44100, 2, 16).data(WavBuilder::pcm16(ramp(441))).build());
    // 441 frames at 44100 Hz gives 44100 / 441 = 100 Hz.
    EXPECT_FLOAT_EQ(shortZone->estimatePitch(0.5f), 100.0f);
}

TEST(SampleDataHolderTest, LoudnessRisesSixDecibelsWithTwiceTheAmplitude) {
    auto sineZone = [](double amplitude) {
        std::vector<int16_t> sine;
        // 8820 frames is 0.2 s of a 1 kHz sine.
        for (int i = 0; i < 8820; ++i)
            sine.push_back(int16_t(std::lrint(amplitude * std::sin(2.0 * M_PI * 1000.0 * i / 44100.0))));
        return zoneWith(WavBuilder().fmt(1, 1, 44100, 2, 16).data(WavBuilder::pcm16(sine)).build());
    };
    const float quiet = sineZone(4000.0)->measureLoudness();
    const float loud = sineZone(8000.0)->measureLoudness();
    // Doubling the amplitude adds 20 * log10(2), about 6.02 dB.
    EXPECT_NEAR(loud - quiet, 6.02f, 0.1f);
}

TEST(SampleDataHolderTest, PathBlockRecordsOrLoadsAndAnswersTheRightPath) {
    SampleDataHolder zone;
    const char path[] = "/nonexistent/zone.wav";
    // Without notification the path is only recorded in storedPath; the length passed includes the
    // terminating NUL.
    zone.setParameterData(SampleDataHolder::kDataKind, SampleDataHolder::kPathIndex, path, sizeof(path),
                          false);
    EXPECT_EQ(zone.storedPath, path);
    EXPECT_TRUE(zone.wavePath.isEmpty());
    const void* bytes = nullptr;
    int32_t length = 0;
    bool valid = false;
    zone.getParameterData(SampleDataHolder::kDataKind, SampleDataHolder::kPathIndex, bytes, length, valid);
    EXPECT_TRUE(valid);
    EXPECT_STREQ(static_cast<const char*>(bytes), path);
    EXPECT_EQ(length, int32_t(sizeof(path)));
    // With notification the file is loaded; a missing one still becomes the wave path.
    const char other[] = "/nonexistent/other.wav";
    zone.setParameterData(SampleDataHolder::kDataKind, SampleDataHolder::kPathIndex, other, sizeof(other),
                          true);
    EXPECT_EQ(zone.wavePath, other);
    zone.getParameterData(SampleDataHolder::kDataKind, SampleDataHolder::kPathIndex, bytes, length, valid);
    EXPECT_STREQ(static_cast<const char*>(bytes), other);
    // No image: the wave data block is not answered.
    valid = false;
    zone.getParameterData(SampleDataHolder::kDataKind, SampleDataHolder::kWaveDataIndex, bytes, length,
                          valid);
    EXPECT_FALSE(valid);
}

TEST(SampleDataHolderTest, LightZonesSaveOnlyTheirPath) {
    SampleDataHolder zone;
    zone.storedPath = "a.wav";
    std::vector<uint8_t> blob;
    zone.writeState(blob);
    // 8 + 4 + 12 + 6 = 30 bytes: the name "Unnamed" with its NUL, a size field, one block header,
    // and "a.wav" with its NUL.
    EXPECT_EQ(blob.size(), 8u + 4u + 12u + 6u); // "Unnamed", size, one block header, "a.wav" and its NUL
}

TEST(SampleDataHolderTest, CopySettingsTakesRangesLoopAndEnvelopeOnly) {
    SampleDataHolder source, target;
    source.lowKey = 10;
    source.highKey = 20;
    source.loopEndPoint = 500;
    source.envelope.decayTime = 7;
    source.envelope.holdForLoop = 1;
    source.gain = 12;
    source.sampleNote = 40;
    // Key range, loop end and envelope fields are copied; gain stays 0, and sampleNote ends at 62
    // rather than the source's 40.
    target.copySettings(source);
    EXPECT_EQ(target.lowKey, 10);
    EXPECT_EQ(target.highKey, 20);
    EXPECT_EQ(target.loopEndPoint, 500);
    EXPECT_EQ(target.envelope.decayTime, 7);
    EXPECT_EQ(target.envelope.holdForLoop, 1);
    EXPECT_EQ(target.gain, 0);
    EXPECT_EQ(target.sampleNote, 62);
}

TEST(SampleDataHolderTest, TheClipboardsHoldTheDefaultsOfTheFirstZone) {
    SampleDataHolder first;
    first.q =
        3.0f; // after construction: the clipboards were filled by an earlier zone or by this one's defaults
    SampleDataHolder second;
    // The settings clipboard holds 37 values and the full clipboard 42.
    EXPECT_EQ(zoneSettingsClipboard().getLocalValues().size(), 37u);
    EXPECT_EQ(zoneFullClipboard().getLocalValues().size(), 42u);
    float q = 0.0f;
    bool valid = false;
    zoneSettingsClipboard().getParameter(SampleDataHolder::kSettingKind, nameHash("Q"), q, valid);
    EXPECT_TRUE(valid);
    // Q reads its default of 0.15, not the 3.0 set on the first zone after construction.
    EXPECT_FLOAT_EQ(q, 0.15f);
}

} // namespace
} // namespace TESK
