/*
 * Tests Container for drawing order under tint, rotation and scale, input dispatch to its
 * children, child bookkeeping, coordinate mapping, and relaying of redraw rectangles. InputProbe
 * logs each input it is offered and, when takes is set, accepts presses and moves inside its
 * absolute rectangle or while its capture flag is set. ProbeContainer and drawsMark record their
 * drawing hooks into the RecordingGraphics reached through globalGraphics. InputTest builds root,
 * then box at (100,100), then the children low and high, whose rectangles are relative to box's
 * corner. high is added last and is offered input first.
 */
#include "core/widget/Container.h"

#include "core/events/ActionIds.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/ManualClockOS.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace TESK {
namespace {

// A widget that records the input it is offered and, when told to take input, takes presses and moves
// inside its rectangle or while it captures them, as a real control does.
class InputProbe : public Widget {
public:
    InputProbe(const char* label, const Rect& rect, std::vector<std::string>* log, bool takes)
        : Widget(rect, nullptr), label(label), log(log), takes(takes) {}
    // The press is taken only when takes is set and the point lies inside the absolute rectangle,
    // or captureButton is set. released picks the word that goes into the log.
    bool mouseButton(Point& position, int, int released, Widget*, const Rect&) override {
        log->push_back(label + (released ? " release " : " press ") + coordinates(position));
        return takes && (captureButton || getAbsoluteRect().containsPoint(position));
    }
    bool mouseMove(Point& position, int, Widget*, const Rect&) override {
        log->push_back(label + " move " + coordinates(position));
        return takes && (captureMove || getAbsoluteRect().containsPoint(position));
    }
    // Wheel, key and tick are taken whenever takes is set, wherever the pointer is.
    bool mouseWheel(Point&, int, Widget*, const Rect&, float) override {
        log->push_back(label + " wheel");
        return takes;
    }
    bool keyPressed(Point&, int8_t, Widget*) override {
        log->push_back(label + " key");
        return takes;
    }
    bool handleEvent(const ActionEvent&) override {
        log->push_back(label + " tick");
        return takes;
    }
    // Rounding to the nearest integer keeps the floating-point noise of mapped positions out of
    // the log text.
    static std::string coordinates(const Point& p) {
        return std::to_string(static_cast<int>(std::lround(p.x))) + "," +
               std::to_string(static_cast<int>(std::lround(p.y)));
    }

    std::string label;
    std::vector<std::string>* log;
    bool takes;
};

// A container that records its own handler calls and its hooks.
class ProbeContainer : public Container {
public:
    ProbeContainer(const Rect& rect, std::vector<std::string>* log) : Container(rect, nullptr), log(log) {}
    void drawBackground(Widget*, const Rect& clip) override { mark("background", clip); }
    void drawOverlay(Widget*, const Rect& clip) override { mark("overlay", clip); }
    void mark(const char* what, const Rect& clip) {
        // The mark is recorded only while a recording graphics is installed, so the container also
        // works in tests that draw nothing.
        if (globalGraphics != nullptr) static_cast<RecordingGraphics*>(globalGraphics)->mark(what, clip);
    }
    std::vector<std::string>* log;
};

// Draws a mark of its own through the graphics layer.
void drawsMark(Widget& widget, const char* label) {
    // label is captured by value and must point to text that outlives the widget; here it is
    // always a string literal.
    widget.drawCallback = [label](Widget*, const Rect& clip) {
        static_cast<RecordingGraphics*>(globalGraphics)->mark(label, clip);
    };
}

void expectNear(const Point& expected, const Point& actual) {
    // The tolerance absorbs rounding from the trigonometry behind rotated mappings.
    EXPECT_NEAR(expected.x, actual.x, 1e-3f);
    EXPECT_NEAR(expected.y, actual.y, 1e-3f);
}

TEST(ContainerTest, CoordinateMappingsAreInversesOfEachOther) {
    struct Case {
        float rotation;
        Point rotationCentre;
        float scale;
        Point scaleCentre;
        Point local;
        Point parentExpected;
    };
    // The container sits at (100, 50); centres are relative to that corner.
    const std::vector<Case> cases = {
        {0, Point(0, 0), 1, Point(0, 0), Point(130, 70), Point(130, 70)},
        {90, Point(0, 0), 1, Point(0, 0), Point(110, 50), Point(100, 60)},
        {90, Point(20, 20), 1, Point(0, 0), Point(130, 70), Point(120, 80)},
        {0, Point(0, 0), 2, Point(10, 10), Point(120, 70), Point(130, 80)},
        {180, Point(10, 10), 0.5f, Point(0, 0), Point(120, 70), Point(100, 50)},
        {-37.5f, Point(3, 4), 1.7f, Point(-8, 12), Point(141, 77), Point(0, 0)},
    };
    // Each local point must survive the round trip to parent coordinates and back. With rotation
    // 90 about the corner (100,50), local (110,50), 10 to the right, maps to (100,60), 10 below.
    // With scale 2 about (110,60), local (120,70) is offset (10,10), which doubles to (130,80).
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rotation) + " deg, scale " + std::to_string(c.scale));
        Container box(Rect(100, 50, 300, 250), nullptr);
        box.rotation = c.rotation;
        box.rotationCentre = c.rotationCentre;
        box.scale = c.scale;
        box.scaleCentre = c.scaleCentre;
        const Point outside = box.toParentCoordinates(c.local);
        // An expected point of (0,0) marks a case that is checked only for the round trip.
        if (c.parentExpected.x != 0 || c.parentExpected.y != 0) expectNear(c.parentExpected, outside);
        expectNear(c.local, box.toLocalCoordinates(outside));
    }
}

