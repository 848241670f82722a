// The built module's editor in a real X window, opened the way a Linux host opens it: a small X11 host on
// its own Xvfb server makes a parent window, opens the editor through the VST 2.4 calls with the window's
// id, calls editor-idle at 60 Hz, takes screenshots with XGetImage and drags the knob with XTest. Every
// test runs on both window sides: the OpenGL one start-up makes, and the software one TESK_GRAPHICS
// asks for. The example plug-in of the build's bundle is opened the same way, for its texts. Where no X
// server can be started the tests skip and say why.
// Xlib's macros (None, Bool, Status) must come after every other header.
#include "engine/script/ScriptKeystream.h"
#include "platform/vst/OfflineEditor.h"
#include "platform/vst/VstAbi.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include "tests/support/X11TestHost.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <utime.h>

using namespace TESK;

namespace {

namespace fs = std::filesystem;

using Rgb = std::array<uint8_t, 3>;
const Rgb kBackground{40, 40, 60};
const Rgb kMarker{200, 30, 30};
const Rgb kRewrittenMarker{30, 200, 30};
const Rgb kKnobBody{90, 90, 90};
const Rgb kPointer{250, 250, 250};
const Rgb kEmpty{255, 255, 255}; // where no widget draws, on every window side

constexpr int kWidth = 200;
constexpr int kHeight = 120;

// A dark editor with a red marker and the knob "Drive" (0..1, default 0.5) at (20, 20), a 41 x 41 grey
// disc whose white pointer runs from the centre straight up; the output is the input times Drive. The
// rewritten script shows a green marker and multiplies by Drive twice. A bare editor has no background
// widget, and its rewritten script moves the knob 100 pixels to the right.
std::string script(bool rewritten, bool bare = false) {
    std::string text = "SetVSTSettings(Window Test, WinT, TESK Engine, 1, WnTs, 0)\n"
                       "SetExportFilename(WindowTest)\n"
                       "SetInterfaceSize(200, 120)\n"
                       "RegisterBitmap(knob.png, knob)\n";
    if (!bare) text += "RectangleWidget(0, 0, 200, 120, 40, 40, 60, 255)\n";
    text += rewritten ? "RectangleWidget(150, 80, 190, 110, 30, 200, 30, 255)\n"
                      : "RectangleWidget(150, 80, 190, 110, 200, 30, 30, 255)\n";
    text += bare && rewritten ? "KnobEditor(knob, 120, 20, " : "KnobEditor(knob, 20, 20, ";
    text += "Drive, 0, 1, 0.05, 0.01, 0.5, 45, %.0f %%, 0, 0, 0, 1, 10)\n"
            "AutomateParameter(Drive, Drive, %, %.2f)\n"
            "Drive1(Drive)\n";
    if (rewritten) text += "Drive1(Drive)\n";
    return text;
}

// One host callback for the module: version, rate, block size, and the edit calls in order.
struct EditCall {
    int32_t opcode;
    int32_t index;
    float value;
};
std::vector<EditCall> editCalls;

intptr_t hostCallback(AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt) {
    switch (opcode) {
        case HostOpcode::version:
            return kVstInterfaceVersion;
        case HostOpcode::getSampleRate:
            return 48000;
        case HostOpcode::getBlockSize:
            return 256;
        case HostOpcode::automate:
        case HostOpcode::beginEdit:
        case HostOpcode::endEdit:
            editCalls.push_back(EditCall{opcode, index, opt});
            return 1;
        default:
            return 0;
    }
}

intptr_t dispatch(AEffect* effect, int32_t opcode, int32_t index = 0, intptr_t value = 0,
                  void* ptr = nullptr) {
    return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
}

class ModuleX11Editor : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string why;
        host = X11TestHost::shared(why);
        if (host == nullptr) GTEST_SKIP() << "No X server for the editor window tests: " << why;
        host->keysReceived = 0;
        // Mesa's software rasteriser on the calling thread: the same pixels everywhere, and no threads
        // LeakSanitizer cannot stop.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("LP_NUM_THREADS", "0", 1);
        if (std::string(GetParam()) == "software")
            setenv(kGraphicsVariable, kSoftwareGraphics, 1);
        else
            unsetenv(kGraphicsVariable);

