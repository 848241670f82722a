/*
 * Checks the window side of the plugin instance against recording test layers: opening and closing
 * a window through the graphics layer's hooks, redraw requests that go to the graphics layer while
 * a window is open and to listeners otherwise, the order of work in a timer tick, input dispatch
 * with cursor updates, the scale setters, drawing, bitmap loading and the throttled idle.
 * Assertions read the lines and hooks the graphics layer recorded, the alerts the OS layer
 * received and the calls the instance itself noted.
 */
#include "core/events/ActionIds.h"
#include "engine/instance/PluginInterface.h"
#include "tests/engine/instance/InstanceTestSupport.h"
#include "tests/support/EventRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

using namespace TESK;

namespace {

// SetUp attaches the recorder as a listener so that actions the instance relays rather than
// handles can be counted; layers is declared before instance, so it is built first and destroyed
// last.
class PluginInterfaceWindow : public testing::Test {
protected:
    TestLayers layers;
    RecordingInstance instance;
    EventRecorder listener;

    void SetUp() override { instance.addListener(&listener); }

    // Collects the arguments of each invalidateViewRect line in recorded order: rfind at position
    // 0 is a prefix test, and substr(19) drops the 18-letter name and its space, so
    // "invalidateViewRect 0 0 740 400 0" yields "0 0 740 400 0".
    std::vector<std::string> invalidations() const {
        std::vector<std::string> found;
        for (const std::string& line : layers.graphics->lines()) {
            if (line.rfind("invalidateViewRect", 0) == 0) found.push_back(line.substr(19));
        }
        return found;
    }
};

// A released object that notes when it goes.
class NotingObject : public RetainReleaseObject {
public:
    // Holds a reference to the caller's vector, which must outlive the object; the destructor's
    // entry shows when a queued release ran relative to other work.
    explicit NotingObject(std::vector<std::string>& order) : order(order) {}
    ~NotingObject() override { order.push_back("released"); }
    std::vector<std::string>& order;
};

// A widget that takes presses inside it and asks for the pointing-hand cursor.
class PressTaker : public Widget {
public:
    PressTaker() : Widget(Rect(100, 100, 200, 200), nullptr) {}
    // Presses outside its absolute rectangle are refused so they fall through; a press inside asks
    // the global graphics, when one is set, for cursor 4 and records the position it was given.
    bool mouseButton(Point& position, int, int, Widget*, const Rect&) override {
        if (!getAbsoluteRect().containsPoint(position)) return false;
        if (globalGraphics != nullptr) globalGraphics->requestCursor(4);
        seen = position;
        return true;
    }
    bool keyPressed(Point&, int8_t character, Widget*) override {
        lastKey = character;
        return true;
    }
    Point seen;
    int lastKey = 0;
};

} // namespace

TEST_F(PluginInterfaceWindow, OpeningTwiceCreatesOneWindowAndClosingTwiceDestroysIt) {
    int parent = 0;
    instance.hide(false);
    instance.openWindow(&parent, 3, 4);
    // The second open finds the window already open, so the hook list below holds a single
    // createWindow, carrying the parent pointer and both numbers.
    instance.openWindow(&parent, 3, 4);
    EXPECT_TRUE(instance.isWindowOpen());
    EXPECT_TRUE(instance.isVisible());
    EXPECT_EQ(layers.graphics->hookNames(),
              (std::vector<std::string>{"globalInit", "instanceInit", "createWindow 3 4"}));
    EXPECT_EQ(layers.graphics->hooks.back().argument, &parent);
    EXPECT_EQ(layers.graphics->createdFor, &instance);
    EXPECT_EQ(instance.parentView, &layers.graphics->viewHandle);
    EXPECT_EQ(instance.tickCount, 1); // one tick and one full redraw follow the creation
    EXPECT_EQ(invalidations(), (std::vector<std::string>{"0 0 740 400 0"}));
    EXPECT_EQ(instance.calls, (std::vector<std::string>{"windowOpened"}));

    instance.closeWindow();
    instance.closeWindow();
    EXPECT_FALSE(instance.isWindowOpen());
    EXPECT_FALSE(instance.isVisible());
    EXPECT_EQ(layers.graphics->hookNames().back(), "destroyWindow");
    EXPECT_EQ(layers.graphics->hooks.back().argument, &layers.graphics->viewHandle);
    EXPECT_EQ(instance.calls, (std::vector<std::string>{"windowOpened", "windowClosed"}));
}

