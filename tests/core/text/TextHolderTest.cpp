/*
 * Exercises TextHolder, a bounded text value whose length counts the terminator, so an empty text
 * reports 1. Assignment keeps at most kMaxTextLength (49999) characters and format keeps 1023. The
 * tests cover copy-outs bounded by the caller's size, path and extension helpers, searching,
 * substring, replace and split, line reading with its consumed-byte count, number parsing that
 * ignores the C locale, ordering by signed bytes, and width measurement by unsigned bytes. Each
 * case is checked against a table or a worked value.
 */
#include "core/text/TextHolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using TESK::TextHolder;

namespace {

// Turns split results into std::string vectors so that a whole list of pieces compares in one
// EXPECT_EQ and prints readably on failure; a piece holding a NUL is cut at it, because the
// std::string is built from a C string.
std::vector<std::string> strings(const std::vector<TextHolder>& pieces) {
    std::vector<std::string> out;
    for (const auto& piece : pieces) out.emplace_back(piece.getText());
    return out;
}

} // namespace

// These are three routes to the empty text: default construction, a null pointer, and a maximum
// count of 0, which takes nothing from "abc". Every one reports length 1 for the terminator alone
// and parses as 0.
TEST(TextHolder, EmptyTextHasLengthOneAndParsesAsZero) {
    const TextHolder defaulted;
    const TextHolder fromNull(nullptr);
    const TextHolder zeroMax("abc", 0);
    for (const TextHolder* text : {&defaulted, &fromNull, &zeroMax}) {
        EXPECT_EQ(text->getLength(), 1);
        EXPECT_STREQ(text->getText(), "");
        EXPECT_EQ(text->toInt(), 0);
        EXPECT_EQ(text->toFloat(), 0.0f);
        EXPECT_TRUE(text->trimmed().isEmpty());
    }
}

TEST(TextHolder, AssignmentIsCutAt49999Characters) {
    const std::string longText(60000, 'x');
    TextHolder text(longText.c_str());
    // 60000 characters are cut to 49999, and the length adds one for the terminator, giving 50000.
    EXPECT_EQ(text.getLength(), 50000);
    EXPECT_EQ(text.getCharCount(), TextHolder::kMaxTextLength);

    // The second argument caps how many characters are taken, so only "abc" arrives.
    text.assign("abcdef", 3);
    EXPECT_STREQ(text.getText(), "abc");

    // Appending to a full text keeps the limit.
    TextHolder full(longText.c_str());
    // The text is already at the limit, so every appended character is dropped.
    full.append("more");
    EXPECT_EQ(full.getCharCount(), TextHolder::kMaxTextLength);
    // This starts two short of the limit, so of "yz!" only "yz" fits; the last three characters
    // are then the final 'x' and "yz".
    TextHolder nearlyFull(longText.c_str(), TextHolder::kMaxTextLength - 2);
    nearlyFull.append("yz!");
    EXPECT_EQ(nearlyFull.getCharCount(), TextHolder::kMaxTextLength);
    EXPECT_EQ(nearlyFull.view().substr(TextHolder::kMaxTextLength - 3), "xyz");
}

// 3000 characters through "%s" are cut to 1023. The second format replaces the content rather than
// appending to it.
TEST(TextHolder, FormatKeeps1023Characters) {
    const std::string longText(3000, 'q');
    TextHolder text;
    text.format("%s", longText.c_str());
    EXPECT_EQ(text.getCharCount(), 1023);
    text.format("%d-%s-%.2f", 42, "x", 0.5);
    EXPECT_STREQ(text.getText(), "42-x-0.50");
}

