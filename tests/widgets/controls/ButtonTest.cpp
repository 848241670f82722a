/*
 * Tests Button's state machine in its push, select and toggle modes, its drawing, and
 * BitmapButton's per-state bitmaps. ButtonFixture places one button inside a root Container and
 * feeds presses, releases and moves through the root as steps, checking whether the root took each
 * one. buttonEvents then reduces the recorder to the button and pointer events in the order heard.
 * Blocking and unblocking are steps too, because a block that arrives during a press only takes
 * effect at a later input event. Draw tests compare, in order, the calls a recording graphics
 * layer received.
 */
#include "widgets/controls/Button.h"

#include "widgets/controls/BitmapButton.h"
#include "widgets/editors/EditorActionIds.h"
#include "core/events/ActionIds.h"
#include "core/widget/Container.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TESK {
namespace {

// Only the button family and the pointer events; redraw requests and the rest are left out.
std::vector<std::string> buttonEvents(const EventRecorder& recorder) {
    // One name per recognised event, in the order heard; repeats are kept.
    std::vector<std::string> names;
    for (const EventRecorder::Heard& heard : recorder.events) {
        switch (heard.event.type) {
            case actionButtonPressed:
                names.push_back("Pressed");
                break;
            case actionButtonOn:
                names.push_back("On");
                break;
            case actionButtonOff:
                names.push_back("Off");
                break;
            case actionButtonReleased:
                names.push_back("Released");
                break;
            case actionButtonClicked:
                names.push_back("Clicked");
                break;
            case actionButtonSecondaryClicked:
                names.push_back("SecondaryClicked");
                break;
            case actionPointerEntered:
                names.push_back("Entered");
                break;
            case actionPointerLeft:
                names.push_back("Left");
                break;
            // Redraw requests and all other types are dropped.
            default:
                break;
        }
    }
    return names;
}

// A button at (110, 120)-(160, 150) in absolute coordinates, inside a root container as in a plug-in:
// input arrives through the root, so the capture marks decide what reaches the button outside its rect.
struct ButtonFixture {
    // press, release and move go through the root; block and unblock call the button directly and
    // have no answer.
    enum Op { press, release, move, block, unblock };
    struct Step {
        Op op;
        float x, y;
        int button; // for moves: the held buttons
        bool taken; // what the root answers
    };

    // The button rect is relative to the root, so its absolute rect is (110, 120)-(160, 150).
    explicit ButtonFixture(int32_t initialState = 0, bool secondaryActs = false)
        : root(Rect(100, 100, 400, 400), nullptr),
          button(Rect(10, 20, 60, 50), nullptr, initialState, secondaryActs) {
        root.addChild(&button, true);
        button.addListener(&recorder);
    }
    ~ButtonFixture() { root.removeAllChildren(); }

    // Runs the steps, checking each answer; returns the button events heard.
    std::vector<std::string> run(const std::vector<Step>& steps) {
        // Wide enough that only the rects decide hits.
        const Rect clip(0, 0, 1000, 1000);
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            Point p(s.x, s.y);
            bool taken = false;
            // The third argument is 0 for a press and 1 for a release.
            if (s.op == press) taken = root.mouseButton(p, s.button, 0, &root, clip);
            if (s.op == release) taken = root.mouseButton(p, s.button, 1, &root, clip);
            if (s.op == move) taken = root.mouseMove(p, s.button, &root, clip);
            // activate blocks the button and deactivate unblocks it, as the tables show.
            if (s.op == block) button.activate();
            if (s.op == unblock) button.deactivate();
            // Only input steps have an answer to check.
            if (s.op == press || s.op == release || s.op == move) {
                EXPECT_EQ(taken, s.taken) << "step " << i;
            }
        }
        return buttonEvents(recorder);
    }

    Container root;
    Button button;
    EventRecorder recorder;
};

constexpr float inX = 130, inY = 140;   // inside the button
constexpr float outX = 300, outY = 300; // inside the root, outside the button

using F = ButtonFixture;
using Events = std::vector<std::string>;

