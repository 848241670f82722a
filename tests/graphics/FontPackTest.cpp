/*
 * Checks how font packs are read and registered. Each record is a NUL-terminated name, a 32-bit
 * image size and a form byte. The new form has a glyph count and tables of x, y, width, height and
 * characters. The old form has only x positions and widths over the 158-entry fixed character set.
 * A BMP image ends each record. Parsing registers each font with its tables, image bytes and
 * combined flags. It makes all digit widths equal to the widest digit, and for the old form it
 * takes the height from the BMP header. Malformed records make the parse return false, and some
 * are stepped over so later records still register.
 */
#include "graphics/resources/FontPackReader.h"

#include "graphics/FontRegistration.h"
#include "graphics/GraphicsAPI.h"
#include "graphics/resources/FixedCharacterSet.h"
#include "tests/core/os/OsTestSupport.h"
#include "tests/graphics/ResourceBytes.h"
#include "tests/support/ManualClockOS.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <string>

namespace TESK {
namespace {

using bytes::Bytes;

// Gives a character's index in the fixed set, or -1 if it is absent, so the tests can address
// old-form table entries by character.
int fixedIndex(char character) {
    for (int i = 0; i < kFixedCharacterCount; ++i)
        if (kFixedCharacterSet[size_t(i)] == character) return i;
    return -1;
}

// The fixed set is the literal run, 96 characters, followed by the 64 codes 0xC0 to 0xFF without
// two of them, 62 more, which makes 158.
TEST(FontPackTest, TheFixedCharacterSetHoldsTheOldFormsCharactersInOrder) {
    std::string expected = " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ,;.:-_'*+?1234567890!\"#\xA4"
                           "%&/()[]{}<>|~`@$=\x9E\x9F";
    for (int c = 0xC0; c <= 0xFF; ++c)
        if (c != 0xD7 && c != 0xF7) expected += char(c);
    EXPECT_EQ(158u, expected.size());
    EXPECT_EQ(expected, std::string(kFixedCharacterSet.begin(), kFixedCharacterSet.end()));
}

TEST(FontPackTest, NewFormRegistersItsGlyphTablesWithEqualDigitWidths) {
    const Bytes image = bytes::bmp(40, 12, 32);
    // Glyphs "a", "1", "0", "b": the digits are 3 and 6 wide; both become 6.
    const Bytes pack = bytes::newFontRecord("Small", 0x01, {0, 5, 10, 20}, {0, 1, 2, 3}, {4, 3, 6, 7},
                                            {12, 11, 10, 9}, "a10b", 11, 77, image);
    // A copy kept to show that equalising the digit widths happens on the registered tables, not
    // on the caller's pack.
    const Bytes original = pack;
    RecordingGraphics graphics;
    // 0x100 is the caller's flags.
    EXPECT_TRUE(graphics.parseFontPack(pack.data(), int32_t(pack.size()), 0x100));
    EXPECT_EQ(original, pack) << "the pack's bytes stay unchanged";

    ASSERT_EQ(1u, graphics.fonts.count("Small"));
    const RecordingGraphics::Font& font = graphics.fonts["Small"];
    EXPECT_TRUE(font.fromFile);
    EXPECT_EQ(image, font.bytes);
    EXPECT_EQ((std::vector<int32_t>{0, 5, 10, 20}), font.xPositions);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3}), font.yPositions);
    // '1' at index 1 is 3 wide and '0' at index 2 is 6 wide, so both become 6. The letters keep
    // their own widths.
    EXPECT_EQ((std::vector<int32_t>{4, 6, 6, 7}), font.widths);
    EXPECT_EQ((std::vector<int32_t>{12, 11, 10, 9}), font.heights);
    EXPECT_EQ("a10b", font.characters);
    EXPECT_TRUE(font.charactersGiven);
    EXPECT_EQ(4, font.count);
    EXPECT_EQ(11, font.fontHeight);
    EXPECT_EQ(77, font.reserved);
    // 0x121 is the record's 0x01, the new-form bit 0x20 and the caller's 0x100 combined.
    EXPECT_EQ(0x121, font.flags) << "record flags, the new-form bit and the caller's flags";
    EXPECT_EQ(11, graphics.getFontHeight("Small"));
}

