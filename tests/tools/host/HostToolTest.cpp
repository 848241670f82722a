/*
 * End-to-end tests of the tesk-host command-line tool. Each test runs the built binary as a child
 * process with an argument list, and captures its stdout and stderr through files in a fresh
 * per-test folder. Inputs come from writeInput as a fixed pseudo-random signal saved with
 * AudioFile. Outputs are read back with AudioFile and compared sample by sample against the test
 * gain plug-in's rule: out = in × 2 × gain value. Exit status 1 means the tool could not do a job
 * it understood. Status 2 means the command line itself was wrong. Messages are matched as
 * substrings of the printed text.
 */
#include "tools/host/audio/AudioFile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TESK {
namespace {

namespace fs = std::filesystem;

struct RunResult {
    // Stays -1 when the fork fails, waitpid fails, or the child ends on a signal.
    int status = -1; // exit status, or -1 when the host did not exit normally
    std::string out, err;
};

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the real tesk-host binary, as a user would, and collects what it printed.
class HostToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel test processes and separate tests from
        // sharing a folder.
        dir = fs::temp_directory_path() / ("tesk_host_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an earlier crashed run left behind, so each test starts empty.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path file(const std::string& name) const { return dir / name; }

    // Forks and execs the binary with the given arguments, waits for it, then reads both captured
    // streams back as text.
    RunResult run(const std::vector<std::string>& args) const {
        std::vector<std::string> all = {TESK_HOST_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // These pointers refer into `all`. It stays alive in the child until execv, because
        // nothing returns from this frame before then.
        for (auto& a : all) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const fs::path outPath = dir / "stdout.txt", errPath = dir / "stderr.txt";
        const pid_t child = fork();
        // Inside the child, stdout and stderr are replaced with the capture files, truncated so
        // that an earlier run's text is not kept.
        if (child == 0) {
            const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // _exit leaves without running the parent's exit handlers or flushing its copied stdio
            // buffers. Status 127 marks a failed setup.
            if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
            execv(argv[0], argv.data());
            // This line runs only when execv failed to start the binary.
            _exit(127);
        }
        RunResult result;
        int status = 0;
        if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        result.out = readText(outPath);
        result.err = readText(errPath);
        return result;
    }

    // A stereo float or mono 16-bit test signal from a fixed linear congruential sequence.
    std::string writeInput(const std::string& name, int channels, AudioFile::Format format,
                           std::size_t frames) const {
        AudioFile wav;
        wav.sampleRate = 48000;
        wav.channels = channels;
        wav.format = format;
        std::uint32_t state = 12345;
        // Samples are interleaved, so a stereo file of 1000 frames draws 2000 values.
        for (std::size_t i = 0; i < frames * std::size_t(channels); ++i) {
            state = state * 1664525u + 1013904223u;
            // The top 16 bits minus 32768 lie in -32768..32767. Dividing by 32768 maps them to
            // [-1, 1), and the 0.9 factor keeps every value inside full scale. For example, 0
            // gives -1.0 and then -0.9.
            const float value = static_cast<float>(static_cast<std::int32_t>(state >> 16) - 32768) / 32768.0f;
            wav.samples.push_back(value * 0.9f);
        }
        if (format == AudioFile::Format::pcm16) // keep the values the file can hold exactly
            for (float& s : wav.samples) s = static_cast<float>(static_cast<int>(s * 32768.0f)) / 32768.0f;
        std::string error;
        EXPECT_TRUE(wav.save(file(name).string(), error)) << error;
        return file(name).string();
    }

    AudioFile readOutput(const std::string& name) const {
        AudioFile wav;
        std::string error;
        EXPECT_TRUE(AudioFile::load(file(name).string(), wav, error)) << error;
        return wav;
    }

    fs::path dir;
};

// Gain 0.5 is exact in floating point, so the output must equal the input scaled, at every block size.
TEST_F(HostToolTest, RendersThroughTheModuleAtEveryBlockSize) {
    const std::string in = writeInput("in.wav", 2, AudioFile::Format::float32, 1000);
    AudioFile source;
    std::string error;
    ASSERT_TRUE(AudioFile::load(in, source, error)) << error;
    // The sizes cover single-frame blocks, a size that does not divide 1000, one block for the
    // whole file, and a block longer than the file.
    for (int block : {1, 64, 333, 1000, 8192}) {
        const std::string out = file("out" + std::to_string(block) + ".wav").string();
        // Parameter 0 is given by index here. 0.25 gives a gain factor of 2 × 0.25 = 0.5, and
        // scaling by 0.5 in float is exact.
        const RunResult r = run({"-b", std::to_string(block), "-p", "0=0.25", TESK_GAIN_PLUGIN, in, out});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("Rendered:   1000 frames at 48000 Hz"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("0 non-finite"), std::string::npos) << r.out;
        const AudioFile wav = readOutput("out" + std::to_string(block) + ".wav");
        EXPECT_EQ(wav.format, AudioFile::Format::float32);
        EXPECT_EQ(wav.sampleRate, 48000u);
        ASSERT_EQ(wav.channels, 2);
        ASSERT_EQ(wav.samples.size(), source.samples.size()) << "block " << block;
        for (std::size_t i = 0; i < wav.samples.size(); ++i)
            ASSERT_EQ(wav.samples[i], source.samples[i] * 0.5f) << "block " << block << " sample " << i;
    }
}

// A mono file feeds both inputs; the output keeps the input's 16-bit format. Parameters by name.
TEST_F(HostToolTest, MonoSixteenBitInputAndParameterNames) {
    const std::string in = writeInput("mono.wav", 1, AudioFile::Format::pcm16, 300);
    AudioFile source;
    std::string error;
    ASSERT_TRUE(AudioFile::load(in, source, error)) << error;
    // Gain 0.5 is unity, so each mono sample should appear unchanged on both output channels.
    const RunResult r = run({"-p", "Gain=0.5", TESK_GAIN_PLUGIN, in, file("out.wav").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const AudioFile wav = readOutput("out.wav");
    EXPECT_EQ(wav.format, AudioFile::Format::pcm16);
    ASSERT_EQ(wav.channels, 2);
    ASSERT_EQ(wav.frames(), 300u);
    for (std::size_t i = 0; i < 300; ++i) {
        // In interleaved stereo, frame i sits at 2i for left and 2i + 1 for right.
        ASSERT_EQ(wav.samples[2 * i], source.samples[i]) << i;
        ASSERT_EQ(wav.samples[2 * i + 1], source.samples[i]) << i;
    }
    // The same with float output asked for.
    ASSERT_EQ(run({"--float", TESK_GAIN_PLUGIN, in, file("f.wav").string()}).status, 0);
    EXPECT_EQ(readOutput("f.wav").format, AudioFile::Format::float32);
}

// Any file the library reads is an input, and the plug-in may run at another rate than the file's.
TEST_F(HostToolTest, OtherFileTypesAndAChosenSampleRate) {
    const std::string flac = file("in.flac").string();
    std::vector<int> written;
    {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
        SNDFILE* sound = sf_open(flac.c_str(), SFM_WRITE, &info);
        ASSERT_NE(sound, nullptr) << sf_strerror(nullptr);
        // (i × 7919) mod 16000001 − 8000000 stays within ±8,000,000. That fits in 24 bits, below
        // 2^23 = 8388608. Multiplying by 256 puts the 24-bit value in the top bits of a 32-bit
        // int, as sf_writef_int expects.
        for (int i = 0; i < 400; ++i) written.push_back(((i * 7919) % 16000001 - 8000000) * 256);
        ASSERT_EQ(sf_writef_int(sound, written.data(), 200), 200);
        sf_close(sound);
    }
    // The plug-in runs at 96 kHz while the file is at 44.1 kHz. The output keeps all 200 frames
    // and is labelled 96000, so no resampling happens.
    const RunResult r =
        run({"-r", "96000", "-p", "Gain=0.5", TESK_GAIN_PLUGIN, flac, file("out.wav").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Rendered:   200 frames at 96000 Hz"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the input is at 44100 Hz"), std::string::npos) << r.out;
    const AudioFile wav = readOutput("out.wav");
    EXPECT_EQ(wav.sampleRate, 96000u);
    EXPECT_EQ(wav.format, AudioFile::Format::pcm24);
    ASSERT_EQ(wav.samples.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i)
        ASSERT_EQ(wav.samples[i], static_cast<float>(written[i] / 256) / 8388608.0f) << i;
}

TEST_F(HostToolTest, StateChunksSaveAndRestore) {
    const std::string chunk = file("state.bin").string();
    // With no audio files, the tool only sets the parameter and saves the chunk. 12 bytes is the
    // tag plus two floats.
    const RunResult saved = run({"-p", "Gain=0.125", "--save-chunk", chunk, TESK_GAIN_PLUGIN});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(fs::file_size(chunk), 12u);

    const std::string in = writeInput("in.wav", 2, AudioFile::Format::float32, 64);
    AudioFile source;
    std::string error;
    ASSERT_TRUE(AudioFile::load(in, source, error)) << error;
    // The restored gain of 0.125 gives a factor of 2 × 0.125 = 0.25. The printed listing must show
    // 0.125000.
    const RunResult loaded =
        run({"--load-chunk", chunk, "-i", TESK_GAIN_PLUGIN, in, file("out.wav").string()});
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_NE(loaded.out.find("0.125000"), std::string::npos) << loaded.out;
    const AudioFile wav = readOutput("out.wav");
    ASSERT_EQ(wav.samples.size(), source.samples.size());
    for (std::size_t i = 0; i < wav.samples.size(); ++i)
        ASSERT_EQ(wav.samples[i], source.samples[i] * 0.25f) << i;

    // A chunk the plug-in refuses is an error, not a silent default.
    std::ofstream(file("bad.bin"), std::ios::binary) << "TGN";
    // The 3-byte file fails the plug-in's 12-byte check. The tool must exit 1 instead of rendering
    // with defaults.
    const RunResult refused = run({"--load-chunk", file("bad.bin").string(), TESK_GAIN_PLUGIN});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("did not accept"), std::string::npos) << refused.err;
}

// The probe parameter turns the host's time info into audio: left = tempo / 1000, right = playing.
TEST_F(HostToolTest, TempoAndTransportReachThePlugin) {
    const std::string in = writeInput("in.wav", 2, AudioFile::Format::float32, 200);
    struct Case {
        std::vector<std::string> options;
        float left, right;
    } cases[] = {
        {{}, 0.12f, 1.0f},
        {{"--tempo", "90"}, 0.09f, 1.0f},
        {{"--tempo", "174.5", "--stopped"}, 0.1745f, -1.0f},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        for (const char* a : {"-b", "64", "-p", "Probe=1", TESK_GAIN_PLUGIN}) args.push_back(a);
        args.push_back(in);
        args.push_back(file("out.wav").string());
        const RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const AudioFile wav = readOutput("out.wav");
        ASSERT_EQ(wav.frames(), 200u);
        for (std::size_t i = 0; i < 200; ++i) {
            // tempo / 1000 in float need not equal the literal exactly, so the left channel is
            // compared within float tolerance. ±1 is exact.
            ASSERT_FLOAT_EQ(wav.samples[2 * i], c.left) << i;
            ASSERT_EQ(wav.samples[2 * i + 1], c.right) << i;
        }
    }
}

TEST_F(HostToolTest, PrintsIdentityAndParameters) {
    const RunResult r = run({TESK_GAIN_PLUGIN}); // a module alone: its identity
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* expected :
         {"Effect:     Test Gain\n", "Vendor:     TESK tests\n", "Product:    Test Gain Module\n",
          "Version:    7\n", "Unique id:  'TsGn' (0x5473476E)\n", "Category:   effect (1)\n",
          "Audio:      2 in, 2 out, latency 0 frames\n", "Flags:      replacing chunks\n", "Parameters: 2\n",
          "    0  Gain     0.500000  0.50 x2\n", "    1  Probe    0.000000"})
        EXPECT_NE(r.out.find(expected), std::string::npos) << "missing '" << expected << "' in\n" << r.out;
}

TEST_F(HostToolTest, FailuresAreReportedWithAReason) {
    // The input is a real audio file, so the cases fail only for the reason each one names.
    const std::string in = writeInput("in.wav", 1, AudioFile::Format::float32, 10);
    std::ofstream(file("garbage.wav"), std::ios::binary) << "this is no audio file";
    const std::string out = file("out.wav").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{file("missing.so").string()}, 1, "cannot load"},
        {{in}, 1, "cannot load"},
        {{TESK_BAD_MAGIC_PLUGIN}, 1, "wrong magic"},
        {{TESK_GAIN_PLUGIN, file("missing.wav").string(), out}, 1, "cannot read"},
        {{TESK_GAIN_PLUGIN, file("garbage.wav").string(), out}, 1, "cannot read"},
        {{TESK_GAIN_PLUGIN, in, file("no/folder/out.wav").string()}, 1, "cannot create"},
        {{"-p", "2=0.5", TESK_GAIN_PLUGIN}, 1, "out of range"},
        {{"-p", "Volume=0.5", TESK_GAIN_PLUGIN}, 1, "no parameter named 'Volume'"},
        {{"--load-chunk", file("missing.bin").string(), TESK_GAIN_PLUGIN}, 1, "cannot open"},
        {{"-p", "0=1.5", TESK_GAIN_PLUGIN}, 2, "VALUE from 0 to 1"},
        {{"-p", "0=nan", TESK_GAIN_PLUGIN}, 2, "VALUE from 0 to 1"},
        {{"-b", "0", TESK_GAIN_PLUGIN}, 2, "block size"},
        {{"-b", "12x", TESK_GAIN_PLUGIN}, 2, "block size"},
        {{"--tempo", "0", TESK_GAIN_PLUGIN}, 2, "tempo"},
        {{"-r", "4000", TESK_GAIN_PLUGIN}, 2, "sample rate"},
        {{"--sample-rate", "48k", TESK_GAIN_PLUGIN}, 2, "sample rate"},
        {{"--editor-png", file("e.png").string(), TESK_GAIN_PLUGIN}, 1, "has no editor"},
        {{"--gui-ticks", "-1", TESK_GAIN_PLUGIN}, 2, "GUI ticks"},
        {{"--gui-ticks", "100001", TESK_GAIN_PLUGIN}, 2, "GUI ticks"},
        {{"--frobnicate", TESK_GAIN_PLUGIN}, 2, "unknown option"},
        {{TESK_GAIN_PLUGIN, in}, 2, "an input and an output"},
        {{}, 2, "no module"},
        {{"-b"}, 2, "needs a value"},
    };
    for (const auto& c : cases) {
        const RunResult r = run(c.args);
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        EXPECT_EQ(r.status, c.status) << shown << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << "\n" << r.err;
        // No failing case may leave an output file, including the cases that stopped after a valid
        // input was read.
        EXPECT_FALSE(fs::exists(out)) << shown;
    }
    const RunResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: tesk-host"), std::string::npos);
}