TEST_F(PluginInterfaceWindow, AWindowThatFailsToOpenIsNotLeftOpen) {
    // Creation fails in the graphics layer: openWindow reports "no view" as an OS alert, rethrows
    // a plain std::exception and leaves the instance closed and hidden, with no windowOpened call.
    layers.graphics->failCreate = true;
    try {
        instance.openWindow(nullptr, 0, 0);
        FAIL() << "the failure was swallowed";
    } catch (const std::exception& thrown) {
        EXPECT_TRUE(typeid(thrown) == typeid(std::exception)); // a plain one, the message went to the alert
    }
    EXPECT_EQ(layers.os->alerts, (std::vector<std::string>{"no view"}));
    EXPECT_FALSE(instance.isWindowOpen());
    EXPECT_FALSE(instance.isVisible());

    instance.closeWindow(); // nothing to destroy
    EXPECT_EQ(layers.graphics->hookNames().back(), "createWindow 0 0");

    layers.graphics->failCreate = false;
    instance.openWindow(nullptr, 0, 0); // and it can be opened again
    EXPECT_TRUE(instance.isWindowOpen());
    EXPECT_EQ(instance.calls, (std::vector<std::string>{"windowOpened"}));
}

// The view exists once the first tick runs the animations, and this tick throws; openWindow
// destroys the view again and reports the runtime_error's message as an alert.
TEST_F(PluginInterfaceWindow, AFailureAfterTheViewExistedDestroysItAgain) {
    class FailingTick : public Widget {
    public:
        FailingTick() : Widget(Rect(), nullptr) {}
        void update(int32_t, uint64_t) override { throw std::runtime_error("tick failed"); }
    } failing;
    instance.addAnimation(&failing, 0, false);
    EXPECT_THROW(instance.openWindow(nullptr, 0, 0), std::exception);
    EXPECT_FALSE(instance.isWindowOpen());
    EXPECT_EQ(layers.graphics->hookNames().back(), "destroyWindow");
    EXPECT_EQ(layers.os->alerts, (std::vector<std::string>{"tick failed"}));
    // The animation list points at a local widget that dies before the fixture's instance does, so
    // it is taken out first.
    instance.removeAnimation(&failing);
}

TEST_F(PluginInterfaceWindow, ACloseThatFailsStillClosesAndReports) {
    instance.openWindow(nullptr, 0, 0);
    // Destruction fails: closeWindow still marks the window closed and reports "view stuck" before
    // throwing.
    layers.graphics->failDestroy = true;
    EXPECT_THROW(instance.closeWindow(), std::exception);
    EXPECT_FALSE(instance.isWindowOpen());
    EXPECT_EQ(layers.os->alerts, (std::vector<std::string>{"view stuck"}));
}

