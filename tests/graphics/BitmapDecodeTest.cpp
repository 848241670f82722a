/*
 * Checks that BitmapLoader turns BMP files (24 and 32 bits per pixel) and PNG files into pixel
 * rows from the top, and that the graphics layer's decodeBitmap registers the same result under a
 * name with the caller's flags. Malformed or oversized files must fail, must clear any image the
 * loader held before, and must register nothing. Size refusals are also logged once per bitmap
 * name. The tests also cover the BmpHeader fields, the pixel-count limit, and reading files
 * through the OS layer's resource folder, where every file read must be released. Files are built
 * with the bytes helpers, and bytes::rgbRows gives the unpadded rows a decoder should produce.
 */
#include "graphics/resources/BitmapLoader.h"

#include "graphics/GraphicsAPI.h"
#include "graphics/resources/BmpHeader.h"
#include "graphics/resources/ImageLimits.h"
#include "tests/core/os/OsTestSupport.h"
#include "tests/graphics/ResourceBytes.h"
#include "tests/support/ManualClockOS.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <string>

namespace TESK {
namespace {

using bytes::Bytes;

// One decoding case: a label for the trace, the encoded file, and the width, height, bytes per
// pixel and row bytes expected from it.
struct Decoded {
    std::string name;
    Bytes file;
    int width, height, bytesPerPixel;
    Bytes pixels;
};

TEST(BitmapDecodeTest, BmpAndPngRegisterTheirPixelsAsRowsFromTheTop) {
    // The test pattern with alpha forced to 255, since an RGB source has no alpha and the decoder
    // is expected to fill it in as opaque. It is used both to build the colour-type-2 PNG and to
    // build its expected RGBA rows.
    const auto opaque = [](int x, int y) {
        std::array<uint8_t, 4> c = bytes::patternPixel(x, y);
        c[3] = 255;
        return c;
    };
    // Expected rows never carry padding. A 3-pixel 24-bit row is 9 bytes, padded to 12 in the
    // file. A 4-pixel row is already 12 bytes. The false argument writes rows with no padding at
    // all. A 200 x 100 RGBA PNG holds 200 * 100 * 4 + 100 filter bytes = 80100, which is more than
    // one stored deflate block can carry.
    const Decoded cases[] = {
        {"24-bit, rows padded to 4 bytes", bytes::bmp(3, 2, 24), 3, 2, 3, bytes::rgbRows(3, 2, 3)},
        {"24-bit, rows already 4-byte multiples", bytes::bmp(4, 3, 24), 4, 3, 3, bytes::rgbRows(4, 3, 3)},
        {"24-bit, packed rows of an older writer", bytes::bmp(3, 2, 24, bytes::patternPixel, false), 3, 2, 3,
         bytes::rgbRows(3, 2, 3)},
        {"32-bit", bytes::bmp(5, 3, 32), 5, 3, 4, bytes::rgbRows(5, 3, 4)},
        {"PNG RGBA", bytes::png(4, 3, 6), 4, 3, 4, bytes::rgbRows(4, 3, 4)},
        {"PNG RGB arrives opaque RGBA", bytes::png(3, 2, 2, opaque), 3, 2, 4,
         bytes::rgbRows(3, 2, 4, opaque)},
        {"PNG over several stored blocks", bytes::png(200, 100, 6), 200, 100, 4, bytes::rgbRows(200, 100, 4)},
    };
    for (const Decoded& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapLoader loader;
        // Checks the loader on its own first, so that a failure in the registered copy can be told
        // apart from a decoding failure.
        ASSERT_TRUE(loader.loadFromMemory(c.file.data(), int32_t(c.file.size())));
        EXPECT_EQ(c.width, loader.width);
        EXPECT_EQ(c.height, loader.height);
        EXPECT_EQ(c.bytesPerPixel, loader.bytesPerPixel);
        EXPECT_EQ(c.pixels, loader.pixels);

        RecordingGraphics graphics;
        // A copy kept so that the comparison below shows decodeBitmap leaves the caller's buffer
        // untouched.
        const Bytes original = c.file;
        // The flags value 7 must reach the registered bitmap unchanged.
        graphics.decodeBitmap("image", c.file.data(), int32_t(c.file.size()), 7);
        ASSERT_EQ(1u, graphics.bitmaps.count("image"));
        const RecordingGraphics::Bitmap& registered = graphics.bitmaps["image"];
        EXPECT_EQ(c.width, registered.width);
        EXPECT_EQ(c.height, registered.height);
        EXPECT_EQ(c.bytesPerPixel, registered.bytesPerPixel);
        // byteSize is the unpadded extent, for example 3 * 2 * 3 = 18 bytes in the first case.
        EXPECT_EQ(int32_t(c.pixels.size()), registered.byteSize);
        EXPECT_EQ(7, registered.flags);
        EXPECT_EQ(c.pixels, registered.pixels);
        EXPECT_EQ(original, c.file) << "the caller's bytes stay as they were";
        EXPECT_TRUE(graphics.hasBitmap("image"));
    }
}

// Writes a little-endian 32-bit value at the given offset of a copy, so the original file stays
// intact for the other cases. The offsets used are the standard BMP positions: 10 for the pixel
// offset, 18 for the width and 22 for the height.
Bytes withU32(Bytes file, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + size_t(i)] = uint8_t(value >> (8 * i));
    return file;
}

// Writes the 16-bit bits-per-pixel field, which sits at offset 28 of a BMP file.
Bytes withBits(Bytes file, int bits) {
    file[28] = uint8_t(bits);
    file[29] = uint8_t(bits >> 8);
    return file;
}

Bytes truncated(Bytes file, size_t size) {
    file.resize(size);
    return file;
}

// Each bad file is loaded into a loader that already holds a valid 2 x 2 image, so a failure must
// also clear that earlier state. The cases cover a cut header (29 bytes ends inside the field at
// 28 and 29), bit depths other than 24 and 32, top-down and negative sizes, the limits, and data
// shorter than the header claims. For example, 5 rows of a 4-wide 32-bit image need 16 more bytes
// than the file holds.
TEST(BitmapDecodeTest, MalformedImagesRegisterNothing) {
    const Bytes good = bytes::bmp(4, 4, 32);
    struct Case {
        std::string name;
        Bytes file;
    };
    const Case cases[] = {
        {"empty", {}},
        {"neither PNG nor BMP", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
        {"BM without a header", Bytes{'B', 'M', 1, 2, 3}},
        {"header cut before the bit count", truncated(good, 29)},
        {"8 bits per pixel", withBits(good, 8)},
        {"16 bits per pixel", withBits(good, 16)},
        {"zero bits per pixel", withBits(good, 0)},
        {"zero width", withU32(good, 18, 0)},
        {"negative height (top-down)", withU32(good, 22, uint32_t(-4))},
        {"negative width", withU32(good, 18, uint32_t(-4))},
        {"width beyond the limit", withU32(good, 18, 40000)},
        {"area beyond the limit", withU32(withU32(good, 18, 30000), 22, 30000)},
        {"pixel offset past the end", withU32(good, 10, 0xFFFFFFF0u)},
        {"last row one byte short", truncated(good, good.size() - 1)},
        {"claims more rows than it holds", withU32(good, 22, 5)},
        {"PNG whose header claims 100000 x 100000", bytes::png(2, 2, 6, bytes::patternPixel, 100000, 100000)},
        {"PNG whose header claims more rows than its data", bytes::png(2, 2, 6, bytes::patternPixel, 2, 3)},
        {"PNG cut in its data", truncated(bytes::png(8, 8, 6), 60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapLoader loader;
        // Loads a good image first, so that the emptiness checked after the failure proves it was
        // cleared.
        const Bytes valid = bytes::bmp(2, 2, 24);
        ASSERT_TRUE(loader.loadFromMemory(valid.data(), int32_t(valid.size())));
        EXPECT_FALSE(loader.loadFromMemory(c.file.data(), int32_t(c.file.size())));
        EXPECT_TRUE(loader.isEmpty()) << "a failed load leaves nothing of the earlier image";
        EXPECT_EQ(0, loader.width);
        EXPECT_EQ(0, loader.bytesPerPixel);

        RecordingGraphics graphics;
        graphics.decodeBitmap("image", c.file.data(), int32_t(c.file.size()), 0);
        EXPECT_TRUE(graphics.bitmaps.empty());
    }
    BitmapLoader loader;
    // A negative size and a null pointer are both refused before any byte is read.
    EXPECT_FALSE(loader.loadFromMemory(good.data(), -5)) << "a negative size reads nothing";
    EXPECT_FALSE(loader.loadFromMemory(nullptr, 40));
}

// The limit is 2^24 = 16777216 pixels. 4096 * 4096 and 512 * 32768 are exactly at it, while 4097 *
// 4096 and 513 * 32768 are over it. A side of 32769 is refused even at 64 wide, about two million
// pixels, so each side is also capped at 32768 to leave room for tall filmstrips. A zero side is
// refused.
TEST(BitmapDecodeTest, TheLimitIsTwoToTheTwentyFourPixelsInAllWithRoomForFilmstrips) {
    struct Case {
        int64_t width, height;
        bool allowed;
    } cases[] = {
        {1, 1, true},        {4096, 4096, true}, {4097, 4096, false}, {8000, 8000, false}, {512, 32768, true},
        {513, 32768, false}, {128, 32768, true}, {32768, 512, true},  {64, 32769, false},  {0, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(c.allowed, imageSizeAllowed(c.width, c.height));
    }
}

// A few hundred kilobytes of PNG may claim 8000 x 8000 pixels: the header alone refuses it, and a script
// that names it on many lines (and again on every rebuild) leaves one line in the log.
TEST(BitmapDecodeTest, AnImageBeyondTheLimitIsRefusedFromItsHeaderAndLoggedOnce) {
    struct Case {
        std::string name;
        Bytes file;
    };
    // Both files are tiny, with only their headers claiming 8000 x 8000, so the refusal must come
    // from the header, not from running out of data.
    const Case cases[] = {
        {"PNG", bytes::png(2, 2, 6, bytes::patternPixel, 8000, 8000)},
        {"BMP", withU32(withU32(bytes::bmp(4, 4, 32), 18, 8000), 22, 8000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapLoader loader;
        EXPECT_FALSE(loader.loadFromMemory(c.file.data(), int32_t(c.file.size())));
        // tooLarge and the claimed sizes let the caller log a size refusal apart from plain
        // malformed data.
        EXPECT_TRUE(loader.tooLarge);
        EXPECT_EQ(8000, loader.claimedWidth);
        EXPECT_EQ(8000, loader.claimedHeight);

        LogCapture log;
        RecordingGraphics graphics;
        // Three decodes under one name stand for a script that names the image on several lines,
        // and they must produce one log line. A different name gets its own line.
        for (int line = 0; line < 3; ++line)
            graphics.decodeBitmap("huge", c.file.data(), int32_t(c.file.size()), 0);
        graphics.decodeBitmap("other", c.file.data(), int32_t(c.file.size()), 0);
        EXPECT_TRUE(graphics.bitmaps.empty());
        // 8000 * 8000 is 64 million pixels, against the 2^24 allowed.
        EXPECT_EQ(1u, log.count("Graphics: Refusing bitmap huge: 8000 x 8000 pixels, more than the 16777216 "
                                "allowed"));
        EXPECT_EQ(1u, log.count("Graphics: Refusing bitmap other: "));
    }
    // A malformed header is not a size refusal.
    const Bytes cut = truncated(bytes::png(8, 8, 6), 60);
    BitmapLoader loader;
    EXPECT_FALSE(loader.loadFromMemory(cut.data(), int32_t(cut.size())));
    EXPECT_FALSE(loader.tooLarge);
}

TEST(BitmapDecodeTest, HeaderFieldsAndTheirPackedExtent) {
    BmpHeader header;
    const Bytes file = bytes::bmp(3, 2, 24);
    ASSERT_TRUE(header.read(file.data(), int64_t(file.size())));
    // 54 is the 14-byte file header plus the 40-byte info header.
    EXPECT_EQ(54u, header.pixelOffset);
    EXPECT_EQ(3, header.width);
    EXPECT_EQ(2, header.height);
    EXPECT_EQ(24, header.bitsPerPixel);
    // 3 pixels * 3 bytes * 2 rows gives 18 packed bytes after offset 54, so 72 bytes fit and 71 do
    // not. The check ignores the 4-byte row padding.
    EXPECT_TRUE(header.packedPixelsFit(54 + 18));
    EXPECT_FALSE(header.packedPixelsFit(54 + 17));
}

// loadBitmapFile takes a full path, while loadResourceBitmap resolves a name against
// os->resourceFolder. A broken or missing file registers nothing, and loadedFiles being empty
// afterwards shows every read was released.
TEST(BitmapDecodeTest, FilesAreReadThroughTheOsLayerFromTheResourceFolder) {
    TemporaryFolder folder;
    const Bytes image = bytes::bmp(2, 3, 32);
    writeWholeFile(folder / "knob.bmp", std::string(image.begin(), image.end()));
    writeWholeFile(folder / "broken.bmp", "BM nonsense");

    ScopedManualClockOS os;
    os->resourceFolder = TextHolder(folder.path().c_str());
    ScopedRecordingGraphics graphics;

    graphics->loadBitmapFile((folder / "knob.bmp").c_str(), "knob");
    graphics->loadResourceBitmap("knob.bmp", "knob again");
    graphics->loadResourceBitmap("broken.bmp", "broken");
    graphics->loadResourceBitmap("missing.bmp", "missing");
    EXPECT_EQ(2, graphics->getBitmapWidth("knob"));
    EXPECT_EQ(3, graphics->getBitmapHeight("knob again"));
    EXPECT_FALSE(graphics->hasBitmap("broken"));
    EXPECT_FALSE(graphics->hasBitmap("missing"));
    EXPECT_TRUE(os->loadedFiles.empty()) << "every file read is released";

    BitmapLoader loader;
    EXPECT_TRUE(loader.loadFromFile(TextHolder((folder / "knob.bmp").c_str())));
    // The 2 x 3 BMP file is 32-bit, so the rows come out with 4 bytes per pixel.
    EXPECT_EQ(bytes::rgbRows(2, 3, 4), loader.pixels);
    EXPECT_FALSE(loader.loadFromFile(TextHolder((folder / "missing.bmp").c_str())));
    EXPECT_TRUE(os->loadedFiles.empty());
}

// With no OS layer installed, file, resource and pack loads all read nothing and register nothing,
// and the pack loaders return false.
TEST(BitmapDecodeTest, WithoutAnOsLayerNothingIsRead) {
    RecordingGraphics graphics;
    graphics.loadBitmapFile("/nonexistent/knob.bmp", "knob");
    graphics.loadResourceBitmap("knob.bmp", "knob");
    EXPECT_FALSE(graphics.loadBitmapPack("pack.dat", 0));
    EXPECT_FALSE(graphics.loadFontPack("Fonts.dat", 0));
    EXPECT_TRUE(graphics.bitmaps.empty());
    BitmapLoader loader;
    EXPECT_FALSE(loader.loadFromFile(TextHolder("/nonexistent/knob.bmp")));
}

} // namespace
} // namespace TESK