// The source pointers here point into the holder's own buffer. After trimming, getText() + 6 is
// the "world" part of "hello world", and append then receives the very text it extends.
TEST(TextHolder, AssignFromOwnBufferAndCopiesAreIndependent) {
    TextHolder text("  hello world \r\n");
    text.trim();
    EXPECT_STREQ(text.getText(), "hello world");
    text.assign(text.getText() + 6);
    EXPECT_STREQ(text.getText(), "world");
    text.append(text.getText());
    EXPECT_STREQ(text.getText(), "worldworld");

    // The copy keeps its own characters when the source changes. A move leaves the source as the
    // empty text.
    TextHolder copy(text);
    text.assign("changed");
    EXPECT_STREQ(copy.getText(), "worldworld");
    TextHolder moved(std::move(copy));
    EXPECT_STREQ(moved.getText(), "worldworld");
    EXPECT_TRUE(copy.isEmpty());      // NOLINT: a moved-from text is the empty text
    const TextHolder& itself = moved; // through a reference, so the self-assignment is not flagged
    moved = itself;
    EXPECT_STREQ(moved.getText(), "worldworld");

    // Reusing a large buffer for a longer text, then a shorter one.
    TextHolder reused(std::string(5000, 'a').c_str());
    reused.assign("short");
    EXPECT_STREQ(reused.getText(), "short");
    reused.assign(std::string(100, 'b').c_str());
    EXPECT_EQ(reused.view(), std::string(100, 'b'));
    reused.clear();
    EXPECT_EQ(reused.getLength(), 1);
}

// appendInt takes the value and then the format, and "%04d" pads -12 to "-012" because the width
// counts the sign. appendFloat takes the format first. A null append adds nothing.
TEST(TextHolder, AppendNumbersWithCallersFormat) {
    TextHolder text("v=");
    text.appendInt(-12, "%04d");
    text.appendFloat(" %.3f", 1.25f);
    text.append(nullptr);
    text.appendText(TextHolder(" dB"));
    EXPECT_STREQ(text.getText(), "v=-012 1.250 dB");
}

// Bytes compare as signed char, and the terminator takes part. 0x80 is -128, so it orders before
// the terminator's 0; that is why "abc\x80" < "abc" and why a byte at 0x80 or above after a shared
// prefix puts the longer text first.
TEST(TextHolder, OrderComparesSignedBytesWithTerminators) {
    struct Case {
        const char* left;
        const char* right;
        bool less;
    };
    const Case cases[] = {
        {"abc", "abcd", true},     // a prefix orders first
        {"abc", "abc\x80", false}, // unless the longer continues with a byte of 0x80 or more
        {"abc\x80", "abc", true},  //
        {"\x80", "", true},        // high bytes order before the terminator
        {"a", "b", true},          //
        {"az", "ba", true},        // the first differing byte decides
        {"abc", "abc", false},     //
        {"\xff", "\x01", true},    // 0xFF is -1
    };
    // Every one of the six operators must agree with the table, and equality is taken from strcmp.
    for (const auto& c : cases) {
        const TextHolder left(c.left), right(c.right);
        SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
        EXPECT_EQ(left < right, c.less);
        EXPECT_EQ(left >= right, !c.less);
        const bool equal = std::strcmp(c.left, c.right) == 0;
        EXPECT_EQ(left == right, equal);
        EXPECT_EQ(left != right, !equal);
        EXPECT_EQ(left > right, !c.less && !equal);
        EXPECT_EQ(left <= right, c.less || equal);
    }
    EXPECT_TRUE(TextHolder("key") == "key");
    EXPECT_FALSE(TextHolder("key") == "keys");

    // As a map key.
    std::map<TextHolder, int> byName;
    byName[TextHolder("b")] = 2;
    byName[TextHolder("\xe9t\xe9")] = 3;
    byName[TextHolder("a")] = 1;
    std::vector<std::string> order;
    for (const auto& entry : byName) order.emplace_back(entry.first.getText());
    EXPECT_EQ(order, (std::vector<std::string>{"\xe9t\xe9", "a", "b"}));
}