// Tint, rotation and scale are pushed in that order, then the background, the visible children in
// order, the own callback and the overlay are drawn, and the pops follow in reverse. Centres are
// relative to the corner (10,20), so the rotation is about (60,70) and the scale about (11,22). An
// alpha of 127.5 reaches drawing as 0.5, which is 127.5 / 255.
TEST(ContainerTest, DrawsBackgroundChildrenOwnCallbackOverlayUnderTintRotationScale) {
    ScopedRecordingGraphics graphics;
    std::vector<std::string> log;
    ProbeContainer box(Rect(10, 20, 110, 120), &log);
    Widget low(Rect(0, 0, 10, 10), nullptr);
    Widget hidden(Rect(0, 0, 10, 10), nullptr);
    Widget high(Rect(5, 5, 10, 10), nullptr);
    drawsMark(low, "low");
    drawsMark(hidden, "hidden");
    drawsMark(high, "high");
    drawsMark(box, "own");
    box.addChild(&low, true);
    box.addChild(&hidden, true);
    box.addChild(&high, true);
    hidden.hide(false);
    box.tint = Color(255, 128, 0, 127.5f);
    box.rotation = 90;
    box.rotationCentre = Point(50, 50);
    box.scale = 2;
    box.scaleCentre = Point(1, 2);

    Widget root(Rect(0, 0, 800, 600), nullptr);
    box.draw(&root, Rect(0, 0, 50, 60));

    EXPECT_EQ((std::vector<std::string>{"pushColor 255 128 0 127.5", "pushRotation 60 70 90",
                                        "pushScale 11 22 2", "background", "low", "high", "own", "overlay",
                                        "popScale", "popRotation", "popColor"}),
              graphics->lines());
    // The content is drawn under the whole stack, with the clip cut to the container.
    const RecordingGraphics::Call& lowCall = graphics->calls[4];
    EXPECT_EQ(1, lowCall.colorDepth);
    EXPECT_EQ(1, lowCall.rotationDepth);
    EXPECT_EQ(1, lowCall.scaleDepth);
    EXPECT_FLOAT_EQ(0.5f, lowCall.colorTop[3]);
    EXPECT_FLOAT_EQ(10, lowCall.clip.left);
    EXPECT_FLOAT_EQ(20, lowCall.clip.top);
    EXPECT_FLOAT_EQ(50, lowCall.clip.right);
    EXPECT_FLOAT_EQ(60, lowCall.clip.bottom);
    // Every push must be matched by a pop once draw returns.
    EXPECT_EQ(0, graphics->colorDepth());
    EXPECT_EQ(0, graphics->rotationDepth());
    EXPECT_EQ(0, graphics->scaleDepth());
    box.removeAllChildren();
}

TEST(ContainerTest, DrawSkipsWhatIsInvisibleOrClippedAway) {
    ScopedRecordingGraphics graphics;
    std::vector<std::string> log;
    ProbeContainer box(Rect(10, 10, 50, 50), &log);
    drawsMark(box, "own");
    Widget root(Rect(0, 0, 800, 600), nullptr);

    // Zero alpha draws nothing. A clip that misses the container draws nothing. A white, opaque
    // tint pushes nothing. A hidden container draws nothing.
    box.tint = Color(255, 255, 255, 0);
    box.draw(&root, Rect(0, 0, 100, 100));
    EXPECT_TRUE(graphics->calls.empty()) << "tint alpha 0 draws nothing at all";

    box.tint = Color(255, 255, 255, 255);
    box.draw(&root, Rect(60, 60, 100, 100));
    EXPECT_TRUE(graphics->calls.empty()) << "a clip beside the container leaves nothing to draw";

    box.draw(&root, Rect(0, 0, 100, 100));
    EXPECT_EQ((std::vector<std::string>{"background", "own", "overlay"}), graphics->names())
        << "a plain white tint pushes nothing";

    graphics->clear();
    box.hide(false);
    box.draw(&root, Rect(0, 0, 100, 100));
    EXPECT_TRUE(graphics->calls.empty());
}

