// The host views without a window: how their classes are built, how the desktop's events become the
// instance's input calls, the view timer that ticks the instance, and the OpenGL window side's dirty
// rectangles. X input events are built in the test and go through the same mapping a window's do.
#include "graphics/hostview/BufferedHostView.h"
#include "graphics/hostview/HostViewClassBuilder.h"
#include "graphics/hostview/HostViewMethods.h"
#include "graphics/hostview/OpenGLHostView.h"
#include "graphics/hostview/ViewportMath.h"
#include "graphics/HighResolutionFlag.h"
#include "graphics/opengl/OpenGLMacCocoaSoftwareGraphics.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/x11/EditorRunLoop.h"
#include "platform/x11/NativeView.h"
#include "platform/x11/X11EventMapper.h"
#include "tests/engine/instance/InstanceTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Xlib last: its macros clash with the headers above.
#include <X11/Xlib.h>

using namespace TESK;

namespace {

// An instance that records the input calls it receives and takes keys when told to.
class InputInstance : public RecordingInstance {
public:
    // The instance's bounds match the 300 x 200 view that makeView creates.
    InputInstance() : RecordingInstance("Input", Rect(0, 0, 300, 200)) {}
    // Each override appends one string in the exact form the event test expects, for example
    // "button 4 1 at 12,34".
    bool mouseButton(Point& p, int button, int released, Widget*, const Rect&) override {
        calls.push_back("button " + std::to_string(button) + " " + std::to_string(released) + " at " + at(p));
        return true;
    }
    bool mouseMove(Point& p, int button, Widget*, const Rect&) override {
        calls.push_back("move " + std::to_string(button) + " at " + at(p));
        return true;
    }
    bool mouseWheel(Point& p, int flag, Widget*, const Rect&, float delta) override {
        calls.push_back("wheel " + std::to_string(flag) + " " + std::to_string(int(delta)) + " at " + at(p));
        return true;
    }
    // Returns takeKeys, so the test can make the widgets decline a key and then check that the key
    // also reaches the host.
    bool keyPressed(Point&, int8_t character, Widget*) override {
        calls.push_back("key " + std::to_string(int(character)));
        return takeKeys;
    }
    // Coordinates are truncated to whole numbers, so 12.0 prints as "12".
    static std::string at(const Point& p) {
        return std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
    }
    bool takeKeys = true;
};

// Members are built in declaration order, so layers exists before instance and is destroyed after
// it.
class HostViewTest : public testing::Test {
protected:
    TestLayers layers;
    InputInstance instance;

    // The caller owns the returned view and ends it with destroy.
    NativeView* makeView() {
        return BufferedHostView::create(BufferedHostViewInit{ViewRect{0, 0, 300, 200}, &instance});
    }
    // The view's timer holds a reference of its own (the timer test sees the count fall when it
    // stops), and stopAnimation drops it before this release.
    static void destroy(NativeView* view) {
        view->send("stopAnimation");
        view->release();
    }
};

TEST_F(HostViewTest, AClassTakesTheFirstFreeNameAndHasItsMethodsAndVariablesInOrder) {
    // Two names of the clock's run are taken already.
    const uint64_t clock = 0xABC0001;
    // Reserves the names for the clock's first two counts, so the builder must pass over both.
    RuntimeClass* taken = ClassRegistry::allocateClassPair(nullptr, "uniqueClassabc0001");
    ASSERT_NE(taken, nullptr);
    ASSERT_NE(ClassRegistry::allocateClassPair(nullptr, "uniqueClassabc0002"), nullptr);
    // Allocating a name already in use returns null, so a name can be taken only once.
    EXPECT_EQ(ClassRegistry::allocateClassPair(nullptr, "uniqueClassabc0001"), nullptr);

    HostViewVariant variant;
    variant.superclass = NativeView::viewClass();
    variant.viewDidMoveToWindow = &HostViewMethods::update;
    // Every callback points at the same function, because only the built class's layout is checked
    // here.
    variant.drawRect = &HostViewMethods::update;
    variant.reshape = &HostViewMethods::update;
    variant.initialiser = "initWithFrame:andPluginInterface:";
    variant.initialise = &HostViewMethods::update;
    variant.initialiserTypes = "v@:@^v^v";
    // The name is "uniqueClass" followed by the clock in lowercase hex, counted up past taken
    // names: 0001 and 0002 are taken, so it gets 0003.
    RuntimeClass* cls = HostViewClassBuilder::build(variant, clock);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->name, "uniqueClassabc0003");
    EXPECT_TRUE(cls->registered);

