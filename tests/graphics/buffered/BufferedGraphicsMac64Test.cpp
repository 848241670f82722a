/*
 * Tests the Mac64 buffered backend on a BufferedCanvas: how redraw requests unite into the
 * instance's dirty-rect entries and which area is redisplayed, how that area and the buffer are
 * scaled, which cursor kinds are shown, and the state of a buffer reopened after drawing. The last
 * test runs OfflineEditorFrame rounds with the backend installed as globalGraphics. One
 * EditorPixels request runs the instance's ticks and draws, a second copies the buffer into caller
 * memory, and a third with an unknown record size is ignored.
 */
#include "graphics/buffered/BufferedGraphicsMac64.h"
#include "graphics/buffered/OfflineEditorFrame.h"
#include "platform/vst/OfflineEditor.h"
#include "tests/graphics/buffered/BufferedCanvas.h"

#include <gtest/gtest.h>

#include <vector>

using namespace TESK;

namespace {

using Canvas = BufferedCanvas<BufferedGraphicsMac64>;

void expectRect(const Rect& r, float left, float top, float right, float bottom) {
    EXPECT_FLOAT_EQ(r.left, left);
    EXPECT_FLOAT_EQ(r.top, top);
    EXPECT_FLOAT_EQ(r.right, right);
    EXPECT_FLOAT_EQ(r.bottom, bottom);
}

class BufferedWindow : public testing::Test {
protected:
    void SetUp() override {
        // Start from empty entries, as after a drawing.
        for (Rect& entry : canvas.instance.dirtyRects) entry = Rect(0, 0, 0, 0);
    }
    Canvas canvas;
};

TEST_F(BufferedWindow, RedrawRequestsUniteIntoTheirEntry) {
    canvas.graphics.invalidateViewRect(0, 0, 10, 10, nullptr, 0, &canvas.instance);
    canvas.graphics.invalidateViewRect(20, 20, 30, 30, nullptr, 0, &canvas.instance);
    // The two squares unite into their bounding box, and that whole entry is redisplayed.
    expectRect(canvas.instance.dirtyRects[0], 0, 0, 30, 30);
    expectRect(canvas.graphics.lastRedisplay, 0, 0, 30, 30);
    // A zero-width request adds nothing but still redisplays the entry's area.
    canvas.graphics.lastRedisplay = Rect();
    canvas.graphics.invalidateViewRect(5, 5, 5, 40, nullptr, 0, &canvas.instance);
    expectRect(canvas.instance.dirtyRects[0], 0, 0, 30, 30);
    expectRect(canvas.graphics.lastRedisplay, 0, 0, 30, 30);
    // Indices outside 0..31 land on the nearest entry.
    canvas.graphics.invalidateViewRect(1, 2, 3, 4, nullptr, 40, &canvas.instance);
    // Index 40 is clamped to 31, whose emptied entry takes the request as it is.
    expectRect(canvas.instance.dirtyRects[31], 1, 2, 3, 4);
}

TEST(BufferedWindowScale, RedisplayAreaIsScaledAndRounded) {
    Canvas canvas(100, 80, 1.5f);
    for (Rect& entry : canvas.instance.dirtyRects) entry = Rect(0, 0, 0, 0);
    // At scale 1.5 the left and top of 1 become 1.5, rounded to 2, and the size of 2 becomes 3.
    canvas.graphics.invalidateViewRect(1, 1, 3, 3, nullptr, 0, &canvas.instance);
    // Origin (2, 2), size (3, 3).
    expectRect(canvas.graphics.lastRedisplay, 2, 2, 5, 5);
    // The buffer holds the 100 x 80 view at 1.5 pixels per unit.
    EXPECT_EQ(canvas.width(), 150);
    EXPECT_EQ(canvas.height(), 120);
}

TEST_F(BufferedWindow, CursorKindsOutsideOneToSixChangeNothing) {
    canvas.graphics.resetCursorRequest();
    canvas.graphics.requestCursor(5);
    canvas.graphics.updateMouseCursor();
    EXPECT_EQ(canvas.graphics.shownCursor, 5);
    // requestCursor keeps the largest kind, so the request becomes 7, which updateMouseCursor
    // ignores, leaving 5 shown.
    canvas.graphics.requestCursor(7);
    canvas.graphics.updateMouseCursor();
    EXPECT_EQ(canvas.graphics.shownCursor, 5);
}

TEST_F(BufferedWindow, ReopeningGivesAFreshWhiteBuffer) {
    // Paints the whole buffer black so the reopen has something to clear.
    canvas.graphics.fillRect(&canvas.instance, canvas.whole(), 0, 0, 0, 50, 50, 0, 0, 0, 255);
    ASSERT_GT(canvas.changedPixels(), 0);
    canvas.graphics.destroyWindow(nullptr, &canvas.instance);
    // Closing frees the buffer and clears the parent view handle.
    EXPECT_EQ(canvas.instance.pixelBuffer, nullptr);
    EXPECT_EQ(canvas.instance.parentView, nullptr);
    canvas.graphics.createWindow(nullptr, &canvas.instance, &canvas.instance.parentView, 0, 0);
    EXPECT_EQ(canvas.changedPixels(), 0);
    EXPECT_EQ(canvas.graphics.rendererName.getText(), std::string("Buffered Graphics"));
}

// An instance whose tick asks for a redraw of a square and whose drawing paints it.
class TickingInstance : public PluginInterface {
public:
    TickingInstance() : PluginInterface(Rect(0, 0, 40, 30), "Ticking") {}
    // Each tick asks for a redraw of the 1 x 1 square at column ticks of row 0.
    void timerTick() override {
        ++ticks;
        if (globalGraphics != nullptr)
            globalGraphics->invalidateViewRect(ticks, 0, ticks + 1, 1, parentView, 0, this);
    }
    // Records each clip it is given and paints it opaque black, so the copied pixels show which
    // areas were drawn.
    void draw(Widget*, const Rect& clip) override {
        draws.push_back(clip);
        globalGraphics->fillRect(this, clip, 0, clip.left, clip.top, clip.getWidth(), clip.getHeight(), 0, 0,
                                 0, 255);
    }
    int ticks = 0;
    std::vector<Rect> draws;
};

TEST(OfflineEditorFrame, TicksDrawWhatChangedAndCopyTheBuffer) {
    // Installed and retained by hand, so the release at the end destroys it and clears
    // globalGraphics.
    auto* graphics = new BufferedGraphicsMac64();
    globalGraphics = graphics;
    graphics->retain(true);
    {
        TickingInstance instance;
        for (Rect& entry : instance.dirtyRects) entry = Rect(0, 0, 0, 0);
        graphics->createWindow(nullptr, &instance, &instance.parentView, 0, 0);
        EditorPixels request;
        request.ticks = 3;
        // Three ticks give one draw each; with no destination pixels the size is reported but
        // nothing is copied, and every dirty entry ends empty.
        graphics->handleForwardedCall(&instance, &request);
        EXPECT_EQ(instance.ticks, 3);
        ASSERT_EQ(instance.draws.size(), 3u);
        EXPECT_EQ(request.answered, 1);
        EXPECT_EQ(request.copied, 0);
        EXPECT_EQ(request.width, 40);
        EXPECT_EQ(request.height, 30);
        for (const Rect& entry : instance.dirtyRects) EXPECT_TRUE(entry.isEmpty());

        // Filled with 7 so that any byte the copy skips would show.
        std::vector<uint8_t> pixels(static_cast<size_t>(40 * 30 * 4), 7);
        request.ticks = 0;
        request.pixels = pixels.data();
        request.capacity = static_cast<int64_t>(pixels.size());
        graphics->handleForwardedCall(&instance, &request);
        EXPECT_EQ(request.copied, 1);
        // Ticks 1..3 painted (1..3, 0); the rest stays white.
        EXPECT_EQ(pixels[(0 * 40 + 2) * 4], 0);
        EXPECT_EQ(pixels[(0 * 40 + 0) * 4], 255);
        EXPECT_EQ(pixels[(5 * 40 + 2) * 4], 255);
        EXPECT_EQ(pixels[(0 * 40 + 2) * 4 + 3], 255);

        request.recordSize = 4; // a record this backend does not know is left alone
        request.answered = 0;
        graphics->handleForwardedCall(&instance, &request);
        // Still 0, because the request was left unanswered.
        EXPECT_EQ(request.answered, 0);
        graphics->destroyWindow(nullptr, &instance);
    }
    graphics->release(true);
    EXPECT_EQ(globalGraphics, nullptr);
}

} // namespace
