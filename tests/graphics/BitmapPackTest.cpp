/*
 * Checks parseBitmapPack, which walks a run of records, each holding a NUL-terminated name, a
 * 32-bit little-endian data size, a type byte and its data. Raw records give their own width,
 * height and bytes per pixel and pass their bytes on. Encoded records hold BMP or PNG bytes that
 * are decoded first. A registered bitmap's flags combine the record's flags, a raw bit and the
 * caller's flags. A record whose extent cannot be trusted ends the reading. A record that is
 * merely invalid is stepped over, so the records after it still register. loadBitmapPack reads a
 * pack from the resource folder, logs it and releases the file.
 */
#include "graphics/resources/BitmapPackReader.h"

#include "graphics/GraphicsAPI.h"
#include "tests/core/os/OsTestSupport.h"
#include "tests/graphics/ResourceBytes.h"
#include "tests/support/ManualClockOS.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <string>

namespace TESK {
namespace {

using bytes::Bytes;

TEST(BitmapPackTest, RawAndEncodedRecordsRegister) {
    const Bytes raw = bytes::rgbRows(3, 2, 3);
    const Bytes pack = bytes::concat({
        bytes::rawBitmapRecord("raw", 0x01, 3, 2, 3, raw),
        bytes::encodedBitmapRecord("bmp", 0x02, bytes::bmp(4, 5, 32)),
        bytes::encodedBitmapRecord("png", 0, bytes::png(6, 2, 6)),
    });
    RecordingGraphics graphics;
    // 0x40 is the caller's flags, which must show up in every bitmap registered from this pack.
    EXPECT_TRUE(graphics.parseBitmapPack(pack.data(), int32_t(pack.size()), 0x40));

    ASSERT_EQ(3u, graphics.bitmaps.size());
    const RecordingGraphics::Bitmap& rawBitmap = graphics.bitmaps["raw"];
    EXPECT_EQ(raw, rawBitmap.pixels);
    // 3 * 2 pixels at 3 bytes each gives 18 bytes.
    EXPECT_EQ(6 * 3, rawBitmap.byteSize);
    EXPECT_EQ(3, rawBitmap.width);
    EXPECT_EQ(2, rawBitmap.height);
    EXPECT_EQ(3, rawBitmap.bytesPerPixel);
    // 0x51 is the record's 0x01, the raw bit 0x10 and the caller's 0x40 combined.
    EXPECT_EQ(0x51, rawBitmap.flags) << "record flags, the raw bit and the caller's flags";

    const RecordingGraphics::Bitmap& bmp = graphics.bitmaps["bmp"];
    EXPECT_EQ(bytes::rgbRows(4, 5, 4), bmp.pixels);
    // An encoded record gets no raw bit: 0x02 | 0x40 = 0x42.
    EXPECT_EQ(0x42, bmp.flags);
    EXPECT_EQ(6, graphics.getBitmapWidth("png"));
    EXPECT_EQ(2, graphics.getBitmapHeight("png"));
    EXPECT_EQ(bytes::rgbRows(6, 2, 4), graphics.bitmaps["png"].pixels);
}

// 2 * 2 * 4 = 16 pixel bytes plus 5 bytes of filler makes 21. The registered byteSize is the
// record's 21, not the 16 the pixels need.
TEST(BitmapPackTest, ARawRecordMayHoldMoreBytesThanItsPixels) {
    Bytes data = bytes::rgbRows(2, 2, 4);
    data.resize(data.size() + 5, 0xEE);
    const Bytes pack = bytes::rawBitmapRecord("padded", 0, 2, 2, 4, data);
    RecordingGraphics graphics;
    EXPECT_TRUE(graphics.parseBitmapPack(pack.data(), int32_t(pack.size()), 0));
    EXPECT_EQ(int32_t(data.size()), graphics.bitmaps["padded"].byteSize) << "the record's size is passed on";
}

// Encodes one little-endian 32-bit field for building hand-made records.
Bytes le32(uint32_t value) {
    Bytes out;
    bytes::le32(out, value);
    return out;
}

// Each bad record follows a good one, which must stay registered, and the bad one must never
// register. Bad names, sizes and cut dimensions leave no way to find the next record. Invalid raw
// contents can be stepped over: 2 * 2 * 4 needs 16 bytes where 15 are given, 65536 * 65536 is 2^32
// and wraps to 0 in 32 bits, and only 3 or 4 bytes per pixel are accepted.
TEST(BitmapPackTest, MalformedRecordsRegisterNothing) {
    const Bytes good = bytes::rawBitmapRecord("good", 0, 1, 1, 4, Bytes{1, 2, 3, 4});
    const Bytes next = bytes::encodedBitmapRecord("next", 0, bytes::bmp(2, 2, 24));
    struct Case {
        std::string name;
        Bytes bad;
        // A record that can be stepped over does not stop the reading; the others lie at the end of the
        // pack, since whatever follows them would be read as part of them.
        bool steppedOver;
    };
    const Case cases[] = {
        {"name without its NUL", Bytes{'b', 'a', 'd'}, false},
        {"name of 50000 characters", bytes::concat({Bytes(50000, 'n'), Bytes{0}, le32(0), Bytes{0}}), false},
        {"cut inside the size", Bytes{'b', 'a', 'd', 0, 1}, false},
        {"negative size", bytes::concat({Bytes{'b', 'a', 'd', 0}, le32(uint32_t(-8)), Bytes{0}}), false},
        {"size past the end", bytes::concat({Bytes{'b', 'a', 'd', 0}, le32(1000), Bytes{0}}), false},
        {"raw record cut in its dimensions",
         bytes::concat({Bytes{'b', 'a', 'd', 0}, le32(0), Bytes{0x10}, le32(1)}), false},
        {"raw pixels larger than the data", bytes::rawBitmapRecord("bad", 0, 2, 2, 4, Bytes(15, 9)), true},
        {"raw dimensions whose product overflows 32 bits",
         bytes::rawBitmapRecord("bad", 0, 65536, 65536, 4, Bytes(16, 9)), true},
        {"raw negative width", bytes::rawBitmapRecord("bad", 0, -2, 2, 4, Bytes(16, 9)), true},
        {"raw zero height", bytes::rawBitmapRecord("bad", 0, 2, 0, 4, Bytes(16, 9)), true},
        {"raw 2 bytes per pixel", bytes::rawBitmapRecord("bad", 0, 2, 2, 2, Bytes(16, 9)), true},
        {"raw 8 bytes per pixel", bytes::rawBitmapRecord("bad", 0, 1, 1, 8, Bytes(16, 9)), true},
        {"encoded data that is no image", bytes::encodedBitmapRecord("bad", 0, Bytes(40, 'z')), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A record that stops the reading goes last, because anything after it would be read as
        // part of it.
        const Bytes pack = c.steppedOver ? bytes::concat({good, c.bad, next}) : bytes::concat({good, c.bad});
        RecordingGraphics graphics;
        // The return value reports whether the pack's structure was sound, separately from whether
        // every image decoded.
        const bool wellFormed = graphics.parseBitmapPack(pack.data(), int32_t(pack.size()), 0);
        EXPECT_EQ(1u, graphics.bitmaps.count("good"));
        EXPECT_EQ(0u, graphics.bitmaps.count("bad"));
        if (c.steppedOver) {
            EXPECT_EQ(1u, graphics.bitmaps.count("next"));
        }
        // Encoded data is judged by its decoder, which has no say in the pack's structure.
        if (c.name != "encoded data that is no image") {
            EXPECT_FALSE(wellFormed);
        }
    }
}

// The file is read from the resource folder set on the OS layer, its name is logged once, a
// missing pack returns false, and the file read is released afterwards.
TEST(BitmapPackTest, LoadBitmapPackReadsTheResourceFolderAndLogs) {
    TemporaryFolder folder;
    const Bytes pack = bytes::encodedBitmapRecord("knob", 0, bytes::bmp(3, 3, 32));
    writeWholeFile(folder / "Bitmaps.dat", std::string(pack.begin(), pack.end()));

    ScopedManualClockOS os;
    os->resourceFolder = TextHolder(folder.path().c_str());
    ScopedRecordingGraphics graphics;
    LogCapture log;
    EXPECT_TRUE(graphics->loadBitmapPack("Bitmaps.dat", 0));
    EXPECT_EQ(3, graphics->getBitmapWidth("knob"));
    EXPECT_EQ(1u, log.count("Graphics: Loading bitmap data: Bitmaps.dat"));
    EXPECT_FALSE(graphics->loadBitmapPack("Missing.dat", 0));
    EXPECT_TRUE(os->loadedFiles.empty()) << "the pack is released after reading";
}

} // namespace
} // namespace TESK
