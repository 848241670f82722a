/*
 * Tests the OS layer's per-bundle user settings, which are kept in a text file under HOME/.config.
 * The fixture's ScopedHome points HOME at a fresh temporary folder, so every test starts with no
 * settings file. Layers get their bundleIdentifier after construction, and LogCapture counts the
 * lines the layer logs.
 */
#include "core/os/MacOS.h"

#include "tests/core/os/OsTestSupport.h"

#include <gtest/gtest.h>

namespace TESK {
namespace {

class UserSettingsTest : public ::testing::Test {
protected:
    std::unique_ptr<MacOS> makeLayer(const char* identifier) {
        auto layer = std::make_unique<MacOS>();
        layer->bundleIdentifier = identifier;
        return layer;
    }
    ScopedHome home;
};

TEST_F(UserSettingsTest, PersistAcrossTwoLayerLifetimes) {
    {
        auto layer = makeLayer("org.example.first");
        // A key never stored reads as 0.
        EXPECT_EQ(layer->getIntSetting(TextHolder("never stored")), 0);
        layer->setTextSetting(TextHolder("Colour"), TextHolder("deep blue"));
        layer->setIntSetting(TextHolder("Size"), -42);
        // Rewriting a key replaces its entry in place, so the file keeps the original key order.
        layer->setTextSetting(TextHolder("Colour"), TextHolder("red"));
    }
    const std::string file = home.path() + "/.config/org.example.first.settings";
    // Each entry is "key = value\r\n" plus a NUL: 14 + 1 + 12 + 1 = 28 bytes. The explicit length
    // is needed because the expected text holds NULs.
    EXPECT_EQ(readWholeFile(file), std::string("Colour = red\r\n\0Size = -42\r\n\0", 28));
    {
        auto layer = makeLayer("org.example.first");
        EXPECT_EQ(layer->getTextSetting(TextHolder("Colour")), TextHolder("red"));
        EXPECT_EQ(layer->getIntSetting(TextHolder("Size")), -42);
        // Another bundle keeps its own settings.
        auto other = makeLayer("org.example.second");
        EXPECT_TRUE(other->getTextSetting(TextHolder("Colour")).isEmpty());
    }
}

TEST_F(UserSettingsTest, ReadingAndWritingAreLogged) {
    LogCapture log;
    auto layer = makeLayer("org.example.log");
    layer->setTextSetting(TextHolder("k"), TextHolder("v"));
    layer->getTextSetting(TextHolder("k"));
    EXPECT_EQ(log.count("] Mac OS: Saving setting k = v\n"), 1u);
    EXPECT_EQ(log.count("] Mac OS: Returning setting k = v\n"), 1u);
}

TEST_F(UserSettingsTest, WithoutABundleIdentifierOnlyWarnings) {
    LogCapture log;
    // An empty identifier, ".." and "/" all count as having no bundle ID, and no settings file or
    // folder is made.
    for (const char* identifier : {"", "..", "/"}) {
        auto layer = makeLayer(identifier);
        layer->setTextSetting(TextHolder("k"), TextHolder("v"));
        EXPECT_TRUE(layer->getTextSetting(TextHolder("k")).isEmpty());
        EXPECT_EQ(layer->getIntSetting(TextHolder("k")), 0);
    }
    EXPECT_EQ(log.count("] WARNING! setTextSetting: k, without bundle ID\n"), 3u);
    // Six warnings come from three getTextSetting and three getIntSetting calls, so the integer
    // read logs under getTextSetting's name.
    EXPECT_EQ(log.count("] WARNING! getTextSetting: k, without bundle ID\n"), 6u);
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/.config"));
}

// Values containing " = " or a newline are refused with a log line. The earlier value survives,
// and no temporary ".new" file is left behind.
TEST_F(UserSettingsTest, ValuesThatWouldNotReadBackAreRefusedAndNothingIsLost) {
    LogCapture log;
    auto layer = makeLayer("org.example.refuse");
    layer->setTextSetting(TextHolder("k"), TextHolder("kept"));
    layer->setTextSetting(TextHolder("k"), TextHolder("a = b"));
    layer->setTextSetting(TextHolder("line"), TextHolder("two\nlines"));
    EXPECT_EQ(log.count("] Mac OS: Setting k did not synchronize...\n"), 1u);
    EXPECT_EQ(log.count("] Mac OS: Setting line did not synchronize...\n"), 1u);
    EXPECT_EQ(layer->getTextSetting(TextHolder("k")), TextHolder("kept"));
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/.config/org.example.refuse.settings.new"));
}

TEST_F(UserSettingsTest, AnswersAreCutAt511Characters) {
    auto layer = makeLayer("org.example.long");
    const std::string longValue(800, 'v');
    layer->setTextSetting(TextHolder("long"), TextHolder(longValue.c_str()));
    // An 800-character value reads back as 511 characters.
    EXPECT_EQ(layer->getTextSetting(TextHolder("long")).getCharCount(), 511);
}

TEST_F(UserSettingsTest, IdentifierCannotLeaveTheConfigFolder) {
    // The path parts are dropped, so "../../outside" becomes outside.settings inside .config.
    auto layer = makeLayer("../../outside");
    layer->setTextSetting(TextHolder("k"), TextHolder("v"));
    EXPECT_TRUE(std::filesystem::exists(home.path() + "/.config/outside.settings"));
    EXPECT_EQ(layer->getTextSetting(TextHolder("k")), TextHolder("v"));
}

} // namespace
} // namespace TESK