TEST_F(PluginInterfaceWindow, RedrawRequestsReachTheGraphicsLayerOnlyWhileTheWindowIsOpen) {
    Rect area(10.7f, 20.2f, 30.9f, 40.5f);
    // With no window, neither request reaches the graphics layer; both are relayed to the
    // listeners with the rectangle's fractions untouched.
    instance.actionPerformed(ActionEvent(actionRedrawRect, 3, 0, nullptr, &area));
    instance.refresh();
    EXPECT_TRUE(invalidations().empty());
    ASSERT_EQ(listener.count(actionRedrawRect), 1); // relayed to the listeners instead
    EXPECT_EQ(listener.last(actionRedrawRect).rect.left, 10.7f);
    EXPECT_EQ(listener.count(actionRefresh), 1);

    instance.openWindow(nullptr, 0, 0);
    layers.graphics->clear();
    listener.clear();
    // With a window open, the fractions are dropped (10.7 to 10, 40.5 to 40) and the redraw index
    // is kept in range: 3 and 31 pass unchanged, 37 comes out as 5 and -3 as 0.
    const struct Case {
        int index;
        const char* expected;
    } cases[] = {{3, "10 20 30 40 3"}, {37, "10 20 30 40 5"}, {-3, "10 20 30 40 0"}, {31, "10 20 30 40 31"}};
    for (const Case& c : cases) {
        layers.graphics->clear();
        instance.actionPerformed(ActionEvent(actionRedrawRect, c.index, 0, nullptr, &area));
        EXPECT_EQ(invalidations(), std::vector<std::string>{c.expected}) << c.index;
    }
    EXPECT_EQ(layers.graphics->lastInvalidatedView, &layers.graphics->viewHandle);
    EXPECT_EQ(layers.graphics->lastInvalidatedInstance, &instance);
    layers.graphics->clear();
    // With the window open, a refresh invalidates the full 740 by 400 area with index 0 and relays
    // nothing.
    instance.refresh();
    EXPECT_EQ(invalidations(), (std::vector<std::string>{"0 0 740 400 0"}));
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(PluginInterfaceWindow, ChildRedrawsBubbleUpAndThroughTheRootTransform) {
    Widget child(Rect(50, 60, 70, 90), nullptr);
    instance.addChild(&child, true);
    instance.openWindow(nullptr, 0, 0);
    layers.graphics->clear();
    // invalidate(-1) takes the child's own redrawIndex, so the request carries 2, and the
    // rectangle arrives unchanged because the root is not transformed yet.
    child.redrawIndex = 2;
    child.invalidate(-1);
    EXPECT_EQ(invalidations(), (std::vector<std::string>{"50 60 70 90 2"}));

    // A transformed root scaled by 2 about its corner: the request covers the area it will be drawn in.
    instance.transformed = true;
    instance.setInterfaceScale(2.0f);
    layers.graphics->clear();
    Rect area(10.5f, 20.0f, 30.0f, 40.25f);
    instance.actionPerformed(ActionEvent(actionRedrawRect, 0, 0, nullptr, &area));
    // The area 10.5, 20, 30, 40.25 comes out as 10 20 60 81: the near edges are rounded down and
    // the far edges doubled and rounded up, 40.25 x 2 = 80.5 giving 81.
    EXPECT_EQ(invalidations(), (std::vector<std::string>{"10 20 60 81 0"}));
    instance.removeChild(&child);
}

TEST_F(PluginInterfaceWindow, AnimationEventsJoinAndLeaveTheList) {
    Widget animated(Rect(), nullptr);
    // The add event carries the frame rate in its index (30), the visible-only flag in its second
    // number (1) and the widget as its pointer; the instance handles both events itself, so
    // nothing reaches the listener.
    instance.actionPerformed(ActionEvent(actionAddAnimation, 30, 1, nullptr, &animated));
    ASSERT_EQ(instance.getAnimationCount(), 1);
    EXPECT_EQ(instance.getAnimations()[0].framesPerSecond, 30);
    EXPECT_TRUE(instance.getAnimations()[0].visibleOnly);
    instance.actionPerformed(ActionEvent(actionRemoveAnimation, 0, 0, nullptr, &animated));
    EXPECT_EQ(instance.getAnimationCount(), 0);
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(PluginInterfaceWindow, TimerTickTestsFilesThenReleasesThenAnimates) {
    std::vector<std::string> order;
    Widget animated(Rect(), nullptr);
    animated.updateCallback = [&](int32_t, uint64_t, Widget*) { order.push_back("animated"); };
    instance.addAnimation(&animated, 0, false);
    layers.os->fileDates["/watched"] = 5000;
    // Watched with true, the current date 5000 is not stored, so the first check reports it as a
    // change.
    instance.watchFile("/watched", true);
    instance.queueRelease(new NotingObject(order));

    const size_t callsBefore = instance.calls.size();
    instance.timerTick();
    ASSERT_EQ(instance.calls.size(), callsBefore + 1);
    // The tick adds exactly one call, checked above; putting it at the front of order lets the
    // file report, the release and the animation be compared as one sequence.
    order.insert(order.begin(), instance.calls.back());
    EXPECT_EQ(order, (std::vector<std::string>{"watchedFileChanged /watched 5000", "released", "animated"}));
    EXPECT_EQ(instance.tickCount, 1);
    instance.removeAnimation(&animated);
}

// Files are checked on the first tick and then every twentieth: tick 0 finds nothing because
// /script's date was stored, /missing does not exist and /near's date lies within a second of the
// clock.
TEST_F(PluginInterfaceWindow, WatchedFilesAreTestedOnEveryTwentiethTick) {
    layers.os->now = 100000;
    layers.os->fileDates["/script"] = 2000;
    layers.os->fileDates["/near"] = 3000;
    instance.watchFile("/script", false); // date stored: not a change until it moves on
    instance.watchFile("/missing", true);
    instance.watchFile("/near", true);
    layers.os->fileDates["/near"] = 100500; // within a second of the clock
    auto changes = [&] {
        std::vector<std::string> found;
        for (const std::string& call : instance.calls)
            if (call.rfind("watchedFileChanged", 0) == 0) found.push_back(call.substr(19));
        return found;
    };
    instance.timerTick();
    EXPECT_TRUE(changes().empty());

    layers.os->fileDates["/script"] = 2500;
    layers.os->fileDates["/missing"] = 9000; // appears
    // Ticks 1 to 19 skip the files, so the moved /script and the new /missing stay unreported
    // until tick 20, which reports them in watch order.
    for (int tick = 1; tick < 20; ++tick) instance.timerTick();
    EXPECT_TRUE(changes().empty());
    instance.timerTick(); // tick 20
    EXPECT_EQ(changes(), (std::vector<std::string>{"/script 2500", "/missing 9000"}));

    layers.os->fileDates["/script"] = 2400; // older than the stored date
    for (int tick = 0; tick < 20; ++tick) instance.timerTick();
    EXPECT_EQ(changes().size(), 2u);
    // /script keeps 2500 rather than going back to 2400, /missing took 9000 when reported, and
    // /near is still 0 because its date near the clock was never accepted.
    EXPECT_EQ(instance.watchedDates, (std::vector<int64_t>{2500, 9000, 0}));
}

// Each mouse event resets the cursor request before dispatch and updates the cursor afterwards
// with the mouse point: 4 when the taker asked for it, 1 when no widget did.
TEST_F(PluginInterfaceWindow, InputIsDispatchedWithTheInstanceRectangleAndTheCursorShownAfterwards) {
    PressTaker taker;
    instance.addChild(&taker, true);
    Point press(150, 120);
    EXPECT_TRUE(instance.mouseButton(press, 1, 0, &instance, Rect(0, 0, 1, 1))); // the given clip is not used
    EXPECT_EQ(press.x, 150.0f);
    EXPECT_EQ(taker.seen.y, 120.0f);
    EXPECT_EQ(layers.graphics->lines(),
              (std::vector<std::string>{"resetCursorRequest", "updateMouseCursor 4"}));
    EXPECT_EQ(layers.graphics->lastMousePoint.x, 150.0f);

    layers.graphics->clear();
    Point outside(500, 300);
    EXPECT_FALSE(instance.mouseButton(outside, 1, 0, &instance, Rect()));
    EXPECT_EQ(layers.graphics->lines(),
              (std::vector<std::string>{"resetCursorRequest", "updateMouseCursor 1"}));
    EXPECT_EQ(layers.graphics->lastMousePoint.y, 300.0f);

    layers.graphics->clear();
    Point moved(10, 10);
    EXPECT_FALSE(instance.mouseMove(moved, 0, &instance, Rect()));
    EXPECT_FALSE(instance.mouseWheel(moved, 0, &instance, Rect(), 1.0f));
    EXPECT_EQ(layers.graphics->names(),
              (std::vector<std::string>{"resetCursorRequest", "updateMouseCursor", "resetCursorRequest",
                                        "updateMouseCursor"}));

    Point key(150, 150);
    // Keys are not dispatched until keyboardEnabled is set; after that, 'a' at 150, 150 reaches
    // the taker.
    EXPECT_FALSE(instance.keyPressed(key, 'a', &instance));
    EXPECT_EQ(taker.lastKey, 0);
    instance.keyboardEnabled = true;
    EXPECT_TRUE(instance.keyPressed(key, 'a', &instance));
    EXPECT_EQ(taker.lastKey, 'a');
    instance.removeChild(&taker);
}

// Both setters ignore zero, negative and NaN values and keep the previous scale; the widget scale
// is their product: 2 x 1 = 2, 2 x 1.5 = 3, 0.5 x 1.5 = 0.75.
TEST_F(PluginInterfaceWindow, ScalesTakeOnlyPositiveValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct Case {
        bool interface;
        float value;
        float interfaceScale, displayScale, widgetScale;
    } steps[] = {
        {true, 2.0f, 2.0f, 1.0f, 2.0f},   {false, 1.5f, 2.0f, 1.5f, 3.0f}, {true, 0.0f, 2.0f, 1.5f, 3.0f},
        {false, -1.0f, 2.0f, 1.5f, 3.0f}, {true, nan, 2.0f, 1.5f, 3.0f},   {true, 0.5f, 0.5f, 1.5f, 0.75f},
    };
    for (const auto& s : steps) {
        if (s.interface)
            instance.setInterfaceScale(s.value);
        else
            instance.setDisplayScale(s.value);
        EXPECT_EQ(instance.interfaceScale, s.interfaceScale) << s.value;
        EXPECT_EQ(instance.displayScale, s.displayScale) << s.value;
        EXPECT_EQ(instance.getWidgetScale(), s.widgetScale) << s.value;
    }
    instance.scale = 9.0f;
    instance.updateWidgetScale();
    EXPECT_EQ(instance.getWidgetScale(), 0.75f);
    EXPECT_EQ(instance.backingScale, 1.0f);
}

// Before a window exists, draw makes no graphics call and the callback does not run; once it is
// open, the callback's mark appears among the graphics calls.
TEST_F(PluginInterfaceWindow, DrawingWaitsForTheWindow) {
    instance.drawCallback = [&](Widget*, const Rect&) { layers.graphics->mark("drawn"); };
    instance.draw(&instance, Rect(0, 0, 740, 400));
    EXPECT_TRUE(layers.graphics->calls.empty());
    instance.openWindow(nullptr, 0, 0);
    layers.graphics->clear();
    instance.draw(&instance, Rect(0, 0, 740, 400));
    const std::vector<std::string> names = layers.graphics->names();
    EXPECT_NE(std::find(names.begin(), names.end(), "drawn"), names.end());
}

TEST_F(PluginInterfaceWindow, BitmapsAndForwardedCallsGoToTheGraphicsLayer) {
    layers.os->resourceFolder = "/bundle/Resources";
    instance.loadBitmap("knob.png", "Knob");
    EXPECT_EQ(layers.graphics->lines(),
              (std::vector<std::string>{"loadBitmapFile /bundle/Resources/knob.png Knob"}));
    int argument = 0;
    instance.forwardToGraphics(&argument);
    EXPECT_EQ(layers.graphics->hooks.back().name, "forwarded");
    EXPECT_EQ(layers.graphics->hooks.back().argument, &argument);
    EXPECT_EQ(layers.graphics->createdFor, &instance);
}

// A tick needs more than 1/120 s since the last one: at 1000 ms the first call ticks and the
// second does not, 8 ms later is still short of the 8.33 ms period, and 9 ms is past it.
TEST_F(PluginInterfaceWindow, ThrottledIdleTicksAtMostOneHundredAndTwentyTimesASecond) {
    layers.os->now = 1000;
    instance.idleThrottled();
    instance.idleThrottled();
    EXPECT_EQ(instance.tickCount, 1);
    layers.os->advance(8);
    instance.idleThrottled();
    EXPECT_EQ(instance.tickCount, 1);
    layers.os->advance(1); // 9 ms: past 1/120 s
    instance.idleThrottled();
    EXPECT_EQ(instance.tickCount, 2);

    // With the graphics layer's frame rate at 0, no tick happens even 100 ms after the last one.
    layers.graphics->setFrameRate(0);
    layers.os->advance(100);
    instance.idleThrottled();
    EXPECT_EQ(instance.tickCount, 2);
}
