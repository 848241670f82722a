// The editor of the built module as a picture: the offline host tesk-host opens it without a display (the
// engine's software drawing) and saves its pixels as a PNG, which the test reads back with LodePNG. The
// bundle's own example and a bundle of the test's own, whose script has a knob, a text display, a bitmap
// button and a value bubble drawn from images the test writes.
#include "engine/script/ScriptKeystream.h"
#include "tests/engine/module/HostRun.h"
#include "tests/support/FontPackReference.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <array>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

using namespace TESK;

namespace {

namespace fs = std::filesystem;

using Rgb = std::array<uint8_t, 3>;

const Rgb kBackground{40, 40, 60};
const Rgb kKnobBody{90, 90, 90};
const Rgb kPointer{250, 250, 250};
const Rgb kButton{200, 30, 30};
const Rgb kText{30, 200, 30};

// A 200 x 120 editor on a dark rectangle: the knob "Drive" at (20, 20) turning a 41 x 41 grey disc whose
// pointer is a white bar from the centre straight up; a step-up button (solid red, 12 x 10) beside it; the
// text "ab" in green at (100, 80) in a font of two solid glyphs; and a panel "Level" with its value bubble.
const char* const kScript =
    "SetVSTSettings(Picture Test, PicT, TESK Engine, 1, PcTs, 0)\n"
    "SetInterfaceSize(200, 120)\n"
    "RegisterBitmap(knob.png, knob)\n"
    "RegisterBitmap(button.png, button)\n"
    "RegisterFont(font.png, Tiny, ab, 8, 0, 1, 20, 4, 16, 9)\n"
    "SetTooltipFont(Tiny)\n"
    "RectangleWidget(0, 0, 200, 120, 40, 40, 60, 255)\n"
    "KnobEditor(knob, 20, 20, Drive, 0, 1, 0.05, 0.01, 0.5, 45, %.0f %%, 0, 0, 0, 1, 10)\n"
    "AddStepUpButton(45, 0, 12, 10, button, button, button)\n"
    "TextBox(100, 80, 190, 100, 30, 200, 30, 255, ab, Tiny, 1, 0, 0)\n"
    "ParameterEditorInterface(Level, 120, 20, 160, 60, 0, 2, 0.1, 1, 5, 0.01, , , )\n"
    "AddTooltip(0, 45, 40, 16)\n"
    "AutomateParameter(Drive, Drive, %, %.2f)\n"
    "Gain1(Drive)\n";

// An RGBA image, transparent until painted.
struct Image {
    Image(unsigned width, unsigned height)
        : width(width), height(height), pixels(size_t(width) * height * 4, 0) {}
    Image& paint(unsigned x0, unsigned y0, unsigned x1, unsigned y1, const Rgb& colour) {
        for (unsigned y = y0; y <= y1; ++y)
            for (unsigned x = x0; x <= x1; ++x) {
                uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
                p[0] = colour[0];
                p[1] = colour[1];
                p[2] = colour[2];
                p[3] = 255;
            }
        return *this;
    }
    bool save(const fs::path& path) const {
        return lodepng::encode(path.string(), pixels, width, height) == 0;
    }
    unsigned width, height;
    std::vector<uint8_t> pixels;
};

// A picture read back: RGB rows from the top.
struct Picture {
    Rgb at(unsigned x, unsigned y) const {
        const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        return Rgb{p[0], p[1], p[2]};
    }
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

class ModuleEditorPicture : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tesk_picture_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "home");
    }
    void TearDown() override { fs::remove_all(dir); }

    // A bundle of the built module with the picture script and its images.
    fs::path makePictureBundle() {
        const fs::path contents = dir / "Picture.vst" / "Contents";
        const fs::path resources = contents / "Resources";
        fs::create_directories(contents / "x86_64-linux");
        fs::create_directories(resources);
        const fs::path module = contents / "x86_64-linux" / "TeskEngine.so";
        fs::copy_file(TESK_ENGINE_MODULE, module);
        std::ofstream(contents / "Info.txt") << "BundleIdentifier = org.tesk.picture\n";
        std::string scrambled(kScript);
        ScriptKeystream::apply(reinterpret_cast<uint8_t*>(scrambled.data()), scrambled.size());
        std::ofstream(resources / "Picture.tvm", std::ios::binary) << scrambled;
        Image knob(41, 41);
        for (unsigned y = 0; y < 41; ++y)
            for (unsigned x = 0; x < 41; ++x)
                if ((x - 20.0) * (x - 20.0) + (y - 20.0) * (y - 20.0) <= 18.0 * 18.0)
                    knob.paint(x, y, x, y, kKnobBody);
        EXPECT_TRUE(knob.paint(19, 4, 21, 20, kPointer).save(resources / "knob.png"));
        EXPECT_TRUE(Image(12, 10).paint(0, 0, 11, 9, kButton).save(resources / "button.png"));
        // Glyph 'a' 3 wide and 'b' 4 wide, rows 1..8 of a 10-row image.
        EXPECT_TRUE(Image(20, 10)
                        .paint(1, 1, 3, 8, Rgb{255, 255, 255})
                        .paint(6, 1, 9, 8, Rgb{255, 255, 255})
                        .save(resources / "font.png"));
        return module;
    }

    int host(const std::vector<std::string>& args) { return runHost(args, dir, out); }

    Picture load(const fs::path& path) {
        Picture picture;
        EXPECT_EQ(lodepng::decode(picture.rgb, picture.width, picture.height, path.string(), LCT_RGB, 8), 0u)
            << path;
        return picture;
    }

    fs::path dir;
    std::string out;
};

