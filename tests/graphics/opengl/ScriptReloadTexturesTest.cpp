#include "engine/commands/ImageCommands.h"
#include "tests/engine/script/ScriptTestSupport.h"
#include "tests/graphics/ResourceBytes.h"
#include "tests/graphics/opengl/GLTestView.h"

#include <string>

namespace TESK {

namespace {

// A font image: glyphs a and b inked from row 3 to row 9, the first row empty.
std::array<uint8_t, 4> fontPixel(int x, int y) {
    const bool inked = (x >= 1 && x <= 2 && y >= 3 && y <= 7) || (x >= 5 && x <= 7 && y >= 4 && y <= 9);
    return inked ? std::array<uint8_t, 4>{255, 255, 255, 255} : std::array<uint8_t, 4>{0, 0, 0, 0};
}

} // namespace

// The script engine registering into the OpenGL backend, rebuilt from its file again and again the way a
// user editing the script causes it: every rebuild unregisters and registers each bitmap and font.
class ScriptReloadTexturesTest : public testing::ScriptFixture {
protected:
    ScriptReloadTexturesTest() {
        registerImageCommands(script.commands());
        graphics = new OffscreenGLGraphics(16, 16);
        globalGraphics = graphics;
        graphics->retain(true);
    }
    ~ScriptReloadTexturesTest() override { graphics->release(true); }

    void writeFile(const std::string& name, const bytes::Bytes& data) {
        writeWholeFile(folder / name, std::string(data.begin(), data.end()));
    }

    OffscreenGLGraphics* graphics;
};

TEST_F(ScriptReloadTexturesTest, FiveHundredRebuildsKeepTheLiveTexturesConstant) {
    ASSERT_TRUE(graphics->isReady()) << "no off-screen OpenGL (EGL surfaceless with Mesa)";
    // 20 bitmaps (two of them 130 x 70, six 64-pixel tiles each) and 2 fonts.
    std::string text = "SetMaxTextureSize(64)\n";
    for (int i = 0; i < 20; ++i) {
        const std::string file = "image" + std::to_string(i) + ".bmp";
        writeFile(file, i < 2 ? bytes::bmp(130, 70, 32) : bytes::bmp(8 + i, 12, 32));
        text += "RegisterBitmap(" + file + ", bitmap" + std::to_string(i) + ")\n";
    }
    writeFile("font.png", bytes::png(20, 12, 6, fontPixel));
    text += "RegisterFont(font.png, Title, ab, 8, 0, 1, 20, 4, 16, 9)\n";
    text += "RegisterFont(font.png, Label, ab, 8, 0, 1, 20, 4, 16, 9)\n";
    const std::string path = writeScript("plugin.cfg", text);

    const int32_t atStart = graphics->texturePool().liveCount();
    ASSERT_TRUE(script.runScript());
    const int32_t live = graphics->texturePool().liveCount();
    EXPECT_EQ(live, atStart + 2 * 6 + 18 + 2) << "tiles of 20 bitmaps and the strips of 2 fonts";
    EXPECT_TRUE(graphics->hasFont("Title"));
    for (int round = 1; round < 500; ++round) {
        testing::shiftFileDate(path, 1);
        ASSERT_TRUE(script.runScript()) << "round " << round;
        ASSERT_EQ(graphics->texturePool().liveCount(), live) << "round " << round;
    }
    EXPECT_EQ(graphics->getBitmapWidth("bitmap0"), 130);
    EXPECT_EQ(graphics->getBitmapWidth("bitmap19"), 27);
}

} // namespace TESK