TEST(TextHolder, CopyOutsStayInsideTheCallersBuffer) {
    const TextHolder text("ab cd");
    char out[16];

    // copyTo counts the terminator in its size: 3 gives "ab" plus NUL, and out[3] keeps its '#'.
    std::memset(out, '#', sizeof(out));
    text.copyTo(out, 3);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(out[3], '#');

    std::memset(out, '#', sizeof(out));
    // With 4 given, only the first three characters arrive ("ab ") and out[3] keeps '#', so no
    // terminator is written.
    text.copyBytes(out, 4);
    EXPECT_EQ(std::string(out, 4), "ab #");

    std::memset(out, '#', sizeof(out));
    text.copyRaw(out, 0);
    EXPECT_EQ(std::string(out, 7), std::string("ab cd\0#", 7));

    std::memset(out, '#', sizeof(out));
    // Blanks are dropped from the copy and a terminator follows "abcd".
    text.copyWithoutSpaces(out, sizeof(out));
    EXPECT_STREQ(out, "abcd");
    std::memset(out, '#', sizeof(out));
    TextHolder("a  bcdef").copyWithoutSpaces(out, 5); // five bytes looked at, blanks skipped
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(out[5], '#');

    std::memset(out, 0, sizeof(out));
    text.copyWithoutSpacesRaw(out, sizeof(out));
    EXPECT_STREQ(out, "abcd");

    std::memset(out, 0, sizeof(out));
    // Only the two-character sequence backslash-n is removed; other backslash sequences such as
    // "\\x" are copied as they are.
    TextHolder("one\\ntwo\\x").copyWithoutNewlineEscapes(out, sizeof(out));
    EXPECT_STREQ(out, "onetwo\\x");

    text.copyTo(out, 0); // a size of 0 writes nothing
}

TEST(TextHolder, ExtensionsAndPaths) {
    char out[16];
    std::memset(out, '#', sizeof(out));
    // copyToPadded writes the part before the dot. A name with no dot yields the empty text.
    TextHolder("Fonts.dat").copyToPadded(out, sizeof(out));
    EXPECT_STREQ(out, "Fonts");
    std::memset(out, '#', sizeof(out));
    TextHolder("Fonts").copyToPadded(out, sizeof(out));
    EXPECT_STREQ(out, "");
    TextHolder("Fonts.dat").copyExtension(out, sizeof(out));
    EXPECT_STREQ(out, "dat");
    // The extension is cut to the size less one for the terminator: 5 gives "very".
    TextHolder("a.verylongextension").copyExtension(out, 5);
    EXPECT_STREQ(out, "very");
    TextHolder("noext").copyExtension(out, sizeof(out));
    EXPECT_STREQ(out, "");

    struct Case {
        const char* path;
        const char* withoutExtension;
        const char* extension;
        const char* fileName;
        const char* directory;
    };
    // Without a dot, extension() returns the whole path, and directory() returns the whole path
    // when there is no separator. Both '/' and '\\' act as separators. A trailing '/' gives an
    // empty file name and a directory without the slash. The last dot decides the extension, so
    // "a.b" inside a directory name is kept.
    const Case cases[] = {
        {"Fonts.dat", "Fonts", "dat", "Fonts.dat", "Fonts.dat"},
        {"Fonts", "Fonts", "Fonts", "Fonts", "Fonts"},
        {"/res/a.b/c.tvm", "/res/a.b/c", "tvm", "c.tvm", "/res/a.b"},
        {"C:\\x/y\\z.png", "C:\\x/y\\z", "png", "z.png", "C:\\x/y"},
        {"dir/", "dir/", "dir/", "", "dir"},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const TextHolder path(c.path);
        EXPECT_STREQ(path.withoutExtension().getText(), c.withoutExtension);
        EXPECT_STREQ(path.extension().getText(), c.extension);
        EXPECT_STREQ(path.fileName().getText(), c.fileName);
        EXPECT_STREQ(path.directory().getText(), c.directory);
    }
}