TEST(Button, PushModeStateAndEventTable) {
    ScopedRecordingGraphics g;
    struct Case {
        const char* what;
        int32_t initialState;
        bool secondaryActs;
        std::vector<F::Step> steps;
        Events events;
        int32_t finalState;
        bool pressedAfter;
    };
    // In push mode a click inside ends in state 4, which the BitmapButton test draws with the
    // hover bitmap, while a release outside returns to 0 without Clicked. A secondary press
    // without secondaryActs is taken but its release is not. A block during a press refuses the
    // later release and press and ends in 5 with pressed still set; a block outside a press
    // refuses the press until unblocked, after which the press reaches 3, the state BitmapButton
    // draws as pressed.
    const std::vector<Case> cases = {
        {"click inside",
         0,
         false,
         {{F::press, inX, inY, 1, true}, {F::release, inX, inY, 1, true}},
         {"Pressed", "On", "Released", "Clicked"},
         4,
         false},
        {"release outside after a press inside",
         0,
         false,
         {{F::press, inX, inY, 1, true}, {F::release, outX, outY, 1, true}},
         {"Pressed", "On", "Released"},
         0,
         false},
        {"secondary press without secondaryActs is consumed and does nothing",
         0,
         false,
         {{F::press, inX, inY, 4, true}, {F::release, inX, inY, 4, false}},
         {},
         0,
         false},
        {"secondary click with secondaryActs",
         0,
         true,
         {{F::press, inX, inY, 4, true}, {F::release, inX, inY, 4, true}},
         {"Pressed", "On", "Released", "SecondaryClicked"},
         4,
         false},
        {"release inside without a press", 0, false, {{F::release, inX, inY, 1, false}}, {}, 0, false},
        {"pointer in and out",
         0,
         false,
         {{F::move, inX, inY, 0, true}, {F::move, inX + 1, inY, 0, true}, {F::move, outX, outY, 0, false}},
         {"Entered", "Left"},
         0,
         false},
        {"leaving during a press, coming back, releasing inside",
         0,
         false,
         {{F::press, inX, inY, 1, true},
          {F::move, outX, outY, 1, false},
          {F::move, inX, inY, 1, true},
          {F::release, inX, inY, 1, true}},
         {"Pressed", "On", "Left", "Entered", "Released", "Clicked"},
         4,
         false},
        {"moving over an on button throws nothing",
         1,
         false,
         {{F::move, inX, inY, 0, true}, {F::move, outX, outY, 0, false}},
         {},
         1,
         false},
        {"moving in with a button held, no press of ours",
         0,
         false,
         {{F::move, inX, inY, 1, false}},
         {"Entered"},
         0,
         false},
        {"block during a press waits for a move outside",
         0,
         false,
         {{F::press, inX, inY, 1, true},
          {F::block, 0, 0, 0, false},
          {F::move, outX, outY, 1, false},
          {F::release, inX, inY, 1, false},
          {F::press, inX, inY, 1, false}},
         {"Pressed", "On"},
         5,
         true},
        {"block during a press applied by the next button event inside",
         0,
         false,
         {{F::press, inX, inY, 1, true}, {F::block, 0, 0, 0, false}, {F::release, inX, inY, 1, false}},
         {"Pressed", "On"},
         5,
         true},
        {"blocked and unblocked outside a press",
         0,
         false,
         {{F::block, 0, 0, 0, false},
          {F::press, inX, inY, 1, false},
          {F::unblock, 0, 0, 0, false},
          {F::press, inX, inY, 1, true}},
         {"Pressed", "On"},
         3,
         true},
    };
    // A fresh fixture per case, so no state carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        F f(c.initialState, c.secondaryActs);
        EXPECT_EQ(f.run(c.steps), c.events);
        EXPECT_EQ(f.button.getState(), c.finalState);
        // pressed stays set after a block that arrived during a press.
        EXPECT_EQ(f.button.pressed, c.pressedAfter);
    }
}

TEST(Button, BlockDuringAPressLeavesTheStateUntilTheNextEvent) {
    ScopedRecordingGraphics g;
    F f;
    f.run({{F::press, inX, inY, 1, true}});
    // Blocking mid-press only marks blockPending; the state stays kPressed.
    f.button.activate();
    EXPECT_EQ(f.button.getState(), Button::kPressed);
    EXPECT_TRUE(f.button.blockPending);
    // A move inside applies nothing.
    f.run({{F::move, inX, inY, 1, true}});
    EXPECT_EQ(f.button.getState(), Button::kPressed);
    // The move outside applies the pending block and clears the mark.
    f.run({{F::move, outX, outY, 1, false}});
    EXPECT_EQ(f.button.getState(), Button::kBlocked);
    EXPECT_FALSE(f.button.blockPending);
}