TEST(ContainerTest, TransformedContainerKeepsTheClipWhileAScaleIsOnTheStack) {
    ScopedRecordingGraphics graphics;
    std::vector<std::string> log;
    ProbeContainer box(Rect(10, 10, 50, 50), &log);
    // When transformed is set and a scale is pushed, the background gets the incoming clip (right
    // 100) uncut; calls[0] is the scale push. With scale 1 nothing is pushed, and the clip is cut
    // to the container's right edge at 50.
    box.transformed = true;
    box.scale = 2;
    Widget root(Rect(0, 0, 800, 600), nullptr);
    box.draw(&root, Rect(0, 0, 100, 100));
    ASSERT_EQ("background", graphics->calls[1].name);
    EXPECT_FLOAT_EQ(100, graphics->calls[1].clip.right);

    graphics->clear();
    box.scale = 1; // nothing pushed: the clip is cut again
    box.draw(&root, Rect(0, 0, 100, 100));
    ASSERT_EQ("background", graphics->calls[0].name);
    EXPECT_FLOAT_EQ(50, graphics->calls[0].clip.right);
}

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        root.addChild(&box, true);
        box.addChild(&low, true);
        box.addChild(&high, true);
    }
    void TearDown() override {
        box.removeAllChildren();
        root.removeAllChildren();
    }
    // Button 1 at a view position; released 0 means a press.
    bool press(float x, float y, int released = 0) {
        Point p(x, y);
        return root.mouseButton(p, 1, released, nullptr, root.getAbsoluteRect());
    }

    std::vector<std::string> log;
    Container root{Rect(0, 0, 800, 600), nullptr};
    ProbeContainer box{Rect(100, 100, 300, 300), &log};
    InputProbe low{"low", Rect(0, 0, 100, 100), &log, true};
    InputProbe high{"high", Rect(50, 50, 150, 150), &log, true};
};

// Children are offered the press topmost first. Once one takes it, lower children see it only if
// their captureButton is set. A child that refuses passes it down.
TEST_F(InputTest, TopmostChildFirstAndLowerOnesOnlyWithCapture) {
    EXPECT_TRUE(press(160, 160)); // inside both children
    EXPECT_EQ(std::vector<std::string>{"high press 160,160"}, log);

    log.clear();
    low.captureButton = true;
    EXPECT_TRUE(press(160, 160));
    EXPECT_EQ((std::vector<std::string>{"high press 160,160", "low press 160,160"}), log);

    log.clear();
    high.takes = false;
    low.captureButton = false;
    EXPECT_TRUE(press(160, 160));
    EXPECT_EQ((std::vector<std::string>{"high press 160,160", "low press 160,160"}), log)
        << "a child that does not take the press passes it on";
}

TEST_F(InputTest, CaptureReachesTheWidgetOutsideEveryRectangleAndIsClearedOnTheWay) {
    // What a widget does when it takes a press: mark itself and every ancestor.
    for (Widget* w = &low; w != nullptr; w = w->parent) w->captureButton = true;
    EXPECT_TRUE(press(700, 500, 1));
    // Every child is still offered the release (high refuses it: outside); low takes it through its flag.
    EXPECT_EQ((std::vector<std::string>{"high release 700,500", "low release 700,500"}), log);
    // The release clears each container's flag as it passes through it. The next press at
    // (700,500) therefore reaches no child at all.
    EXPECT_FALSE(root.captureButton);
    EXPECT_FALSE(box.captureButton);

    log.clear();
    EXPECT_FALSE(press(700, 500));
    EXPECT_TRUE(log.empty());
}

// Moves follow captureMove alone. Point (10,10) lies outside box, but the flags on root and box
// let it through to the children, and the container's flag is cleared afterwards.
TEST_F(InputTest, MovesUseTheirOwnCaptureFlag) {
    Point p(10, 10);
    box.captureMove = true;
    low.captureMove = true;
    root.captureMove = true;
    EXPECT_TRUE(root.mouseMove(p, 0, nullptr, root.getAbsoluteRect()));
    // Far outside the container: only the capture flags let it through, and low takes it by its own.
    EXPECT_EQ((std::vector<std::string>{"high move 10,10", "low move 10,10"}), log);
    EXPECT_FALSE(box.captureMove);
}

