/*
 * Drives a ScrollContainer through its programmatic moves, the mouse wheel, a mouse drag with an
 * inertial glide, touch scrolling with page snapping, and the clipping of its content's redraw
 * requests. Each test builds a fresh ScrollFixture, which hangs the view in a root so that events
 * sent to the root reach it, and which listens on the content for scroll events. Offsets run from
 * 0 down to minus the room on each axis, so scrolling toward the far end makes them more negative.
 * The time-based cases advance a manual clock before each tick, and the glide distances follow
 * from those steps.
 */
#include "widgets/input/ScrollContainer.h"

#include "core/events/ActionIds.h"
#include "core/widget/Container.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/ManualClockOS.h"
#include "tests/support/RecordingGraphics.h"
#include "widgets/input/MultitouchCollector.h"
#include "widgets/input/TouchPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace TESK {
namespace {

// A 100 x 80 view at (50, 40) in a root, on content 400 x 200 (room: 300 across, 120 down).
struct ScrollFixture {
    // Each argument goes straight to the view. With wheelMode 1 the wheel scrolls the vertical
    // axis, as the wheel cases below show.
    explicit ScrollFixture(bool horizontal = true, bool vertical = true, int32_t wheelMode = 1,
                           float inertia = 0.0f)
        : root(Rect(0, 0, 500, 500), nullptr), content(Rect(0, 0, 400, 200), nullptr),
          view(Rect(50, 40, 150, 120), horizontal, vertical, &content, wheelMode, inertia) {
        // The view must be a child of the root, because every input and tick in these tests is
        // sent to the root and reaches the view only through it. Its rectangle is in root
        // coordinates, so the mouse, wheel and touch points below are chosen inside (50, 40)-(150,
        // 120).
        root.addChild(&view, true);
        // Scroll events are counted on the content, which is where the view reports them.
        content.addListener(&recorder);
    }
    // Members are destroyed in reverse order of declaration, recorder first, so the listener is
    // detached here while both objects still exist. The view is likewise removed from the root
    // before either goes.
    ~ScrollFixture() {
        content.removeListener(&recorder);
        root.removeAllChildren();
    }
    Point offset() { return view.contentOffset(); }
    int scrolledEvents() { return recorder.count(actionContentScrolled); }
    // Sends one tick through the root. The tests advance the manual clock between ticks, and the
    // glide distances follow from those steps.
    void tick() { root.handleEvent(ActionEvent(actionTick, 0, 0, nullptr, nullptr, 60.0f)); }

