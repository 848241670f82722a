#include "tests/engine/vm/VmTestSupport.h"
#include "tests/graphics/ResourceBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace TESK::testing {
namespace {

// The image and widget lines in a real script-built plug-in: the widgets join the instance when the
// rebuilt script is installed, their bindings follow the host's tempo at frame rate, and what they draw
// follows the bindings.
class ScriptWidgetsInPlugin : public VmFixture {
protected:
    // The plug-in registers the image and widget lines itself: a plain build must know them.
    void buildWithWidgetCommands(const std::string& text) { build(text); }
    // A frame as the window draws it: the calls it makes.
    std::vector<std::string> drawFrame() {
        layers.graphics->clear();
        vm->draw(vm.get(), Rect(0, 0, 1000, 1000));
        std::vector<std::string> lines = layers.graphics->lines();
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const std::string& line) {
                                       return line.rfind("draw", 0) != 0 && line.rfind("fill", 0) != 0;
                                   }),
                    lines.end());
        return lines;
    }
    void setTempo(double tempo) {
        StereoBuffers one(1);
        process(one, tempo);
    }
    int redrawRequests() const {
        const std::vector<std::string> names = layers.graphics->names();
        return static_cast<int>(std::count(names.begin(), names.end(), "invalidateViewRect"));
    }
};

TEST_F(ScriptWidgetsInPlugin, WidgetsDrawWhatTheirBindingsSay) {
    writeWholeFile(folder / "knob.bmp", [] {
        const bytes::Bytes image = bytes::bmp(30, 20, 32);
        return std::string(image.begin(), image.end());
    }());
    buildWithWidgetCommands("RegisterBitmap(knob.bmp, knob)\n"
                            "BitmapWidget(knob, 10, 20, BPM / 200, 1, 0)\n"
                            "RectangleWidget(0, 100, 100, 150, 255, 0, 0, BPM)\n"
                            "TextBox(0, 200, 300, 220, 0, 0, 0, 255, Hello, Small, 1, BPM / 10, 0)\n");
    ASSERT_EQ(vm->getLiveWidgets().size(), 3u);
    EXPECT_EQ(vm->getLiveWidgets()[0]->parent, vm.get());
    vm->openWindow(nullptr, 0, 0);

    setTempo(100.0);
    vm->updateFrame();
    EXPECT_EQ(drawFrame(), (std::vector<std::string>{"drawBitmap knob 0 3 10 20 1 255 255 255 127.5 0",
                                                     "fillRect 0 100 100 50 255 0 0 100",
                                                     "drawRect 1 0 0 100 100 50 0 0 0 0",
                                                     "drawText Small Hello 0 200 0 0 0 255 0 1 0 10"}));

    // A new tempo moves every bound field at the next frame; each widget asks to be redrawn.
    layers.graphics->clear();
    setTempo(150.0);
    vm->updateFrame();
    EXPECT_EQ(redrawRequests(), 3);
    EXPECT_EQ(drawFrame(), (std::vector<std::string>{"drawBitmap knob 0 3 10 20 1 255 255 255 191.25 0",
                                                     "fillRect 0 100 100 50 255 0 0 150",
                                                     "drawRect 1 0 0 100 100 50 0 0 0 0",
                                                     "drawText Small Hello 0 200 0 0 0 255 0 1 0 15"}));
    // Nothing changed: no redraw requests.
    layers.graphics->clear();
    vm->updateFrame();
    EXPECT_EQ(redrawRequests(), 0);
    vm->closeWindow();
}

// The bitmap's file disappearing unregisters its name at the next rebuild; the widget then draws the name
// the graphics layer no longer knows, at a 1 x 1 size.
TEST_F(ScriptWidgetsInPlugin, ARebuildWithoutTheFileUnregistersTheBitmap) {
    const bytes::Bytes image = bytes::bmp(30, 20, 24);
    writeWholeFile(folder / "knob.bmp", std::string(image.begin(), image.end()));
    const std::string text = "RegisterBitmap(knob.bmp, knob)\nBitmapWidget(knob, 10, 20, 1, 1, 0)\n";
    buildWithWidgetCommands(text);
    ASSERT_EQ(layers.graphics->bitmaps.count("knob"), 1u);
    EXPECT_EQ(vm->getLiveWidgets()[0]->rect.right, 40.0f);

    std::filesystem::remove(folder / "knob.bmp");
    rewrite(text);
    vm->timerTick();
    EXPECT_EQ(layers.graphics->bitmaps.count("knob"), 0u);
    ASSERT_EQ(vm->getLiveWidgets().size(), 1u);
    EXPECT_EQ(vm->getLiveWidgets()[0]->rect.right, 11.0f);
}

} // namespace
} // namespace TESK::testing