// catchesMouse makes box consume presses and wheel events inside it that no child took. Keys are
// not caught, and neither is a press outside box.
TEST_F(InputTest, CatchesMouseConsumesUntakenPointerEventsButNotKeys) {
    low.takes = false;
    high.takes = false;
    EXPECT_FALSE(press(160, 160));
    box.catchesMouse = true;
    EXPECT_TRUE(press(160, 160));
    Point wheelAt(160, 160);
    EXPECT_TRUE(root.mouseWheel(wheelAt, 0, nullptr, root.getAbsoluteRect(), 1.0f));
    Point keyAt(160, 160);
    EXPECT_FALSE(root.keyPressed(keyAt, 'x', nullptr));
    EXPECT_FALSE(press(50, 50)) << "outside the container it catches nothing";
}

TEST_F(InputTest, WheelKeyAndTickStopAtTheFirstChildThatTakesThem) {
    Point at(160, 160);
    EXPECT_TRUE(root.mouseWheel(at, 0, nullptr, root.getAbsoluteRect(), -2.0f));
    Point keyAt(160, 160);
    EXPECT_TRUE(root.keyPressed(keyAt, 'k', nullptr));
    EXPECT_TRUE(root.handleEvent(ActionEvent(actionTick)));
    EXPECT_EQ((std::vector<std::string>{"high wheel", "high key", "high tick"}), log);

    log.clear();
    high.takes = false;
    // The wheel ignores captureButton, so at (20,20), outside box, no child is offered it.
    low.captureButton = true; // no capture for the wheel
    at = Point(20, 20);
    EXPECT_FALSE(root.mouseWheel(at, 0, nullptr, root.getAbsoluteRect(), 1.0f));
    EXPECT_TRUE(log.empty());

    // With inputDisabled set, box offers presses and ticks to no child and reports them as not
    // taken.
    box.inputDisabled = true;
    log.clear();
    EXPECT_FALSE(press(160, 160));
    EXPECT_FALSE(root.handleEvent(ActionEvent(actionTick)));
    EXPECT_TRUE(log.empty());
}

// A hidden child is skipped and the press goes to low. A hidden container offers nothing and
// returns false.
TEST_F(InputTest, HiddenChildrenAndHiddenContainersGetNoInput) {
    high.hide(false);
    EXPECT_TRUE(press(160, 160));
    EXPECT_EQ(std::vector<std::string>{"low press 160,160"}, log);
    box.hide(false);
    log.clear();
    EXPECT_FALSE(press(160, 160));
    EXPECT_TRUE(log.empty());
}

TEST_F(InputTest, PositionsAreMappedIntoScaledContainersAndWrittenBack) {
    // Scale 2 about the container's corner: view point (160, 160) is local (130, 130).
    box.scale = 2;
    Point p(160, 160);
    EXPECT_TRUE(root.mouseButton(p, 1, 0, nullptr, root.getAbsoluteRect()));
    EXPECT_EQ((std::vector<std::string>{"high press 130,130", "low press 130,130"}), log);
    EXPECT_FLOAT_EQ(160, p.x) << "the root is not transformed";
    Point q(160, 160);
    // Called directly on box, the position is written back in mapped form.
    box.mouseButton(q, 1, 0, nullptr, root.getAbsoluteRect());
    EXPECT_FLOAT_EQ(130, q.x) << "the caller sees the mapped position";
}

// Removes a sibling (and itself) from the container when pressed.
class Remover : public InputProbe {
public:
    // It takes no press itself. While being offered one, it removes low and itself and appends a
    // new heap child.
    Remover(Container* box, Widget* victim, std::vector<std::string>* log)
        : InputProbe("remover", Rect(0, 0, 200, 200), log, false), box(box), victim(victim) {}
    bool mouseButton(Point& position, int button, int released, Widget* root, const Rect& clip) override {
        InputProbe::mouseButton(position, button, released, root, clip);
        box->removeChild(victim);
        box->removeChild(this);
        box->addChild(new InputProbe("late", Rect(0, 0, 200, 200), log, true), true);
        return false;
    }
    Container* box;
    Widget* victim;
};