// Indexes are zero-based. find's second argument searches from the end, and an empty pattern finds
// nothing. In "abcabcab", "ab" sits at 0, 3 and 6, so occurrence 2 is at 6 and occurrence 3 does
// not exist. 'b' sits at 1, 4 and 7, and lastIndexOfNth counts back from 7.
TEST(TextHolder, Search) {
    const TextHolder text("abcabcab");
    EXPECT_EQ(text.find("ca"), 2);
    EXPECT_EQ(text.find("ca", true), 5);
    EXPECT_EQ(text.find("zz"), -1);
    EXPECT_EQ(text.find(""), -1);
    EXPECT_EQ(text.findNth(TextHolder("ab"), 2), 6);
    EXPECT_EQ(text.findNth(TextHolder("ab"), 3), -1);
    EXPECT_EQ(TextHolder("aaaa").findNth(TextHolder("aa"), 2), 2); // overlapping
    EXPECT_EQ(text.findNth(TextHolder(""), 0), -1);
    EXPECT_EQ(text.indexOfNth('b', 1), 4);
    EXPECT_EQ(text.lastIndexOfNth('b', 0), 7);
    EXPECT_EQ(text.lastIndexOfNth('b', 2), 1);
    EXPECT_EQ(text.indexOfNth('b', 3), -1);

    const TextHolder call("f(a, g(b), (c)) + h(d)");
    // The scan starts at 'f' (index 0). The '(' at 1 opens, the nested pairs 6..8 and 11..13
    // balance, and the ')' at 14 closes the first one.
    EXPECT_EQ(call.findClosing('(', ')', 0), 14);
    // The scan starts at 'b' with no opener seen, so the first ')' after it (index 3) is returned.
    // The earlier ')' at 1 lies before the start. With no matching closer the result is -1.
    EXPECT_EQ(TextHolder("a)b)").findClosing('(', ')', 2), 3);
    EXPECT_EQ(TextHolder("f(a").findClosing('(', ')', 0), -1);
}

TEST(TextHolder, SubstringTrimReplaceAndStrip) {
    const TextHolder text("hello");
    struct Case {
        int start;
        int count;
        const char* expected;
    };
    // A count of -1 runs to the end, and a count past the end is clamped. A count of -2, a start
    // at or past the end, a negative start, or a count of 0 each give the empty text.
    const Case cases[] = {{1, 3, "ell"}, {1, -1, "ello"}, {2, 99, "llo"}, {1, -2, ""},
                          {5, 1, ""},    {7, 1, ""},      {-1, 2, ""},    {0, 0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "," << c.count);
        EXPECT_STREQ(text.substring(c.start, c.count).getText(), c.expected);
    }

    EXPECT_STREQ(TextHolder("\t \r\nkey = value \n").trimmed().getText(), "key = value");
    EXPECT_STREQ(TextHolder(" \t ").trimmed().getText(), "");

    // A limit of 1 permits a single replacement, so "abb" becomes "ab". With 0 the "ab" formed by
    // the replacement and the following 'b' is replaced again, leaving "a".
    EXPECT_STREQ(TextHolder("abb").replaceAll(TextHolder("ab"), TextHolder("a"), 0).getText(), "a");
    EXPECT_STREQ(TextHolder("abb").replaceAll(TextHolder("ab"), TextHolder("a"), 1).getText(), "ab");
    EXPECT_STREQ(TextHolder("x.y.z").replaceAll(TextHolder("."), TextHolder("::"), 0).getText(), "x::y::z");
    // A replacement holding the pattern ends: each original occurrence is replaced once.
    EXPECT_STREQ(TextHolder("a-a").replaceAll(TextHolder("a"), TextHolder("aa"), 0).getText(), "aa-aa");
    EXPECT_STREQ(TextHolder("a").replaceAll(TextHolder("a"), TextHolder("aa"), 3).getText(), "aaaa");
    // An empty pattern leaves the text unchanged instead of matching at every position.
    EXPECT_STREQ(TextHolder("abc").replaceAll(TextHolder(""), TextHolder("x"), 0).getText(), "abc");

    TextHolder chars("a.b.c");
    // replaceChar returns how many bytes it replaced. Replacing with NUL ends the text at the
    // first of them, and the length follows the new terminator: "a" plus NUL is 2.
    EXPECT_EQ(chars.replaceChar('.', '/'), 2);
    EXPECT_STREQ(chars.getText(), "a/b/c");
    EXPECT_EQ(chars.replaceChar('/', '\0'), 2);
    EXPECT_STREQ(chars.getText(), "a");
    EXPECT_EQ(chars.getLength(), 2);

    struct StripCase {
        const char* text;
        const char* digitsStripped;
        const char* slashesStripped;
    };
    // The trailing run of digits and blanks (or of '/' and '\\') is removed only if at least two
    // characters stay. If the run reaches back to the second character, as in "x1\t2 " or "a/",
    // the text is left as it is.
    const StripCase strips[] =
        {
            {"Knob 12", "Knob", "Knob 12"},
            {"7", "7", "7"},
            {"12", "12", "12"},             // every character after the first is a digit: unchanged
            {"x1\t2 ", "x1\t2 ", "x1\t2 "}, // likewise
            {"xy1\t2 ", "xy", "xy1\t2 "},
            {"ab//", "ab//", "ab"},
            {"a/", "a/", "a/"},
            {"a\\/", "a\\/", "a\\/"},
            {"ab\\/", "ab\\/", "ab"},
            {"", "", ""},
        };
    for (const auto& c : strips) {
        SCOPED_TRACE(c.text);
        TextHolder digits(c.text);
        digits.stripTrailingDigits();
        EXPECT_STREQ(digits.getText(), c.digitsStripped);
        TextHolder slashes(c.text);
        slashes.stripTrailingSlashes();
        EXPECT_STREQ(slashes.getText(), c.slashesStripped);
    }
}