TEST_F(HostToolTest, ChecksWhereItWritesBeforeRendering) {
    const std::string in = writeInput("in.wav", 2, AudioFile::Format::float32, 100);
    const std::string before = readText(in);
    // The tool must refuse before the input is touched. The byte comparison below checks that it
    // is unchanged.
    const RunResult overInput = run({TESK_GAIN_PLUGIN, in, in});
    EXPECT_EQ(overInput.status, 1);
    EXPECT_NE(overInput.err.find("refusing to write over the input"), std::string::npos) << overInput.err;
    EXPECT_EQ(readText(in), before);

    // The folder must exist so that sub/.. resolves back to dir. The second path then names the
    // input by a different spelling, and it must be refused too.
    fs::create_directory(file("sub"));
    const RunResult throughLink = run({TESK_GAIN_PLUGIN, in, (dir / "sub" / ".." / "in.wav").string()});
    EXPECT_EQ(throughLink.status, 1);
    EXPECT_EQ(readText(in), before);

    const std::string out = file("out.wav").string();
    const RunResult badChunk =
        run({"--save-chunk", file("no/folder/state.bin").string(), TESK_GAIN_PLUGIN, in, out});
    EXPECT_EQ(badChunk.status, 1);
    EXPECT_NE(badChunk.err.find("cannot create"), std::string::npos) << badChunk.err;
    EXPECT_FALSE(fs::exists(out)); // nothing rendered before the check failed
    const RunResult intoFolder = run({TESK_GAIN_PLUGIN, in, dir.string()});
    EXPECT_EQ(intoFolder.status, 1);
    EXPECT_NE(intoFolder.err.find("is a folder"), std::string::npos) << intoFolder.err;
}

