/*
 * Tests the OpenGL backend's resource handling against the context that GLViewSuite supplies. It
 * covers texture-size limits, line textures, cutting bitmaps into overlapping tiles, skipping
 * textures for transparent tiles, font strips with text metrics, and returning texture names to
 * the pool. Most tests follow the same pattern: register through the fixture's helper, read the
 * stored record back with findBitmap or findFont, and compare texturePool().liveCount() with a
 * count taken first. Each test then unregisters, so later tests start from the same pool. Further
 * tests cover a drained pool, GL error logging, whole-word extension lookup, a graphics object
 * without a context, and corner-based polygon triangulation.
 */
#include "graphics/opengl/GLErrorCheck.h"
#include "graphics/opengl/PolygonTriangulation.h"
#include "tests/core/os/OsTestSupport.h"
#include "tests/graphics/opengl/GLTestView.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

namespace TESK {

namespace {

// Builds a tightly packed 4-byte-per-pixel image whose colour bytes are all 200 and whose every
// fourth byte, the alpha, is set to alpha; for example 2 x 1 gives 8 bytes, with bytes 3 and 7
// holding alpha. The size is computed in size_t.
std::vector<uint8_t> rgbaImage(int width, int height, uint8_t alpha) {
    std::vector<uint8_t> pixels(size_t(width) * height * 4, 200);
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = alpha;
    return pixels;
}

} // namespace

class OpenGLResourcesTest : public GLViewSuite {
protected:
    // Pins the limits to 32 and 2048 after the base set-up, so the tile sizes expected below are
    // fixed numbers.
    void SetUp() override {
        GLViewSuite::SetUp();
        view->graphics.setMinTextureSize(32);
        view->graphics.setMaxTextureSize(2048);
    }
    // Registers a uniform 4-channel image under name; alpha 0 makes every pixel transparent, which
    // the empty-tile test relies on.
    void registerImage(const char* name, int width, int height, uint8_t alpha = 255) {
        const std::vector<uint8_t> image = rgbaImage(width, height, alpha);
        view->graphics.registerBitmap(name, image.data(), int32_t(image.size()), width, height, 4, 0);
    }
};

// Checks the limits from SetUp and that each of the kLineTextureCount line textures exists and
// holds one unbroken opaque stripe whose width in texels is its index plus one.
TEST_F(OpenGLResourcesTest, SetUpReportsTheLimitsAndLineProfiles) {
    OpenGLBaseGraphics& g = view->graphics;
    EXPECT_EQ(g.minimumTileEdge(), 32);
    EXPECT_EQ(g.maximumTextureEdge(), 2048); // Mesa allows more; the backend never uses more
    for (int32_t i = 0; i < OpenGLBaseGraphics::kLineTextureCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(g.lineTexture(i), 0u);
        // A stripe of i + 1 opaque texels, centred on the 16 (off by half a texel when the count is odd).
        int opaque = 0, first = -1, last = -1;
        for (int32_t row = 0; row < OpenGLBaseGraphics::kLineTextureHeight; ++row) {
            if (g.lineTextureAlpha(i, row) == 0) continue;
            EXPECT_EQ(g.lineTextureAlpha(i, row), 255);
            ++opaque;
            if (first < 0) first = row;
            last = row;
        }
        EXPECT_EQ(opaque, i + 1);
        EXPECT_EQ(last - first + 1, opaque) << "one stripe";
        // first + last is twice the stripe's centre row. A 2-texel stripe on rows 7 and 8 sums to
        // exactly 15, and a 1-texel stripe on row 7 or 8 sums to 14 or 16; both pass.
        EXPECT_LE(std::abs((first + last) - 15), 1) << "centred";
    }
}

TEST_F(OpenGLResourcesTest, BitmapsAreCutIntoTilesWithinTheLimits) {
    struct Case {
        int width, height, maximum;
        int tileWidth, tileHeight, columns, rows;
    };
    // In every case a side needs as many tiles as steps of edge minus 4 to cover it: height 300
    // with 128-pixel tiles steps by 124, so rows start at 0, 124 and 248, giving three.
    const Case cases[] = {
        {60, 20, 2048, 64, 32, 1, 1},    // steps 60 and 28 hold it
        {64, 64, 2048, 64, 64, 2, 2},    // step 60 leaves 4 columns and rows for second tiles
        {100, 300, 128, 128, 128, 1, 3}, // capped at the maximum edge: 124 image rows per tile
        {1, 1, 2048, 32, 32, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        view->graphics.setMaxTextureSize(c.maximum);
        registerImage("tiled", c.width, c.height);
        const auto* record = view->graphics.findBitmap("tiled");
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->tileWidth, c.tileWidth);
        EXPECT_EQ(record->tileHeight, c.tileHeight);
        EXPECT_EQ(record->stepX, c.tileWidth - 4);
        EXPECT_EQ(record->stepY, c.tileHeight - 4);
        EXPECT_EQ(record->columns, c.columns);
        EXPECT_EQ(record->rows, c.rows);
        EXPECT_EQ(view->graphics.getBitmapWidth("tiled"), c.width);
        EXPECT_EQ(view->graphics.getBitmapHeight("tiled"), c.height);
        // Unregistering at the end of each case lets the next case register "tiled" again with its
        // own size and maximum.
        view->graphics.unregisterBitmap("tiled");
    }
}

// A fully transparent bitmap still gets one texture when it has a single tile, but when it has
// several, none of its all-transparent tiles takes one.
TEST_F(OpenGLResourcesTest, TransparentTilesTakeNoTextureUnlessAlone) {
    OpenGLBaseGraphics& g = view->graphics;
    const int32_t before = g.texturePool().liveCount();
    registerImage("clear one tile", 20, 20, 0);
    EXPECT_EQ(g.texturePool().liveCount(), before + 1);
    EXPECT_TRUE(g.findBitmap("clear one tile")->emptyTiles[0]);

    // At a 64 maximum, width 200 steps by 60 and needs columns at 0, 60, 120 and 180, while height
    // 10 fits in one row, so there are four tiles.
    g.setMaxTextureSize(64);
    registerImage("clear many tiles", 200, 10, 0);
    EXPECT_EQ(g.findBitmap("clear many tiles")->tileCount, 4);
    // Unchanged from the single-tile case: four transparent tiles add no texture.
    EXPECT_EQ(g.texturePool().liveCount(), before + 1);

    // Right half opaque: only its tiles get textures.
    std::vector<uint8_t> half = rgbaImage(200, 10, 0);
    // Columns 120 to 199 become opaque. The tile at 0 covers 0 to 63 and stays clear, while the
    // tiles at 60, 120 and 180 each reach column 120 or beyond.
    for (int y = 0; y < 10; ++y)
        for (int x = 120; x < 200; ++x) half[(size_t(y) * 200 + x) * 4 + 3] = 255;
    g.registerBitmap("half", half.data(), int32_t(half.size()), 200, 10, 4, 0);
    const auto* record = g.findBitmap("half");
    EXPECT_EQ(record->emptyTiles, (std::vector<bool>{true, false, false, false}));
    // One texture for the single clear tile plus three for the tiles of half that hold opaque
    // pixels.
    EXPECT_EQ(g.texturePool().liveCount(), before + 4);

    for (const char* name : {"clear one tile", "clear many tiles", "half"}) g.unregisterBitmap(name);
    // Every texture comes back once the three names are unregistered.
    EXPECT_EQ(g.texturePool().liveCount(), before);
}

TEST_F(OpenGLResourcesTest, ScriptLimitsAreKeptInsideWhatTheTilesNeed) {
    OpenGLBaseGraphics& g = view->graphics;
    LogCapture log;
    struct Case {
        bool maximum;
        int32_t asked, kept;
    };
    // Maximum requests are kept between 64 and 2048, and minimum requests are raised to at least
    // 8. The minimum of 4096 is kept at 512, which equals the maximum set by the last maximum
    // case.
    const Case cases[] = {{true, 0, 64},    {true, 10, 64},  {true, 100000, 2048},
                          {true, 512, 512}, {false, 0, 8},   {false, -5, 8},
                          {false, 4, 8},    {false, 16, 16}, {false, 4096, 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.asked));
        if (c.maximum) {
            g.setMaxTextureSize(c.asked);
            EXPECT_EQ(g.maximumTextureEdge(), c.kept);
        } else {
            g.setMinTextureSize(c.asked);
            EXPECT_EQ(g.minimumTileEdge(), c.kept);
        }
    }
    // The clamp of 0 to 64 is logged with both the asked and the kept value.
    EXPECT_NE(log.text().find("OpenGL: Maximum texture size 0 kept at 64"), std::string::npos);

