/*
 * Exercises three widgets against recorded draw calls and a manually advanced clock. The container
 * moves each registered float between a hidden and a shown value as it is shown or hidden. The
 * timeline widget eases, plays or loops and draws items from their keys. The debug console paints
 * its background and then its newest lines upward from the bottom.
 */
#include "widgets/input/AnimationContainer.h"
#include "widgets/input/AnimationWidget.h"
#include "widgets/input/DebugConsole.h"

#include "core/events/ActionIds.h"
#include "tests/support/ManualClockOS.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace TESK {
namespace {

TEST(AnimationContainer, MovesAtTheSpeedOfTheWholeDistance) {
    AnimationContainer box(Rect(0, 0, 10, 10));
    float alpha = 0, position = 0, jump = 0;
    // The arguments read as value, hidden end, shown end, seconds to show and seconds to hide, so
    // alpha moves 0.5 per second both ways.
    box.addValue(&alpha, 0.0f, 1.0f, 2.0f, 2.0f);
    // Position takes 1 s to show (100 per second) but 4 s to hide (25 per second), because each
    // time covers the whole 100-unit distance.
    box.addValue(&position, 100.0f, 0.0f, 1.0f, 4.0f);
    // Zero seconds to show and a negative time to hide both land on the target within a single
    // update here.
    box.addValue(&jump, 5.0f, 7.0f, 0.0f, -1.0f);
    box.update(60, 1000000); // first update: the clock's whole value has passed, everything at its target
    EXPECT_EQ(alpha, 1.0f);
    EXPECT_EQ(position, 0.0f);
    EXPECT_EQ(jump, 7.0f);

    // Snapping puts every value on its hidden end at once, with no update needed.
    box.snapHidden();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(alpha, 0.0f);
    EXPECT_EQ(position, 100.0f);
    box.show(true); // only the state: nothing moves before an update
    EXPECT_EQ(alpha, 0.0f);
    // The time argument is in milliseconds: 1001000 is 1000 ms after the first update, so alpha =
    // 0 + 0.5 per second × 1 s = 0.5.
    box.update(60, 1001000); // halfway through the 2 s showing
    EXPECT_FLOAT_EQ(alpha, 0.5f);
    EXPECT_FLOAT_EQ(position, 0.0f); // 1 s showing: there
    EXPECT_EQ(jump, 7.0f);
    box.hide(true); // back at the hidden value 1 s later: the speed is per whole distance
    box.update(60, 1002000);
    EXPECT_FLOAT_EQ(alpha, 0.0f);
    // From 0, hiding at 100 / 4 s = 25 per second for 1 s gives 25.
    EXPECT_FLOAT_EQ(position, 25.0f); // 4 s hiding
    EXPECT_EQ(jump, 5.0f);
    box.update(60, 1002000); // no time: nothing moves
    EXPECT_FLOAT_EQ(position, 25.0f);
    box.snapShown();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(position, 0.0f);
}

// After addValue and removeValue, both lists hold just b and c even though c was first pushed onto
// one list alone, and snapping then writes each shown value through the right pointer.
TEST(AnimationContainer, UnevenListsAndRemovalStayInStep) {
    AnimationContainer box(Rect(0, 0, 10, 10));
    float a = 0, b = 0, c = 0;
    box.addValue(&a, 0, 1, 1, 1);
    box.addValue(&b, 0, 2, 1, 1);
    box.drivenValues.push_back(&c); // an owner appending to one list only
    box.update(60, 10);
    EXPECT_EQ(c, 0.0f); // not read: it has no presets
    box.addValue(&c, 0, 3, 1, 1);
    box.removeValue(&a);
    ASSERT_EQ(box.drivenValues.size(), 2u);
    ASSERT_EQ(box.shownValues.size(), 2u);
    box.snapShown();
    EXPECT_EQ(b, 2.0f);
    EXPECT_EQ(c, 3.0f);
}

// For c = 2 the curve is 0.5·(2u)^c below the middle and its mirror above: 0.25 gives 0.5·0.5² =
// 0.125 and 0.75 gives 1 − 0.125 = 0.875. For c = 3, 0.1 gives 0.5·0.2³ = 0.004. Both c = 1 and c
// = 0 return u unchanged.
TEST(AnimationWidget, EasingTable) {
    struct Case {
        float u, c, expected;
    };
    const std::vector<Case> cases = {
        {0.25f, 1.0f, 0.25f}, {0.25f, 0.0f, 0.25f}, {0.25f, 2.0f, 0.125f}, {0.75f, 2.0f, 0.875f},
        {0.5f, 2.0f, 0.5f},   {1.0f, 2.0f, 1.0f},   {0.0f, 2.0f, 0.0f},    {0.1f, 3.0f, 0.5f * 0.008f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AnimationWidget::ease(c.u, c.c), c.expected, 2e-3f) << c.u << " " << c.c;
}

// One item from 1000 ms lasting 2000 ms makes a 3000 ms timeline. Ticks carry seconds, and the
// play position is in milliseconds.
TEST(AnimationWidget, TimelinePlaysOnceOrLoops) {
    ScopedManualClockOS os(5000);
    struct Case {
        bool loop;
        int32_t start, end;
        std::vector<float> steps; // seconds per tick
        bool playing;
        double position;
    };
    const std::vector<Case> cases = {
        {false, 0, 0, {1.0f, 1.5f}, true, 2500},
        {false, 0, 0, {1.0f, 2.0f}, false, 3000},     // stops at the timeline's length
        {true, 0, 0, {1.0f, 2.5f}, true, 500},        // wraps back by 3000 ms
        {true, 1000, 2000, {0.5f, 0.6f}, true, 1100}, // a range loops within itself
        {false, 1000, 2000, {1.2f}, false, 2200},
        {true, 2000, 2000, {0.1f}, false, 2000}, // an empty range stops at once, even when looping
    };
    for (const Case& c : cases) {
        AnimationWidget widget(Rect(0, 0, 100, 100), c.loop);
        auto item = std::make_unique<AnimationItem>();
        item->startTime = 1000;
        item->duration = 2000;
        widget.addItem(std::move(item));
        widget.play(c.start, c.end);
        // Looping range case: 1000 + 500 + 600 = 2100, past the 2000 end, so it wraps by the range
        // length to 1100. Without looping, 1000 + 1200 stops at 2200 rather than being pulled back
        // to the range end.
        for (float s : c.steps) widget.handleEvent(ActionEvent(actionTick, 0, 0, nullptr, nullptr, s));
        EXPECT_EQ(widget.playing, c.playing) << c.loop << " " << c.start << " " << c.end;
        EXPECT_NEAR(widget.playPosition, c.position, 1e-3) << c.loop << " " << c.start << " " << c.end;
    }
    // Clock-driven ticks count from the first one, also after an explicit step.
    AnimationWidget widget(Rect(0, 0, 100, 100), false);
    auto item = std::make_unique<AnimationItem>();
    item->duration = 10000;
    widget.addItem(std::move(item));
    widget.play(0, 0);
    os->advance(300);
    // A zero step reads the manual clock instead, so the 300 ms advanced since play becomes the
    // position.
    widget.tick(0);
    EXPECT_NEAR(widget.playPosition, 300, 1e-9);
    widget.tick(0.5f);
    os->advance(200);
    // 800 = 300 + 500 from the explicit half second. The 200 ms advanced before this clock tick
    // add nothing.
    widget.tick(0);
    EXPECT_NEAR(widget.playPosition, 800, 1e-9);
    os->advance(100);
    widget.tick(0);
    EXPECT_NEAR(widget.playPosition, 900, 1e-9);
    // A NaN step leaves the position where it was.
    widget.tick(NAN);
    EXPECT_NEAR(widget.playPosition, 900, 1e-9);
}

// The widget's origin (20, 30) is added to every item's position. Colour curve 0 steps between
// keys instead of blending. An item is drawn only inside [startTime, startTime + duration).
TEST(AnimationWidget, DrawsItemsFromTheirKeys) {
    ScopedRecordingGraphics g;
    AnimationWidget widget(Rect(20, 30, 220, 130), false);
    auto stepped = std::make_unique<AnimationItem>();
    stepped->bitmapName = "dot";
    stepped->duration = 3000;
    stepped->colorCurve = 0.0f;
    stepped->colorKeys = {Color(255, 0, 0, 255), Color(0, 255, 0, 255), Color(0, 0, 255, 255)};
    widget.addItem(std::move(stepped));
    auto scaled = std::make_unique<AnimationItem>();
    scaled->bitmapName = "star";
    scaled->duration = 1000;
    scaled->scaleKeys = {1.0f, 3.0f};
    widget.addItem(std::move(scaled));
    auto moving = std::make_unique<AnimationItem>();
    moving->bitmapName = "arrow";
    moving->startTime = 500;
    moving->duration = 1000;
    moving->positionKeys = {Point(0, 0), Point(100, 50)};
    widget.addItem(std::move(moving));

    // Before play, draw emits no calls at all.
    widget.draw(&widget, Rect(0, 0, 500, 500));
    EXPECT_TRUE(g->calls.empty()); // not playing: nothing drawn

    struct Case {
        float at; // seconds after play
        std::vector<std::string> lines;
    };
    // At 0.2 s the star's scale is 1 + 0.2 × (3 − 1) = 1.4. At 1.0 s the star has ended, and the
    // arrow is halfway: (50, 25) + (20, 30) = (70, 55).
    const std::vector<Case> cases = {
        {0.2f,
         {"drawBitmap dot 0 3 20 30 1 255 0 0 255 0", "drawBitmap star 0 3 20 30 1.4 255 255 255 255 0"}},
        {1.5f, {"drawBitmap dot 0 3 20 30 1 0 255 0 255 0"}},
        {1.0f,
         {"drawBitmap dot 0 3 20 30 1 0 255 0 255 0", "drawBitmap arrow 0 3 70 55 1 255 255 255 255 0"}},
        {2.5f, {"drawBitmap dot 0 3 20 30 1 0 0 255 255 0"}},
    };
    for (const Case& c : cases) {
        // Replaying restarts at 0, so each case's single tick lands exactly at its time.
        widget.play(0, 0);
        widget.tick(c.at);
        g->clear();
        widget.draw(&widget, Rect(0, 0, 500, 500));
        EXPECT_EQ(g->lines(), c.lines) << c.at;
        for (const auto& call : g->calls) EXPECT_EQ(call.clip.right, 220.0f); // clipped to the widget
    }
}

TEST(DebugConsole, DrawsTheNewestLinesFromTheBottom) {
    ScopedRecordingGraphics g;
    DebugConsole console(Rect(10, 20, 210, 320), "Small", Color(0, 0, 0, 255), Color(255, 255, 255, 255));
    console.draw(&console, Rect(0, 0, 1000, 1000));
    ASSERT_FALSE(g->calls.empty());
    EXPECT_EQ(g->calls[0].name, "fillRect");
    EXPECT_EQ(g->calls[0].args, "10 20 200 300 0 0 0 255");
    // With no lines yet, every text call after the fill carries the font name and empty text.
    for (size_t i = 1; i < g->calls.size(); ++i) EXPECT_EQ(g->calls[i].args.substr(0, 7), "Small  ") << i;

    // 150 lines are added, but the draw shows only the newest 100 after the background fill.
    for (int i = 1; i <= 150; ++i) console.addLine(("line " + std::to_string(i)).c_str());
    g->clear();
    console.draw(&console, Rect(0, 0, 1000, 1000));
    // The fallback font height is 1: the newest line at bottom - 1 - 1, each older one 2 higher.
    ASSERT_EQ(g->calls.size(), 101u);
    EXPECT_EQ(g->calls[1].args, "Small line 150 11 318 255 255 255 255 0 1 0 0");
    EXPECT_EQ(g->calls[2].args, "Small line 149 11 316 255 255 255 255 0 1 0 0");
    // The oldest drawn line sits at 318 − 99 × 2 = 120.
    EXPECT_EQ(g->calls[100].args, "Small line 51 11 120 255 255 255 255 0 1 0 0");
    // Text is clipped to the console's own top edge.
    EXPECT_EQ(g->calls[1].clip.top, 20.0f);
}

} // namespace
} // namespace TESK