TEST_F(HostToolTest, TailSilentOutputAndDroppedChannels) {
    // The tail of 0.5 s at 48 kHz is 24000 frames, so the output has 4800 + 24000 = 28800 frames.
    const std::string in = writeInput("in.wav", 2, AudioFile::Format::float32, 4800); // 0.1 s at 48 kHz
    const RunResult tail =
        run({"--tail", "0.5", "-p", "Gain=0.5", TESK_GAIN_PLUGIN, in, file("out.wav").string()});
    ASSERT_EQ(tail.status, 0) << tail.err;
    const AudioFile out = readOutput("out.wav");
    EXPECT_EQ(out.frames(), 4800u + 24000u);
    EXPECT_NE(tail.out.find("Tail:       24000 frames"), std::string::npos) << tail.out;
    EXPECT_EQ(tail.err.find("silent"), std::string::npos);

    // Gain 0 turns a non-silent input into silence. The tool warns on stderr but still exits 0.
    const RunResult silent = run({"-p", "Gain=0", TESK_GAIN_PLUGIN, in, file("silent.wav").string()});
    ASSERT_EQ(silent.status, 0) << silent.err;
    EXPECT_NE(silent.err.find("the input has signal but the output is silent"), std::string::npos)
        << silent.err;

    const std::string wide = writeInput("wide.wav", 3, AudioFile::Format::float32, 100);
    // A three-channel input still renders with exit 0, and stdout says one channel was dropped.
    const RunResult dropped = run({TESK_GAIN_PLUGIN, wide, file("two.wav").string()});
    ASSERT_EQ(dropped.status, 0) << dropped.err;
    EXPECT_NE(dropped.out.find("the input has 3 channels; the plug-in takes 2"), std::string::npos)
        << dropped.out;

    // A negative tail is a command-line error, so the status is 2.
    EXPECT_EQ(run({"--tail", "-1", TESK_GAIN_PLUGIN}).status, 2);
}

