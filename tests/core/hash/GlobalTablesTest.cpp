/*
 * Checks the process-wide tables built by initGlobalData and freed by releaseGlobalData, along
 * with accent folding. The sine and cosine tables hold one full period from phase 0 and are
 * compared entry by entry against double-precision sin and cos; a second 1024-entry sine table is
 * checked the same way. A further test checks that building and freeing each happen once and log
 * one line apiece. foldAccent is checked for every code from 0 to 255 against a range table
 * written out independently, and findCharFolded is checked to prefer an exact glyph before the
 * plain letter.
 */
#include "core/hash/GlobalTables.h"

#include "tests/core/os/OsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace TESK {
namespace {

class GlobalTablesTest : public ::testing::Test {
protected:
    // Each test must start with no tables, so it sees its own build; TearDown frees them even when
    // a test fails part way.
    void SetUp() override { ASSERT_FALSE(isGlobalDataReady()) << "no OS layer may be alive here"; }
    void TearDown() override { releaseGlobalData(); }
};

TEST_F(GlobalTablesTest, OneFullPeriodFromPhaseZero) {
    initGlobalData();
    ASSERT_TRUE(isGlobalDataReady());
    EXPECT_EQ(globalCosineTable[0], 1.0f);
    EXPECT_EQ(globalSineTable[0], 0.0f);
    // Entry 4096 is a quarter period of the main table and 8192 half of it; 256 is a quarter of
    // the 1024 table.
    EXPECT_NEAR(globalSineTable[4096], 1.0f, 1e-6f);
    EXPECT_NEAR(globalCosineTable[8192], -1.0f, 1e-6f);
    EXPECT_NEAR(globalSineTable1024[256], 1.0f, 1e-6f);
    // Against the double-precision functions: within a few float steps everywhere.
    for (int i = 0; i < kGlobalTableSize; ++i) {
        const double phase = 2.0 * M_PI * i / kGlobalTableSize;
        ASSERT_NEAR(globalSineTable[i], std::sin(phase), 2e-6) << i;
        ASSERT_NEAR(globalCosineTable[i], std::cos(phase), 2e-6) << i;
    }
    for (int i = 0; i < kGlobalTableSize1024; ++i)
        ASSERT_NEAR(globalSineTable1024[i], std::sin(2.0 * M_PI * i / kGlobalTableSize1024), 2e-6) << i;
}

TEST_F(GlobalTablesTest, BuiltAndFreedOnceWithOneLogLineEach) {
    ScopedHome home;
    LogCapture log;
    // With nothing built, this release must not log, so the counts below stay at one each.
    releaseGlobalData();
    initGlobalData();
    const float* sine = globalSineTable;
    // A second init keeps the existing tables: the pointer does not change.
    initGlobalData();
    EXPECT_EQ(globalSineTable, sine);
    releaseGlobalData();
    EXPECT_FALSE(isGlobalDataReady());
    EXPECT_EQ(globalCosineTable, nullptr);
    EXPECT_EQ(globalSineTable1024, nullptr);
    // Releasing twice is allowed and logs nothing more.
    releaseGlobalData();
    EXPECT_EQ(log.count("] Global: Initiating global data...\n"), 1u);
    EXPECT_EQ(log.count("] Global: Killing global data...\n"), 1u);
}

// The folding table written out range by range, as an independent reference.
char expectedFold(int code) {
    struct Range {
        int first, last;
        char plain;
    };
    static const Range ranges[] = {
        {192, 198, 'A'}, {199, 199, 'C'}, {200, 203, 'E'}, {208, 208, 'E'}, {204, 207, 'I'}, {209, 209, 'N'},
        {210, 214, 'O'}, {216, 216, 'O'}, {217, 220, 'U'}, {221, 221, 'Y'}, {222, 222, 'P'}, {223, 223, 'S'},
        {224, 230, 'a'}, {231, 231, 'c'}, {232, 235, 'e'}, {240, 240, 'e'}, {236, 239, 'i'}, {241, 241, 'n'},
        {242, 246, 'o'}, {248, 248, 'o'}, {181, 181, 'u'}, {249, 252, 'u'}, {253, 253, 'y'}, {255, 255, 'y'},
        {254, 254, 'p'}, {215, 215, 'x'}, {247, 247, 'x'},
    };
    for (const Range& range : ranges) {
        if (code >= range.first && code <= range.last) return range.plain;
    }
    return static_cast<char>(code);
}

TEST(AccentFolding, EveryCodeFoldsAsTheTableSays) {
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(foldAccent(static_cast<char>(code)), expectedFold(code)) << code;
    // 170 is compared as unsigned char because char may be signed.
    EXPECT_EQ(static_cast<unsigned char>(foldAccent(static_cast<char>(170))), 170);
}

TEST(AccentFolding, SearchFallsBackToThePlainLetter) {
    // Positions: 0 'S', 1 'a', 2 'b', 3 'e', 4 the accented e (233).
    const std::string glyphs = "Sabe\xE9";
    const char eAcute = static_cast<char>(233);
    const char sharpS = static_cast<char>(223);
    const char aGrave = static_cast<char>(224);
    // Within the first 4 characters there is no 233, so the folded 'e' at 3 is found.
    EXPECT_EQ(findCharFolded(eAcute, 4, glyphs.data()), 3) << "not in the first four: folded to e";
    EXPECT_EQ(findCharFolded(eAcute, 5, glyphs.data()), 4) << "the accented glyph itself comes first";
    // 223 folds to 'S' and 224 to 'a'; 0xC7 folds to 'C', and the uppercase letter is not there.
    EXPECT_EQ(findCharFolded(sharpS, 5, glyphs.data()), 0);
    EXPECT_EQ(findCharFolded(aGrave, 5, glyphs.data()), 1);
    EXPECT_EQ(findCharFolded('z', 5, glyphs.data()), -1);
    EXPECT_EQ(findCharFolded(static_cast<char>(0xC7), 5, glyphs.data()), -1) << "C is not there";
    // The count of 6 takes in the string's terminating zero, yet a zero is still not found.
    EXPECT_EQ(findCharFolded(0, 6, glyphs.c_str()), -1) << "NUL is never found";
    // The list leaves out the final accented e, so only the folded 'e' at 3 matches.
    const std::vector<char> list(glyphs.begin(), glyphs.end() - 1);
    EXPECT_EQ(findCharFoldedInList(eAcute, list), 3);
    EXPECT_EQ(findCharFoldedInList('q', {}), -1);
}

} // namespace
} // namespace TESK