// An old-form record has no character list, a count of 0 and no y or height tables. Its x
// positions and widths are indexed by the fixed set.
TEST(FontPackTest, OldFormTakesTheFixedSetAndTheImageHeight) {
    const Bytes image = bytes::bmp(300, 9, 32);
    std::vector<int32_t> xs(158), widths(158);
    for (int i = 0; i < 158; ++i) {
        xs[size_t(i)] = i;
        widths[size_t(i)] = 2;
    }
    // Only '7' is 5 wide, so every digit must come out 5 wide. 'a' at 8 and the other characters
    // at 2 are left alone.
    widths[size_t(fixedIndex('7'))] = 5;
    widths[size_t(fixedIndex('a'))] = 8;
    // A new-form record is placed straight after the old one, so it registers only if the old
    // record's length is worked out correctly.
    const Bytes pack = bytes::concat({bytes::oldFontRecord("Old", 0x02, xs, widths, image),
                                      bytes::newFontRecord("New", 0, {1}, {0}, {3}, {9}, "x", 9, 0, image)});
    RecordingGraphics graphics;
    EXPECT_TRUE(graphics.parseFontPack(pack.data(), int32_t(pack.size()), 0));

    ASSERT_EQ(1u, graphics.fonts.count("Old"));
    const RecordingGraphics::Font& font = graphics.fonts["Old"];
    EXPECT_FALSE(font.charactersGiven);
    EXPECT_EQ(0, font.count);
    EXPECT_TRUE(font.yPositions.empty());
    EXPECT_TRUE(font.heights.empty());
    EXPECT_EQ(xs, font.xPositions);
    EXPECT_EQ(9, font.fontHeight) << "the BMP height";
    EXPECT_EQ(9, font.reserved);
    // The old form adds no form bit, so only the record's 0x02 remains.
    EXPECT_EQ(2, font.flags);
    for (char digit : std::string("0123456789"))
        EXPECT_EQ(5, font.widths[size_t(fixedIndex(digit))]) << digit;
    EXPECT_EQ(8, font.widths[size_t(fixedIndex('a'))]);
    EXPECT_EQ(2, font.widths[size_t(fixedIndex('Z'))]);
    EXPECT_EQ(1u, graphics.fonts.count("New")) << "the next record starts right after the image";
}

TEST(FontPackTest, DigitWidthsAreAtLeastOne) {
    std::vector<int32_t> widths{0, 0, 4};
    // Both digits are 0 wide, so their widest is 0, and they are raised to 1. 'a' is not a digit
    // and keeps 4.
    FontPackReader::equaliseDigitWidths(widths, "09a", 3, 1);
    EXPECT_EQ((std::vector<int32_t>{1, 1, 4}), widths);
}

TEST(FontPackTest, OldFormHeightsOfAnImageTooSmallForAHeader) {
    const Bytes image = bytes::bmp(1, 7, 32);
    int32_t fontHeight = -1, reserved = -1;
    // With 30 bytes the result is a height of 0 and a reserved value of 10. With 31 bytes both
    // take the BMP's height of 7.
    FontPackReader::fixedSetHeights(image.data(), 30, fontHeight, reserved);
    EXPECT_EQ(0, fontHeight);
    EXPECT_EQ(10, reserved);
    FontPackReader::fixedSetHeights(image.data(), 31, fontHeight, reserved);
    EXPECT_EQ(7, fontHeight);
    EXPECT_EQ(7, reserved);
}

