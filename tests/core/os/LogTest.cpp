/*
 * Checks the process-wide log: lines logged before a log name is given are held, then written
 * after the opening line once initLogFileName manages to create the file under the home folder's
 * Library/Logs. Each test closes any open log at its start and end, so the first initLogFileName
 * of a test opens a fresh file, though lines held by earlier tests of the process may still appear
 * in it. linesOf and unstamped turn a file into its lines and strip the time stamp, so
 * expectations compare only the logged text.
 */
#include "core/os/Log.h"

#include "tests/core/os/OsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace TESK {
namespace {

// Splits on '\n' only: a final line without a newline is still returned, and an empty text gives
// no lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// The text of a line after its "[YYYY-MM-DD hh:mm:ss] " stamp; empty when the stamp is malformed.
std::string unstamped(const std::string& line) {
    // Only the month is range-checked (01 to 12); day, hour, minute and second just need two
    // digits each, so a month of 13 fails while a day of 99 passes.
    static const std::regex stamp(R"(^\[\d{4}-(0[1-9]|1[0-2])-\d{2} \d{2}:\d{2}:\d{2}\] (.*)$)");
    std::smatch match;
    return std::regex_match(line, match, stamp) ? match[2].str() : std::string();
}

class LogTest : public ::testing::Test {
protected:
    // Closing in both SetUp and TearDown keeps one test's open file from receiving another test's
    // lines, since initLogFileName does not open a second log while one is open.
    void SetUp() override { closeLogFile(); }
    void TearDown() override { closeLogFile(); }
    // home.path() is the folder every log path below is built from; each test gets its own.
    ScopedHome home;
};

TEST_F(LogTest, HeldLinesFollowTheOpeningLineStampedAndLiteral) {
    logMessage("first held line %d", 1);
    // The argument text "100%d stays" must come out unchanged, so an argument is not formatted a
    // second time when the held line is finally written.
    logMessage("held %s", "100%d stays");
    initLogFileName(TextHolder("My Plugin"));
    ASSERT_TRUE(isLogFileOpen());
    logMessage("after opening");
    // Closing writes a last "OS: Closing log file..." line, which the test then expects to be the
    // file's final line.
    closeLogFile();

    // A name containing a blank gets " 64" before ".log", a name without one gets "64", as the
    // next test's cases show.
    const std::string path = home.path() + "/Library/Logs/My Plugin 64.log";
    const std::vector<std::string> lines = linesOf(readWholeFile(path));
    ASSERT_GE(lines.size(), 5u);
    for (const std::string& line : lines) EXPECT_FALSE(unstamped(line).empty()) << "badly stamped: " << line;
    // Lines held by earlier tests of this process may sit between the opening line and ours, never before it.
    EXPECT_EQ(unstamped(lines[0]), "OS: Initiated log: " + path);
    std::vector<std::string> texts;
    for (const std::string& line : lines) texts.push_back(unstamped(line));
    // Searching from our own first line rather than the top tolerates lines held by earlier tests;
    // the next two lines must then follow directly, so order is kept across the opening.
    const auto first = std::find(texts.begin(), texts.end(), "first held line 1");
    ASSERT_NE(first, texts.end());
    ASSERT_NE(first + 1, texts.end());
    EXPECT_EQ(*(first + 1), "held 100%d stays");
    ASSERT_NE(first + 2, texts.end());
    EXPECT_EQ(*(first + 2), "after opening");
    EXPECT_EQ(texts.back(), "OS: Closing log file...");
}

TEST_F(LogTest, LogNameStaysInsideTheLogsFolder) {
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {"My Plugin", "My Plugin 64.log"},
        {"MyPlugin", "MyPlugin64.log"},
        {"../../escape", "escape64.log"},
        {"a/b\\c\x01\x1f"
         "d",
         "abcd64.log"},
        {".hidden", "hidden64.log"},
        {"/etc/passwd", "etcpasswd64.log"},
    };
    for (const Case& c : cases) {
        // Each name is cleaned of path separators, control characters and leading dots before use,
        // e.g. "../../escape" becomes "escape64.log", so the file lands directly in Library/Logs.
        initLogFileName(TextHolder(c.name));
        ASSERT_TRUE(isLogFileOpen()) << c.name;
        closeLogFile();
        const std::string logs = home.path() + "/Library/Logs";
        EXPECT_TRUE(std::filesystem::exists(logs + "/" + c.file)) << c.name;
        size_t files = 0;
        // Walking the whole home folder catches a file written anywhere below it, such as one
        // placed outside Logs through "..".
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
            if (entry.is_regular_file()) {
                ++files;
                EXPECT_EQ(entry.path().parent_path().string(), logs) << c.name;
            }
        }
        EXPECT_EQ(files, 1u) << c.name;
        // Removing the Logs folder after each case keeps the count at exactly one file for the
        // next name.
        std::filesystem::remove_all(logs);
    }
}