    // The smallest limits still register: 8-pixel tiles hold 4 image pixels each.
    g.setMaxTextureSize(64);
    // A minimum of 0 is kept at 8. Height 70 exceeds the 64 maximum, so tiles are 64 high and step
    // by 60, and 70 needs two rows.
    g.setMinTextureSize(0);
    registerImage("small tiles", 3, 70);
    const auto* record = g.findBitmap("small tiles");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->tileWidth, 8);
    EXPECT_EQ(record->tileHeight, 64);
    EXPECT_EQ(record->rows, 2);
    g.unregisterBitmap("small tiles");
}

TEST_F(OpenGLResourcesTest, FontStripsAndTextMetrics) {
    struct StripCase {
        int imageWidth, maximum, stripWidth;
    };
    // The strip width rises to the next power of two at or above the image width, 16 gives 64, and
    // the result never exceeds the maximum passed in.
    for (const StripCase& c : {StripCase{300, 2048, 512}, StripCase{600, 2048, 1024}, StripCase{16, 2048, 64},
                               StripCase{3000, 2048, 2048}, StripCase{300, 64, 64}})
        EXPECT_EQ(OpenGLBaseGraphics::fontStripWidthFor(c.imageWidth, c.maximum), c.stripWidth)
            << c.imageWidth;

    // 300 pixels wide at a 128 maximum: strips of 128 overlapping by 64, so 1 + ceil(172 / 64) = 4.
    OpenGLBaseGraphics& g = view->graphics;
    g.setMaxTextureSize(128);
    std::vector<uint8_t> image = rgbaImage(300, 10, 255);
    // Four glyphs a, b, z and q. The last is at x 250, y 2, 10 wide and 6 high, and z has width 0.
    const int32_t xs[] = {0, 5, 10, 250}, ys[] = {0, 0, 0, 2}, widths[] = {5, 5, 0, 10},
                  heights[] = {10, 10, 10, 6};
    const int32_t before = g.texturePool().liveCount();
    g.registerFont("Wide", image.data(), int32_t(image.size()), 300, 10, 4, xs, ys, widths, heights, "abzq",
                   4, 9, 0, 0);
    const auto* font = g.findFont("Wide");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->textureWidth, 128);
    EXPECT_EQ(font->textures.size(), 4u);
    EXPECT_EQ(g.texturePool().liveCount(), before + 4);
    EXPECT_EQ(font->glyphTexture[3], 3); // x 250 lies in the last strip (192 .. 319)
    // Strip 3 starts at 3 x 64 = 192, so x 250 lies 58 texels into it.
    EXPECT_FLOAT_EQ(font->uLeft[3], 58.0f / 128.0f);
    EXPECT_FLOAT_EQ(font->vTop[3], 8.0f / 64.0f); // image row 2 of 10, from the strip's bottom
    // The glyph's lower edge is image row 2 + 6 = 8, which is 10 - 8 = 2 rows above the image's
    // bottom.
    EXPECT_FLOAT_EQ(font->vBottom[3], 2.0f / 64.0f);
    EXPECT_EQ(g.getFontHeight("Wide"), 9);

    // 14 matches 2 x (5 + 2): each drawn 5-pixel glyph counts its width and one spacing of 2.0.
    EXPECT_FLOAT_EQ(g.getTextWidth("Wide", "ab", 2, 2.0f), 14.0f);
    EXPECT_FLOAT_EQ(g.getTextWidth("Wide", "azb", 3, 2.0f), 14.0f) << "a zero-width glyph adds no spacing";
    EXPECT_FLOAT_EQ(g.getTextWidth("Wide", "a?b", 3, 2.0f), 14.0f) << "a missing glyph adds nothing";
    // Unknown names answer 1 for text width, font height and bitmap width, not 0.
    EXPECT_FLOAT_EQ(g.getTextWidth("Unknown", "ab", 2, 2.0f), 1.0f);
    EXPECT_EQ(g.getFontHeight("Unknown"), 1);
    EXPECT_EQ(g.getBitmapWidth("Unknown"), 1);

    g.unregisterFont("Wide");
    EXPECT_EQ(g.findFont("Wide"), nullptr);
    EXPECT_EQ(g.texturePool().liveCount(), before);
}