TEST(FontPackTest, RegisteringAFixedSetFontKeepsTheCallersBytes) {
    const Bytes image = bytes::bmp(20, 6, 32);
    const Bytes original = image;
    std::vector<int32_t> xs(158, 0), widths(158, 1);
    RecordingGraphics graphics;
    // Registers straight from caller memory with a 158-entry fixed table. The second call gives a
    // size of 40 bytes, which is too short for the 20 x 6 32-bit pixels its header promises.
    registerFixedSetFont(graphics, "Fixed", image.data(), int32_t(image.size()), xs.data(), widths.data(), 4);
    registerFixedSetFont(graphics, "Bad", image.data(), 40, xs.data(), widths.data(), 4);
    ASSERT_EQ(1u, graphics.fonts.count("Fixed"));
    EXPECT_EQ(0u, graphics.fonts.count("Bad")) << "pixels beyond the size given";
    EXPECT_EQ(6, graphics.fonts["Fixed"].fontHeight);
    EXPECT_EQ(6, graphics.fonts["Fixed"].reserved);
    EXPECT_EQ(4, graphics.fonts["Fixed"].flags);
    EXPECT_EQ(original, image);
}

// Encodes one little-endian 32-bit field for building hand-made records.
Bytes le32(uint32_t value) {
    Bytes out;
    bytes::le32(out, value);
    return out;
}