TEST_F(LogTest, BlankInTheLibraryPathAddsABlank) {
    TemporaryFolder parent;
    const std::string spaced = parent / "with blank";
    std::filesystem::create_directories(spaced);
    ScopedHome spacedHome(spaced);
    initLogFileName(TextHolder("MyPlugin"));
    closeLogFile();
    // The blank in "with blank" makes the file "MyPlugin 64.log" although the plugin name itself
    // has none.
    EXPECT_TRUE(std::filesystem::exists(spaced + "/Library/Logs/MyPlugin 64.log"));
}

TEST_F(LogTest, OnlyTheFirstNameOpensTheLog) {
    initLogFileName(TextHolder("First"));
    // The second name is ignored while the first log is open, so no second file is created.
    initLogFileName(TextHolder("Second"));
    closeLogFile();
    EXPECT_TRUE(std::filesystem::exists(home.path() + "/Library/Logs/First64.log"));
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/Library/Logs/Second64.log"));
}

TEST_F(LogTest, LinesStayHeldUntilALogCanBeCreated) {
    // A file where the Library folder should be: neither the folder nor the log can be made.
    writeWholeFile(home.path() + "/Library", "not a folder");
    logMessage("kept while no file opens");
    initLogFileName(TextHolder("Blocked"));
    EXPECT_FALSE(isLogFileOpen());

    std::filesystem::remove(home.path() + "/Library");
    // A failed attempt does not use up the first name: once the blocking file is gone, the same
    // call opens the log and the held line is written into it.
    initLogFileName(TextHolder("Blocked"));
    ASSERT_TRUE(isLogFileOpen());
    closeLogFile();
    const std::string text = readWholeFile(home.path() + "/Library/Logs/Blocked64.log");
    EXPECT_NE(text.find("] kept while no file opens\n"), std::string::npos);
}