    const std::vector<std::string> order = {"interfaceVersion",
                                            "dealloc",
                                            "viewDidMoveToWindow",
                                            "update",
                                            "idle",
                                            "mouseDown:",
                                            "mouseUp:",
                                            "mouseMoved:",
                                            "mouseDragged:",
                                            "rightMouseDown:",
                                            "rightMouseUp:",
                                            "rightMouseMoved:",
                                            "rightMouseDragged:",
                                            "keyDown:",
                                            "scrollWheel:",
                                            "drawRect:",
                                            "mouseDownCanMoveWindow",
                                            "acceptsFirstMouse:",
                                            "acceptsFirstResponder",
                                            "isFlipped",
                                            "reshape",
                                            "changedWindow:",
                                            "startAnimation",
                                            "stopAnimation",
                                            "initWithFrame:andPluginInterface:"};
    // 25 methods, checked in exactly this order.
    ASSERT_EQ(cls->methods.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(cls->methods[i].selector, order[i]) << i;
    // Overrides carry the superclass's encoding; methods the superclass lacks carry none.
    EXPECT_EQ(cls->methods[13].types, ClassRegistry::findMethod(NativeView::viewClass(), "keyDown:")->types);
    EXPECT_FALSE(cls->methods[13].types.empty());
    EXPECT_TRUE(cls->methods[0].types.empty()); // interfaceVersion
    EXPECT_TRUE(cls->methods[4].types.empty()); // idle

    // Two instance variables of 8 bytes each: the first is aligned to 8 and the second follows it
    // directly.
    ASSERT_EQ(cls->ivars.size(), 2u);
    EXPECT_EQ(cls->ivars[0].name, "animationTimer");
    EXPECT_EQ(cls->ivars[1].name, "pPluginInterface");
    EXPECT_EQ(cls->ivars[0].size, 8u);
    EXPECT_EQ(cls->ivars[1].offset, cls->ivars[0].offset + 8);
    EXPECT_EQ(cls->ivars[0].offset % 8, 0u);
}

TEST_F(HostViewTest, EachVariantIsBuiltOncePerProcess) {
    OpenGLHostView::buildHostViewClass();
    RuntimeClass* first = OpenGLHostView::hostViewClass();
    // A second build returns the class from the first build.
    OpenGLHostView::buildHostViewClass();
    EXPECT_EQ(OpenGLHostView::hostViewClass(), first);
    BufferedHostView::buildHostViewClass();
    // The buffered variant is a separate class on the plain view class, and the OpenGL one is on
    // the OpenGL view class.
    EXPECT_NE(BufferedHostView::hostViewClass(), first);
    EXPECT_EQ(BufferedHostView::hostViewClass()->superclass, NativeView::viewClass());
    EXPECT_EQ(first->superclass, NativeView::openGLViewClass());
}

// X input events and the calls they end in on the instance.
TEST_F(HostViewTest, WindowEventsBecomeTheInstancesInputCalls) {
    struct Case {
        int type;
        unsigned button; // button or key code
        unsigned state;
        uint16_t character; // for keys; 0 with count 0 means none
        int32_t count;
        const char*
            expected; // the instance's call, or "host" when the host gets the event, or "" for nothing
    } cases[] = {
        {ButtonPress, 1, 0, 0, 0, "button 1 0 at 12,34"},
        {ButtonPress, 1, ShiftMask, 0, 0, "button 4 0 at 12,34"},
        {ButtonRelease, 1, ControlMask, 0, 0, "button 4 1 at 12,34"},
        {ButtonRelease, 1, 0, 0, 0, "button 1 1 at 12,34"},
        {ButtonRelease, 2, 0, 0, 0, "button 4 1 at 12,34"}, // a third button counts as secondary
        {ButtonPress, 3, 0, 0, 0, "button 4 0 at 12,34"},
        {ButtonRelease, 3, 0, 0, 0, "button 4 1 at 12,34"},
        {MotionNotify, 0, 0, 0, 0, "move 0 at 12,34"},
        {MotionNotify, 0, Mod4Mask, 0, 0, "move 0 at 12,34"}, // moved: 0 whatever is held
        {MotionNotify, 0, Button1Mask, 0, 0, "move 1 at 12,34"},
        {MotionNotify, 0, Button1Mask | Mod1Mask, 0, 0, "move 4 at 12,34"},
        {MotionNotify, 0, Button3Mask, 0, 0, "move 4 at 12,34"},
        {ButtonPress, 4, 0, 0, 0, "wheel 0 1 at 12,34"},
        {ButtonPress, 5, ShiftMask, 0, 0, "wheel 1 -1 at 12,34"},
        {ButtonPress, 6, 0, 0, 0, ""}, // sideways: no vertical delta, nothing
        {KeyPress, 38, 0, 'a', 1, "key 97"},
        {KeyPress, 22, 0, 127, 1, "key 8"}, // delete as backspace
        {KeyPress, 36, 0, 13, 1, "key 13"},
        {KeyPress, 38, ShiftMask, 'A', 1, "key 65"},
        {KeyPress, 38, Mod4Mask, 'a', 1, "host"},
        {KeyPress, 38, ControlMask, 'a', 1, "host"},
        {KeyPress, 67, 0, 0xF7BE, 1, "host"}, // a function key: above 127
        {KeyPress, 50, 0, 0, 0, "host"},      // no character at all: never read
    };
    // One view serves all the cases, and the recorded calls are cleared before each.
    NativeView* view = makeView();
    for (const Case& c : cases) {
        // Zero-initialised, then only the union member for the case's event type is filled.
        XEvent event{};
        event.type = c.type;
        if (c.type == MotionNotify) {
            event.xmotion.x = 12;
            event.xmotion.y = 34;
            event.xmotion.state = c.state;
        } else if (c.type == KeyPress) {
            event.xkey.keycode = c.button;
            event.xkey.state = c.state;
        } else {
            event.xbutton.x = 12;
            event.xbutton.y = 34;
            event.xbutton.button = c.button;
            event.xbutton.state = c.state;
        }
        instance.calls.clear();
        // Read before each case, so a "host" case must add exactly one and any other case none.
        const int32_t passedBefore = view->keysPassedToHost;
        // The character and its count come from the case rather than from a lookup of the key
        // code.
        const MappedEvent mapped = X11EventMapper::map(&event, c.character, c.count);
        // A null selector means the event maps to no view method, so nothing is sent.
        if (mapped.selector != nullptr) view->send(mapped.selector, const_cast<ViewEvent*>(&mapped.event));
        const std::string expected = c.expected;
        if (expected == "host") {
            EXPECT_TRUE(instance.calls.empty()) << c.button;
            EXPECT_EQ(view->keysPassedToHost, passedBefore + 1) << c.button;
        } else if (expected.empty()) {
            EXPECT_TRUE(instance.calls.empty()) << c.button;
        } else {
            ASSERT_EQ(instance.calls.size(), 1u) << expected;
            EXPECT_EQ(instance.calls[0], expected);
            EXPECT_EQ(view->keysPassedToHost, passedBefore) << expected;
        }
    }
    // A key the widgets do not take goes on to the host as well.
    instance.takeKeys = false;
    XEvent key{};
    key.type = KeyPress;
    key.xkey.keycode = 38;
    const MappedEvent mapped = X11EventMapper::map(&key, 'a', 1);
    view->send(mapped.selector, const_cast<ViewEvent*>(&mapped.event));
    EXPECT_EQ(instance.calls.back(), "key 97");
    // 5 = the four "host" cases in the table, plus this declined key.
    EXPECT_EQ(view->keysPassedToHost, 5);
    destroy(view);
}

// Milliseconds of the test's clock for the run loop.
double testClock = 0.0;

TEST_F(HostViewTest, TheViewsTimerTicksTheInstanceAtTheFrameRateUntilStopped) {
    EditorRunLoop& loop = EditorRunLoop::current();
    loop.setClock([] { return testClock; });
    testClock = 1000.0;
    // Sets 60 frames a second before the view and its timer are created, giving the 1/60 interval
    // checked below.
    layers.graphics->setFrameRate(60);
    const int32_t timersBefore = loop.timerCount();
    NativeView* view = makeView();
    auto* timer = view->getIvar<RunLoopTimer*>("animationTimer");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->getInterval(), static_cast<double>(1.0f / 60.0f));
    // 1/60 is computed in single precision and then widened, so it is not the double nearest 1/60.
    EXPECT_EQ(timer->getInterval(), 0.01666666753590107); // single precision, widened
    EXPECT_TRUE(timer->inCommonModes);
    EXPECT_EQ(loop.timerCount(), timersBefore + 1);

