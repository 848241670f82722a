/*
 * Exercises Widget through listeners that record every thrown event, a manual clock layer that
 * logs critical sections and thread joins, and a recording graphics layer. The tests cover show,
 * hide and setRect events, absolute geometry summed over ancestors, redraw requests bubbling to
 * the root's listener, and watched values compared against the last number seen. They also cover
 * help on a double click, and the deferred release, delete, block and thread lists a widget works
 * off in releaseAttachedObjects and in its destructor. Widgets are detached from their containers
 * before they leave scope.
 */
#include "core/widget/Widget.h"

#include "core/events/ActionIds.h"
#include "core/widget/ActionTimerContainer.h"
#include "core/widget/Container.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/ManualClockOS.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace TESK {
namespace {

// EXPECT_FLOAT_EQ lets sums of ancestor offsets pass despite float rounding.
void expectRect(const Rect& r, float left, float top, float right, float bottom) {
    EXPECT_FLOAT_EQ(left, r.left);
    EXPECT_FLOAT_EQ(top, r.top);
    EXPECT_FLOAT_EQ(right, r.right);
    EXPECT_FLOAT_EQ(bottom, r.bottom);
}

// Events come only on a real state change; the flag adds an actionRedrawRect over the widget's
// rectangle after the shown or hidden event.
TEST(WidgetTest, ShowAndHideThrowAndRequestRedrawOnlyWhenAsked) {
    EventRecorder heard;
    Widget widget(Rect(1, 2, 3, 4), &heard);

    widget.show(true); // already visible
    EXPECT_TRUE(heard.events.empty());

    widget.hide(false);
    EXPECT_FALSE(widget.isVisible());
    EXPECT_EQ(std::vector<uint32_t>{actionWidgetHidden}, heard.types());
    widget.hide(true); // already hidden
    EXPECT_EQ(1u, heard.events.size());

    heard.clear();
    widget.show(true);
    EXPECT_TRUE(widget.isVisible());
    EXPECT_EQ((std::vector<uint32_t>{actionWidgetShown, actionRedrawRect}), heard.types());
    expectRect(heard.last(actionRedrawRect).rect, 1, 2, 3, 4);
    EXPECT_EQ(static_cast<ActionThrower*>(&widget), heard.last(actionRedrawRect).event.sender);

    heard.clear();
    widget.hide(true);
    EXPECT_EQ((std::vector<uint32_t>{actionWidgetHidden, actionRedrawRect}), heard.types());
}

// An identical rectangle throws nothing; a change throws actionWidgetMoved with the previous
// rectangle.
TEST(WidgetTest, SetRectThrowsOnlyForAChangeAndPassesTheOldRectangle) {
    EventRecorder heard;
    Widget widget(Rect(0, 0, 10, 10), &heard);
    widget.setRect(Rect(0, 0, 10, 10));
    EXPECT_TRUE(heard.events.empty());
    widget.setRect(Rect(5, 0, 15, 10));
    ASSERT_EQ(1, heard.count(actionWidgetMoved));
    expectRect(heard.last(actionWidgetMoved).rect, 0, 0, 10, 10);
    expectRect(widget.rect, 5, 0, 15, 10);
}

// Offsets add up the chain: 5 + 10 + 100 = 115 and 5 + 20 + 200 = 225; once detached, the local
// rectangle comes back unchanged.
TEST(WidgetTest, AbsoluteRectangleAndPositionAddTheAncestors) {
    Container outer(Rect(100, 200, 500, 500), nullptr);
    Container inner(Rect(10, 20, 100, 100), nullptr);
    Widget widget(Rect(5, 5, 15, 15), nullptr);
    outer.addChild(&inner, true);
    inner.addChild(&widget, true);

    expectRect(widget.getAbsoluteRect(), 115, 225, 125, 235);
    const Point position = widget.absolutePosition();
    EXPECT_FLOAT_EQ(115, position.x);
    EXPECT_FLOAT_EQ(225, position.y);
    inner.removeChild(&widget);
    outer.removeChild(&inner);
    expectRect(widget.getAbsoluteRect(), 5, 5, 15, 15);
}

// invalidate(-1) takes redrawIndex (3) as event a, while an explicit index such as 7 replaces it.
// invalidate sends the absolute rectangle (5 + 10 + 0 = 15, 5 + 20 + 0 = 25), but invalidateRect
// passes its rectangle through as given. All four events reach the root's listener with the knob
// as sender.
TEST(WidgetTest, RedrawRequestsCarryTheIndexAndBubbleToTheRoot) {
    EventRecorder host;
    Container root(Rect(0, 0, 800, 600), &host);
    Container panel(Rect(10, 20, 300, 300), nullptr);
    Widget knob(Rect(5, 5, 15, 15), nullptr);
    root.addChild(&panel, true);
    panel.addChild(&knob, true);

    knob.redrawIndex = 3;
    knob.invalidate(-1);
    knob.invalidate(7);
    knob.invalidateRect(Rect(1, 2, 3, 4), -1);
    knob.refresh();

    ASSERT_EQ(4u, host.events.size());
    EXPECT_EQ(actionRedrawRect, host.events[0].event.type);
    EXPECT_EQ(3, host.events[0].event.a);
    expectRect(host.events[0].rect, 15, 25, 25, 35);
    EXPECT_EQ(static_cast<ActionThrower*>(&knob), host.events[0].event.sender);
    EXPECT_EQ(7, host.events[1].event.a);
    EXPECT_EQ(3, host.events[2].event.a);
    expectRect(host.events[2].rect, 1, 2, 3, 4);
    EXPECT_EQ(actionRefresh, host.events[3].event.type);
    EXPECT_EQ(static_cast<ActionThrower*>(&knob), host.events[3].event.sender);

    panel.removeChild(&knob);
    root.removeChild(&panel);
}

// A widget that keeps its own redraw requests to itself.
class Interceptor : public Widget {
public:
    // Swallows actionRedrawRect and forwards every other event to Widget's handler.
    Interceptor() : Widget(Rect(0, 0, 1, 1), nullptr) {}
    void actionPerformed(const ActionEvent& event) override {
        if (event.type == actionRedrawRect) {
            ++intercepted;
            return;
        }
        Widget::actionPerformed(event);
    }
    int intercepted = 0;
};

// invalidate routes through the widget's own actionPerformed, so an override that swallows the
// request keeps it from every listener.
TEST(WidgetTest, RedrawRequestsGoThroughTheWidgetsOwnHandler) {
    EventRecorder heard;
    Interceptor widget;
    widget.addListener(&heard);
    widget.invalidate(-1);
    EXPECT_EQ(1, widget.intercepted);
    EXPECT_TRUE(heard.events.empty());
}

// A change throws actionValueWatched with the watch id in a, then a redraw; id 0 gives only the
// redraw.
TEST(WidgetTest, WatchedValues) {
    EventRecorder heard;
    Widget widget(Rect(0, 0, 10, 10), &heard);
    float level = 1.0f;
    float silent = 0.0f;
    widget.watchValue(&level, 7);
    widget.watchValue(&silent, 0);

    widget.checkWatchedValues();
    EXPECT_TRUE(heard.events.empty()) << "nothing changed";

    level = 2.0f;
    widget.checkWatchedValues();
    EXPECT_EQ((std::vector<uint32_t>{actionValueWatched, actionRedrawRect}), heard.types());
    EXPECT_EQ(7, heard.events[0].event.a);

    heard.clear();
    level = std::numeric_limits<float>::quiet_NaN();
    widget.checkWatchedValues();
    widget.checkWatchedValues();
    EXPECT_TRUE(heard.events.empty()) << "a NaN is never a change";

    // Going back to 2.0 after two NaN reads is silent, so the NaN reads did not replace the last
    // value seen.
    level = 2.0f; // back to the last value seen
    widget.checkWatchedValues();
    EXPECT_TRUE(heard.events.empty());

    silent = 5.0f; // id 0: only a redraw
    widget.checkWatchedValues();
    EXPECT_EQ(std::vector<uint32_t>{actionRedrawRect}, heard.types());
}

// A watch registered on NaN fires on the first real number, 0.5, then stays quiet while the value
// holds.
TEST(WidgetTest, AWatchRegisteredWhileNaNWakesUpOnTheFirstNumber) {
    EventRecorder heard;
    Widget widget(Rect(0, 0, 10, 10), &heard);
    float bound = std::numeric_limits<float>::quiet_NaN();
    widget.watchValue(&bound, 4);
    widget.checkWatchedValues();
    EXPECT_TRUE(heard.events.empty());
    bound = 0.5f;
    widget.checkWatchedValues();
    EXPECT_EQ((std::vector<uint32_t>{actionValueWatched, actionRedrawRect}), heard.types());
    heard.clear();
    widget.checkWatchedValues();
    EXPECT_TRUE(heard.events.empty());
}

// update calls updateCallback with fps, time and the widget itself. It then either checks watched
// values or, with redrawOnUpdate set, only requests a redraw.
TEST(WidgetTest, UpdateRunsTheCallbackThenRedrawsOrChecksWatchedValues) {
    EventRecorder heard;
    Widget widget(Rect(0, 0, 10, 10), &heard);
    std::vector<std::string> calls;
    widget.updateCallback = [&](int32_t fps, uint64_t time, Widget* who) {
        calls.push_back(std::to_string(fps) + " " + std::to_string(time) +
                        (who == &widget ? " self" : " other"));
    };
    float value = 0.0f;
    widget.watchValue(&value, 9);
    value = 1.0f;
    widget.update(30, 5000);
    EXPECT_EQ(std::vector<std::string>{"30 5000 self"}, calls);
    EXPECT_EQ((std::vector<uint32_t>{actionValueWatched, actionRedrawRect}), heard.types());

    heard.clear();
    widget.redrawOnUpdate = true;
    value = 2.0f;
    widget.update(30, 5001);
    EXPECT_EQ(std::vector<uint32_t>{actionRedrawRect}, heard.types()) << "redrawOnUpdate skips the watch";
}

// Uses a clock starting at 1000 ms; a press pairs only at the same integer position with the same
// button.
TEST(WidgetTest, HelpDoubleClickShowsHelpThenThrowsHelpShow) {
    ScopedManualClockOS os(1000);
    EventRecorder heard;
    Widget widget(Rect(10, 10, 50, 50), &heard);
    Point inside(20.7f, 30.2f);
    const Rect noClip;

    // Without help the press is only remembered.
    EXPECT_FALSE(widget.mouseButton(inside, 1, 0, nullptr, noClip));
    // The remembered position keeps the float 20.7, not the integer used for pairing.
    EXPECT_FLOAT_EQ(20.7f, widget.lastMousePosition.x);

    widget.setHelpText("Turns the room size");
    EXPECT_TRUE(widget.hasHelp);
    EXPECT_FALSE(widget.mouseButton(inside, 1, 0, nullptr, noClip));
    os->advance(100);
    EXPECT_FALSE(widget.mouseButton(inside, 1, 1, nullptr, noClip)) << "releases never count";
    EXPECT_TRUE(widget.mouseButton(inside, 1, 0, nullptr, noClip));
    ASSERT_EQ((std::vector<uint32_t>{actionHelpText, actionHelpShow}), heard.types());
    EXPECT_STREQ("Turns the room size", heard.events[0].event.text.getText());
    // actionHelpShow carries the position cut to integers: 20.7 becomes 20 and 30.2 becomes 30.
    EXPECT_EQ(20, heard.events[1].event.a);
    EXPECT_EQ(30, heard.events[1].event.b);

    heard.clear();
    // The 1000 ms advance keeps the earlier button-1 presses out of this pair; a button-4 pair
    // throws actionHelpHide instead.
    os->advance(1000);
    EXPECT_FALSE(widget.mouseButton(inside, 4, 0, nullptr, noClip));
    EXPECT_TRUE(widget.mouseButton(inside, 4, 0, nullptr, noClip));
    EXPECT_EQ(std::vector<uint32_t>{actionHelpHide}, heard.types());

    // Outside its rectangle a widget with help only remembers the point.
    Point outside(60, 60);
    // Outside the rectangle even a widget with help only records the point and returns false.
    EXPECT_FALSE(widget.mouseButton(outside, 1, 0, nullptr, noClip));
    EXPECT_FLOAT_EQ(60, widget.lastMousePosition.x);

    // An empty help text keeps hasHelp, and showHelp then throws nothing.
    heard.clear();
    widget.setHelpText("");
    EXPECT_TRUE(widget.hasHelp);
    widget.showHelp();
    EXPECT_TRUE(heard.events.empty());
}

// With a graphics layer, an empty name leaves descriptionText empty; after setName the name is
// copied there.
TEST(WidgetTest, ShowDescriptionStoresANonEmptyDescriptionInTheGraphicsLayer) {
    Widget widget(Rect(0, 0, 1, 1), nullptr);
    widget.showDescription(); // no graphics layer: nothing happens
    ScopedRecordingGraphics graphics;
    widget.showDescription();
    EXPECT_TRUE(graphics->descriptionText.isEmpty());
    widget.setName("Decay");
    widget.showDescription();
    EXPECT_STREQ("Decay", graphics->descriptionText.getText());
    EXPECT_STREQ("Decay", widget.getName());
}

// Default query results, default wheel and key handling, and a window reported as open.
TEST(WidgetTest, ConstantQueriesAndDefaults) {
    Widget widget(Rect(0, 0, 1, 1), nullptr);
    EXPECT_EQ(0, widget.integerQuery());
    EXPECT_EQ(0.0f, widget.firstFloatQuery());
    EXPECT_EQ(0.0f, widget.secondFloatQuery());
    EXPECT_EQ(0.0f, widget.thirdFloatQuery());
    EXPECT_TRUE(widget.isWindowOpen());
    Point p(0, 0);
    EXPECT_FALSE(widget.mouseWheel(p, 0, nullptr, Rect(), 1.0f));
    EXPECT_FALSE(widget.keyPressed(p, 'a', nullptr));
}

// Logs its own destruction and release into a shared list.
class Tracked : public Widget {
public:
    // Logs a release before handing it to Widget::release, and logs deletion in the destructor, so
    // the order in which a widget works off its lists shows in one log.
    Tracked(std::vector<std::string>* log, std::string label)
        : Widget(Rect(0, 0, 1, 1), nullptr), log(log), label(std::move(label)) {}
    ~Tracked() override { log->push_back("delete " + label); }
    int32_t release(bool lock) override {
        log->push_back("release " + label);
        return Widget::release(lock);
    }

private:
    std::vector<std::string>* log;
    std::string label;
};

// kept is retained once by the test, and addReleasedObject keeps that reference without adding
// one. queueRelease retains queued from 0 to 1, so its one release deletes it. The null thread
// entry is never joined, hence a single join.
TEST(WidgetTest, DestructionEmptiesTheListsInOrder) {
    ScopedManualClockOS os;
    std::vector<std::string> log;
    auto* owner = new Widget(Rect(0, 0, 10, 10), nullptr);

    auto* kept = new Tracked(&log, "kept");
    kept->retain(true);
    owner->addReleasedObject(kept);
    auto* queued = new Tracked(&log, "queued");
    owner->queueRelease(queued); // retains
    owner->queueDelete(new Tracked(&log, "doomed"));
    void* block = std::malloc(64);
    owner->addOwnedBlock(block);
    int dummyThread = 0;
    owner->addThread(&dummyThread);
    owner->addThread(nullptr);
    owner->addTimer(1, kTimerForever, static_cast<int32_t>(actionTimerFired), 0.5f);
    EXPECT_EQ(1, owner->countReferences(block));
    EXPECT_EQ(1, owner->countReferences(kept));
    EXPECT_EQ(1, owner->countReferences(queued));

    // Cleared so the first recorded call is the destructor's own.
    os->calls.clear();
    delete owner;

    // Deferred releases, then deferred deletes (under section 19), then the released objects; the owned
    // block is freed (ASan checks it) and the non-null thread joined last.
    EXPECT_EQ((std::vector<std::string>{"release queued", "delete queued", "delete doomed", "release kept",
                                        "delete kept"}),
              log);
    ASSERT_FALSE(os->calls.empty());
    EXPECT_EQ("enter 19", os->calls.front());
    const auto join = std::find(os->calls.begin(), os->calls.end(), "join");
    const auto firstLeave = std::find(os->calls.begin(), os->calls.end(), "leave 19");
    EXPECT_TRUE(firstLeave < join) << "threads are joined after the deferred lists are worked off";
    ASSERT_EQ(1u, os->joined.size());
    EXPECT_EQ(static_cast<ThreadHandle>(&dummyThread), os->joined[0]);
    EXPECT_FALSE(os->holds(19));
}

// The test's retain plus queueRelease put the count at 2; working off the list drops it to 1
// without deleting, empties the deferred list, and brackets everything in section 19.
TEST(WidgetTest, ReleaseAttachedObjectsWorksOffBothListsUnderSection19) {
    ScopedManualClockOS os;
    std::vector<std::string> log;
    Widget root(Rect(0, 0, 10, 10), nullptr);
    auto* shared = new Tracked(&log, "shared");
    shared->retain(true); // another owner still holds it
    root.queueRelease(shared);
    EXPECT_EQ(2, shared->getCount());
    EXPECT_EQ(1, root.getDeferredCount());

    os->calls.clear();
    root.releaseAttachedObjects();
    EXPECT_EQ(std::vector<std::string>{"release shared"}, log);
    EXPECT_EQ(1, shared->getCount());
    EXPECT_EQ(0, root.getDeferredCount());
    EXPECT_EQ("enter 19", os->calls.front());
    EXPECT_EQ("leave 19", os->calls.back());
    // Drops the last reference, which deletes the object.
    shared->release(true);
}

// With no OS layer both deferred lists are still worked off, and joinThreads(0) with no threads
// does nothing.
TEST(WidgetTest, DeferredListsWorkWithoutAnOsLayer) {
    std::vector<std::string> log;
    {
        Widget root(Rect(0, 0, 10, 10), nullptr);
        root.queueRelease(new Tracked(&log, "a"));
        root.queueDelete(new Tracked(&log, "b"));
        root.joinThreads(0); // nothing to join with
        root.releaseAttachedObjects();
        EXPECT_EQ((std::vector<std::string>{"release a", "delete a", "delete b"}), log);
    }
}

// Queues another object on its owner while being deleted.
class Requeuer : public Widget {
public:
    // Its destructor queues a new Tracked on the owner, so a deferred delete adds work to the list
    // being processed.
    Requeuer(Widget* owner, std::vector<std::string>* log)
        : Widget(Rect(0, 0, 1, 1), nullptr), owner(owner), log(log) {}
    ~Requeuer() override { owner->queueDelete(new Tracked(log, "late")); }

private:
    Widget* owner;
    std::vector<std::string>* log;
};

// The object queued during deletion is deleted in the same call and the list ends empty; Requeuer
// itself logs nothing.
TEST(WidgetTest, ObjectsQueuedByADeferredDestructorAreHandledInTheSameCall) {
    ScopedManualClockOS os;
    std::vector<std::string> log;
    Widget root(Rect(0, 0, 10, 10), nullptr);
    root.queueDelete(new Requeuer(&root, &log));
    root.releaseAttachedObjects();
    EXPECT_EQ(std::vector<std::string>{"delete late"}, log);
    EXPECT_EQ(0, root.getDeferredCount());
}

// With three threads and a maximum of 1, a and b are joined in order of addition and c stays.
// removeThread then drops c without joining it, so the joined list stays at 2.
TEST(WidgetTest, JoinThreadsJoinsTheOldestFirstUntilAtMostTheMaximumRemain) {
    ScopedManualClockOS os;
    int a = 0, b = 0, c = 0;
    Widget widget(Rect(0, 0, 1, 1), nullptr);
    widget.addThread(&a);
    widget.addThread(&b);
    widget.addThread(&c);
    widget.joinThreads(1);
    EXPECT_EQ((std::vector<ThreadHandle>{&a, &b}), os->joined);
    EXPECT_EQ(1, widget.getThreadCount());
    widget.removeThread(&c);
    EXPECT_EQ(0, widget.getThreadCount());
    widget.joinThreads(0);
    EXPECT_EQ(2u, os->joined.size());
}

// An object added twice counts twice, and one remove clears both entries. Removing does not free
// the block or release the object, so other keeps its count of 1.
TEST(WidgetTest, ListsRemoveEveryEntryOfAnObject) {
    Widget widget(Rect(0, 0, 1, 1), nullptr);
    void* block = std::malloc(8);
    widget.addOwnedBlock(block);
    widget.addOwnedBlock(block);
    EXPECT_EQ(2, widget.countReferences(block));
    widget.removeOwnedBlock(block);
    EXPECT_EQ(0, widget.countReferences(block));
    std::free(block);

    Widget other(Rect(0, 0, 1, 1), nullptr);
    other.retain(true);
    widget.addReleasedObject(&other);
    EXPECT_EQ(1, widget.countReferences(&other));
    widget.removeReleasedObject(&other);
    EXPECT_EQ(0, widget.countReferences(&other));
    EXPECT_EQ(1, other.getCount());
}

// addChild sets both the child's parent and a listener to the box; removeChild clears both,
// bringing the count back to 0.
TEST(WidgetTest, CountReferencesCountsParentAndListeners) {
    Container box(Rect(0, 0, 10, 10), nullptr);
    Widget child(Rect(0, 0, 1, 1), nullptr);
    box.addChild(&child, true);
    // child's parent and listener are the box.
    EXPECT_EQ(2, child.countReferences(&box));
    // The box counts the child as a child, and what the child holds of it.
    EXPECT_EQ(1, box.countReferences(&child));
    EXPECT_EQ(2, box.countReferences(&box));
    box.removeChild(&child);
    EXPECT_EQ(0, child.countReferences(&box));
}

// A clip sharing only the corner point (10,10) does not count as meeting the widget; an overlap
// draws once and hands the root through to the callback.
TEST(WidgetTest, DrawCallsTheCallbackOnlyWhenTheClipMeetsTheWidget) {
    Widget widget(Rect(10, 10, 20, 20), nullptr);
    int drawn = 0;
    Widget* rootSeen = nullptr;
    widget.drawCallback = [&](Widget* root, const Rect&) {
        ++drawn;
        rootSeen = root;
    };
    Widget root(Rect(0, 0, 100, 100), nullptr);
    widget.draw(&root, Rect(0, 0, 10, 10)); // touches a corner only
    EXPECT_EQ(0, drawn);
    widget.draw(&root, Rect(15, 15, 30, 30));
    EXPECT_EQ(1, drawn);
    EXPECT_EQ(&root, rootSeen);
}

} // namespace
} // namespace TESK