TEST(TextHolder, SplitAtTextAndChar) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    // A separator at the very start produces no leading empty piece. Separators in the middle or
    // at the end do produce empty pieces. The empty text yields one empty piece.
    const Case cases[] = {
        {"key = value", {"key", "value"}},
        {" = value", {"value"}},
        {"key = ", {"key", ""}},
        {"key", {"key"}},
        {"a = b = c", {"a", "b", "c"}},
        {"a =  = b", {"a", "", "b"}},
        {"", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(strings(TextHolder(c.text).splitAtText(TextHolder(" = "))), c.pieces);
    }
    // splitAtChar keeps both the empty piece between adjacent commas and the one after the final
    // comma.
    EXPECT_EQ(strings(TextHolder("1,2,,3,").splitAtChar(',')),
              (std::vector<std::string>{"1", "2", "", "3", ""}));
    EXPECT_EQ(strings(TextHolder("abc").splitAtText(TextHolder(""))), (std::vector<std::string>{"abc"}));
    // Overlapping separators give empty pieces rather than running to the end.
    EXPECT_EQ(strings(TextHolder("xaaay").splitAtText(TextHolder("aa"))),
              (std::vector<std::string>{"x", "", "y"}));

    // At most 10000 separators are looked at; the last piece keeps the rest.
    std::string many;
    // This builds 10002 "x," pairs. The first 10000 commas split off 10000 "x" pieces, and the
    // 10001st piece keeps the remaining "x,x,".
    for (int i = 0; i < 10002; ++i) many += "x,";
    const auto pieces = TextHolder(many.c_str()).splitAtChar(',');
    ASSERT_EQ(pieces.size(), 10001u);
    EXPECT_STREQ(pieces.back().getText(), "x,x,");
}

// The result is always three pieces: the text through the opener, the inside with any nested pairs
// kept whole, and the closer with the rest. An unclosed or absent opener gives three empty pieces.
TEST(TextHolder, SplitBracketed) {
    EXPECT_EQ(strings(TextHolder("Cmd(a, f(b), c) rest").splitBracketed('(', ')')),
              (std::vector<std::string>{"Cmd(", "a, f(b), c", ") rest"}));
    EXPECT_EQ(strings(TextHolder("Cmd()").splitBracketed('(', ')')),
              (std::vector<std::string>{"Cmd(", "", ")"}));
    EXPECT_EQ(strings(TextHolder("Cmd(a").splitBracketed('(', ')')), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(strings(TextHolder("plain").splitBracketed('(', ')')), (std::vector<std::string>{"", "", ""}));
}

TEST(TextHolder, ReadLineConsumesLineEnds) {
    struct Case {
        std::string bytes;
        const char* line;
        int consumed;
    };
    // The return value is the number of bytes consumed. After a CR, a following LF and NUL bytes
    // are consumed too; after an LF, further LFs and NULs are consumed, but a CR is not. A NUL
    // inside a line ("p\0q") is consumed with it, and the stored text then reads "p".
    const Case cases[] = {
        {"ab\r\ncd", "ab", 4},
        {"a\n\n\nb", "a", 4},
        {"a\n\rb", "a", 2},
        {"\rb", "", 1},
        {"last", "last", 4},
        {std::string("x\r\n\0\0y", 6), "x", 5},
        {std::string("p\0q\nr", 5), "p", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The holder starts as "old" to show that readLine replaces the content; a size of 0
        // consumes nothing and leaves it empty.
        TextHolder line("old");
        EXPECT_EQ(line.readLine(c.bytes.data(), static_cast<int>(c.bytes.size())), c.consumed);
        EXPECT_STREQ(line.getText(), c.line);
    }
    TextHolder line("old");
    EXPECT_EQ(line.readLine("abc", 0), 0);
    EXPECT_TRUE(line.isEmpty());

    // Reading a whole file: a CR after an LF leaves an empty line.
    const std::string file = "one\r\ntwo\n\r\nthree";
    std::vector<std::string> lines;
    int position = 0;
    while (position < static_cast<int>(file.size())) {
        TextHolder next;
        // The position advances by the consumed count. Each call here consumes at least one byte,
        // so the loop reaches the end. In "two\n\r\nthree", the LF ends "two" and the CR-LF that
        // follows forms an empty line.
        position += next.readLine(file.data() + position, static_cast<int>(file.size()) - position);
        lines.emplace_back(next.getText());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "three"}));
}

