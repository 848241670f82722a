/*
 * Exercises MacOS, the operating-system layer, directly: integer-numbered critical sections, file
 * listing and dates, loading files into memory and releasing them, threads, the clock, memory
 * figures, and the calls that would show windows or open files, checked through their log and
 * stderr output. Where an event must happen the tests wait with a deadline, and only where it must
 * not do they use a short fixed sleep. Loaded files stay recorded in loadedFiles and mappedLengths
 * until releaseWholeFile or destruction, which several tests inspect directly.
 */
#include "core/os/MacOS.h"

#include "tests/core/os/OsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace TESK {
namespace {

// Holds section `held` and lets another thread try section `probe`. A thread that is not excluded gets in
// however loaded the machine is (we wait for it); one that is excluded must still be outside after a while.
void expectExclusion(MacOS& os, int32_t held, int32_t probe, bool excluded) {
    // The section is held before the other thread starts, so its attempt to enter always meets a
    // held section.
    os.enterCriticalSection(held);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        os.enterCriticalSection(probe);
        entered = true;
        os.leaveCriticalSection(probe);
    });
    if (excluded) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Only the held section can keep the other thread out during these 50 ms.
        EXPECT_FALSE(entered) << held << " and " << probe << " should be one section";
    } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!entered && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(entered) << held << " and " << probe << " should be different sections";
    }
    // Leaving before join is required when excluded: the other thread is waiting to enter, and
    // join would otherwise never return.
    os.leaveCriticalSection(held);
    other.join();
}

TEST(MacOSSections, NumbersMapModulo27AndNegativesToZero) {
    MacOS os;
    struct Case {
        int32_t held, probe;
        bool same;
    };
    // -5 maps to 0 like 0 itself; 27 mod 27 is 0; 53 mod 27 is 26; 35 mod 27 is 8; while 0 and 1,
    // and 24 and 8, stay apart.
    const Case cases[] = {{-5, 0, true}, {27, 0, true}, {26, 53, true},
                          {8, 35, true}, {0, 1, false}, {24, 8, false}};
    for (const Case& c : cases) expectExclusion(os, c.held, c.probe, c.same);
}