TEST_F(ModuleEditorPicture, TheExampleEditorIsSavedAtItsSizeWithItsKnobsAndLabels) {
    const fs::path png = dir / "example.png";
    ASSERT_EQ(host({"--editor-png", png.string(), "--gui-ticks", "3", TESK_ENGINE_MODULE}), 0) << out;
    EXPECT_NE(out.find("Editor:     400 x 200 pixels after 3 GUI tick(s)"), std::string::npos) << out;
    const Picture picture = load(png);
    ASSERT_EQ(picture.width, 400u);
    ASSERT_EQ(picture.height, 200u);
    // A drawn background everywhere: the dark title bar above, the panel behind the knobs and the
    // background around it (no white of an empty buffer).
    for (unsigned x : {0u, 200u, 399u}) {
        EXPECT_EQ(picture.at(x, 2), (Rgb{20, 23, 30})) << x;
        EXPECT_EQ(picture.at(x, 199), (Rgb{32, 36, 46})) << x;
    }
    EXPECT_EQ(picture.at(200, 100), (Rgb{46, 52, 66}));
    // Light text on the dark: the title in the bar, and a label above each knob (48 x 48 at (100, 78) and
    // (252, 78)).
    auto lightPixels = [&](unsigned left, unsigned top, unsigned right, unsigned bottom) {
        int count = 0;
        for (unsigned y = top; y < bottom; ++y)
            for (unsigned x = left; x < right; ++x) count += picture.at(x, y)[0] > 150;
        return count;
    };
    EXPECT_GT(lightPixels(0, 0, 200, 36), 80) << "the title";
    for (unsigned x : {100u, 252u}) {
        EXPECT_GT(lightPixels(x - 10, 56, x + 58, 78), 20) << "the label above the knob at " << x;
        const Rgb body = picture.at(x + 14, 92);
        EXPECT_LT(body[0], 100) << x; // the dark face, away from the pointer
        EXPECT_LT(body[2], 100) << x;
    }
}

TEST_F(ModuleEditorPicture, WidgetsAreDrawnAndTheKnobFollowsTheHostParameter) {
    const fs::path module = makePictureBundle();
    const fs::path low = dir / "low.png";
    const fs::path high = dir / "high.png";
    ASSERT_EQ(host({"--editor-png", low.string(), "--gui-ticks", "30", "-p", "Drive=0", module.string()}), 0)
        << out;
    ASSERT_EQ(host({"--editor-png", high.string(), "--gui-ticks", "30", "-p", "Drive=1", module.string()}), 0)
        << out;
    const Picture a = load(low);
    const Picture b = load(high);
    ASSERT_EQ(a.width, 200u);
    ASSERT_EQ(a.height, 120u);
    for (const Picture* p : {&a, &b}) {
        EXPECT_EQ(p->at(5, 5), kBackground);
        EXPECT_EQ(p->at(190, 115), kBackground);
        // The step button at the knob + (45, 0), 12 x 10.
        EXPECT_EQ(p->at(65, 20), kButton);
        EXPECT_EQ(p->at(76, 29), kButton);
        EXPECT_EQ(p->at(77, 25), kBackground);
        // "ab" from (100, 80): 'a' 3 and 'b' 4 columns side by side, 8 rows.
        EXPECT_EQ(p->at(99, 83), kBackground);
        EXPECT_EQ(p->at(100, 80), kText);
        EXPECT_EQ(p->at(106, 87), kText);
        EXPECT_EQ(p->at(107, 83), kBackground);
        EXPECT_EQ(p->at(103, 88), kBackground);
        EXPECT_EQ(p->at(40, 50), kKnobBody); // inside the knob, below the centre where no pointer goes
        // The panel's value bubble shows only while the pointer is over the panel: nothing at (120, 65).
        EXPECT_EQ(p->at(130, 70), kBackground);
    }
    // At 0 and at 1 the pointer stands at opposite ends of the knob's sweep: never in the same place.
    int pointerA = 0, pointerB = 0, shared = 0;
    for (unsigned y = 20; y < 61; ++y)
        for (unsigned x = 20; x < 61; ++x) {
            const bool inA = a.at(x, y) == kPointer;
            const bool inB = b.at(x, y) == kPointer;
            pointerA += inA;
            pointerB += inB;
            shared += inA && inB;
        }
    EXPECT_GT(pointerA, 10);
    EXPECT_GT(pointerB, 10);
    EXPECT_LT(shared, 6); // the centre, where both bars start
}

