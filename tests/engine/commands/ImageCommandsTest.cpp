#include "engine/commands/ImageCommands.h"

#include "engine/script/ResourcePackCommands.h"
#include "engine/script/ResourcePackWriter.h"
#include "tests/engine/commands/CommandTestSupport.h"
#include "tests/graphics/ResourceBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace TESK {
namespace {

namespace fs = std::filesystem;
using bytes::Bytes;

void writeBytes(const std::string& path, const Bytes& data) {
    writeWholeFile(path, std::string(data.begin(), data.end()));
}

class ImageCommands : public testing::CommandFixture {
protected:
    // The size a name is registered with, "none" when it is not.
    std::string bitmapSize(const char* name) {
        const auto found = graphics->bitmaps.find(name);
        if (found == graphics->bitmaps.end()) return "none";
        return std::to_string(found->second.width) + "x" + std::to_string(found->second.height) + "x" +
               std::to_string(found->second.bytesPerPixel);
    }
    void touchScript(const std::string& path) { testing::shiftFileDate(path, 3); }
};

TEST_F(ImageCommands, RegisterBitmapLoadsTheFileBesideTheScriptAndReplacesTheName) {
    writeBytes(folder / "knob.bmp", bytes::bmp(3, 2, 24));
    const std::string script = writeScript("plugin.cfg", "RegisterBitmap(knob.bmp, knob)\n");
    ASSERT_TRUE(runFile());
    EXPECT_EQ(bitmapSize("knob"), "3x2x3");
    EXPECT_EQ(graphics->bitmaps["knob"].pixels, bytes::rgbRows(3, 2, 3));
    EXPECT_EQ(graphics->resourceCalls,
              (std::vector<std::string>{"unregisterBitmap knob", "registerBitmap knob"}));

    // A new image under the same name replaces the old one at the next rebuild.
    writeBytes(folder / "knob.bmp", bytes::bmp(5, 4, 32));
    touchScript(script);
    ASSERT_TRUE(runFile());
    EXPECT_EQ(bitmapSize("knob"), "5x4x4");

    // A file that has gone unregisters its name.
    fs::remove(folder / "knob.bmp");
    touchScript(script);
    graphics->resourceCalls.clear();
    ASSERT_TRUE(runFile());
    EXPECT_EQ(bitmapSize("knob"), "none");
    EXPECT_EQ(graphics->resourceCalls, std::vector<std::string>{"unregisterBitmap knob"});
}

TEST_F(ImageCommands, WrongCountsAndUnreadableImagesRegisterNothing) {
    writeBytes(folder / "knob.bmp", bytes::bmp(3, 2, 24));
    writeWholeFile(folder / "junk.png", "not an image");
    writeScript("plugin.cfg", "RegisterBitmap(knob.bmp)\nRegisterBitmap(knob.bmp, knob, 1)\n"
                              "RegisterFont(knob.bmp, F, ab, 8, 0, 1, 20, 4, 16)\n"
                              "RegisterBitmap(junk.png, junk)\n");
    ASSERT_TRUE(runFile());
    EXPECT_TRUE(graphics->bitmaps.empty());
    EXPECT_TRUE(graphics->fonts.empty());
    EXPECT_EQ(graphics->resourceCalls, std::vector<std::string>{"unregisterBitmap junk"});
}

// Image files are read only inside the script's folder, however the argument is written.
TEST_F(ImageCommands, FilesOutsideTheScriptFolderAreNeverRead) {
    fs::create_directories(folder / "bundle");
    writeBytes(folder / "outside.bmp", bytes::bmp(3, 2, 24));
    writeBytes(folder / "bundle/inside.bmp", bytes::bmp(2, 2, 24));
    const std::string outside = folder / "outside.bmp";
    const std::string text = "RegisterBitmap(../outside.bmp, a)\nRegisterBitmap(" + outside +
                             ", b)\nRegisterBitmap(./../outside.bmp, c)\nRegisterBitmap(inside.bmp, d)\n";
    writeWholeFile(folder / "bundle/plugin.cfg", text);
    script.setScriptPath(TextHolder((folder / "bundle/plugin.cfg").c_str()));
    ASSERT_TRUE(runFile());
    EXPECT_EQ(bitmapSize("a"), "none");
    EXPECT_EQ(bitmapSize("b"), "none");
    EXPECT_EQ(bitmapSize("c"), "none");
    EXPECT_EQ(bitmapSize("d"), "2x2x3");
}

// A plain script is converted with its images packed; the converted script, run without the image files,
// takes them from the pack. Where a file is present again, the file wins.
TEST_F(ImageCommands, AConvertedScriptsPackSuppliesMissingFiles) {
    writeBytes(folder / "knob.png", bytes::png(4, 3, 6));
    writeBytes(folder / "back.bmp", bytes::bmp(6, 5, 24));
    writeScript("plugin.txt", "SetExportFilename(Demo)\nRegisterBitmap(knob.png, knob)\n"
                              "RegisterBitmap(back.bmp, back)\nRegisterBitmap(missing.bmp, missing)\n");
    ASSERT_TRUE(runFile());
    ASSERT_EQ(script.lastPackPath(), TextHolder((folder / "Demo.bin").c_str()));
    EXPECT_EQ(script.packBeingWritten().recordCount(), 0); // written and cleared

    fs::remove(folder / "knob.png");
    writeBytes(folder / "back.bmp", bytes::bmp(7, 1, 32));
    InstanceCoreRecord otherInstance;
    ScriptInterpreter converted(otherInstance);
    registerImageCommands(converted.commands());
    converted.setScriptPath(TextHolder((folder / "Demo.tvm").c_str()));
    graphics->bitmaps.clear();
    ASSERT_TRUE(converted.runScript());
    EXPECT_EQ(bitmapSize("knob"), "4x3x4");
    EXPECT_EQ(graphics->bitmaps["knob"].pixels, bytes::rgbRows(4, 3, 4));
    EXPECT_EQ(bitmapSize("back"), "7x1x4"); // the file beside the script, not the packed 6 x 5
    EXPECT_EQ(bitmapSize("missing"), "none");
}

// An embedded script has no folder: its images come from its pack only.
TEST_F(ImageCommands, AnEmbeddedScriptTakesItsImagesFromItsPack) {
    ResourcePackWriter pack;
    const Bytes image = bytes::bmp(2, 3, 32);
    pack.appendRecord(bitmapRecordType(), TextHolder("art/knob.bmp"), image.data(), image.size());
    ASSERT_TRUE(runEmbedded("SetExportFilename(x)\nRegisterBitmap(art/knob.bmp, knob)\n"
                            "RegisterBitmap(other/knob.bmp, same)\nRegisterBitmap(knob.bmp, byName)\n",
                            pack.bytes()));
    EXPECT_EQ(bitmapSize("knob"), "2x3x4");
    EXPECT_EQ(bitmapSize("same"), "none");   // no record of that name, nor of "knob.bmp"
    EXPECT_EQ(bitmapSize("byName"), "none"); // the record is named with its folder
}

// A small font image: "a" two columns wide, "b" three, ink from row 3 to row 9.
bytes::PixelFunction fontPixels() {
    return [](int x, int y) -> std::array<uint8_t, 4> {
        const bool inked = (x >= 1 && x <= 2 && y >= 3 && y <= 7) || (x >= 5 && x <= 7 && y >= 4 && y <= 9);
        return inked ? std::array<uint8_t, 4>{255, 255, 255, 255} : std::array<uint8_t, 4>{0, 0, 0, 0};
    };
}

TEST_F(ImageCommands, RegisterFontDetectsTheGlyphsOfTheFileOrThePackRecord) {
    writeBytes(folder / "small.png", bytes::png(20, 12, 6, fontPixels()));
    const std::string path =
        writeScript("plugin.cfg", "RegisterFont(small.png, Small, ab, 8, 77, 1, 20, 4, 16, 9)\n");
    ASSERT_TRUE(runFile());
    ASSERT_EQ(graphics->fonts.count("Small"), 1u);
    const RecordingGraphics::Font& font = graphics->fonts["Small"];
    EXPECT_EQ(font.characters, "ab \t");
    EXPECT_EQ(font.xPositions, (std::vector<int32_t>{1, 5, 0, 0}));
    EXPECT_EQ(font.yPositions, (std::vector<int32_t>{3, 3, 10, 10}));
    EXPECT_EQ(font.widths, (std::vector<int32_t>{2, 3, 4, 16}));
    EXPECT_EQ(font.heights, (std::vector<int32_t>{8, 8, 1, 1}));
    EXPECT_EQ(font.fontHeight, 9);
    EXPECT_EQ(graphics->resourceCalls,
              (std::vector<std::string>{"unregisterFont Small", "registerFont Small"}));

    // Gone from disk and not packed: unregistered.
    fs::remove(folder / "small.png");
    testing::shiftFileDate(path, 3);
    ASSERT_TRUE(runFile());
    EXPECT_EQ(graphics->fonts.count("Small"), 0u);

    // From an embedded pack record.
    ResourcePackWriter pack;
    const Bytes image = bytes::png(20, 12, 6, fontPixels());
    pack.appendRecord(fontRecordType(), TextHolder("small.png"), image.data(), image.size());
    InstanceCoreRecord otherInstance;
    ScriptInterpreter embedded(otherInstance);
    registerImageCommands(embedded.commands());
    const std::vector<uint8_t> text = testing::scrambled(
        "SetExportFilename(x)\nRegisterFont(small.png, Small, ab, 8, 0, 1, 20, 4, 16, 9)\n");
    embedded.setEmbeddedScript(text.data(), static_cast<int32_t>(text.size()), pack.bytes().data(),
                               static_cast<int32_t>(pack.bytes().size()));
    ASSERT_TRUE(embedded.runScript());
    ASSERT_EQ(graphics->fonts.count("Small"), 1u);
    EXPECT_EQ(graphics->fonts["Small"].widths, (std::vector<int32_t>{2, 3, 4, 16}));
}

} // namespace
} // namespace TESK