TEST_F(OpenGLResourcesTest, UnregisteringGivesTheNamesAndTheirMemoryBack) {
    // (ScriptReloadTexturesTest rebuilds a whole script 500 times.)
    OpenGLBaseGraphics& g = view->graphics;
    const int32_t before = g.texturePool().liveCount();
    g.setMaxTextureSize(64);
    registerImage("tiled", 130, 70);
    const int32_t xs[] = {0, 4}, widths[] = {4, 4};
    std::vector<uint8_t> glyphs = rgbaImage(8, 8, 255);
    g.registerFont("Label", glyphs.data(), int32_t(glyphs.size()), 8, 8, 4, xs, nullptr, widths, nullptr,
                   "ab", 2, 8, 0, 0);
    // Width 130 at step 60 needs 3 columns and height 70 needs 2 rows, giving 6 tiles, and the 8 x
    // 8 font needs 1 strip.
    EXPECT_EQ(g.texturePool().liveCount(), before + 6 + 1);
    std::vector<uint32_t> names = g.findBitmap("tiled")->textures;
    names.push_back(g.findFont("Label")->textures[0]);

    g.unregisterBitmap("tiled");
    g.unregisterFont("Label");
    EXPECT_EQ(g.texturePool().liveCount(), before);
    // Textures are checked through GL directly: a name whose image was released reports a level-0
    // width of 0 when bound.
    ASSERT_TRUE(g.makeContextCurrent());
    for (uint32_t name : names) {
        glBindTexture(GL_TEXTURE_2D, name);
        GLint width = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(width, 0) << "texture " << name << " still holds an image";
    }
    g.clearCurrentContext();

    // The next registration takes the names given back first.
    registerImage("again", 10, 10);
    // names.back() is the font's strip, given back last because the font is unregistered after the
    // bitmap, and the pool hands it out first.
    EXPECT_EQ(g.findBitmap("again")->textures[0], names.back());
    g.unregisterBitmap("again");
}