        dir = fs::temp_directory_path() /
              ("tesk_x11_" + std::to_string(::getpid()) + "_" +
               std::to_string(testing::UnitTest::GetInstance()->random_seed()) + "_" + GetParam());
        fs::remove_all(dir);
        const fs::path contents = dir / "WindowTest.vst" / "Contents";
        resources = contents / "Resources";
        fs::create_directories(contents / "x86_64-linux");
        fs::create_directories(resources);
        fs::create_directories(dir / "home");
        setenv("HOME", (dir / "home").c_str(), 1);
        const fs::path module = contents / "x86_64-linux" / "TeskEngine.so";
        fs::copy_file(TESK_ENGINE_MODULE, module);
        std::ofstream(contents / "Info.txt") << "BundleIdentifier = org.tesk.windowtest\n";
        writeResources();

        library = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto entry = reinterpret_cast<PluginEntryFunction>(dlsym(library, "VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
        editCalls.clear();
        effect = entry(&hostCallback);
        ASSERT_NE(effect, nullptr);
        dispatch(effect, EffectOpcode::open);
        effect->dispatcher(effect, EffectOpcode::setSampleRate, 0, 0, nullptr, 48000.0f);
        dispatch(effect, EffectOpcode::setBlockSize, 0, 256);
        dispatch(effect, EffectOpcode::mainsChanged, 0, 1);
        parent = host->makeParent(40, 30, 300, 200);
    }

    // The script and images of the bundle's resource folder.
    virtual void writeResources() {
        writeScript(false);
        std::vector<uint8_t> knob(41 * 41 * 4, 0);
        for (int y = 0; y < 41; ++y)
            for (int x = 0; x < 41; ++x) {
                const bool body = (x - 20) * (x - 20) + (y - 20) * (y - 20) <= 18 * 18;
                const bool pointer = x >= 19 && x <= 21 && y >= 4 && y <= 20;
                const Rgb colour = pointer ? kPointer : kKnobBody;
                if (!body && !pointer) continue;
                uint8_t* p = &knob[size_t(y * 41 + x) * 4];
                p[0] = colour[0];
                p[1] = colour[1];
                p[2] = colour[2];
                p[3] = 255;
            }
        ASSERT_EQ(lodepng::encode((resources / "knob.png").string(), knob, 41, 41), 0u);
    }

    void TearDown() override {
        if (effect != nullptr) {
            if (editorOpen) dispatch(effect, EffectOpcode::editClose);
            dispatch(effect, EffectOpcode::close);
        }
        if (library != nullptr) dlclose(library);
        unsetenv(kGraphicsVariable);
        if (!dir.empty()) fs::remove_all(dir);
    }

    void writeScript(bool rewritten, bool bare = false) {
        std::string scrambled = script(rewritten, bare);
        ScriptKeystream::apply(reinterpret_cast<uint8_t*>(scrambled.data()), scrambled.size());
        const fs::path path = resources / "WindowTest.tvm";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << scrambled;
    }

    // Writes the rewritten script with a different size and a later date, whatever the file system's
    // clock resolution.
    void rewriteScript(bool bare) {
        writeScript(true, bare);
        const fs::path path = resources / "WindowTest.tvm";
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        utimbuf later{info.st_atime + 5, info.st_mtime + 5};
        ASSERT_EQ(utime(path.c_str(), &later), 0);
    }
    void openEditor() {
        ERect* size = nullptr;
        ASSERT_EQ(dispatch(effect, EffectOpcode::editGetRect, 0, 0, &size), 1);
        ASSERT_NE(size, nullptr);
        EXPECT_EQ(size->right - size->left, editorWidth);
        EXPECT_EQ(size->bottom - size->top, editorHeight);
        ASSERT_EQ(dispatch(effect, EffectOpcode::editOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
        editorOpen = true;
        idle(10);
    }
    void idle(int frames) {
        host->run(frames, [this] { dispatch(effect, EffectOpcode::editIdle); });
    }
    // Presses on the knob's centre and moves up 8 pixels a frame, the button still down.
    void pressOnTheKnobAndDragUp(int steps, int knobX = 40, int knobY = 40) {
        host->movePointer(knobX, knobY);
        idle(2);
        host->button(true);
        idle(2);
        for (int step = 1; step <= steps; ++step) {
            host->movePointer(knobX, knobY - 8 * step);
            idle(1);
        }
    }
    X11TestHost::Screenshot shot() { return host->screenshot(parent, editorWidth, editorHeight); }
    // The first output sample for a constant input of 0.5, after a few blocks.
    float output() {
        std::vector<float> in(256, 0.5f), outL(256, 0.0f), outR(256, 0.0f);
        float* ins[2] = {in.data(), in.data()};
        float* outs[2] = {outL.data(), outR.data()};
        for (int block = 0; block < 4; ++block) effect->processReplacing(effect, ins, outs, 256);
        return outL[255];
    }
    int pointerPixels(const X11TestHost::Screenshot& s) {
        int count = 0;
        for (int y = 20; y < 61; ++y)
            for (int x = 20; x < 61; ++x) count += s.at(x, y) == kPointer;
        return count;
    }
    std::string log() {
        std::ifstream file(dir / "home" / "Library" / "Logs" / "WindowTest64.log");
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    X11TestHost* host = nullptr;
    int editorWidth = kWidth, editorHeight = kHeight;
    fs::path dir, resources;
    void* library = nullptr;
    AEffect* effect = nullptr;
    Window parent = 0;
    bool editorOpen = false;
};

TEST_P(ModuleX11Editor, TheEditorShowsTheScriptsInterfaceInTheHostsWindow) {
    openEditor();
    const auto s = shot();
    ASSERT_EQ(s.width, kWidth);
    EXPECT_EQ(s.at(5, 5), kBackground);
    EXPECT_EQ(s.at(195, 5), kBackground);
    EXPECT_EQ(s.at(5, 115), kBackground);
    EXPECT_EQ(s.at(160, 90), kMarker);
    EXPECT_EQ(s.at(189, 109), kMarker);
    EXPECT_EQ(s.at(40, 50), kKnobBody); // below the knob's centre, where the pointer never goes
    EXPECT_GT(pointerPixels(s), 10);
    // The parent window was sized to the editor: nothing of it shows beyond.
    XWindowAttributes attributes{};
    XGetWindowAttributes(host->display, parent, &attributes);
    EXPECT_EQ(attributes.width, kWidth);
    EXPECT_EQ(attributes.height, kHeight);
    // Hidden and shown again (X keeps no copy of the pixels), the editor draws itself again.
    XUnmapWindow(host->display, parent);
    idle(2);
    XMapWindow(host->display, parent);
    idle(4);
    const auto again = shot();
    EXPECT_EQ(again.at(5, 5), kBackground);
    EXPECT_EQ(again.at(160, 90), kMarker);
    EXPECT_EQ(again.at(40, 50), kKnobBody);
    const bool openGL =
        log().find("OpenGLMacCocoaSoftwareGraphics::createWindow(0, 0, 200, 120") != std::string::npos;
    EXPECT_EQ(openGL, std::string(GetParam()) == "opengl") << log();
}

TEST_P(ModuleX11Editor, DraggingTheKnobAutomatesTheHostAndReachesTheAudio) {
    openEditor();
    EXPECT_NEAR(output(), 0.25f, 1e-4f); // 0.5 x Drive 0.5
    const auto before = shot();
    pressOnTheKnobAndDragUp(6);
    host->button(false);
    idle(10);

    ASSERT_GE(editCalls.size(), 3u);
    EXPECT_EQ(editCalls.front().opcode, HostOpcode::beginEdit);
    EXPECT_EQ(editCalls.back().opcode, HostOpcode::endEdit);
    float automated = -1.0f;
    int automateCalls = 0;
    for (const EditCall& call : editCalls) {
        EXPECT_EQ(call.index, 0);
        if (call.opcode != HostOpcode::automate) continue;
        ++automateCalls;
        automated = call.value;
    }
    EXPECT_GT(automateCalls, 0);
    EXPECT_GT(automated, 0.5f); // dragged up: more drive
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), automated);
    EXPECT_NEAR(output(), 0.5f * automated, 1e-3f);
    // The knob shows its new value: the pointer moved.
    const auto after = shot();
    int moved = 0;
    for (int y = 20; y < 61; ++y)
        for (int x = 20; x < 61; ++x) moved += (before.at(x, y) == kPointer) != (after.at(x, y) == kPointer);
    EXPECT_GT(moved, 5);
}

TEST_P(ModuleX11Editor, TheKnobFollowsHostAutomationAndAKeyItDoesNotTakeGoesToTheHost) {
    openEditor();
    const auto middle = shot();
    effect->setParameter(effect, 0, 1.0f);
    idle(10);
    const auto full = shot();
    int moved = 0;
    for (int y = 20; y < 61; ++y)
        for (int x = 20; x < 61; ++x) moved += (middle.at(x, y) == kPointer) != (full.at(x, y) == kPointer);
    EXPECT_GT(moved, 5);
    EXPECT_NEAR(output(), 0.5f, 1e-3f);

    host->movePointer(100, 60);
    idle(1);
    host->key(XK_a);
    idle(3);
    EXPECT_EQ(host->keysReceived, 1);
}

TEST_P(ModuleX11Editor, ARewrittenScriptIsSeenAndHeardWhileTheEditorIsOpen) {
    openEditor();
    EXPECT_NEAR(output(), 0.25f, 1e-4f);
    rewriteScript(false);
    idle(3);                              // the script is looked at on every GUI tick
    EXPECT_NEAR(output(), 0.125f, 1e-4f); // 0.5 x Drive x Drive
    idle(3);
    EXPECT_EQ(shot().at(160, 90), kRewrittenMarker);
}

// Pixels of the editor outside the marker and outside the knob's disc (radius 18, plus a pixel of
// smoothing) centred at (cx, cy) that are not background.
int strayPixels(const X11TestHost::Screenshot& s, int cx, int cy) {
    int count = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool marker = x >= 150 && x < 190 && y >= 80 && y < 110;
            const bool disc = (x - cx) * (x - cx) + (y - cy) * (y - cy) <= 20 * 20;
            count += !marker && !disc && s.at(x, y) != kEmpty;
        }
    return count;
}

TEST_P(ModuleX11Editor, WhereNoWidgetDrawsAnyMoreTheBackgroundShowsAgain) {
    writeScript(false, true);
    openEditor();
    const auto first = shot();
    EXPECT_EQ(first.at(5, 5), kEmpty);
    EXPECT_EQ(first.at(40, 50), kKnobBody);
    EXPECT_EQ(strayPixels(first, 40, 40), 0);

    // A drag shows the knob's value box; once the box has faded after the release (2 s) only the knob is
    // left, and with the knob back at its first value the picture is the first one, pixel for pixel
    // (redrawn smooth edges must not pile up).
    pressOnTheKnobAndDragUp(4);
    const auto during = shot();
    host->button(false);
    auto after = shot();
    for (int frames = 0; frames < 240 && strayPixels(after, 40, 40) > 0; frames += 10) {
        idle(10);
        after = shot();
    }
    EXPECT_GT(strayPixels(during, 40, 40), 0) << "no value box seen during the drag";
    EXPECT_EQ(strayPixels(after, 40, 40), 0);
    effect->setParameter(effect, 0, 0.5f);
    idle(10);
    const auto back = shot();
    int differing = 0;
    for (size_t i = 0; i < first.pixels.size(); ++i) differing += back.pixels[i] != first.pixels[i];
    EXPECT_EQ(differing, 0);

    // The rewritten script moves the knob: the old one is gone, the new one is drawn.
    rewriteScript(true);
    idle(6);
    const auto moved = shot();
    EXPECT_EQ(moved.at(140, 50), kKnobBody);
    EXPECT_EQ(moved.at(40, 50), kEmpty);
    EXPECT_EQ(strayPixels(moved, 140, 40), 0);
}

TEST_P(ModuleX11Editor, OpeningAndClosingTwiceAndClosingTheHostWithTheEditorOpenLeaveNothingBehind) {
    openEditor();
    // A second open while open changes nothing.
    EXPECT_EQ(dispatch(effect, EffectOpcode::editOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
    idle(2);
    EXPECT_EQ(shot().at(160, 90), kMarker);
    dispatch(effect, EffectOpcode::editClose);
    dispatch(effect, EffectOpcode::editClose);
    editorOpen = false;
    idle(2);
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(host->display, parent, &root, &up, &children, &count);
    if (children != nullptr) XFree(children);
    EXPECT_EQ(count, 0u); // the editor's window is gone
    // Open again, with a second instance beside it in a window of its own, then close the host (the
    // instances) with both editors open: TearDown closes the first, this closes the second.
    ASSERT_EQ(dispatch(effect, EffectOpcode::editOpen, 0, 0, reinterpret_cast<void*>(parent)), 1);
    editorOpen = true;
    auto entry = reinterpret_cast<PluginEntryFunction>(dlsym(library, "VSTPluginMain"));
    AEffect* second = entry(&hostCallback);
    ASSERT_NE(second, nullptr);
    dispatch(second, EffectOpcode::open);
    const Window otherParent = host->makeParent(300, 250, 300, 200);
    ASSERT_EQ(dispatch(second, EffectOpcode::editOpen, 0, 0, reinterpret_cast<void*>(otherParent)), 1);
    host->run(10, [&] {
        dispatch(effect, EffectOpcode::editIdle);
        dispatch(second, EffectOpcode::editIdle);
    });
    const auto secondShot = host->screenshot(otherParent, kWidth, kHeight);
    EXPECT_EQ(secondShot.at(160, 90), kMarker);
    EXPECT_EQ(shot().at(160, 90), kMarker);
    dispatch(second, EffectOpcode::close); // editor still open
}

TEST_P(ModuleX11Editor, AWindowIdThatIsNoWindowIsRefusedWithoutEndingTheHost) {
    EXPECT_EQ(dispatch(effect, EffectOpcode::editOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(0x7FFFFF0))),
              0);
    openEditor(); // and the editor still opens in a real one
    EXPECT_EQ(shot().at(5, 5), kBackground);
}

// Test names end in the window side.
std::string windowSideName(const testing::TestParamInfo<const char*>& info) {
    return std::string(info.param);
}

INSTANTIATE_TEST_SUITE_P(WindowSides, ModuleX11Editor, testing::Values("opengl", "software"), windowSideName);

// The example plug-in as the build's bundle holds it: its converted script, its resource pack and the
// font pack.
class ExampleX11Editor : public ModuleX11Editor {
protected:
    void writeResources() override {
        editorWidth = 400;
        editorHeight = 200;
        const fs::path example(TESK_EXAMPLE_SCRIPT);
        fs::copy_file(example, resources / example.filename());
        fs::copy_file(fs::path(example).replace_extension(".bin"), resources / "TeskExample.bin");
        fs::copy_file(TESK_FONT_PACK, resources / "Fonts.dat");
    }
};

// The example's knobs: 48 x 48 at (100, 78) and (252, 78), in squares of 50 x 50 pixels.
constexpr int kExampleKnobTop = 78;
constexpr int kExampleKnobSize = 50;
constexpr int kExampleKnobLeft[] = {100, 252};

// How many pixels of the rectangle [left, right) x [top, bottom) differ between the pictures.
int differingPixels(const X11TestHost::Screenshot& a, const X11TestHost::Screenshot& b, int left, int top,
                    int right, int bottom) {
    int differing = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) differing += a.at(x, y) != b.at(x, y);
    return differing;
}

// The same within the square of the knob at `left`.
int differingKnobPixels(const X11TestHost::Screenshot& a, const X11TestHost::Screenshot& b, int left) {
    return differingPixels(a, b, left, kExampleKnobTop, left + kExampleKnobSize,
                           kExampleKnobTop + kExampleKnobSize);
}

TEST_P(ExampleX11Editor, TheExampleShowsItsLabelsAndTheDraggedKnobsValueUnderTheKnob) {
    openEditor();
    const auto before = shot();
    auto lightPixels = [](const X11TestHost::Screenshot& s, int left, int top, int right, int bottom) {
        int light = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) light += s.at(x, y)[0] > 150;
        return light;
    };
    // Light text on the dark panel: a label above each knob.
    for (int left : kExampleKnobLeft)
        EXPECT_GT(lightPixels(before, left - 10, 56, left + 58, kExampleKnobTop - 1), 20)
            << "no label above the knob at " << left;
    // Dragging Drive up shows its value ("%.2f") in the knob's value box, a nearly black box: inside it
    // light glyph pixels, spanning about the width of four characters of SmallFont on one line.
    pressOnTheKnobAndDragUp(4, 276, 102);
    const auto during = shot();
    host->button(false);
    int left = editorWidth, right = -1, top = editorHeight, bottom = -1;
    for (int y = 0; y < editorHeight; ++y)
        for (int x = 0; x < editorWidth; ++x) {
            const auto now = during.at(x, y), was = before.at(x, y);
            if (std::max({now[0], now[1], now[2]}) >= 30 || std::max({was[0], was[1], was[2]}) < 30) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    ASSERT_GT(right - left, 20) << "no value box during the drag";
    int light = 0, textLeft = right, textRight = left, textTop = bottom, textBottom = top;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            if (during.at(x, y)[0] <= 150) continue;
            ++light;
            textLeft = std::min(textLeft, x);
            textRight = std::max(textRight, x);
            textTop = std::min(textTop, y);
            textBottom = std::max(textBottom, y);
        }
    EXPECT_GT(light, 15) << "an empty value box";
    EXPECT_GE(textRight - textLeft, 10);
    EXPECT_LE(textRight - textLeft, 30);
    EXPECT_LE(textBottom - textTop, 11);
    // The box leaves the knob's square alone and covers no other text: nothing light was there before.
    EXPECT_GE(top, kExampleKnobTop + kExampleKnobSize) << "the value box covers the knob";
    EXPECT_EQ(lightPixels(before, left, top, right, bottom), 0) << "the value box lies over a text";
    EXPECT_GT(effect->getParameter(effect, 1), 0.5f); // Drive, dragged up
}