// Every bad record follows a good one, and the parse must return false each time. Records whose
// name, size, count or tables cannot be read leave no next record to find. Records with a readable
// extent but a bad image or bad glyph tables are stepped over.
TEST(FontPackTest, MalformedRecordsRegisterNothing) {
    const Bytes image = bytes::bmp(8, 4, 32);
    const Bytes good = bytes::newFontRecord("Good", 0, {0}, {0}, {3}, {4}, "a", 4, 0, image);
    const Bytes next = bytes::newFontRecord("Next", 0, {1}, {0}, {2}, {4}, "b", 4, 0, image);
    Bytes header; // name, image size 0, new form, count 2
    bytes::text(header, "Bad");
    // The size field states the whole BMP's length, so the hand-built cases that end early fall
    // short of it.
    bytes::append(header, le32(uint32_t(image.size())));
    header.push_back(0x20);
    std::vector<int32_t> fixedZeros(158, 0);

    struct Case {
        std::string name;
        Bytes bad;
        // A record that can be stepped over does not stop the reading; the others lie at the end of the
        // pack, since whatever follows them would be read as part of them.
        bool steppedOver;
    };
    // A count of 0x7FFFFFFF glyphs would need far more table bytes than remain in the record.
    const Case cases[] = {
        {"name without its NUL", Bytes{'N', 'a', 'm', 'e'}, false},
        {"name of 50000 characters",
         bytes::concat({Bytes(50000, 'n'), Bytes{0}, le32(0), Bytes{0x20}, le32(0), le32(0), le32(0)}),
         false},
        {"cut inside the image size", Bytes{'X', 0, 1, 2}, false},
        {"negative image size", bytes::concat({Bytes{'X', 0}, le32(uint32_t(-40)), Bytes{0x20}}), false},
        {"image size past the end", bytes::concat({Bytes{'X', 0}, le32(100000), Bytes{0}}), false},
        {"negative glyph count", bytes::concat({header, le32(uint32_t(-1)), le32(4), le32(0)}), false},
        {"glyph count beyond the bytes left", bytes::concat({header, le32(0x7FFFFFFF), le32(4), le32(0)}),
         false},
        {"old form cut in its tables", bytes::concat({Bytes{'X', 0}, le32(10), Bytes{0}, le32(5)}), false},
        {"image that is not a BMP",
         bytes::newFontRecord("Bad", 0, {0}, {0}, {3}, {4}, "a", 4, 0, Bytes(60, 'x')), true},
        {"BMP of 8 bits per pixel",
         bytes::newFontRecord("Bad", 0, {0}, {0}, {3}, {4}, "a", 4, 0,
                              [&] {
                                  // Sets the low byte of the bits-per-pixel field at offset 28 to
                                  // 8 in a copy of the good image.
                                  Bytes b = image;
                                  b[28] = 8;
                                  return b;
                              }()),
         true},
        {"BMP whose pixels run past the record",
         bytes::newFontRecord("Bad", 0, {0}, {0}, {3}, {4}, "a", 4, 0, Bytes(image.begin(), image.end() - 4)),
         true},
        {"negative glyph width", bytes::newFontRecord("Bad", 0, {0}, {0}, {-3}, {4}, "a", 4, 0, image), true},
        {"negative glyph height", bytes::newFontRecord("Bad", 0, {0}, {0}, {3}, {-4}, "a", 4, 0, image),
         true},
        {"negative glyph position", bytes::newFontRecord("Bad", 0, {-1}, {0}, {3}, {4}, "a", 4, 0, image),
         true},
        {"old form with a tiny image",
         bytes::oldFontRecord("Bad", 0, fixedZeros, fixedZeros, Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes pack = c.steppedOver ? bytes::concat({good, c.bad, next}) : bytes::concat({good, c.bad});
        RecordingGraphics graphics;
        // Unlike the bitmap pack, every failure here, including an undecodable image, makes the
        // parse return false.
        EXPECT_FALSE(graphics.parseFontPack(pack.data(), int32_t(pack.size()), 0));
        EXPECT_EQ(1u, graphics.fonts.count("Good")) << "records before the bad one stay registered";
        EXPECT_EQ(0u, graphics.fonts.count("Bad"));
        if (c.steppedOver) {
            EXPECT_EQ(1u, graphics.fonts.count("Next"));
        }
    }
}

TEST(FontPackTest, EmptyAndNegativeLengthsRegisterNothing) {
    RecordingGraphics graphics;
    // A null pointer with length 0 is an empty pack and counts as well formed, while a negative
    // length fails before any record is read.
    EXPECT_TRUE(graphics.parseFontPack(nullptr, 0, 0));
    const Bytes pack = bytes::newFontRecord("Good", 0, {0}, {0}, {3}, {4}, "a", 4, 0, bytes::bmp(8, 4, 32));
    EXPECT_FALSE(graphics.parseFontPack(pack.data(), -1, 0));
    EXPECT_TRUE(graphics.fonts.empty());
}

TEST(FontPackTest, NewFormWithoutGlyphsStillGivesItsCharacterList) {
    // A null list would mean the fixed set, and a backend would then read 158 entries from empty lists.
    const Bytes pack = bytes::newFontRecord("Empty", 0, {}, {}, {}, {}, "", 4, 0, bytes::bmp(2, 2, 32));
    RecordingGraphics graphics;
    EXPECT_TRUE(graphics.parseFontPack(pack.data(), int32_t(pack.size()), 0));
    ASSERT_EQ(1u, graphics.fonts.count("Empty"));
    EXPECT_TRUE(graphics.fonts["Empty"].charactersGiven);
    EXPECT_EQ(0, graphics.fonts["Empty"].count);
}

// The pack is read from the resource folder and logged once. A missing pack returns false and adds
// no font.
TEST(FontPackTest, LoadFontPackReadsTheResourceFolder) {
    TemporaryFolder folder;
    const Bytes pack = bytes::newFontRecord("Small", 0, {0}, {0}, {3}, {4}, "a", 4, 0, bytes::bmp(8, 4, 32));
    writeWholeFile(folder / "Fonts.dat", std::string(pack.begin(), pack.end()));

    ScopedManualClockOS os;
    os->resourceFolder = TextHolder(folder.path().c_str());
    ScopedRecordingGraphics graphics;
    LogCapture log;
    EXPECT_TRUE(graphics->loadFontPack("Fonts.dat", 0));
    EXPECT_TRUE(graphics->hasFont("Small"));
    EXPECT_EQ(1u, log.count("Graphics: Loading font..."));
    EXPECT_FALSE(graphics->loadFontPack("Missing.dat", 0));
    EXPECT_EQ(1u, graphics->fonts.size());
}

} // namespace
} // namespace TESK