// Takes every one of kSize names from a fresh pool; they must all be distinct and none may be 0,
// and a further take answers 0. A name given back becomes the next take.
TEST_F(OpenGLResourcesTest, AnEmptyPoolIsReportedAndNeverReadPast) {
    ASSERT_TRUE(view->graphics.makeContextCurrent());
    TexturePool pool;
    pool.create();
    std::set<uint32_t> names;
    for (int32_t i = 0; i < TexturePool::kSize; ++i) names.insert(pool.take());
    EXPECT_EQ(names.size(), size_t(TexturePool::kSize));
    EXPECT_EQ(names.count(0u), 0u);
    EXPECT_EQ(pool.take(), 0u);
    pool.giveBack(*names.begin(), true);
    EXPECT_EQ(pool.take(), *names.begin());
    pool.destroy();
    view->graphics.clearCurrentContext();
}

TEST_F(OpenGLResourcesTest, GLErrorsAreLoggedInTheirOwnForm) {
    LogCapture log;
    ASSERT_TRUE(view->graphics.makeContextCurrent());
    // GL records GL_INVALID_ENUM for the unknown capability, which checkGLError then reads.
    glEnable(0x7FFF); // no such capability
    checkGLError("glEnable in a test");
    view->graphics.clearCurrentContext();
    // checkGLError stores the code in lastGLError and logs it as decimal code, GL's text and the
    // caller's label; 1280 is GL_INVALID_ENUM.
    EXPECT_EQ(lastGLError, GL_INVALID_ENUM);
    EXPECT_NE(log.text().find("1280: invalid enumerant, glEnable in a test"), std::string::npos)
        << log.text();
}