TEST(Button, EventsCarryTheLabelAsText) {
    ScopedRecordingGraphics g;
    F f;
    f.button.setTextAndColours("Copy", Color(), Color(), Color(), Color(), Color(), Color(), Color(), Color(),
                               Color());
    f.run({{F::press, inX, inY, 1, true}, {F::release, inX, inY, 1, true}});
    // The last click event: its text is the label, its sender the button, and a and x stay zero.
    const EventRecorder::Heard clicked = f.recorder.last(actionButtonClicked);
    EXPECT_STREQ(clicked.event.text.getText(), "Copy");
    EXPECT_EQ(clicked.event.sender, static_cast<ActionThrower*>(&f.button));
    EXPECT_EQ(clicked.event.a, 0);
    EXPECT_EQ(clicked.event.x, 0.0f);
}

TEST(Button, HoverRequestsThePointingHandAndCapturesThroughTheAncestors) {
    ScopedRecordingGraphics g;
    F f;
    // Hovering marks captureMove only, and the cursor request expected is 4.
    f.run({{F::move, inX, inY, 0, true}});
    EXPECT_EQ(g->getCursorRequest(), 4);
    EXPECT_TRUE(f.button.captureMove);
    EXPECT_FALSE(f.button.captureButton);

    g->resetCursorRequest();
    // With the hover cursor off, the press requests 1 instead.
    f.button.showHoverCursor = false;
    f.run({{F::press, inX, inY, 1, true}});
    EXPECT_EQ(g->getCursorRequest(), 1);
    // A press marks both; the root passes the release to the button even outside it.
    EXPECT_TRUE(f.button.captureButton);
    // With the root marked as well, the release outside the button is still passed down to it.
    f.root.captureButton = true;
    EXPECT_EQ(f.run({{F::release, outX, outY, 1, true}}).back(), "Released");
}

TEST(Button, HiddenButtonsTakeNoInput) {
    ScopedRecordingGraphics g;
    F f;
    // A hidden button refuses both the press and the move and stays unpressed.
    f.button.hide(false);
    Point p(inX, inY);
    EXPECT_FALSE(f.button.mouseButton(p, 1, 0, &f.root, Rect(0, 0, 1000, 1000)));
    EXPECT_FALSE(f.button.mouseMove(p, 0, &f.root, Rect(0, 0, 1000, 1000)));
    EXPECT_FALSE(f.button.pressed);
}

TEST(Button, ClipLimitsTheHitInPushMode) {
    ScopedRecordingGraphics g;
    F f;
    Point p(inX, inY);
    // The clip ends at x 120, cutting the button to 110..120, so the point at 130 falls outside;
    // the full clip accepts the same press.
    EXPECT_FALSE(f.button.mouseButton(p, 1, 0, &f.root, Rect(0, 0, 120, 1000)));
    EXPECT_TRUE(f.button.mouseButton(p, 1, 0, &f.root, Rect(0, 0, 1000, 1000)));
}