// The children are low, high and remover, with remover topmost. After it acts, dispatch goes on to
// high, which takes the press. low is gone and the late child is not offered this press. What
// remains is high and late, with late at index 1, which the test frees.
TEST_F(InputTest, ChildrenRemovedOrAddedDuringDispatchAreNeitherSkippedNorTouched) {
    Remover remover(&box, &low, &log);
    box.addChild(&remover, true);
    EXPECT_TRUE(press(160, 160));
    // high is still offered the press, low (removed) is not, and the late child waits for the next event.
    EXPECT_EQ((std::vector<std::string>{"remover press 160,160", "high press 160,160"}), log);
    ASSERT_EQ(2, box.getChildCount());
    Widget* late = box.getChild(1);
    box.removeChild(late);
    delete late;
}

// true in addChild or insertChild makes box listen to the child. insertChild past the end appends,
// and index 0 puts the child first.
TEST(ContainerChildrenTest, AddInsertRemove) {
    EventRecorder heard;
    Container box(Rect(0, 0, 10, 10), &heard);
    Widget a(Rect(0, 0, 1, 1), nullptr), b(Rect(0, 0, 1, 1), nullptr), c(Rect(0, 0, 1, 1), nullptr);
    box.addChild(&a, true);
    box.insertChild(&b, false, 99); // beyond the end: appended
    box.insertChild(&c, true, 0);
    EXPECT_EQ((std::vector<Widget*>{&c, &a, &b}), box.getChildren());
    EXPECT_EQ(&box, b.parent);
    EXPECT_TRUE(a.hasListener(&box));
    EXPECT_FALSE(b.hasListener(&box));

    // Events of a listened-to child pass through the container.
    a.onShow(false);
    EXPECT_EQ(1, heard.count(actionWidgetShown));

    // removeChild also unlinks a widget that only claims box as its parent: it clears the parent
    // and removes the listener.
    Widget stranger(Rect(0, 0, 1, 1), nullptr);
    stranger.parent = &box;
    stranger.addListener(&box);
    box.removeChild(&stranger); // not a child: still let go of
    EXPECT_EQ(nullptr, stranger.parent);
    EXPECT_FALSE(stranger.hasListener(&box));

    box.removeChild(&a);
    EXPECT_EQ(nullptr, a.parent);
    EXPECT_FALSE(a.hasListener(&box));
    EXPECT_EQ(2, box.getChildCount());

    box.removeAllChildren();
    EXPECT_EQ(0, box.getChildCount());
    EXPECT_EQ(nullptr, c.parent);
    EXPECT_FALSE(c.hasListener(&box)) << "removing all children also unsubscribes";
}

// The container's destructor clears each child's parent and drops its listener, so the invalidate
// below reaches no destroyed object.
TEST(ContainerChildrenTest, ADestroyedContainerLeavesNoDanglingLinksInItsChildren) {
    Widget child(Rect(0, 0, 1, 1), nullptr);
    {
        Container box(Rect(0, 0, 10, 10), nullptr);
        box.addChild(&child, true);
    }
    EXPECT_EQ(nullptr, child.parent);
    EXPECT_EQ(0, child.getListenerCount());
    child.invalidate(-1); // would reach the dead container otherwise
}

TEST(ContainerRedrawTest, TransformedContainersMapRedrawRectangles) {
    EventRecorder host;
    Container root(Rect(0, 0, 800, 600), &host);
    Container box(Rect(0, 0, 30, 30), nullptr);
    root.addChild(&box, true);
    box.rotation = 45;
    box.rotationCentre = Point(15, 15);

    // invalidateRect goes to the host with its argument 2 and with box as the sender. Rotation
    // alone does not change the rectangle.
    box.invalidateRect(Rect(10, 10, 20, 20), 2);
    ASSERT_EQ(1u, host.events.size());
    EXPECT_FLOAT_EQ(10, host.events[0].rect.left) << "not transformed: relayed unchanged";

    host.clear();
    // Setting transformed makes box map the rectangle through its rotation before relaying it.
    box.transformed = true;
    box.invalidateRect(Rect(10, 10, 20, 20), 2);
    ASSERT_EQ(1u, host.events.size());
    const Rect& mapped = host.events[0].rect;
    // The rotated square reaches 15 -/+ 7.07 on both axes; the union with the square, rounded outwards.
    EXPECT_FLOAT_EQ(7, mapped.left);
    EXPECT_FLOAT_EQ(7, mapped.top);
    EXPECT_FLOAT_EQ(23, mapped.right);
    EXPECT_FLOAT_EQ(23, mapped.bottom);
    EXPECT_EQ(2, host.events[0].event.a);
    EXPECT_EQ(static_cast<ActionThrower*>(&box), host.events[0].event.sender);

    host.clear();
    box.onHide(false); // other events pass unchanged
    EXPECT_EQ(std::vector<uint32_t>{actionWidgetHidden}, host.types());
    root.removeAllChildren();
}

} // namespace
} // namespace TESK