TEST_F(OpenGLResourcesTest, ExtensionsMatchWholeWordsOnly) {
    ASSERT_TRUE(view->graphics.makeContextCurrent());
    // Takes the first name from the space-separated extension string. The whole name must match,
    // while a prefix of it, the empty string and two names joined by a space must not.
    const std::string all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const std::string first = all.substr(0, all.find(' '));
    EXPECT_TRUE(view->graphics.hasGLExtension(first.c_str()));
    EXPECT_FALSE(view->graphics.hasGLExtension(first.substr(0, first.size() - 1).c_str()));
    EXPECT_FALSE(view->graphics.hasGLExtension(""));
    EXPECT_FALSE(view->graphics.hasGLExtension((first + " " + first).c_str()));
    view->graphics.clearCurrentContext();
}

// Without a context initOpenGL fails and registration logs but stores nothing. The drawing and
// scale calls then run with no context present.
TEST(OpenGLWithoutContextTest, RefusesResourcesAndDrawsNothing) {
    LogCapture log;
    OpenGLBaseGraphics graphics; // no window side: no context
    EXPECT_FALSE(graphics.initOpenGL());
    const std::vector<uint8_t> image = rgbaImage(4, 4, 255);
    graphics.registerBitmap("b", image.data(), int32_t(image.size()), 4, 4, 4, 0);
    EXPECT_FALSE(graphics.hasBitmap("b"));
    Container instance(Rect(0, 0, 10, 10), nullptr);
    graphics.fillRect(&instance, Rect(0, 0, 10, 10), 0, 0, 0, 5, 5, 255, 255, 255, 255);
    graphics.pushScale(Point(1, 1), 2.0f);
    graphics.popScale();
    EXPECT_NE(log.text().find("OpenGL: No context, bitmap b not registered"), std::string::npos);
}

TEST(PolygonTriangulationTest, CornersAreClippedInWholeDegrees) {
    const float squareX[] = {0, 10, 10, 0}, squareY[] = {0, 0, 10, 10};
    // A square gives two triangles of six floats each, an x and a y per corner, while two points
    // give none.
    EXPECT_EQ(triangulateByCorners(squareX, squareY, 4).size(), 2u * 6u);
    EXPECT_TRUE(triangulateByCorners(squareX, squareY, 2).empty());
    // An L of six points: four triangles, and every point is moved to its pixel centre.
    const float lx[] = {0, 20, 20, 10, 10, 0}, ly[] = {0, 0, 10, 10, 20, 20};
    const std::vector<float> triangles = triangulateByCorners(lx, ly, 6);
    EXPECT_EQ(triangles.size(), 4u * 6u);
    for (size_t i = 0; i < triangles.size(); ++i) EXPECT_EQ(triangles[i] - std::floor(triangles[i]), 0.5f);
}

} // namespace TESK