TEST(Button, SelectModeTable) {
    ScopedRecordingGraphics g;
    struct Case {
        const char* what;
        int32_t initialState;
        std::vector<F::Step> steps;
        Events events;
        int32_t finalState;
    };
    // In select mode a press selects and clicks at once, and its release is not taken. The cases
    // show 2 as selected with the pointer over it and 1 as selected without: leaving a selected
    // button gives 1, hovering over state 1 gives 2, and a press outside drops 2 back to 1.
    const std::vector<Case> cases = {
        {"a press selects and clicks at once",
         0,
         {{F::press, inX, inY, 1, true}, {F::release, inX, inY, 1, false}},
         {"Pressed", "On", "Clicked"},
         2},
        {"leaving a selected button",
         0,
         {{F::press, inX, inY, 1, true}, {F::release, inX, inY, 1, false}, {F::move, outX, outY, 0, false}},
         {"Pressed", "On", "Clicked", "Left"},
         1},
        {"hover over an unselected button",
         0,
         {{F::move, inX, inY, 0, true}, {F::move, inX, inY, 0, true}, {F::move, outX, outY, 0, false}},
         {"Entered", "Left"},
         0},
        {"hover over a selected button", 1, {{F::move, inX, inY, 0, true}}, {"Entered"}, 2},
        {"held button moving in does not hover", 0, {{F::move, inX, inY, 1, false}}, {}, 0},
        {"secondary press does nothing without secondaryActs", 0, {{F::press, inX, inY, 4, false}}, {}, 0},
        {"a press outside ends the press and unhovers",
         2,
         {{F::press, inX, inY, 1, true}, {F::press, outX, outY, 1, false}},
         {"Pressed", "On", "Clicked"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        F f(c.initialState);
        // selectMode is set after construction and before any input.
        f.button.selectMode = true;
        EXPECT_EQ(f.run(c.steps), c.events);
        EXPECT_EQ(f.button.getState(), c.finalState);
    }
}

TEST(Button, ToggleModeTable) {
    ScopedRecordingGraphics g;
    struct Case {
        const char* what;
        int32_t initialState;
        std::vector<F::Step> steps;
        Events events;
        int32_t finalState;
        bool on;
    };
    // In toggle mode Clicked comes before On or Off. Leaving during the press of an on button
    // returns it to 1 and its release outside is not taken; a release with another button is not
    // taken and leaves state 3 with on unchanged.
    const std::vector<Case> cases = {
        {"first click switches on",
         0,
         {{F::press, inX, inY, 1, true}, {F::release, inX, inY, 1, true}},
         {"Pressed", "Clicked", "On"},
         1,
         true},
        {"second click switches off",
         0,
         {{F::press, inX, inY, 1, true},
          {F::release, inX, inY, 1, true},
          {F::press, inX, inY, 1, true},
          {F::release, inX, inY, 1, true}},
         {"Pressed", "Clicked", "On", "Pressed", "Clicked", "Off"},
         0,
         false},
        {"leaving during the press of an on button goes back to on",
         1,
         {{F::press, inX, inY, 1, true}, {F::move, outX, outY, 1, false}, {F::release, outX, outY, 1, false}},
         {"Pressed", "Left"},
         1,
         true},
        {"hover over an on button",
         1,
         {{F::move, inX, inY, 0, true}, {F::move, outX, outY, 0, false}},
         {"Entered", "Left"},
         1,
         true},
        {"a release with another button changes nothing",
         0,
         {{F::press, inX, inY, 1, true}, {F::release, inX, inY, 4, false}},
         {"Pressed"},
         3,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        F f(c.initialState);
        f.button.toggleMode = true;
        EXPECT_EQ(f.run(c.steps), c.events);
        EXPECT_EQ(f.button.getState(), c.finalState);
        EXPECT_EQ(f.button.on, c.on);
    }
}

TEST(Button, PressOnEnterPressesWhenAHeldButtonMovesIn) {
    ScopedRecordingGraphics g;
    // Mode 0 is push, 1 select and 2 toggle.
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        F f;
        f.button.pressOnEnter = true;
        f.button.selectMode = mode == 1;
        f.button.toggleMode = mode == 2;
        // Only select mode adds Clicked at once, as it does on a press.
        const Events expected = mode == 1 ? Events{"Pressed", "On", "Clicked"} : Events{"Pressed", "On"};
        EXPECT_EQ(f.run({{F::move, inX, inY, 1, true}}), expected);
        // In every mode the held button moving in is taken and leaves the button pressed.
        EXPECT_EQ(f.button.getState(), Button::kPressed);
        EXPECT_TRUE(f.button.pressed);
    }
}

TEST(Button, SetStateShowsTheStateChildWithFallbacks) {
    ScopedRecordingGraphics g;
    Widget normal(Rect(0, 0, 5, 5), nullptr);
    Widget onChild(Rect(0, 0, 5, 5), nullptr);
    Widget pressedChild(Rect(0, 0, 5, 5), nullptr);
    Button button(Rect(0, 0, 50, 50), &normal, 0, false);
    struct Case {
        int32_t state;
        bool withOnChild;
        const Widget* shown;
    };
    // State 2 shows the on child and falls back to the normal one without it; 1 shows the on child
    // and 3 the pressed child; states with no child in their slot, past the slots or negative show
    // the normal child.
    const Case cases[] = {
        {2, true, &onChild},      {2, false, &normal}, {1, true, &onChild},
        {3, true, &pressedChild}, {4, true, &normal},  {7, true, &normal},
        {9, true, &normal},       {-3, true, &normal}, {0, true, &normal},
    };
    for (const Case& c : cases) {
        // The slots are set anew each case, since a case may empty the on slot.
        button.stateChildren[1] = c.withOnChild ? &onChild : nullptr;
        button.stateChildren[3] = &pressedChild;
        onChild.hide(false);
        pressedChild.hide(false);
        button.setState(c.state);
        EXPECT_EQ(button.getState(), c.state);
        for (const Widget* w : {&normal, &onChild, &pressedChild}) {
            // With the on slot empty, the on child's visibility is not checked.
            const bool listed = w != &onChild || c.withOnChild;
            if (listed) {
                EXPECT_EQ(const_cast<Widget*>(w)->isVisible(), w == c.shown) << "state " << c.state;
            }
        }
    }
    button.removeAllChildren();
}

TEST(Button, OnFollowsStatesZeroAndOne) {
    // Built in state 2, so on starts true.
    Button initiallyOn(Rect(0, 0, 1, 1), nullptr, 2, false);
    EXPECT_TRUE(initiallyOn.on);
    // In these steps 4 leaves on as it was, and only 0 and 1 change it.
    initiallyOn.setState(4);
    EXPECT_TRUE(initiallyOn.on);
    initiallyOn.setState(0);
    EXPECT_FALSE(initiallyOn.on);
    initiallyOn.setState(1);
    EXPECT_TRUE(initiallyOn.on);
    // Built in state 3, on starts false.
    Button off(Rect(0, 0, 1, 1), nullptr, 3, false);
    EXPECT_FALSE(off.on);
}

TEST(Button, ChangingTheStateAsksForOneRedraw) {
    Container root(Rect(0, 0, 100, 100), nullptr);
    Button button(Rect(10, 10, 20, 20), nullptr, 0, false);
    root.addChild(&button, true);
    EventRecorder recorder;
    button.addListener(&recorder);
    // Setting the state it already has asks for no redraw.
    button.setState(0);
    EXPECT_EQ(recorder.count(actionRedrawRect), 0);
    button.setState(4);
    EXPECT_EQ(recorder.count(actionRedrawRect), 1);
    // The redraw rect is absolute: the root starts at 0, so the button's left edge stays 10.
    EXPECT_EQ(recorder.last(actionRedrawRect).rect.left, 10.0f);
    root.removeAllChildren();
}

TEST(Button, FramedDrawFillsFramesLabelsThenDrawsChildren) {
    ScopedRecordingGraphics g;
    Container root(Rect(100, 100, 400, 400), nullptr);
    Widget child(Rect(1, 1, 4, 4), nullptr);
    child.drawCallback = [&](Widget*, const Rect&) { g->mark("child"); };
    // Absolute rect (110, 120)-(161, 141), one pixel larger each way than the reduced rect that is
    // filled.
    Button button(Rect(10, 20, 61, 41), &child, 3, false);
    root.addChild(&button, true);
    button.setTextAndColours("Go", Color(1, 1, 1, 255), Color(2, 2, 2, 255), Color(3, 3, 3, 255),
                             Color(4, 4, 4, 255), Color(5, 5, 5, 255), Color(6, 6, 6, 255),
                             Color(7, 7, 7, 255), Color(8, 8, 8, 255), Color(9, 9, 9, 255));
    // State 3 fills with the fourth colour; top and left edges get the eighth and bottom and right
    // the ninth, with a second pass one pixel further out; the label is drawn in the ninth colour
    // two and one pixels down-right, then in the first colour; the child comes last.
    button.draw(&root, Rect(0, 0, 1000, 1000));
    // Reduced rect (110, 120)-(160, 140); label at (135, 125).
    EXPECT_EQ(g->lines(), (std::vector<std::string>{
                              "fillRect 110 120 50 20 4 4 4 255",
                              "drawLine 0 1 110 120 160 120 8 8 8 255",
                              "drawLine 0 1 110 120 110 140 8 8 8 255",
                              "drawLine 0 1 160 140 160 120 9 9 9 255",
                              "drawLine 0 1 160 140 110 140 9 9 9 255",
                              "drawLine 0 1 161 141 161 121 9 9 9 255",
                              "drawLine 0 1 161 141 111 141 9 9 9 255",
                              "drawText LargeFont Go 137 127 9 9 9 255 1 1 2 0",
                              "drawText LargeFont Go 136 126 9 9 9 255 1 1 2 0",
                              "drawText LargeFont Go 135 125 1 1 1 255 1 1 2 0",
                              "child",
                          }));

    const struct {
        int32_t state;
        float fill;
    } fills[] = {{0, 2}, {1, 5}, {2, 6}, {3, 4}, {4, 3}, {5, 7}, {6, 2}, {7, 2}, {8, 255}};
    for (const auto& c : fills) {
        g->clear();
        button.setState(c.state);
        button.draw(&root, Rect(0, 0, 1000, 1000));
        ASSERT_FALSE(g->calls.empty());
        const std::string f = std::to_string(static_cast<int>(c.fill));
        // Only the first call, the fill, is compared.
        EXPECT_EQ(g->lines()[0], "fillRect 110 120 50 20 " + f + " " + f + " " + f + " 255") << c.state;
    }
    root.removeAllChildren();
    // The child is detached from the button before either goes out of scope.
    button.removeAllChildren();
}

TEST(Button, HiddenUnframedAndClippedDraws) {
    ScopedRecordingGraphics g;
    Widget child(Rect(1, 1, 4, 4), nullptr);
    child.drawCallback = [&](Widget*, const Rect&) { g->mark("child"); };
    Button button(Rect(10, 20, 60, 40), &child, 0, false);

    button.hidden = true;
    // A hidden framed button draws nothing, not even its child.
    button.draw(nullptr, Rect(0, 0, 100, 100));
    EXPECT_TRUE(g->calls.empty());

    button.hidden = false;
    // The clip starts at x 70, past the button's right edge at 60.
    button.draw(nullptr, Rect(70, 0, 100, 100)); // the clip misses the button
    EXPECT_TRUE(g->calls.empty());

    button.framed = false;
    button.hidden = true; // only matters while framed
    button.draw(nullptr, Rect(0, 0, 100, 100));
    // Unframed, only the child draws: no fill, frame or label.
    EXPECT_EQ(g->names(), (std::vector<std::string>{"child"}));
    button.removeAllChildren();
}

TEST(BitmapButton, EachStateDrawsItsBitmapOrTheNormalOne) {
    ScopedRecordingGraphics g;
    Container root(Rect(100, 100, 400, 400), nullptr);
    // Three of the eight names are empty; states 2, 6 and 7 draw the normal bitmap in their place.
    BitmapButton button(Rect(5, 6, 25, 26), "normal", "hover", "on", "", "pressed", "blocked", "", "");
    root.addChild(&button, true);
    const char* expected[] = {"normal", "on", "normal", "pressed", "hover", "blocked", "normal", "normal"};
    for (int32_t state = 0; state < 8; ++state) {
        g->clear();
        button.setState(state);
        button.draw(&root, Rect(0, 0, 1000, 1000));
        ASSERT_EQ(g->calls.size(), 1u) << state;
        // Every state draws exactly one bitmap, at the absolute corner (105, 106).
        EXPECT_EQ(g->lines()[0],
                  std::string("drawBitmap ") + expected[state] + " 0 0 105 106 1 255 255 255 255 0")
            << state;
    }
    g->clear();
    // State 8 lies past the eight bitmaps and draws nothing.
    button.setState(8);
    button.draw(&root, Rect(0, 0, 1000, 1000));
    EXPECT_TRUE(g->calls.empty());
    // A BitmapButton built this way does not act on secondary clicks.
    EXPECT_FALSE(button.secondaryActs);
    root.removeAllChildren();
}

} // namespace
} // namespace TESK