// The engine's own module in bundles a user might make by hand: the host says why no plug-in starts.
TEST_F(HostToolTest, SaysWhyTheEnginesModuleRefusesToStart) {
    const fs::path engine = TESK_ENGINE_MODULE;
    // The example script is expected two folders above the engine module, under Resources.
    const fs::path exampleScript = engine.parent_path().parent_path() / "Resources" / "TeskExample.tvm";
    auto bundle = [&](const std::string& name) {
        // Each hand-made bundle copies the engine module into
        // Name.vst/Contents/x86_64-linux/Name.so. The caller decides what goes into Resources.
        const fs::path contents = dir / (name + ".vst") / "Contents";
        fs::create_directories(contents / "x86_64-linux");
        fs::copy_file(engine, contents / "x86_64-linux" / (name + ".so"));
        return contents;
    };
    struct Case {
        const char* what;
        std::string module;
        int status;
        std::string message;
    };
    fs::create_directories(dir / "loose");
    fs::copy_file(engine, dir / "loose" / "Loose.so");
    const fs::path noScript = bundle("NoScript");
    fs::create_directories(noScript / "Resources");
    const fs::path emptyScript = bundle("EmptyScript");
    fs::create_directories(emptyScript / "Resources");
    // Creates a zero-byte script file.
    std::ofstream(emptyScript / "Resources" / "Empty.tvm").close();
    const fs::path twoScripts = bundle("TwoScripts");
    fs::create_directories(twoScripts / "Resources");
    fs::copy_file(exampleScript, twoScripts / "Resources" / "A.tvm");
    fs::copy_file(exampleScript, twoScripts / "Resources" / "B.tvm");
    // Only the two-script case exits 0. There the host still succeeds, and the message counting
    // the scripts is checked in stdout and stderr together.
    const std::vector<Case> cases = {
        {"outside a bundle", (dir / "loose" / "Loose.so").string(), 1, "not inside a plug-in bundle"},
        {"no script", (noScript / "x86_64-linux" / "NoScript.so").string(), 1, "there is no script in"},
        {"an empty script", (emptyScript / "x86_64-linux" / "EmptyScript.so").string(), 1, "is empty"},
        {"two scripts", (twoScripts / "x86_64-linux" / "TwoScripts.so").string(), 0,
         "2 scripts in " + (twoScripts / "Resources").string()},
    };
    // The sanitizer runtime keeps a few blocks for a module that is unloaded after refusing to start; they
    // are the runtime's, not the engine's, so leak checking is off for these runs only.
    const char* options = std::getenv("ASAN_OPTIONS");
    const std::string saved = options != nullptr ? options : "";
    // The child inherits this environment through execv. Appending keeps any options already set.
    setenv("ASAN_OPTIONS", (saved + ":detect_leaks=0").c_str(), 1);
    for (const Case& c : cases) {
        const RunResult r = run({c.module});
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << c.what << "\n" << r.out << r.err;
    }
    // Puts the variable back exactly as it was, or removes it, so later tests run with leak
    // checking as before.
    if (options != nullptr)
        setenv("ASAN_OPTIONS", saved.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
}

} // namespace
} // namespace TESK
