/*
 * Tests OSApi, the base operating-system layer, and the settings and file services it shares with
 * MacOS. The value stores answer fixed defaults for absent keys, the base layer's platform calls
 * answer neutral results, and settings files are written in a "key = value\r\n\0" form that the
 * readers parse back, with the same checks run on both layers through a parameterised fixture.
 * File access goes through loadWholeFile and releaseWholeFile, and the tests check that
 * loadedFiles is empty afterwards. Subclasses overriding messageBox and the text actions show how
 * showMessage and the hooks reach them.
 */
#include "core/os/OSApi.h"

#include "core/os/MacOS.h"
#include "tests/core/os/OsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace TESK {
namespace {

using namespace std::string_literals;
using Settings = std::map<TextHolder, TextHolder>;

TEST(OSApiValues, AbsentKeysAnswerDefaultsWithoutAddingEntries) {
    OSApi os;
    EXPECT_TRUE(os.getTextValue(TextHolder("missing")).isEmpty());
    // Absent floats answer 2147483648.0f, absent rects all zeros, absent texts empty.
    EXPECT_EQ(os.getFloatValue(TextHolder("missing")), 2147483648.0f);
    const Rect none = os.getRectValue(TextHolder("missing"));
    EXPECT_EQ(none.left, 0.0f);
    EXPECT_EQ(none.top, 0.0f);
    EXPECT_EQ(none.right, 0.0f);
    EXPECT_EQ(none.bottom, 0.0f);
    // Reading an absent key must not insert it, unlike std::map's operator[].
    EXPECT_TRUE(os.textValues.empty());
    EXPECT_TRUE(os.floatValues.empty());
    EXPECT_TRUE(os.rectValues.empty());

    os.setTextValue(TextHolder("t"), TextHolder("one"));
    // Setting a key again replaces its value.
    os.setTextValue(TextHolder("t"), TextHolder("two"));
    os.setFloatValue(TextHolder("f"), -3.5f);
    os.setRectValue(TextHolder("r"), Rect(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(os.getTextValue(TextHolder("t")), TextHolder("two"));
    EXPECT_EQ(os.getFloatValue(TextHolder("f")), -3.5f);
    const Rect stored = os.getRectValue(TextHolder("r"));
    EXPECT_EQ(stored.left, 1.0f);
    EXPECT_EQ(stored.top, 2.0f);
    EXPECT_EQ(stored.right, 3.0f);
    EXPECT_EQ(stored.bottom, 4.0f);
}

TEST(OSApiValues, BaseDefaultsAndInterfaceSize) {
    OSApi os;
    EXPECT_EQ(os.getWindowWidth(), 800);
    EXPECT_EQ(os.getWindowHeight(), 600);
    EXPECT_EQ(os.getTimeMs(), 0u);
    EXPECT_EQ(os.resetTimer(), 0.0);
    EXPECT_EQ(os.getIntSetting(TextHolder("k")), -1);
    EXPECT_TRUE(os.getTextSetting(TextHolder("k")).isEmpty());
    // The base layer starts no thread, so it answers null.
    EXPECT_EQ(os.createThread([](void*) {}, nullptr), nullptr);
    // block starts non-null so the test can see that a refused openSharedMemory clears it.
    void* block = &os;
    EXPECT_FALSE(os.openSharedMemory(TextHolder("x"), block, 100));
    EXPECT_EQ(block, nullptr);
    EXPECT_TRUE(os.listFiles(TextHolder("/"), TextHolder("tvm")).empty());
    EXPECT_EQ(os.getFileDate(TextHolder("/")), 0);
}

// The settings services run on top of whichever loader the layer has: the base one and the MacOS one.
struct Layer {
    const char* name;
    // make builds a fresh layer, so each test starts with nothing loaded.
    std::function<std::unique_ptr<OSApi>()> make;
};

class SettingsFileTest : public ::testing::TestWithParam<Layer> {
protected:
    // Runs before each test body, after the folder member exists.
    void SetUp() override { os = GetParam().make(); }
    TextHolder pathOf(const std::string& name) const { return TextHolder((folder / name).c_str()); }

    TemporaryFolder folder;
    std::unique_ptr<OSApi> os;
};

TEST_P(SettingsFileTest, WritesByteForByteAndReadsBack) {
    const Settings settings = {{TextHolder("a"), TextHolder("1")}, {TextHolder("b"), TextHolder("x y")}};
    const TextHolder path = pathOf("s.txt");
    ASSERT_TRUE(os->writeSettingsFile(path, settings, false));
    // Each entry is "key = value", CR LF and a zero byte, in the map's key order.
    EXPECT_EQ(readWholeFile(path.getText()), "a = 1\r\n\0b = x y\r\n\0"s);
    Settings read;
    ASSERT_TRUE(os->readSettingsFile(path, read));
    EXPECT_EQ(read, settings);
    // readSettingsFile loads the file through loadWholeFile and must release it before returning.
    EXPECT_TRUE(os->loadedFiles.empty()) << "the reader must release the file";
}

TEST_P(SettingsFileTest, OverwriteOnlyWhenAllowed) {
    const TextHolder path = pathOf("s.txt");
    writeWholeFile(path.getText(), "old");
    // Without the overwrite flag an existing file is refused and left as it was.
    EXPECT_FALSE(os->writeSettingsFile(path, {{TextHolder("k"), TextHolder("v")}}, false));
    EXPECT_EQ(readWholeFile(path.getText()), "old");
    EXPECT_TRUE(os->writeSettingsFile(path, {{TextHolder("k"), TextHolder("v")}}, true));
    EXPECT_EQ(readWholeFile(path.getText()), "k = v\r\n\0"s);
    // A missing parent folder is not created, so the write fails even with overwrite allowed.
    EXPECT_FALSE(os->writeSettingsFile(pathOf("no/such/folder.txt"), {}, true));
}

TEST_P(SettingsFileTest, RefusesEntriesThatWouldNotReadBack) {
    struct Case {
        const char* key;
        const char* value;
    };
    const Case refused[] = {
        {"", "v"}, {"a = b", "v"}, {"k", "x = y"}, {"k\r", "v"}, {"k", "v\n"}, {"a =", " b"}, {"k", "= v"},
    };
    const TextHolder path = pathOf("s.txt");
    writeWholeFile(path.getText(), "kept");
    for (const Case& c : refused) {
        const Settings settings = {{TextHolder("good"), TextHolder("1")},
                                   {TextHolder(c.key), TextHolder(c.value)}};
        // The whole map is refused though "good" is fine, and the file keeps its old content, so
        // the check happens before anything is written.
        EXPECT_FALSE(os->writeSettingsFile(path, settings, true)) << "[" << c.key << "] [" << c.value << "]";
        EXPECT_EQ(readWholeFile(path.getText()), "kept");
    }
    // Blanks and an empty value read back as they are.
    const Settings fine = {{TextHolder(" spaced key "), TextHolder("")},
                           {TextHolder("k"), TextHolder(" =v")}};
    ASSERT_TRUE(os->writeSettingsFile(path, fine, true));
    Settings read;
    ASSERT_TRUE(os->readSettingsFile(path, read));
    EXPECT_EQ(read, fine);
}

TEST_P(SettingsFileTest, ReaderSkipsZeroBytesAndStopsAtTheStopLine) {
    const TextHolder path = pathOf("s.txt");
    // The zero bytes are skipped, and with "END" as stop line reading ends there, so "b" is not
    // read.
    writeWholeFile(path.getText(), "a = 1\r\n\0\0END\nb = 2\n"s);
    Settings read;
    ASSERT_TRUE(os->readSettingsFile(path, read, TextHolder("END")));
    EXPECT_EQ(read, (Settings{{TextHolder("a"), TextHolder("1")}}));
    read.clear();
    ASSERT_TRUE(os->readSettingsFile(path, read));
    EXPECT_EQ(read, (Settings{{TextHolder("a"), TextHolder("1")}, {TextHolder("b"), TextHolder("2")}}));
    // Lines with no separator or two are skipped, and nothing is trimmed.
    writeWholeFile(path.getText(), "plain\nx = y = z\n k = v \n");
    read.clear();
    ASSERT_TRUE(os->readSettingsFile(path, read));
    // Only the " = " separator is removed: " k = v " gives key " k" and value "v ".
    EXPECT_EQ(read, (Settings{{TextHolder(" k"), TextHolder("v ")}}));
    // A missing file makes the read fail.
    EXPECT_FALSE(os->readSettingsFile(pathOf("missing.txt"), read));
}

TEST_P(SettingsFileTest, ListsMergeTrimmedLinesInPlace) {
    const TextHolder path = pathOf("s.txt");
    // Unlike readSettingsFile, lines are trimmed here: "  k = 1\t" gives k and 1.
    writeWholeFile(path.getText(), "  k = 1\t\nnew = n\r\nk = 2\nSTOP\nlate = x\n");
    std::vector<TextHolder> keys = {TextHolder("first")};
    std::vector<TextHolder> values = {TextHolder("f")};
    ASSERT_TRUE(os->readSettingsLists(path, keys, values, TextHolder("STOP")));
    // "k" appears twice; the later value 2 replaces the first in place, "new" is appended, "late"
    // after STOP is never read, and the given "first" stays in front.
    EXPECT_EQ(keys, (std::vector<TextHolder>{TextHolder("first"), TextHolder("k"), TextHolder("new")}));
    EXPECT_EQ(values, (std::vector<TextHolder>{TextHolder("f"), TextHolder("2"), TextHolder("n")}));
    writeWholeFile(path.getText(), "first = again\n");
    // An existing key is updated where it stands, so the lists keep three entries.
    ASSERT_TRUE(os->readSettingsLists(path, keys, values));
    EXPECT_EQ(values[0], TextHolder("again"));
    EXPECT_EQ(keys.size(), 3u);
}

TEST_P(SettingsFileTest, TextFileLines) {
    const TextHolder path = pathOf("t.txt");
    writeWholeFile(path.getText(), "one\r\ntwo\n\nthree");
    // CR LF and LF both end a line, the empty line is dropped, and the last line counts without a
    // final newline.
    EXPECT_EQ(os->readTextFileLines(path),
              (std::vector<TextHolder>{TextHolder("one"), TextHolder("two"), TextHolder("three")}));
    EXPECT_TRUE(os->readTextFileLines(pathOf("missing")).empty());
    EXPECT_TRUE(os->loadedFiles.empty());
}

TEST_P(SettingsFileTest, OneFilePerKeyAtATime) {
    const TextHolder path = pathOf("f.bin");
    writeWholeFile(path.getText(), "0123456789");
    const uint8_t* bytes = nullptr;
    int32_t length = -1;
    ASSERT_TRUE(os->loadWholeFile(path, bytes, length));
    ASSERT_EQ(length, 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 10), "0123456789");
    // again starts non-null and againLength at 5 so the refusal's reset to null and 0 is visible.
    const uint8_t* again = reinterpret_cast<const uint8_t*>(&length);
    int32_t againLength = 5;
    // Loading the same path again without a key uses the path as key again and is refused while it
    // is loaded.
    EXPECT_FALSE(os->loadWholeFile(path, again, againLength));
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(againLength, 0);
    // Another key may hold the same file.
    ASSERT_TRUE(os->loadWholeFile(path, again, againLength, 0, 0, TextHolder("other")));
    EXPECT_TRUE(os->releaseWholeFile(path));
    // A second release of the same key finds nothing and fails.
    EXPECT_FALSE(os->releaseWholeFile(path));
    EXPECT_TRUE(os->loadWholeFile(path, bytes, length));
    EXPECT_TRUE(os->releaseWholeFile(path));
    EXPECT_TRUE(os->releaseWholeFile(TextHolder("other")));
}

TEST_P(SettingsFileTest, RefusedLoadsLeaveNothingBehind) {
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    EXPECT_FALSE(os->loadWholeFile(pathOf("missing"), bytes, length));
    const TextHolder path = pathOf("f.bin");
    writeWholeFile(path.getText(), "abc");
    EXPECT_FALSE(os->loadWholeFile(path, bytes, length, 0, -1));
    // A folder cannot be loaded as a file.
    EXPECT_FALSE(os->loadWholeFile(TextHolder(folder.path().c_str()), bytes, length));
    // After the last refusal the outputs are null and 0, and no load stays registered.
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(os->loadedFiles.empty());
}

INSTANTIATE_TEST_SUITE_P(Layers, SettingsFileTest,
                         ::testing::Values(Layer{"Base", [] { return std::make_unique<OSApi>(); }},
                                           Layer{"MacOS", [] { return std::make_unique<MacOS>(); }}),
                         [](const ::testing::TestParamInfo<Layer>& info) {
                             // Names the instances after the layer, giving test names ending in
                             // Base and MacOS.
                             return std::string(info.param.name);
                         });

TEST(OSApiMessages, ShowMessageFormatsIntoMessageBox) {
    struct RecordingOS : OSApi {
        std::string text, title;
        int style = -1;
        void messageBox(const char* t, const char* ti, int s) override {
            text = t;
            title = ti;
            style = s;
        }
    } os;
    // showMessage formats its arguments and hands the text, the title and the style unchanged to
    // messageBox.
    os.showMessage(3, "Title", "value %d of %s", 4, "five");
    EXPECT_EQ(os.text, "value 4 of five");
    EXPECT_EQ(os.title, "Title");
    EXPECT_EQ(os.style, 3);
    const std::string longText(3000, 'q');
    os.showMessage(0, "T", "%s", longText.c_str());
    // A 3000-character text arrives cut to 1023 characters, so longer messages are truncated.
    EXPECT_EQ(os.text.size(), 1023u);
}

TEST(OSApiMessages, TextHooksReachTheOverridableActions) {
    struct RecordingOS : OSApi {
        std::string seen;
        void runTextAction(const TextHolder& text, bool flag) override {
            seen += std::string(text.view()) + (flag ? "+" : "-");
        }
        void runTextValueAction(const TextHolder& text, float value) override {
            seen += std::string(text.view()) + std::to_string(static_cast<int>(value));
        }
    } os;
    // textHook reaches runTextAction and textValueHook reaches runTextValueAction, each with its
    // arguments.
    os.textHook(TextHolder("a"), true);
    os.textValueHook(TextHolder("b"), 7.0f);
    EXPECT_EQ(os.seen, "a+b7");
    OSApi plain;
    // On the base layer the hooks have nothing to record; they only have to return.
    plain.textHook(TextHolder("x"), false);
    plain.textValueHook(TextHolder("y"), 1.0f);
}

} // namespace
} // namespace TESK