// A knob turns its whole range in about 200 pixels of drag: 112 pixels up from the middle reach the top
// of the range. While dragged the knob is seen whole: its square looks as it does, at the same value,
// once the value box has faded.
TEST_P(ExampleX11Editor, AboutAHundredPixelsTurnAKnobFromTheMiddleToItsEndInFullView) {
    openEditor();
    const auto before = shot();
    pressOnTheKnobAndDragUp(14, 276, 102);
    idle(2); // the last moves reach the knob, the button still down
    const auto during = shot();
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), 1.0f); // Drive
    host->button(false);
    host->movePointer(20, 190); // away from the knobs
    // The box shows for half a second and fades in one and a half: after 2.5 s the picture stands still.
    const int knob = kExampleKnobLeft[1];
    idle(150);
    auto after = shot();
    for (int frames = 0; frames < 300; frames += 10) {
        idle(10);
        auto next = shot();
        if (next.pixels == after.pixels) break;
        after = std::move(next);
    }
    EXPECT_EQ(differingPixels(after, before, 0, 0, editorWidth, kExampleKnobTop), 0);
    EXPECT_EQ(
        differingPixels(after, before, 0, kExampleKnobTop + kExampleKnobSize, editorWidth, editorHeight), 0)
        << "the value box never faded";
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), 1.0f);
    EXPECT_GT(differingKnobPixels(during, before, knob), 20) << "the knob did not turn";
    EXPECT_EQ(differingKnobPixels(during, after, knob), 0)
        << "the dragged knob looked otherwise while the value box showed";
}

INSTANTIATE_TEST_SUITE_P(WindowSides, ExampleX11Editor, testing::Values("opengl", "software"),
                         windowSideName);

} // namespace
