#include "engine/script/ScriptArguments.h"
#include "engine/script/ScriptKeystream.h"
#include "engine/script/ScriptLineReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace TESK {
namespace {

std::vector<std::string> acceptedLines(const std::string& bytes) {
    ScriptLineReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::vector<std::string> lines;
    TextHolder line;
    while (reader.next(line)) lines.emplace_back(line.getText());
    return lines;
}

std::vector<std::string> argumentsOf(const char* line) {
    std::vector<std::string> texts;
    for (const TextHolder& argument : splitArguments(TextHolder(line)))
        texts.emplace_back(argument.getText());
    return texts;
}

// Converted scripts already shipped in bundles must keep loading: the keystream is pinned to the values
// the documented generator gives (state = state * 0x3D4E25 + 0x2B7E15 mod 2^24 from 0x9E3779, key = bits
// 16-23 of each new state), worked out by hand, not by this code.
TEST(ScriptKeystream, IsPinnedAndItsOwnInverse) {
    std::vector<uint8_t> zeros(16, 0);
    ScriptKeystream::apply(zeros.data(), zeros.size());
    const std::vector<uint8_t> expected = {0xC5, 0xE8, 0xE9, 0x18, 0xF3, 0x08, 0xA7, 0xDD,
                                           0xDB, 0x14, 0xA1, 0x8B, 0x77, 0x13, 0x66, 0x78};
    EXPECT_EQ(zeros, expected);

    const std::string text = "SetVSTSettings(Name, Short, Vendor, 1, ABCD, 0)\n";
    std::vector<uint8_t> bytes(text.begin(), text.end());
    ScriptKeystream::apply(bytes.data(), bytes.size());
    EXPECT_NE(std::string(bytes.begin(), bytes.end()), text);
    ScriptKeystream::apply(bytes.data(), bytes.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
}

// Over a script of a megabyte the key bytes repeat at no short distance: a byte equals the one a given
// distance ahead about as rarely as for random bytes (1 in 256), far below the 1 in 64 allowed here.
TEST(ScriptKeystream, HasNoShortPeriod) {
    const size_t length = 1 << 20;
    std::vector<uint8_t> stream(length, 0);
    ScriptKeystream::apply(stream.data(), stream.size());
    for (size_t period : {1u, 2u, 4u, 256u, 4096u, 65536u}) {
        size_t equal = 0;
        for (size_t i = 0; i + period < length; ++i) equal += stream[i] == stream[i + period];
        EXPECT_LT(equal, (length - period) / 64) << "period " << period;
    }
}

TEST(ScriptLineReader, EndsLinesAndSkipsLikeTheEngine) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a(1)\r\nb(2)\nc(3)", {"a(1)", "b(2)", "c(3)"}},
        {std::string("a(1)\0\nb(2)\0\n", 12), {"a(1)", "b(2)"}},      // the converted form
        {std::string("a(1)\0junk\nb", 11), {"a(1)", "b"}},            // text stops at a NUL
        {"\n\n\r\r\n \t x(1) \t\r\n\n", {"x(1)"}},                    // trimmed; blank lines skipped
        {"% Gain1(2)\n%\n  % Drive1(1)\nGain1(1)\n", {"Gain1(1)"}},   // comments even when indented
        {"a\nRETURN\nb\n", {"a"}},                                    // ends the script
        {"a\n  return  \nb\n", {"a"}},                                // trimmed first
        {"a\nReturn\nRETURN2\nb\n", {"a", "Return", "RETURN2", "b"}}, // only the two exact spellings
        {"RETURN\nGain1(1)\n", {}},                                   // nothing at all
        {"\x01\x02\xFF(\x80)\n", {"\x01\x02\xFF(\x80)"}},             // junk is a line like any other
    };
    for (const Case& c : cases) EXPECT_EQ(acceptedLines(c.bytes), c.lines) << c.bytes;
}

TEST(ScriptLineReader, EnormousLineIsCutAndTheNextLineStillRead) {
    std::string bytes(300000, '(');
    bytes += "\nVariable(x, 1)\n";
    const std::vector<std::string> lines = acceptedLines(bytes);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), static_cast<size_t>(TextHolder::kMaxTextLength));
    EXPECT_EQ(lines[1], "Variable(x, 1)");
}

TEST(SplitArguments, FollowsTheLanguageRules) {
    struct Case {
        const char* line;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"Gain1(-6)", {"-6"}},
        {"Cmd( a , b,c )", {"a", "b", "c"}},
        {"Cmd()", {""}},
        {"Cmd(,)", {"", ""}},
        {"Cmd", {}},
        {"Cmd(a, b", {}},                                 // no closing parenthesis
        {"Cmd)a(", {}},                                   // closing before opening
        {"Variable(x, max(a, b))", {"x", "max(a, b)"}},   // nested call kept whole
        {"Variable(x, {max(a, b)})", {"x", "max(a, b)"}}, // braces taken off
        {"Variable(x, { a, b })", {"x", " a, b "}},       // not trimmed again
        {"Cmd({}, {{x}}, {a}b)", {"", "{x}", "{a}b"}},    // one pair, and only a whole one
        {"Cmd(a[1, 2], {3, 4}, \"x, y\")", {"a[1, 2]", "3, 4", "\"x", "y\""}}, // quotes mean nothing
        {"Cmd(a, (b, c) d) tail, e", {"a", "(b, c) d"}}, // after the closing one: ignored
        {"Cmd(a ], b)", {"a ], b"}},                     // kinds share one depth
    };
    for (const Case& c : cases) EXPECT_EQ(argumentsOf(c.line), c.arguments) << c.line;
}

} // namespace
} // namespace TESK