TEST(TextHolder, NumbersFollowTheCParsersPrefixRules) {
    struct Case {
        const char* text;
        float asFloat;
        int asInt;
    };
    // Parsing takes the longest valid prefix: leading blanks, tabs and newlines are skipped, and
    // '+' is accepted. The integer reading is decimal only, so "1e3" gives 1 and "0x10" gives 0,
    // while the float reading gives 1000 and 16. Integers outside the range clamp to INT32_MAX or
    // INT32_MIN. 99999999999 rounds to the same float as 1e11, because float spacing at that size
    // is 8192.
    const Case cases[] = {
        {"0.5", 0.5f, 0},
        {"  -12.75xyz", -12.75f, -12},
        {"\t+3", 3.0f, 3},
        {"1e3", 1000.0f, 1},
        {"abc", 0.0f, 0},
        {"- 5", 0.0f, 0},
        {"0x10", 16.0f, 0},
        {".25", 0.25f, 0},
        {"12,5", 12.0f, 12},
        {"99999999999", 1e11f, 2147483647},
        {"-99999999999", -1e11f, INT32_MIN},
        {"\n7", 7.0f, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextHolder(c.text).toFloat(), c.asFloat);
        EXPECT_EQ(TextHolder(c.text).toInt(), c.asInt);
    }
    EXPECT_TRUE(std::isinf(TextHolder("1e999").toFloat()));
}

TEST(TextHolder, NumbersIgnoreTheProcessLocale) {
    const char* german = nullptr;
    // The test takes the first installed locale that uses a decimal comma and skips when none is
    // found.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            german = name;
            break;
        }
    }
    if (german == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
    EXPECT_EQ(TextHolder("0.5").toFloat(), 0.5f);
    EXPECT_EQ(TextHolder("1,5").toFloat(), 1.0f);
    TextHolder printed;
    printed.format("%.2f", 0.5);
    printed.appendFloat(" %.1f", 2.5f);
    // The C locale is restored before the final check. Since the earlier checks are EXPECT rather
    // than ASSERT, a failure still reaches this reset, and later tests run in the C locale.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_STREQ(printed.getText(), "0.50 2.5");
}

// Each character adds widths[unsigned byte] plus the spacing. Byte 0xE9 must read index 233 and
// not a negative index. "ab" with spacing 1 is 5 + 1 + 7 + 1 = 14. In the second case the trailing
// blank adds neither width nor spacing, and the empty text measures 0.
TEST(TextHolder, MeasureWidthIndexesByUnsignedByte) {
    int32_t widths[256] = {};
    widths[static_cast<unsigned char>('a')] = 5;
    widths[static_cast<unsigned char>('b')] = 7;
    widths[0xE9] = 9;
    widths[0] = 0;
    EXPECT_EQ(TextHolder("ab").measureWidth(widths, 1), 5 + 1 + 7 + 1);
    EXPECT_EQ(TextHolder("a\xe9 ").measureWidth(widths, 2), 5 + 2 + 9 + 2);
    EXPECT_EQ(TextHolder("").measureWidth(widths, 3), 0);
}