// A host that never lets the log be created must not grow the hold without end: the first lines are kept,
// the rest are counted and the count is written once a file opens.
TEST_F(LogTest, TheHoldIsCappedAndWhatItDroppedIsSaidOnceTheFileOpens) {
    writeWholeFile(home.path() + "/Library", "not a folder");
    const std::string filler(200, 'x');
    constexpr int kLines = 20000; // about four times what the hold takes
    for (int i = 0; i < kLines; ++i) {
        logMessage("held %d %s", i, filler.c_str());
        // i takes 0, 5000, 10000 and 15000 here, so four failed openings add four lines of their
        // own; that is the +4 allowed in the dropped count.
        if (i % 5000 == 0) initLogFileName(TextHolder("Capped")); // fails: each try is one more held line
    }
    std::filesystem::remove(home.path() + "/Library");
    initLogFileName(TextHolder("Capped"));
    ASSERT_TRUE(isLogFileOpen());
    closeLogFile();

    const std::string path = home.path() + "/Library/Logs/Capped64.log";
    const std::vector<std::string> lines = linesOf(readWholeFile(path));
    int kept = 0;
    int lastKept = -1;
    std::string dropped;
    for (const std::string& line : lines) {
        const std::string text = unstamped(line);
        int number = 0;
        // Only the test's own lines match "held N "; the count line is recognised by its "OS:
        // Dropped " prefix.
        if (std::sscanf(text.c_str(), "held %d ", &number) == 1) {
            // Consecutive numbers from 0 show the hold kept a prefix and dropped the tail rather
            // than the head.
            EXPECT_EQ(number, lastKept + 1) << "the earliest lines are the ones kept";
            lastKept = number;
            ++kept;
        } else if (text.rfind("OS: Dropped ", 0) == 0) {
            dropped = text;
        }
    }
    EXPECT_GT(kept, 1000);
    // The kept lines' filler alone stays under kHeldLogBytes, so the cap bounds the hold by bytes.
    EXPECT_LT(static_cast<size_t>(kept) * filler.size(), kHeldLogBytes);
    // Every test line not kept must have been counted as dropped.
    const int droppedHeld = kLines - kept;
    ASSERT_FALSE(dropped.empty());
    unsigned droppedLines = 0;
    ASSERT_EQ(std::sscanf(dropped.c_str(), "OS: Dropped %u log lines", &droppedLines), 1) << dropped;
    // The failed openings' own lines beyond the cap are counted with the rest.
    EXPECT_GE(droppedLines, static_cast<unsigned>(droppedHeld));
    EXPECT_LE(droppedLines, static_cast<unsigned>(droppedHeld + 4));
    EXPECT_NE(dropped.find(" bytes) held while no log file was open"), std::string::npos) << dropped;
}

TEST_F(LogTest, RawTextGoesOnlyToAnOpenFile) {
    // No file is open yet, so raw text is discarded rather than held.
    logMessageRaw("dropped %d", 1);
    LogCapture capture;
    logMessageRaw("raw %d|", 7);
    logMessage("stamped");
    const std::string text = capture.text();
    EXPECT_EQ(text.find("dropped"), std::string::npos);
    // "raw 7|" followed directly by the next line's "[" shows raw text gets neither a stamp nor a
    // newline.
    EXPECT_NE(text.find("raw 7|["), std::string::npos);
}

TEST_F(LogTest, LinesLongerThanTheFormatBufferAreKeptWhole) {
    const std::string longText(5000, 'z');
    // The line is logged before the capture exists, so it is looked for in the whole file, where
    // it must appear unsplit with all 5000 characters.
    logMessage("long %s end", longText.c_str());
    LogCapture capture;
    EXPECT_NE(capture.wholeFile().find("] long " + longText + " end\n"), std::string::npos);
}

// Host threads log at will, also while the log is being opened: every line arrives once and whole.
TEST_F(LogTest, ConcurrentLoggersAreSerialised) {
    constexpr int kThreads = 6;
    constexpr int kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) logMessage("thread %d line %d", t, i);
        });
    }
    // Opening while the threads are already logging puts some of their lines in the hold and the
    // rest straight into the file; both routes must deliver.
    initLogFileName(TextHolder("Concurrent"));
    for (std::thread& thread : threads) thread.join();
    closeLogFile();
    const std::string text = readWholeFile(home.path() + "/Library/Logs/Concurrent64.log");
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kLines; ++i) {
            const std::string line = "] thread " + std::to_string(t) + " line " + std::to_string(i) + "\n";
            const size_t at = text.find(line);
            ASSERT_NE(at, std::string::npos) << line;
            // Searching again just past the first hit finds a line that was written twice.
            EXPECT_EQ(text.find(line, at + 1), std::string::npos) << line;
        }
    }
    // A line split or interleaved by another thread would lose its stamp at the start and fail
    // here.
    for (const std::string& line : linesOf(text)) ASSERT_FALSE(unstamped(line).empty()) << line;
}

} // namespace
} // namespace TESK