    Container root;
    ParameterDistributorContainer content;
    ScrollContainer view;
    EventRecorder recorder;
};

// Each case replays its moves on a fresh fixture. The counts show one scroll event per axis that
// actually moved in each call: the near-ends case sends 2 for the first move and 2 more when +500
// clamps both axes back to 0. An axis that may not scroll sends none.
TEST(ScrollContainer, ScrollByClampsToTheEnds) {
    struct Case {
        const char* what;
        bool horizontal, vertical;
        std::vector<std::pair<int, int>> moves;
        float x, y;
        int events;
    };
    // The room is 300 across and 120 down, so -1000 clamps to -300 and -120, and any positive
    // result clamps to 0.
    const std::vector<Case> cases = {
        {"inside the range", true, true, {{-30, -20}}, -30, -20, 2},
        {"past the far ends", true, true, {{-1000, -1000}}, -300, -120, 2},
        {"past the near ends", true, true, {{-10, -10}, {500, 500}}, 0, 0, 4},
        {"only the vertical axis may scroll", false, true, {{-30, -20}}, 0, -20, 1},
        {"a zero move does nothing", true, true, {{0, 0}}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ScrollFixture f(c.horizontal, c.vertical);
        for (auto [dx, dy] : c.moves) f.view.scrollBy(dx, dy, false);
        EXPECT_EQ(f.offset().x, c.x) << c.what;
        EXPECT_EQ(f.offset().y, c.y) << c.what;
        EXPECT_EQ(f.scrolledEvents(), c.events) << c.what;
    }
    // Content no larger than the view: never scrolls, no events, fractions 0.
    Widget inner(Rect(0, 0, 100, 50), nullptr);
    ScrollContainer small(Rect(0, 0, 100, 100), true, true, nullptr, 1, 0.0f);
    EventRecorder heard;
    inner.addListener(&heard);
    small.setContent(&inner);
    small.scrollBy(-10, -10, true);
    EXPECT_EQ(small.contentOffset().x, 0.0f);
    EXPECT_EQ(heard.count(actionContentScrolled), 0);
    EXPECT_EQ(small.verticalFraction(), 0.0f);
    inner.removeListener(&heard);
}

// A fraction of -1 maps to the whole room and -0.5 to half of it, so -0.5 x 120 gives -60 down.
// Non-finite fractions are ignored, so the offsets stay where they were.
TEST(ScrollContainer, FractionsCentringAndScrollTo) {
    ScopedRecordingGraphics g;
    ScrollFixture f;
    f.view.setHorizontalFraction(true, -1.0f);
    f.view.setVerticalFraction(false, -0.5f);
    EXPECT_EQ(f.offset().x, -300.0f); // the right end
    EXPECT_EQ(f.offset().y, -60.0f);
    EXPECT_FLOAT_EQ(f.view.horizontalFraction(), -1.0f);
    EXPECT_FLOAT_EQ(f.view.verticalFraction(), -0.5f);
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        f.view.setHorizontalFraction(true, bad); // never becomes a position
        f.view.setVerticalFraction(true, bad);
    }
    EXPECT_EQ(f.offset().x, -300.0f);
    EXPECT_EQ(f.offset().y, -60.0f);

    f.recorder.events.clear();
    f.view.scrollTo(0, 0, true); // back to the start; the second move is empty, so no redraw request
    EXPECT_EQ(f.offset().x, 0.0f);
    EXPECT_EQ(f.offset().y, 0.0f);
    // A listener on the view hears what the view sends on, while the fixture's recorder only hears
    // the content.
    EventRecorder rootHeard;
    f.view.addListener(&rootHeard);
    // A second scrollTo to the place the view already holds must send no event of the counted id.
    f.view.scrollTo(0, 0, true);
    EXPECT_EQ(rootHeard.count(0x8DC743A5u), 0);
    f.view.centerContentHorizontally(false); // (100 - 400) / 2
    EXPECT_EQ(f.offset().x, -150.0f);
    f.view.centerVertically(40, false); // 80/2 - 40/2 = 20, clamped to 0
    EXPECT_EQ(f.offset().y, 0.0f);
    f.view.removeListener(&rootHeard);
}

// Mode 1 moves the vertical axis 25 per unit of delta; with flag 1 it moves nothing yet still
// takes the event. Mode 2 moves the horizontal axis, 25 per unit with flag 0 and 5 with flag 1.
// Mode 3 and a NaN delta are not taken and move nothing. A negative delta scrolls toward the far
// end.
TEST(ScrollContainer, WheelStepsAndModes) {
    ScopedRecordingGraphics g;
    struct Case {
        int32_t mode;
        int flag;
        float delta;
        bool taken;
        float x, y;
    };
    const std::vector<Case> cases = {
        {1, 0, -1.0f, true, 0, -25}, {1, 0, -2.0f, true, 0, -50}, {1, 1, -1.0f, true, 0, 0},
        {2, 0, -1.0f, true, -25, 0}, {2, 1, -1.0f, true, -5, 0},  {3, 0, -1.0f, false, 0, 0},
        {1, 0, NAN, false, 0, 0},
    };
    for (const Case& c : cases) {
        ScrollFixture f(true, true, c.mode);
        // (100, 80) lies inside the view's (50, 40)-(150, 120) in root coordinates.
        Point inside(100, 80);
        EXPECT_EQ(f.root.mouseWheel(inside, c.flag, &f.root, Rect(0, 0, 500, 500), c.delta), c.taken)
            << c.mode;
        EXPECT_EQ(f.offset().x, c.x) << c.mode << " " << c.flag;
        EXPECT_EQ(f.offset().y, c.y) << c.mode << " " << c.flag;
    }
    // The two directions scroll opposite ways.
    ScrollFixture f;
    Point inside(100, 80);
    // A delta of -2 moves the content to -50, then +1 moves it back 25 to -25.
    f.root.mouseWheel(inside, 0, &f.root, Rect(0, 0, 500, 500), -2.0f);
    f.root.mouseWheel(inside, 0, &f.root, Rect(0, 0, 500, 500), 1.0f);
    EXPECT_EQ(f.offset().y, -25.0f);
    // (400, 400) is outside the view, so the root reports the wheel event as not taken.
    Point outside(400, 400);
    EXPECT_FALSE(f.root.mouseWheel(outside, 0, &f.root, Rect(0, 0, 500, 500), -1.0f));
}

// A button press at (140, 110) starts a drag. Three moves of 10 px every 10 ms drag the content to
// -30 and leave a speed of -1 px per ms. After release, 100 ms of glide adds -100, giving -130,
// while inertia 0.1 scales the speed by 0.1^0.1, about 0.79. Then 200 ticks of 50 ms (10 s) run
// the content into the -300 end, where it stops.
TEST(ScrollContainer, DragThenInertiaGlideComesToRest) {
    ScopedRecordingGraphics g;
    ScopedManualClockOS os(1000);
    ScrollFixture f(true, true, 1, 0.1f);
    const Rect clip(0, 0, 500, 500);
    Point p(140, 110);
    EXPECT_TRUE(f.root.mouseButton(p, 1, 0, &f.root, clip));
    EXPECT_TRUE(f.view.dragging);
    EXPECT_EQ(g->getCursorRequest(), 3);
    for (int i = 1; i <= 3; ++i) { // 10 px left every 10 ms: 1 px per ms
        os->advance(10);
        Point q(140.0f - 10.0f * static_cast<float>(i), 110);
        f.root.mouseMove(q, 1, &f.root, clip);
    }
    EXPECT_EQ(f.offset().x, -30.0f);
    EXPECT_FLOAT_EQ(f.view.velocityX, -1.0f);
    Point up(110, 110);
    f.root.mouseButton(up, 1, 1, &f.root, clip);
    EXPECT_FALSE(f.view.dragging);

    f.tick(); // the first tick only starts the clock
    os->advance(100);
    f.tick();
    EXPECT_EQ(f.offset().x, -130.0f); // 100 ms at 1 px/ms
    // With inertia 0.1 the speed falls to about a tenth per second.
    EXPECT_NEAR(f.view.velocityX, -std::pow(0.1f, 0.1f), 0.01f);
    for (int i = 0; i < 200; ++i) {
        os->advance(50);
        f.tick();
    }
    EXPECT_EQ(f.view.velocityX, 0.0f); // at rest
    EXPECT_EQ(f.offset().x, -300.0f);  // glided to the end, clamped

    // A share of 1 or more still comes to rest, and non-finite speeds never become positions.
    ScrollFixture g2(true, true, 1, 5.0f);
    g2.view.velocityX = -0.5f;
    g2.view.velocityY = NAN;
    g2.tick();
    for (int i = 0; i < 10000; ++i) { // 500 s
        os->advance(50);
        g2.tick();
    }
    EXPECT_EQ(g2.view.velocityX, 0.0f);
    EXPECT_EQ(g2.view.velocityY, 0.0f);
    EXPECT_EQ(g2.offset().y, 0.0f);
}

// With pages of 100, a target rounds to the nearest page boundary: -149 goes to -100 and -151 to
// -200. When the speed's size is above flickThreshold, the target first moves half a page in the
// speed's direction, so -120 becomes -170 and then -200. At -0.5 against a threshold of 1 it stays
// at -120 and rounds to -100. marginX keeps the result that far inside both ends: 0 becomes -10,
// and the far end -300 becomes -290.
TEST(ScrollContainer, TouchTargetsSnapToPages) {
    struct Case {
        const char* what;
        float targetX;
        float velocityX;
        float flick;
        int32_t margin;
        float snapped;
    };
    const std::vector<Case> cases = {
        {"nearer the page above", -149, 0, 0, 0, -100},
        {"nearer the page below", -151, 0, 0, 0, -200},
        {"a flick moves half a page further", -120, -2, 1, 0, -200},
        {"a slow release does not flick", -120, -0.5f, 1, 0, -100},
        {"the margin keeps it inside", 0, 0, 0, 10, -10},
        {"and at the far end", -300, 0, 0, 10, -290},
    };
    for (const Case& c : cases) {
        ScrollFixture f;
        f.view.pageWidth = 100;
        f.view.flickThreshold = c.flick;
        f.view.marginX = c.margin;
        f.view.touchTarget = Point(c.targetX, 0);
        f.view.velocityX = c.velocityX;
        f.view.snapTouchTarget();
        EXPECT_EQ(f.view.touchTarget.x, c.snapped) << c.what;
    }
}

// Finger 7 is tracked. A second finger that begins while it is down is not collected, so only one
// touch is active. Moving finger 7 80 px left and ticking drags the content to -80. Releasing with
// an empty list snaps the target to the nearest page, -100. Then 50 ticks of 20 ms (1 s) with
// releaseSmoothing 0.01 bring both the offset and shownOffsetX there.
TEST(ScrollContainer, TouchFollowsTheFingerAndSettles) {
    ScopedRecordingGraphics g;
    ScopedManualClockOS os(1000);
    ScrollFixture f;
    f.view.touchScrolling = true;
    f.view.pageWidth = 100;
    f.view.releaseSmoothing = 0.01f;
    auto touches = [&](std::vector<TouchPoint> list) {
        // The touch list is passed by address in the event and lives only for this call.
        f.root.handleEvent(ActionEvent(actionTouches, 0, 0, nullptr, &list));
    };
    TouchPoint finger;
    finger.id = 7;
    finger.x = finger.startX = 140;
    finger.y = finger.startY = 100;
    finger.flags = TouchPoint::kBegan;
    touches({finger});
    TouchPoint second = finger;
    second.id = 8;
    second.flags = TouchPoint::kBegan;
    // From here on, the first finger is sent with no state flag set while the second one begins.
    finger.flags = 0;
    touches({finger, second}); // one finger at a time
    EXPECT_EQ(f.view.getCollector()->activeTouches.size(), 1u);
    f.tick();
    finger.flags = TouchPoint::kMoved;
    finger.x = 60; // 80 px to the left
    touches({finger});
    os->advance(20);
    f.tick(); // follow smoothing 0: the content follows without lag
    EXPECT_EQ(f.offset().x, -80.0f);
    touches({}); // released at -80: snaps to -100 and glides there
    EXPECT_EQ(f.view.touchTarget.x, -100.0f);
    for (int i = 0; i < 50; ++i) {
        os->advance(20);
        f.tick();
    }
    EXPECT_EQ(f.offset().x, -100.0f);
    EXPECT_EQ(f.view.shownOffsetX, -100.0f);

    // Without release smoothing the content stays where the finger left it.
    ScrollFixture h;
    h.view.touchScrolling = true;
    h.view.pageWidth = 100;
    h.view.touchTarget = Point(-130, 0);
    h.view.shownOffsetX = -130;
    h.view.scrollTo(-130, 0, false);
    h.view.snapTouchTarget();
    h.tick();
    for (int i = 0; i < 10; ++i) {
        os->advance(20);
        h.tick();
    }
    EXPECT_EQ(h.offset().x, -130.0f);
}

// The content asks for a 1000 x 1000 redraw. The view passes on a single request cut to its own
// rectangle as seen in its parent: left 50, right 150, bottom 120.
TEST(ScrollContainer, ClipsRedrawRequestsOfItsContent) {
    ScrollFixture f;
    EventRecorder rootHeard;
    f.view.addListener(&rootHeard);
    f.content.invalidateRect(Rect(0, 0, 1000, 1000), 3);
    ASSERT_EQ(rootHeard.count(0x8DC743A5u), 1);
    EXPECT_EQ(rootHeard.events[0].rect.left, 50.0f);
    EXPECT_EQ(rootHeard.events[0].rect.right, 150.0f);
    EXPECT_EQ(rootHeard.events[0].rect.bottom, 120.0f);
    f.view.removeListener(&rootHeard);
}

} // namespace
} // namespace TESK