// The bundle's font pack in an editor picture: a TextBox in each of its fonts, on a dark rectangle, shows
// its text exactly as the pack's glyphs drawn from the box's corner (accented letters with their own glyphs).
TEST_F(ModuleEditorPicture, TextBoxesInThePacksFontsShowTheirText) {
    const auto& lines = kFontPackTextLines;
    std::string text = "SetVSTSettings(Text Test, TxtT, TESK Engine, 1, TxTs, 0)\n"
                       "SetInterfaceSize(240, 60)\n"
                       "RectangleWidget(0, 0, 240, 60, 20, 30, 40, 255)\n";
    for (const FontPackTextLine& line : lines)
        text += "TextBox(" + std::to_string(line.x) + ", " + std::to_string(line.y) + ", 234, " +
                std::to_string(line.y + 20) + ", " + std::to_string(line.colour[0]) + ", " +
                std::to_string(line.colour[1]) + ", " + std::to_string(line.colour[2]) + ", 255, " +
                line.text + ", " + line.font + ", 1, 0, 0)\n";
    const fs::path contents = dir / "Text.vst" / "Contents";
    fs::create_directories(contents / "x86_64-linux");
    fs::create_directories(contents / "Resources");
    const fs::path module = contents / "x86_64-linux" / "TeskEngine.so";
    fs::copy_file(TESK_ENGINE_MODULE, module);
    fs::copy_file(TESK_FONT_PACK, contents / "Resources" / "Fonts.dat");
    ScriptKeystream::apply(reinterpret_cast<uint8_t*>(text.data()), text.size());
    std::ofstream(contents / "Resources" / "Text.tvm", std::ios::binary) << text;

    const fs::path png = dir / "text.png";
    ASSERT_EQ(host({"--editor-png", png.string(), "--gui-ticks", "3", module.string()}), 0) << out;
    const Picture picture = load(png);
    ASSERT_EQ(picture.width, 240u);
    ASSERT_EQ(picture.height, 60u);

    std::vector<uint8_t> expected(size_t(240) * 60 * 3);
    for (size_t i = 0; i < expected.size(); i += 3) {
        expected[i] = 20;
        expected[i + 1] = 30;
        expected[i + 2] = 40;
    }
    const std::vector<uint8_t> pack = FontPackReference::readFile(TESK_FONT_PACK);
    for (const FontPackTextLine& line : lines) {
        FontPackReference font;
        ASSERT_TRUE(font.load(pack, line.font)) << line.font;
        font.draw(expected, 240, 60, 3, line.text, line.x, line.y, line.colour);
    }
    int inked = 0, differing = 0;
    for (size_t i = 0; i < expected.size(); i += 3) {
        inked += expected[i] != 20;
        for (int c = 0; c < 3; ++c) differing += std::abs(int(expected[i + c]) - int(picture.rgb[i + c])) > 2;
    }
    EXPECT_GT(inked, 300) << "the reference shows text";
    EXPECT_EQ(differing, 0) << "channels differing by more than 2 levels from the pack's glyphs";
}

TEST_F(ModuleEditorPicture, APluginWithoutTheSoftwareLayerGivesAClearError) {
    // A module that is no plug-in of this engine cannot give pixels; the host says so and fails.
    const fs::path png = dir / "none.png";
    EXPECT_EQ(host({"--editor-png", png.string(), (dir / "missing.so").string()}), 1);
    EXPECT_FALSE(fs::exists(png));
}

} // namespace