TEST(MacOSSections, HolderMayReenter) {
    MacOS os;
    // 17 is entered twice and 44 once, and 44 mod 27 is 17, so this thread now holds the same
    // section three times.
    os.enterCriticalSection(17);
    os.enterCriticalSection(17);
    os.enterCriticalSection(44);
    os.leaveCriticalSection(44);
    // Two leaves against three entries leave one hold.
    os.leaveCriticalSection(17);
    // Still held once: another thread must wait.
    std::atomic<bool> entered{false};
    std::thread other([&] {
        os.enterCriticalSection(17);
        entered = true;
        os.leaveCriticalSection(17);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered);
    // The last leave frees the section, letting the waiting thread in before join returns.
    os.leaveCriticalSection(17);
    other.join();
    EXPECT_TRUE(entered);
}

TEST(MacOSFiles, ListsBaseNamesWithExactExtension) {
    TemporaryFolder folder;
    for (const char* name : {"A.tvm", "B.txt", "C.tvm", "D", "x.y.tvm", "E.TVM", ".tvm", "F.tvmx"})
        writeWholeFile(folder / name, "");
    // A folder named with the extension is listed too, so entries are not filtered to regular
    // files.
    std::filesystem::create_directory(folder / "G.tvm");
    MacOS os;
    std::vector<TextHolder> listed = os.listFiles(TextHolder(folder.path().c_str()), TextHolder("tvm"));
    std::vector<std::string> names;
    for (const TextHolder& name : listed) names.emplace_back(name.view());
    std::sort(names.begin(), names.end());
    // The listing keeps the folder's own order; only the set is the system's choice.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "C", "G", "x.y"}));
    // An empty extension and a missing folder both give an empty list rather than failing.
    EXPECT_TRUE(os.listFiles(TextHolder(folder.path().c_str()), TextHolder()).empty());
    EXPECT_TRUE(os.listFiles(TextHolder((folder / "missing").c_str()), TextHolder("tvm")).empty());
}

TEST(MacOSFiles, DatesCountSecondsSince1904AndFollowTouches) {
    TemporaryFolder folder;
    const std::string a = folder / "a";
    const std::string b = folder / "b";
    writeWholeFile(a, "a");
    writeWholeFile(b, "b");
    const auto setTime = [](const std::string& path, time_t seconds) {
        // times[0] is the access time and times[1] the modification time; the latter's half second
        // lets the test see that dates keep whole seconds only.
        const timespec times[2] = {{seconds, 0}, {seconds, 500000000}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    setTime(a, 1000000000);
    setTime(b, 1000000000);
    MacOS os;
    // The date is the whole Unix modification second plus a fixed offset; the half second is
    // dropped.
    EXPECT_EQ(os.getFileDate(TextHolder(a.c_str())), 1000000000 + 2082844800LL);
    EXPECT_FALSE(os.isFileNewer(a.c_str(), a.c_str()));
    // Equal dates are not newer, so isFileNewer compares strictly.
    EXPECT_FALSE(os.isFileNewer(a.c_str(), b.c_str()));
    setTime(a, 1000000001);
    EXPECT_EQ(os.getFileDate(TextHolder(a.c_str())), 1000000001 + 2082844800LL);
    EXPECT_TRUE(os.isFileNewer(a.c_str(), b.c_str()));
    EXPECT_FALSE(os.isFileNewer(b.c_str(), a.c_str()));
    // A missing file has date 0 and is never newer.
    EXPECT_EQ(os.getFileDate(TextHolder((folder / "missing").c_str())), 0);
    EXPECT_FALSE(os.isFileNewer((folder / "missing").c_str(), b.c_str()));
}

class MacOSLoading : public ::testing::Test {
protected:
    void SetUp() override {
        // Letters stepping by 7 modulo 26 repeat only every 26 bytes, so a slice from an offset
        // that is off by anything but a multiple of 26 compares unequal.
        for (int i = 0; i < 10000; ++i) content.push_back(static_cast<char>('a' + (i * 7) % 26));
        writeWholeFile(path.getText(), content);
    }
    TemporaryFolder folder;
    // path is built from folder, so folder must be declared before it; os is declared last and so
    // destroyed first, while the file still exists.
    TextHolder path{(folder / "data.bin").c_str()};
    std::string content;
    MacOS os;
};

TEST_F(MacOSLoading, StretchesFromAnOffset) {
    struct Case {
        uint32_t offset;
        int32_t requested;
        int32_t length; // expected; -1: refused
    };
    // Requested 0 means up to the end; a request past the end is cut, e.g. offset 9990 with 100
    // gives 10, and INT32_MAX from 0 gives the 10000 bytes; an offset at or past the size, or a
    // negative request, is refused.
    const Case cases[] = {{0, 0, 10000},      {5000, 0, 5000}, {5000, 100, 100},     {9999, 0, 1},
                          {9990, 100, 10},    {10000, 0, -1},  {20000, 0, -1},       {0, -1, -1},
                          {4096, 4096, 4096}, {1, 9999, 9999}, {0, INT32_MAX, 10000}};
    for (const Case& c : cases) {
        const uint8_t* bytes = nullptr;
        // Starting at -7 shows that a refused load writes 0 rather than leaving the length alone.
        int32_t length = -7;
        const bool loaded = os.loadWholeFile(path, bytes, length, c.offset, c.requested);
        if (c.length < 0) {
            EXPECT_FALSE(loaded) << c.offset << "+" << c.requested;
            EXPECT_EQ(bytes, nullptr);
            EXPECT_EQ(length, 0);
            continue;
        }
        ASSERT_TRUE(loaded) << c.offset << "+" << c.requested;
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), length),
                  content.substr(c.offset, c.length));
        // With no key given, mappedLengths is keyed by the path, and it records the bytes actually
        // delivered.
        EXPECT_EQ(os.mappedLengths[path], c.length);
        EXPECT_TRUE(os.releaseWholeFile(path));
        // Release must clear both maps, or the next case would find the key still loaded.
        EXPECT_TRUE(os.loadedFiles.empty());
        EXPECT_TRUE(os.mappedLengths.empty());
    }
}

