#include "widgets/input/MouseActivator.h"

#include "core/events/ActionIds.h"
#include "core/widget/Container.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TESK {
namespace {

// An activator over (10, 10)-(60, 40) of a parent at (100, 100) in a root: absolute (110, 110)-(160, 140).
struct Tree {
    Tree() {
        root.addChild(&parent, true);
        parent.addChild(&activator, true);
    }
    ~Tree() {
        parent.removeAllChildren();
        root.removeAllChildren();
    }
    Container root{Rect(0, 0, 500, 500), nullptr};
    Container parent{Rect(100, 100, 400, 400), nullptr};
    MouseActivator activator{Rect(10, 10, 60, 40)};
    Rect clip{0, 0, 500, 500};
};

enum class Call { moveInside, moveOutside, pressInside, pressOutside, release, dragInside, dragOutside };

void perform(Tree& t, Call call) {
    Point inside(120, 120);
    Point outside(300, 300);
    switch (call) {
        case Call::moveInside:
            t.activator.mouseMove(inside, 0, &t.root, t.clip);
            break;
        case Call::moveOutside:
            t.activator.mouseMove(outside, 0, &t.root, t.clip);
            break;
        case Call::pressInside:
            t.activator.mouseButton(inside, 1, 0, &t.root, t.clip);
            break;
        case Call::pressOutside:
            t.activator.mouseButton(outside, 1, 0, &t.root, t.clip);
            break;
        case Call::release:
            t.activator.mouseButton(inside, 1, 1, &t.root, t.clip);
            break;
        case Call::dragInside:
            t.activator.mouseMove(inside, 1, &t.root, t.clip);
            break;
        case Call::dragOutside:
            t.activator.mouseMove(outside, 1, &t.root, t.clip);
            break;
    }
}

// For every mode and mouse call, on a fresh activator whose one entry starts off and then on: '+' switches
// on, '-' off, 't' toggles, '.' leaves it. Columns: move inside, move outside, press inside, press outside,
// release, drag inside, drag outside.
TEST(MouseActivator, ModeTable) {
    const char* const table[14] = {
        "+....+.", // 0  on at each move inside
        "-....-.", // 1  off at each move inside
        ".+....+", // 2  on at each move outside
        ".-....-", // 3  off at each move outside
        "..+....", // 4  on at a press inside
        "..-....", // 5  off at a press inside
        "...++..", // 6  on at any other button call
        "...--..", // 7  off at any other button call
        "..t....", // 8  toggle at a press inside
        "...tt..", // 9  toggle at any other button call
        "..+..+.", // 10 on at a press inside and each move held inside
        "..-..-.", // 11 off at a press inside and each move held inside
        "++.++.+", // 12 on at any other button call and each move not held inside
        "--.--.-", // 13 off at any other button call and each move not held inside
    };
    const Call calls[] = {Call::moveInside, Call::moveOutside, Call::pressInside, Call::pressOutside,
                          Call::release,    Call::dragInside,  Call::dragOutside};
    for (int32_t mode = 0; mode < 14; ++mode) {
        for (int column = 0; column < 7; ++column) {
            for (bool startOn : {false, true}) {
                Tree t;
                float bound = startOn ? 1.0f : 0.0f;
                t.activator.addEntry(nullptr, &bound, mode);
                if (startOn) t.activator.switchOn(0);
                perform(t, calls[column]);
                const char effect = table[mode][column];
                const bool expected =
                    effect == '+' || (effect == '.' && startOn) || (effect == 't' && !startOn);
                EXPECT_EQ(t.activator.states[0], expected)
                    << "mode " << mode << " call " << column << " from " << (startOn ? "on" : "off");
                EXPECT_EQ(bound, expected ? 1.0f : 0.0f) << "mode " << mode << " call " << column;
            }
        }
    }
}

// A press held inside makes a plain move count as held inside; a press outside acts like a release.
TEST(MouseActivator, PressedStateFollowsTheButtonCalls) {
    Tree t;
    t.activator.addEntry(nullptr, nullptr, 10);
    t.activator.addEntry(nullptr, nullptr, 9);
    perform(t, Call::pressInside);
    EXPECT_TRUE(t.activator.pressed);
    t.activator.switchOff(0);
    perform(t, Call::moveInside);
    EXPECT_TRUE(t.activator.states[0]);

    perform(t, Call::pressOutside);
    EXPECT_FALSE(t.activator.pressed);
    EXPECT_TRUE(t.activator.states[1]); // mode 9 toggled
    perform(t, Call::release);
    EXPECT_FALSE(t.activator.states[1]);

    // Inside the rectangle but outside the clip counts as outside.
    t.clip = Rect(0, 0, 115, 500);
    perform(t, Call::pressInside);
    EXPECT_FALSE(t.activator.pressed);
}

TEST(MouseActivator, SwitchingShowsAndHidesTargetsAndSetsBoundValues) {
    EventRecorder heard;
    Widget target(Rect(0, 0, 5, 5), &heard);
    target.hide(false);
    heard.clear();
    float bound = 0.5f;
    MouseActivator activator(Rect(0, 0, 10, 10));
    activator.addEntry(&target, &bound, 8);
    activator.addEntry(nullptr, nullptr, 8);

    activator.switchOn(0);
    EXPECT_TRUE(target.isVisible());
    EXPECT_EQ(bound, 1.0f);
    EXPECT_EQ(heard.types(), (std::vector<uint32_t>{actionWidgetShown, actionRedrawRect, actionRedrawRect}));
    heard.clear();
    activator.switchOn(0); // already visible: only the value and the state
    EXPECT_TRUE(heard.events.empty());

    activator.switchOff(0);
    EXPECT_FALSE(target.isVisible());
    EXPECT_EQ(bound, 0.0f);
    EXPECT_FALSE(activator.states[0]);
    EXPECT_EQ(heard.types(), (std::vector<uint32_t>{actionWidgetHidden, actionRedrawRect}));

    activator.switchOn(1); // null target and value
    EXPECT_TRUE(activator.states[1]);
    activator.switchOn(2); // beyond the entries
    activator.switchOff(-1);
    EXPECT_EQ(activator.states.size(), 2u);

    // Lists filled by hand that disagree in length are read only as far as the shortest.
    activator.modes.push_back(4);
    activator.switchOn(2);
    EXPECT_EQ(activator.states.size(), 2u);
}

TEST(MouseActivator, CursorRequestsFollowPressAndPosition) {
    ScopedRecordingGraphics g;
    struct Case {
        bool pressed;
        bool inside;
        int32_t press, drag, hover;
        int32_t requested; // 1: nothing requested
    };
    const Case cases[] = {
        {true, true, 5, 3, 2, 5},  {true, true, 0, 3, 2, 3},  {true, true, 0, 0, 2, 2},
        {true, true, 0, 0, 0, 1},  {true, false, 5, 3, 2, 3}, {true, false, 5, 0, 2, 1},
        {false, true, 5, 3, 2, 2}, {false, true, 5, 3, 0, 1}, {false, false, 5, 3, 2, 1},
    };
    for (const Case& c : cases) {
        Tree t;
        t.activator.pressed = c.pressed;
        t.activator.pressCursor = c.press;
        t.activator.dragCursor = c.drag;
        t.activator.hoverCursor = c.hover;
        g->resetCursorRequest();
        perform(t, c.inside ? Call::moveInside : Call::moveOutside);
        EXPECT_EQ(g->getCursorRequest(), c.requested)
            << "pressed " << c.pressed << " inside " << c.inside << " kinds " << c.press << c.drag << c.hover;
    }
    // After a press inside the press cursor is asked for at once.
    Tree t;
    t.activator.pressCursor = 4;
    g->resetCursorRequest();
    perform(t, Call::pressInside);
    EXPECT_EQ(g->getCursorRequest(), 4);
}

// The marks go on the activator and every ancestor; nothing clears them. An activator without entries
// still sets them.
TEST(MouseActivator, CaptureMarksKeepTheMouseComing) {
    struct Case {
        Call call;
        bool button, move;
    };
    const Case cases[] = {
        {Call::pressInside, true, true},    {Call::release, false, true},
        {Call::pressOutside, false, false}, {Call::moveInside, false, true},
        {Call::moveOutside, false, false},  {Call::dragInside, false, true},
    };
    for (const Case& c : cases) {
        Tree t;
        perform(t, c.call);
        for (Widget* w : {static_cast<Widget*>(&t.activator), static_cast<Widget*>(&t.parent),
                          static_cast<Widget*>(&t.root)}) {
            EXPECT_EQ(w->captureButton, c.button) << static_cast<int>(c.call);
            EXPECT_EQ(w->captureMove, c.move) << static_cast<int>(c.call);
        }
    }
    // While pressed, a move outside still asks for moves.
    Tree t;
    perform(t, Call::pressInside);
    t.root.captureMove = t.parent.captureMove = t.activator.captureMove = false;
    perform(t, Call::moveOutside);
    EXPECT_TRUE(t.root.captureMove);
}

TEST(MouseActivator, NeverConsumesAndIgnoresTheMouseWhileHidden) {
    Tree t;
    float bound = 0.0f;
    t.activator.addEntry(nullptr, &bound, 4);
    Point inside(120, 120);
    EXPECT_FALSE(t.activator.mouseButton(inside, 1, 0, &t.root, t.clip));
    EXPECT_EQ(bound, 1.0f);
    EXPECT_FALSE(t.activator.mouseMove(inside, 0, &t.root, t.clip));

    Tree hidden;
    hidden.activator.addEntry(nullptr, &bound, 4);
    bound = 0.0f;
    hidden.activator.hide(false);
    EXPECT_FALSE(hidden.activator.mouseButton(inside, 1, 0, &hidden.root, hidden.clip));
    EXPECT_FALSE(hidden.activator.pressed);
    EXPECT_EQ(bound, 0.0f);
    EXPECT_FALSE(hidden.root.captureButton);
}

} // namespace
} // namespace TESK
