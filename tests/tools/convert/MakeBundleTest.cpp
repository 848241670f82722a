#include "tests/core/os/OsTestSupport.h"
#include "tools/host/audio/AudioFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace TESK {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a shell command line with this test's module and converter; answers its exit status.
int shell(const std::string& command) {
    const std::string line = std::string("TESK_MODULE='") + TESK_ENGINE_MODULE + "' TESK_CONVERT='" +
                             TESK_CONVERT_BINARY + "' " + command;
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A user's new plug-in, from a script to a bundle a host renders through, in one command.
TEST(MakeBundle, BuildsABundleAHostRendersAndGivesEachItsOwnIdentifier) {
    TemporaryFolder folder;
    const fs::path work = folder.path();
    std::ofstream(work / "halver.txt") << "SetExportFilename(Halver)\n"
                                          "SetVSTSettings(Halver, Halver, Me, 1, HALF, 0)\n"
                                          "SetCurrentEffectPath(0)\n"
                                          "Gain1(-6)\n"; // dB
    std::ofstream(work / "quieter.txt") << "SetVSTSettings(Quieter, Quiet, Me, 1, QUIE, 0)\n"
                                           "Gain1(-12)\n";
    const fs::path out = work / "bundles";
    ASSERT_EQ(shell(std::string(TESK_MAKE_BUNDLE) + " '" + (work / "halver.txt").string() + "' '" +
                    out.string() + "' > '" + (work / "made.txt").string() + "'"),
              0);
    ASSERT_EQ(shell(std::string(TESK_MAKE_BUNDLE) + " '" + (work / "quieter.txt").string() + "' '" +
                    out.string() + "' > /dev/null"),
              0);
    const fs::path halver = out / "Halver.vst";
    EXPECT_NE(readText(work / "made.txt").find(halver.string()), std::string::npos);
    EXPECT_TRUE(fs::exists(halver / "Contents" / "x86_64-linux" / "Halver.so"));
    EXPECT_TRUE(fs::exists(halver / "Contents" / "Resources" / "Halver.tvm"));
    // The scrambled script has the mode of any file the script writes itself (its Info.txt), which other
    // users' hosts can read once the bundle is shared.
    EXPECT_EQ(int(fs::status(halver / "Contents" / "Resources" / "Halver.tvm").permissions()),
              int(fs::status(halver / "Contents" / "Info.txt").permissions()));
    // Every bundle carries the build's font pack, or no default text of its editor would show.
    const fs::path fontPack =
        fs::path(TESK_ENGINE_MODULE).parent_path().parent_path() / "Resources" / "Fonts.dat";
    const std::string fonts = readText(fontPack);
    EXPECT_FALSE(fonts.empty()) << fontPack;
    EXPECT_EQ(readText(halver / "Contents" / "Resources" / "Fonts.dat"), fonts);
    EXPECT_EQ(readText(out / "quieter.vst" / "Contents" / "Resources" / "Fonts.dat"), fonts);
    const std::string first = readText(halver / "Contents" / "Info.txt");
    const std::string second = readText(out / "quieter.vst" / "Contents" / "Info.txt");
    EXPECT_EQ(first.rfind("BundleIdentifier = org.tesk.plugin.Halver.", 0), 0u) << first;
    EXPECT_NE(first, second);

    AudioFile input;
    input.sampleRate = 48000;
    input.channels = 2;
    for (int i = 0; i < 4800; ++i) {
        const float s = 0.5f * std::sin(0.05f * static_cast<float>(i));
        input.samples.push_back(s);
        input.samples.push_back(s);
    }
    std::string error;
    ASSERT_TRUE(input.save((work / "in.wav").string(), error)) << error;
    ASSERT_EQ(shell(std::string(TESK_HOST_BINARY) + " '" +
                    (halver / "Contents" / "x86_64-linux" / "Halver.so").string() + "' '" +
                    (work / "in.wav").string() + "' '" + (work / "out.wav").string() + "' > /dev/null"),
              0);
    AudioFile output;
    ASSERT_TRUE(AudioFile::load((work / "out.wav").string(), output, error)) << error;
    ASSERT_EQ(output.samples.size(), input.samples.size());
    double largestError = 0.0;
    for (size_t i = 0; i < input.samples.size(); ++i)
        largestError = std::max(largestError, std::fabs(double(output.samples[i]) -
                                                        std::pow(10.0, -6.0 / 20.0) * input.samples[i]));
    EXPECT_LT(largestError, 1e-5); // the bundle's own script, not the example, made this sound
}

} // namespace
} // namespace TESK
