/*
 * Tests the operating-system helpers of the platform layer against the real system. They cover
 * launching programs without a shell, reading a bundle's resource folder and identifier, and
 * finding the module that holds an address. They also cover user folders derived from HOME, file
 * times in the 1904 epoch and a clock that never goes back. ScratchFolder gives a test a fresh
 * temporary folder and removes it, with everything in it, when the test ends.
 */
#include "platform/os/PlatformBundle.h"
#include "platform/os/PlatformClock.h"
#include "platform/os/PlatformFiles.h"
#include "platform/os/PlatformLaunch.h"
#include "platform/os/PlatformUser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace TESK {
namespace {

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tesk-platform-XXXXXX").string();
        // mkdtemp fills in the six X characters inside the buffer itself, so the pattern must be a
        // writable string.
        path = mkdtemp(pattern.data());
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    std::string path;
};

// Every argument reaches the program as it is: nothing in it is run by a shell.
TEST(PlatformLaunch, ArgumentsAreNeverInterpretedByAShell) {
    ScratchFolder folder;
    // A shell would create "injected" in the working folder, which is the scratch folder meanwhile.
    const std::filesystem::path previous = std::filesystem::current_path();
    // The old working folder is restored before the file checks, so later tests do not run inside
    // a folder that is about to be removed.
    std::filesystem::current_path(folder.path);
    const std::string hostile = "a \"b\" $(touch injected) `touch injected`; touch injected";
    // The whole hostile text is one argument, so touch must create a single file with exactly that
    // name.
    EXPECT_EQ(runProgram({"touch", hostile}), 0);
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::exists(folder.path + "/" + hostile));
    EXPECT_FALSE(std::filesystem::exists(folder.path + "/injected"));
    // A program that runs gives its exit status; -1 marks a program that cannot be started, or an
    // empty argument list.
    EXPECT_EQ(runProgram({"false"}), 1);
    EXPECT_EQ(runProgram({"no-such-program-anywhere"}), -1);
    EXPECT_EQ(runProgram({}), -1);
}

TEST(PlatformBundle, ReadsResourcePathAndIdentifier) {
    ScratchFolder folder;
    const std::string bundle = folder.path + "/P.vst";
    EXPECT_TRUE(readPlatformBundle(bundle).resourcePath.empty());
    std::filesystem::create_directories(bundle + "/Contents");
    // Once Contents exists, the resource path is Contents/Resources even though that folder was
    // never created.
    EXPECT_EQ(readPlatformBundle(bundle).resourcePath, bundle + "/Contents/Resources");
    EXPECT_EQ(readPlatformBundle(bundle).identifier, "");
    // The line without blanks around the equals sign does not yield the identifier; only the
    // spaced line gives a.b.c.
    std::ofstream(bundle + "/Contents/Info.txt")
        << "Other = x\nBundleIdentifier=missing blanks\nBundleIdentifier = a.b.c\n";
    EXPECT_EQ(readPlatformBundle(bundle).identifier, "a.b.c");
    EXPECT_TRUE(readPlatformBundle("").resourcePath.empty());
}

TEST(PlatformBundle, ModulePathOfThisProgram) {
    static const int anchor = 0;
    // A static in the test binary must map back to the running executable, compared through
    // /proc/self/exe with links resolved.
    const std::string path = modulePathContaining(&anchor);
    EXPECT_EQ(path, std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_TRUE(modulePathContaining(nullptr).empty());
}

TEST(PlatformUser, FoldersFollowHome) {
    const char* old = std::getenv("HOME");
    const std::string previous = old != nullptr ? old : "";
    setenv("HOME", "/some/home", 1);
    // With HOME set to /some/home, the folders are /some/home/Library and /some/home/.config.
    EXPECT_EQ(userLibraryFolder(), "/some/home/Library");
    EXPECT_EQ(userConfigFolder(), "/some/home/.config");
    unsetenv("HOME");
    EXPECT_FALSE(userHomeFolder().empty()) << "the password database knows the home folder";
    // HOME is put back only if it was set before; otherwise it stays unset.
    if (old != nullptr) setenv("HOME", previous.c_str(), 1);
    EXPECT_FALSE(currentUserName().empty());
}

TEST(PlatformFiles, DatesAreInThe1904Epoch) {
    ScratchFolder folder;
    const std::string file = folder.path + "/f";
    std::ofstream(file) << "x";
    // With the file time at the Unix epoch, the answer is the plain offset between the epochs:
    // 24107 days, or 2,082,844,800 seconds.
    const timespec times[2] = {{0, 0}, {0, 0}}; // 1970-01-01
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    int64_t seconds = -1;
    ASSERT_TRUE(fileModificationSeconds1904(file.c_str(), &seconds));
    // 66 years, 17 of them leap years, between the two epochs.
    EXPECT_EQ(seconds, (66 * 365 + 17) * 86400LL);
    EXPECT_FALSE(fileModificationSeconds1904((folder.path + "/missing").c_str(), &seconds));
}

TEST(PlatformClock, NeverGoesBack) {
    uint64_t last = monotonicMilliseconds();
    for (int i = 0; i < 1000; ++i) {
        const uint64_t now = monotonicMilliseconds();
        ASSERT_GE(now, last);
        last = now;
    }
    // Zero and negative durations are only checked to return.
    sleepMilliseconds(0);
    sleepMilliseconds(-5);
}

} // namespace
} // namespace TESK