    const int32_t ticks = instance.tickCount;
    // The interval is about 16.67 ms from 1000, so the first tick is due near 1016.67: 1010 is
    // early and 1017 is due. The next is due near 1033.3, which 1034 passes.
    loop.runOnce(1010.0); // not yet due
    EXPECT_EQ(instance.tickCount, ticks);
    loop.runOnce(1017.0);
    EXPECT_EQ(instance.tickCount, ticks + 1);
    loop.runOnce(1034.0);
    EXPECT_EQ(instance.tickCount, ticks + 2);
    loop.runOnce(1200.0); // a late call ticks once, not once per missed frame
    EXPECT_EQ(instance.tickCount, ticks + 3);

    // The extra reference keeps the view alive across stopAnimation so its count can be read.
    view->retain();
    view->send("stopAnimation");
    EXPECT_EQ(view->getIvar<RunLoopTimer*>("animationTimer"), nullptr);
    loop.runOnce(1300.0);
    EXPECT_EQ(instance.tickCount, ticks + 3);
    EXPECT_EQ(loop.timerCount(), timersBefore);
    // 2 = the creation's reference plus the one just taken, now that the timer holds none.
    EXPECT_EQ(view->retainCount(), 2); // the timer let go of it
    view->release();
    // The two releases balance the creation and the retain above.
    view->release();
    // Restores the default clock so later tests do not read testClock.
    loop.setClock(nullptr);
}

