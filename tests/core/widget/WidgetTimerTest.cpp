/*
 * Tests drive a widget's timers with a manual clock: each test sets the clock's now, sends a tick
 * action through handleEvent, and reads the actions a recording listener heard. The fixture
 * declares the clock first, starting at 10000 ms, then the recorder, then a widget that reports to
 * it; members are built in declaration order, so the clock is in place before any timer is added.
 * The cases cover repeat counts, kTimerForever against other negative counts, zero or negative
 * intervals, late ticks, very large clock values, listeners that add timers during a tick, and
 * destroying a widget that has pending timers.
 */
#include "core/widget/ActionTimerContainer.h"

#include "core/events/ActionIds.h"
#include "core/widget/Widget.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/ManualClockOS.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TESK {
namespace {

// Runs the widget's timers as a tick record does (the update that follows checks no values here).
void tick(Widget& widget) {
    widget.handleEvent(ActionEvent(actionTick));
}

// Keeps the b field of each timer-fired action in the order heard; in the first test b holds the
// repeats left, so the result reads 2, 1, 0.
std::vector<int32_t> firedRepeats(const EventRecorder& heard) {
    std::vector<int32_t> result;
    for (const EventRecorder::Heard& h : heard.events) {
        if (h.event.type == actionTimerFired) result.push_back(h.event.b);
    }
    return result;
}

class WidgetTimerTest : public ::testing::Test {
protected:
    ScopedManualClockOS os{10000};
    EventRecorder heard;
    Widget widget{Rect(0, 0, 10, 10), &heard};
};

TEST_F(WidgetTimerTest, RepeatsNFiresNPlusOneTimesThenIsGone) {
    // Id 42, two repeats and a 0.5 s interval; the due time is the current time plus the interval
    // in milliseconds: 10000 + 500 = 10500.
    ActionTimerContainer* timer = widget.addTimer(42, 2, static_cast<int32_t>(actionTimerFired), 0.5f);
    EXPECT_EQ(10000u, timer->lastFireTime);
    EXPECT_EQ(10500u, timer->dueTime);

    std::vector<uint64_t> firedAt;
    // The 10 ms steps land exactly on each due time, so the recorded times equal the due times.
    for (uint64_t t = 10000; t <= 13000; t += 10) {
        os->now = t;
        const size_t before = heard.events.size();
        tick(widget);
        if (heard.events.size() > before) firedAt.push_back(t);
    }
    // A repeat count of 2 gives three firings 500 ms apart; after the last one the timer is
    // removed.
    EXPECT_EQ((std::vector<uint64_t>{10500, 11000, 11500}), firedAt);
    EXPECT_EQ((std::vector<int32_t>{2, 1, 0}), firedRepeats(heard));
    EXPECT_EQ(0, widget.getTimerCount());

    const ActionEvent& first = heard.events[0].event;
    EXPECT_EQ(actionTimerFired, first.type);
    EXPECT_EQ(42, first.a);
    EXPECT_FLOAT_EQ(0.5f, first.x);
    EXPECT_EQ(nullptr, first.sender);
}

TEST_F(WidgetTimerTest, ForeverKeepsFiringAndOtherNegativeCountsNeverFire) {
    widget.addTimer(1, kTimerForever, static_cast<int32_t>(actionTimerFired), 0.1f);
    // Any negative count other than kTimerForever is accepted but never fires, so every event
    // heard below must come from id 1.
    widget.addTimer(2, -1, static_cast<int32_t>(actionTimerFired), 0.1f);
    for (int i = 1; i <= 50; ++i) {
        // Ticks 100 ms apart match the 0.1 s interval, so the forever timer fires once per tick:
        // 50 ticks give 50 firings.
        os->now = 10000 + 100 * static_cast<uint64_t>(i);
        tick(widget);
    }
    EXPECT_EQ(50, heard.count(actionTimerFired));
    for (const EventRecorder::Heard& h : heard.events) {
        EXPECT_EQ(1, h.event.a);
        EXPECT_EQ(kTimerForever, h.event.b);
    }
    EXPECT_EQ(1, widget.getTimerCount()) << "the -1 timer was dropped when due";
}

TEST_F(WidgetTimerTest, ZeroOrNegativeIntervalFiresOnce) {
    // A zero interval with five repeats and a negative interval with kTimerForever each fire once
    // and are then removed, even though the clock never moves over five ticks.
    widget.addTimer(1, 5, static_cast<int32_t>(actionTimerFired), 0.0f);
    widget.addTimer(2, kTimerForever, static_cast<int32_t>(actionTimerFired), -3.0f);
    for (int i = 0; i < 5; ++i) tick(widget);
    EXPECT_EQ(2, heard.count(actionTimerFired));
    EXPECT_EQ(0, widget.getTimerCount());
}

TEST_F(WidgetTimerTest, ALateTickFiresOncePerTickUntilCaughtUp) {
    widget.addTimer(1, kTimerForever, static_cast<int32_t>(actionTimerFired), 0.1f);
    // The first due time is 10100. This tick fires once and moves the due time ahead by a single
    // interval, not all the way to the present.
    os->now = 10250; // 2.5 intervals late
    tick(widget);
    EXPECT_EQ(1, heard.count(actionTimerFired));
    tick(widget); // due 10200
    tick(widget); // due 10300 is ahead again
    EXPECT_EQ(2, heard.count(actionTimerFired));
}

TEST_F(WidgetTimerTest, EachTimerFiresAtMostOncePerTickWhenAnotherEnds) {
    // The one-shot timer ends in the same tick in which the lagging one fires; the lagging one must not
    // be fired a second time.
    widget.addTimer(1, kTimerForever, static_cast<int32_t>(actionTimerFired), 0.1f);
    // A repeat count of 0 fires once. At 10500 both timers are due, and the forever timer is four
    // intervals behind.
    widget.addTimer(2, 0, static_cast<int32_t>(actionTimerFired), 0.1f);
    os->now = 10500;
    tick(widget);
    EXPECT_EQ(2, heard.count(actionTimerFired));
}

TEST(WidgetTimerClockTest, DueTimesKeepAdvancingAfterWeeksOfUptime) {
    // At 2^31 ms a single-precision clock value is 256 ms coarse: a 50 ms timer would fire on every tick.
    const uint64_t weeks = (uint64_t{1} << 31) + 7;
    ScopedManualClockOS os(weeks);
    EventRecorder heard;
    Widget widget(Rect(0, 0, 1, 1), &heard);
    ActionTimerContainer* timer =
        widget.addTimer(1, kTimerForever, static_cast<int32_t>(actionTimerFired), 0.05f);
    // The due time is an integer count of milliseconds, so even past 2^31 it is exactly weeks +
    // 50.
    EXPECT_EQ(weeks + 50, timer->dueTime);
    // One second of ticks 10 ms apart; a 50 ms timer should fire once every fifth tick.
    for (uint64_t t = weeks; t < weeks + 1000; t += 10) {
        os->now = t;
        tick(widget);
    }
    EXPECT_EQ(19, heard.count(actionTimerFired)); // due at +50, +100, ... +950
}

// A widget whose listener adds a timer while a timer fires.
class TimerAdder : public ActionListener {
public:
    // Each firing of timer 1 adds a one-shot, zero-interval timer 2, then records the id of the
    // action it heard.
    explicit TimerAdder(Widget* owner) : owner(owner) {}
    void actionPerformed(const ActionEvent& event) override {
        if (event.type == actionTimerFired && event.a == 1)
            owner->addTimer(2, 0, static_cast<int32_t>(actionTimerFired), 0.0f);
        ids.push_back(event.a);
    }
    Widget* owner;
    std::vector<int32_t> ids;
};

TEST(WidgetTimerChangeTest, TimersAddedByAListenerDuringTheWalkAreSafe) {
    ScopedManualClockOS os(100);
    Widget widget(Rect(0, 0, 1, 1), nullptr);
    TimerAdder adder(&widget);
    widget.addListener(&adder);
    for (int i = 0; i < 20; ++i)
        widget.addTimer(1, 0, static_cast<int32_t>(actionTimerFired), 0.0f); // enough to reallocate the list
    tick(widget);
    // Each of the 20 firings of timer 1 adds a timer 2, and all 20 of those also fire within the
    // same tick, giving 40 ids.
    EXPECT_EQ(40u, adder.ids.size());
    EXPECT_EQ(0, widget.getTimerCount());
}

TEST(WidgetTimerChangeTest, DestroyingAWidgetDeletesItsPendingTimers) {
    ScopedManualClockOS os(100);
    auto* widget = new Widget(Rect(0, 0, 1, 1), nullptr);
    ActionTimerContainer* timer = widget->addTimer(1, 3, static_cast<int32_t>(actionTimerFired), 10.0f);
    // The test expects the widget to hold exactly one reference to the new timer.
    EXPECT_EQ(1, widget->countReferences(timer));
    delete widget; // the leak checker reports a timer left behind
}

} // namespace
} // namespace TESK