// The loaded bytes are a private copy: the file may shrink or change meanwhile without harm.
TEST_F(MacOSLoading, LoadedBytesSurviveTheFileShrinking) {
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    ASSERT_TRUE(os.loadWholeFile(path, bytes, length));
    // Truncating right after loading empties the file while the bytes are still in use.
    ASSERT_EQ(truncate(path.getText(), 0), 0);
    std::string seen(reinterpret_cast<const char*>(bytes), length);
    EXPECT_EQ(seen, content);
    EXPECT_TRUE(os.releaseWholeFile(path));
    const uint8_t* empty = nullptr;
    EXPECT_FALSE(os.loadWholeFile(path, empty, length)) << "an empty file has no byte at offset 0";
}

// Whether every page of [bytes, bytes + length) is mapped in this process: msync refuses unmapped memory.
bool isMapped(const uint8_t* bytes, int32_t length) {
    return msync(const_cast<uint8_t*>(bytes), static_cast<size_t>(length), MS_ASYNC) == 0;
}

TEST_F(MacOSLoading, DestructionReleasesWhatIsStillLoaded) {
    // Held through a pointer so it can be destroyed mid-test while the returned byte pointers are
    // still around.
    auto layer = std::make_unique<MacOS>();
    const uint8_t* one = nullptr;
    const uint8_t* two = nullptr;
    int32_t oneLength = 0;
    int32_t twoLength = 0;
    // Distinct keys let the same file be loaded twice at once; with one key the second load would
    // be refused.
    ASSERT_TRUE(layer->loadWholeFile(path, one, oneLength, 0, 0, TextHolder("one")));
    ASSERT_TRUE(layer->loadWholeFile(path, two, twoLength, 10, 10, TextHolder("two")));
    // Checked before destruction so that the later unmapped results come from the destructor, not
    // from a failed mapping.
    ASSERT_TRUE(isMapped(one, oneLength));
    ASSERT_TRUE(isMapped(two, twoLength));
    // Every entry is unmapped on the way out (and the loop over them ends).
    layer.reset();
    EXPECT_FALSE(isMapped(one, oneLength));
    EXPECT_FALSE(isMapped(two, twoLength));
}

TEST(MacOSThreads, CreatedThreadsAreJoined) {
    MacOS os;
    std::atomic<int> sum{0};
    std::vector<ThreadHandle> handles;
    for (int i = 1; i <= 4; ++i) {
        handles.push_back(os.createThread(
            [](void* data) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                static_cast<std::atomic<int>*>(data)->fetch_add(1);
            },
            &sum));
        ASSERT_NE(handles.back(), nullptr);
    }
    for (ThreadHandle handle : handles) os.joinThread(handle);
    // Joined means finished: every routine has run to its end.
    EXPECT_EQ(sum.load(), 4);
    // joinThread accepts a null handle, and a null routine gives no thread.
    os.joinThread(nullptr);
    EXPECT_EQ(os.createThread(nullptr, nullptr), nullptr);
}

TEST(MacOSClock, MonotonicMillisecondsAndSleep) {
    MacOS os;
    const uint64_t before = os.getTimeMs();
    os.sleepMs(30);
    const uint64_t after = os.getTimeMs();
    // getTimeMs never falls behind a 30 ms sleep.
    EXPECT_GE(after, before + 30);
    // resetTimer answers seconds on the same clock as getTimeMs, so it must match the milliseconds
    // times 0.001 within half a second.
    EXPECT_NEAR(os.resetTimer(), static_cast<double>(os.getTimeMs()) * 0.001, 0.5);
}

TEST(MacOSSystem, MemoryFiguresAndUser) {
    MacOS os;
    const uint64_t total = os.getTotalMemory();
    EXPECT_GT(total, 0u);
    EXPECT_LE(os.getFreeMemory(), total);
    EXPECT_FALSE(consoleUserName().isEmpty());
}

