/*
 * Unit tests of AudioFile's save and load. Each one saves a file into a fresh per-test folder and
 * reads it back. Integer formats must return every value they can represent exactly. They must
 * round out-of-step values to the nearest step, clip values past full scale, and write non-numbers
 * as zero. Float files must return every sample bit for bit. Unreadable or unwritable files must
 * fail with a message and leave the destination object untouched.
 */
#include "tools/host/audio/AudioFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace TESK {
namespace {

namespace fs = std::filesystem;

class AudioFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tesk_audio_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Every call overwrites the same round.wav, so each round trip reads only what that call
    // saved.
    AudioFile roundTrip(const AudioFile& file) {
        const std::string path = (dir / "round.wav").string();
        std::string error;
        EXPECT_TRUE(file.save(path, error)) << error;
        AudioFile back;
        EXPECT_TRUE(AudioFile::load(path, back, error)) << error;
        return back;
    }

    fs::path dir;
};

// Every value an integer file can hold comes back as it was; what it cannot hold is rounded, clipped or,
// when it is no number, written as silence.
TEST_F(AudioFileTest, IntegerFormatsKeepWhatTheyCanHoldAndClipTheRest) {
    struct Case {
        AudioFile::Format format;
        double fullScale;
    } cases[] = {{AudioFile::Format::pcm16, 32768.0}, {AudioFile::Format::pcm24, 8388608.0}};
    for (const Case& c : cases) {
        // step is one integer step. top is the largest positive value, e.g. 32767 / 32768 for
        // 16-bit.
        const auto step = static_cast<float>(1.0 / c.fullScale);
        const float top = static_cast<float>((c.fullScale - 1.0) / c.fullScale);
        AudioFile file;
        file.sampleRate = 22050;
        file.channels = 2;
        file.format = c.format;
        // Values map as follows. 1.5 clips to top, and -7 clips to -1. NAN and INFINITY both
        // become 0. 0.4 step rounds down to 0, and 0.6 step rounds up to one step.
        file.samples = {-1.0f, top,   0.0f, step,     -step,       0.25f,
                        1.5f,  -7.0f, NAN,  INFINITY, 0.4f * step, 0.6f * step};
        const AudioFile back = roundTrip(file);
        EXPECT_EQ(back.sampleRate, 22050u);
        EXPECT_EQ(back.channels, 2);
        EXPECT_EQ(back.format, c.format);
        const std::vector<float> expected = {-1.0f, top,   0.0f, step, -step, 0.25f,
                                             top,   -1.0f, 0.0f, 0.0f, 0.0f,  step};
        EXPECT_EQ(back.samples, expected) << "full scale " << c.fullScale;
    }
}

TEST_F(AudioFileTest, FloatFilesKeepEverySampleAsItIs) {
    AudioFile file;
    file.sampleRate = 192000;
    file.channels = 1;
    file.format = AudioFile::Format::float32;
    // Values past ±1 and very small magnitudes must survive unchanged in float32.
    file.samples = {0.1f, -3.5f, 1e-30f, 2.0f};
    const AudioFile back = roundTrip(file);
    EXPECT_EQ(back.format, AudioFile::Format::float32);
    EXPECT_EQ(back.sampleRate, 192000u);
    EXPECT_EQ(back.samples, file.samples);
}

TEST_F(AudioFileTest, FilesThatAreNoAudioAreRefusedWithAReason) {
    // The text begins like a WAV header, so refusing it takes more than a check of the first
    // bytes.
    std::ofstream(dir / "text.wav", std::ios::binary) << "RIFF....WAVEfmt this is no audio";
    AudioFile out;
    out.sampleRate = 1234;
    std::string error;
    EXPECT_FALSE(AudioFile::load((dir / "text.wav").string(), out, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
    // A failed load must leave the destination object untouched, including fields it would have
    // set.
    EXPECT_EQ(out.sampleRate, 1234u); // untouched
    EXPECT_FALSE(AudioFile::load((dir / "missing.wav").string(), out, error));

    AudioFile none;
    // A file with zero channels cannot be saved.
    none.channels = 0;
    EXPECT_FALSE(none.save((dir / "none.wav").string(), error));
    AudioFile somewhere;
    EXPECT_FALSE(somewhere.save((dir / "no" / "folder.wav").string(), error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

} // namespace
} // namespace TESK