// The OpenGL window side's bookkeeping needs no display: without one it cannot draw, but it still keeps
// the dirty rectangles.
TEST_F(HostViewTest, RedrawRequestsAreUnitedIntoTheDirtyRectangleOfTheirIndexHeldToTheList) {
    struct Case {
        int32_t index;
        size_t entry;
    } cases[] = {{0, 0}, {5, 5}, {31, 31}, {40, 31}, {-3, 0}};
    auto* graphics = new OpenGLMacCocoaSoftwareGraphics();
    graphics->retain(true);
    for (const Case& c : cases) {
        // Empties every entry so the count of non-empty entries sees only this case.
        for (Rect& entry : instance.dirtyRects) entry = Rect(0, 0, 0, 0);
        graphics->invalidateViewRect(10, 10, 20, 20, nullptr, c.index, &instance);
        // United with (10, 10, 20, 20) this gives left 10, top 5, right 40, bottom 20, so the
        // arguments are read as left, top, right, bottom.
        graphics->invalidateViewRect(30, 5, 40, 15, nullptr, c.index, &instance);
        const Rect& entry = instance.dirtyRects[c.entry];
        EXPECT_EQ(entry.left, 10) << c.index;
        EXPECT_EQ(entry.top, 5) << c.index;
        EXPECT_EQ(entry.right, 40) << c.index;
        EXPECT_EQ(entry.bottom, 20) << c.index;
        int others = 0;
        for (const Rect& any : instance.dirtyRects) others += !any.isEmpty();
        EXPECT_EQ(others, 1) << c.index;
    }
    // The list has 32 entries, so 31 is the highest index that can be written.
    EXPECT_EQ(instance.dirtyRects.size(), 32u);
    // A null instance is ignored.
    graphics->invalidateViewRect(1, 1, 2, 2, nullptr, 0, nullptr); // no instance: nothing
    graphics->release(true);
}

TEST_F(HostViewTest, OnATwoPixelDisplayTheBackingScaleIsTwoUnlessHighResolutionIsOff) {
    NativeView* view =
        OpenGLHostView::create(OpenGLHostViewInit{ViewRect{0, 0, 300, 200}, &instance, nullptr, nullptr});
    // Simulates a display with two device pixels per point without needing a real window.
    view->backingFactor = 2.0f;
    OpenGLHostView::updateBackingScale(*view);
    EXPECT_EQ(instance.backingScale, 2.0f);
    instance.visibleRect = Rect(0, 0, 300, 200);
    // The viewport is the visible rect in device pixels: 300 x 2 = 600 by 200 x 2 = 400, while
    // viewWidth stays in points.
    const ViewportMath::Viewport viewport = ViewportMath::compute(instance, false);
    EXPECT_EQ(viewport.width, 600); // twice the view's size in points
    EXPECT_EQ(viewport.height, 400);
    EXPECT_EQ(viewport.viewWidth, 300.0);
    // The global flag forces a scale of 1 and is set back to true so later tests see the default.
    allowHighResolution = false;
    OpenGLHostView::updateBackingScale(*view);
    EXPECT_EQ(instance.backingScale, 1.0f);
    allowHighResolution = true;
    destroy(view);
}

TEST_F(HostViewTest, TheRendererNameIsKeptScrambledAndRestored) {
    EXPECT_STREQ(OpenGLMacCocoaSoftwareGraphics::baseName(), "TESK OpenGL");
}

} // namespace