TEST(MacOSSystem, AlertsAndDialogsNeverBlock) {
    ScopedHome home;
    LogCapture log;
    // ScopedHome and LogCapture are set up before the layer so its log lines land in the captured
    // file.
    MacOS os;
    ::testing::internal::CaptureStderr();
    os.messageBox("the text", "the title");
    os.showExceptionAlert(std::runtime_error("went wrong"));
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // A message box writes "title: text" to stderr instead of showing a window, and an exception
    // alert writes its what() text after "Exception: ".
    EXPECT_NE(errors.find("the title: the text"), std::string::npos);
    EXPECT_NE(errors.find("Exception: went wrong"), std::string::npos);
    // Both dialogs return empty text, as if cancelled, without waiting for a user.
    EXPECT_TRUE(os.openFileDialog(TextHolder("/"), {TextHolder("tvm")}, TextHolder("a.tvm")).isEmpty());
    EXPECT_TRUE(os.saveFileDialog(TextHolder("/"), {TextHolder("tvm")}, TextHolder("a.tvm")).isEmpty());
    const std::string text = log.text();
    EXPECT_NE(text.find("] Mac OS: Message Box: the title, the text\n"), std::string::npos);
    EXPECT_NE(text.find("] Mac OS: Running open file dialog...\n"), std::string::npos);
    EXPECT_NE(text.find("] Mac OS: Running save file dialog...\n"), std::string::npos);
}

TEST(MacOSSystem, CommandsAnswerTheirExitStatus) {
    MacOS os;
    // "exit 3" is a shell builtin, so the command runs through a shell and its exit status comes
    // back unchanged.
    EXPECT_EQ(os.runCommand(TextHolder("exit 3")), 3);
    EXPECT_EQ(os.runCommand(TextHolder("true")), 0);
}

// Puts a stand-in for the desktop's opener first in PATH for its scope: an "xdg-open" that appends each
// argument it gets, one a line, to a file, so a test sees every path handed on.
class RecordingOpener {
public:
    RecordingOpener() {
        writeWholeFile(folder / "xdg-open",
                       "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + (folder / "opened") + "'\n");
        // 0700 makes the script executable, which a PATH lookup requires.
        chmod((folder / "xdg-open").c_str(), 0700);
        const char* old = std::getenv("PATH");
        previous = old != nullptr ? old : "";
        // Putting the folder first makes this opener win over any other on PATH.
        setenv("PATH", (folder.path() + ":" + previous).c_str(), 1);
    }
    // PATH is restored on destruction, so each opener only affects its own scope.
    ~RecordingOpener() { setenv("PATH", previous.c_str(), 1); }
    RecordingOpener(const RecordingOpener&) = delete;
    RecordingOpener& operator=(const RecordingOpener&) = delete;

    std::string opened() const { return readWholeFile(folder / "opened"); }

private:
    TemporaryFolder folder;
    std::string previous;
};

TEST(MacOSSystem, OverlongPathsAreNotOpened) {
    struct Case {
        size_t length;
        bool opened;
    };
    // 3991 characters is the longest path that fitted the opener's command line.
    const Case cases[] = {{1, true}, {3991, true}, {3992, false}, {5000, false}};
    MacOS os;
    for (const Case& c : cases) {
        // A fresh opener per case keeps one case's recording out of the next.
        RecordingOpener opener;
        const std::string path(c.length, 'p');
        os.openWithSystem(path.c_str());
        // Compared whole, but reported by length: the paths are thousands of characters.
        EXPECT_TRUE(opener.opened() == (c.opened ? path + "\n" : std::string())) << c.length << " characters";
    }
    RecordingOpener opener;
    // A null path opens nothing.
    os.openWithSystem(nullptr);
    EXPECT_EQ(opener.opened(), std::string());
}

TEST(MacOSBundle, ATestProgramIsNoBundle) {
    MacOS os;
    // Run as a plain executable, the layer finds no bundle: no resource folder, no identifier, and
    // the fallback display name.
    EXPECT_TRUE(os.getResourceFolder().isEmpty());
    EXPECT_TRUE(os.bundleIdentifier.isEmpty());
    EXPECT_EQ(os.displayName, TextHolder("TESK 64-bit"));
}

} // namespace
} // namespace TESK
