/*
 * Feeds a collector actionTouches events that hold a vector of touch records and checks what it
 * reports to listeners. A touch is kept in activeTouches once its began record falls inside the
 * absolute area. Each record then produces began, moved, ended and tapped events, every one
 * carrying a record pointer and the collector's label as text. A touch missing from a later list,
 * or any touch when the list is empty, is ended. Moves are throttled on 32-bit time differences,
 * and a limit can refuse new touches or drop the oldest ones.
 */
#include "widgets/input/MultitouchCollector.h"

#include "core/events/ActionIds.h"
#include "core/widget/Container.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TESK {
namespace {

// The owner's side: every touch event with a copy of its record, taken during the delivery.
class TouchLog : public ActionListener {
public:
    // The record is copied during delivery because an ended touch's pointer refers to a copy that
    // is gone afterwards. The raw pointer is kept only to compare identities.
    struct Entry {
        uint32_t type;
        TouchPoint record;
        const void* data;
        std::string text;
    };
    void actionPerformed(const ActionEvent& event) override {
        // Every event reaching this listener is taken to carry a TouchPoint in data. All other
        // payload fields must stay zero.
        entries.push_back(Entry{event.type, *static_cast<const TouchPoint*>(event.data), event.data,
                                std::string(event.text.getText())});
        EXPECT_EQ(event.a, 0);
        EXPECT_EQ(event.b, 0);
        EXPECT_EQ(event.x, 0.0f);
        EXPECT_EQ(event.y, 0.0f);
    }
    // "began 1", "ended 2", ...
    std::vector<std::string> summary() const {
        std::vector<std::string> lines;
        for (const Entry& e : entries) {
            // Unexpected types become "other", so they show up as a mismatch in the summary
            // comparisons.
            const char* name = e.type == actionTouchBegan    ? "began"
                               : e.type == actionTouchMoved  ? "moved"
                               : e.type == actionTouchEnded  ? "ended"
                               : e.type == actionTouchTapped ? "tapped"
                                                             : "other";
            lines.push_back(std::string(name) + " " + std::to_string(e.record.id));
        }
        return lines;
    }
    std::vector<Entry> entries;
};

// Only id, position, flags and time are set. The other fields keep their defaults, for example
// producerValueB and startX.
TouchPoint touch(int64_t id, int32_t x, int32_t y, int32_t flags, int64_t time = 0) {
    TouchPoint t;
    t.id = id;
    t.x = x;
    t.y = y;
    t.flags = flags;
    t.time = time;
    return t;
}

constexpr int32_t kBegan = TouchPoint::kBegan;
constexpr int32_t kMoved = TouchPoint::kMoved;

// A collector over (10, 20)-(110, 70) of an owner at (100, 100): absolute area (110, 120)-(210, 170).
class MultitouchCollectorTest : public ::testing::Test {
protected:
    MultitouchCollectorTest() {
        owner.addChild(&collector, false);
        collector.addListener(&log);
        collector.label = TextHolder("pad");
    }
    ~MultitouchCollectorTest() override { owner.removeAllChildren(); }

    // The list lives only for this call. The return value is true exactly when the list made the
    // collector send at least one event.
    bool send(std::vector<TouchPoint> touches) {
        const ActionEvent event(actionTouches, 0, 0, nullptr, &touches);
        return collector.handleEvent(event);
    }
    // Ids come out in activeTouches order, oldest first, which the limit cases rely on.
    std::vector<int64_t> trackedIds() const {
        std::vector<int64_t> ids;
        for (const TouchPoint& t : collector.activeTouches) ids.push_back(t.id);
        return ids;
    }

    // Collector (10, 20)-(110, 70) inside owner (100, 100) gives the absolute area (110,
    // 120)-(210, 170).
    Container owner{Rect(100, 100, 400, 400), nullptr};
    MultitouchCollector collector{Rect(10, 20, 110, 70)};
    TouchLog log;
};

// The area includes its left and top edges and excludes its right and bottom: 110 and 120 count,
// 210 and 170 do not.
TEST_F(MultitouchCollectorTest, NewTouchesBeginOnlyInsideTheArea) {
    struct Case {
        int32_t x, y;
        bool inside;
    };
    const Case cases[] = {{110, 120, true},  {209, 169, true},  {210, 150, false}, {150, 170, false},
                          {109, 150, false}, {150, 119, false}, {160, 140, true}};
    int64_t id = 1;
    for (const Case& c : cases) {
        log.entries.clear();
        const bool threw = send({touch(id, c.x, c.y, kBegan)});
        EXPECT_EQ(threw, c.inside) << c.x << "," << c.y;
        EXPECT_EQ(log.entries.size(), c.inside ? 1u : 0u) << c.x << "," << c.y;
        // An empty list ends the touch, so every case starts with nothing tracked.
        send({});
        ++id;
    }

    log.entries.clear();
    ASSERT_TRUE(send({touch(7, 150, 150, kBegan, 1234)}));
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].type, actionTouchBegan);
    EXPECT_EQ(log.entries[0].text, "pad");
    EXPECT_EQ(log.entries[0].data, &collector.activeTouches.back()); // the kept record itself
    EXPECT_EQ(log.entries[0].record.time, 1234);
}

// A record with flags 0 keeps a touch tracked without moving it. Touches 2 and 3 therefore still
// count as taps, and touch 1, which moved, does not.
TEST_F(MultitouchCollectorTest, AnEmptyListEndsEveryTouchOldestFirst) {
    send({touch(1, 150, 150, kBegan)});
    send({touch(1, 150, 150, 0), touch(2, 160, 150, kBegan)});
    send({touch(1, 151, 150, kMoved), touch(2, 160, 150, 0), touch(3, 170, 150, kBegan)});
    log.entries.clear();

    EXPECT_TRUE(send({}));
    // Touch 1 moved, so it was no tap.
    EXPECT_EQ(log.summary(),
              (std::vector<std::string>{"ended 1", "ended 2", "tapped 2", "ended 3", "tapped 3"}));
    EXPECT_TRUE(collector.activeTouches.empty());
    // Ended records are copies: the list no longer holds them.
    EXPECT_NE(log.entries[0].data, nullptr);
    // The ended and tapped events of touch 2 point at the same copy.
    EXPECT_EQ(log.entries[1].data, log.entries[2].data);

    log.entries.clear();
    // With nothing tracked, an empty list sends nothing and returns false.
    EXPECT_FALSE(send({}));
    EXPECT_TRUE(log.entries.empty());
}

// Touch 2 stays tracked through a flags-0 record, while 1 and 3, absent from the list, end and tap
// in their tracking order.
TEST_F(MultitouchCollectorTest, OnlyTouchesMissingFromTheListEnd) {
    send({touch(1, 150, 150, kBegan), touch(2, 160, 150, kBegan), touch(3, 170, 150, kBegan)});
    log.entries.clear();
    EXPECT_TRUE(send({touch(2, 160, 150, 0)}));
    EXPECT_EQ(log.summary(), (std::vector<std::string>{"ended 1", "tapped 1", "ended 3", "tapped 3"}));
    EXPECT_EQ(trackedIds(), std::vector<int64_t>{2});
}

TEST_F(MultitouchCollectorTest, MovesAreThrottledOnThe32BitTimeDifference) {
    // Interval 0: every move counts, even one whose time stamp went backwards.
    send({touch(1, 150, 150, kBegan, 100)});
    log.entries.clear();
    EXPECT_TRUE(send({touch(1, 155, 150, kMoved, 90)}));
    ASSERT_EQ(log.summary(), std::vector<std::string>{"moved 1"});
    EXPECT_EQ(log.entries[0].data, &collector.activeTouches.front());
    EXPECT_EQ(log.entries[0].record.x, 155);
    // 90 − 100 = −10: the difference is taken as a signed 32-bit value.
    EXPECT_EQ(log.entries[0].record.elapsed, -10); // 2^32 - 10 as a 32-bit value
    send({});

    collector.minMoveInterval = 10;
    // The low 32 bits of this time are 0xFFFFFFF0, which the steps below wrap past.
    TouchPoint began = touch(2, 150, 150, kBegan, 0x1FFFFFFF0);
    began.producerValueB = 77;
    began.startX = 150;
    send({began});
    log.entries.clear();

    struct Step {
        int64_t time;
        bool accepted;
        int32_t elapsed;
    };
    const Step steps[] = {
        {0x1FFFFFFF9, false, 0}, // 9 after the began record
        {0x200000003, true, 19}, // across the 32-bit wrap: 0x03 - 0xFFFFFFF0
        {0x20000000C, false, 0}, // 9 after the last accepted move, not after the dropped one
        {0x20000000D, true, 10}, // exactly the interval
        {0x70000000D, false, 0}, // other high bits, same low 32 bits: a difference of 0
    };
    int32_t x = 150;
    // Each step moves x by one, so the stored time shows whether the record replaced the kept one.
    for (const Step& s : steps) {
        log.entries.clear();
        TouchPoint move = touch(2, ++x, 150, kMoved, s.time);
        move.producerValueB = 88;
        const bool threw = send({move});
        EXPECT_EQ(threw, s.accepted) << std::hex << s.time;
        if (s.accepted) {
            ASSERT_EQ(log.entries.size(), 1u);
            EXPECT_EQ(log.entries[0].record.elapsed, s.elapsed);
            EXPECT_EQ(log.entries[0].record.producerValueB, 88); // every field taken over
            EXPECT_EQ(collector.activeTouches.front().time, s.time);
        } else {
            EXPECT_TRUE(log.entries.empty());
            EXPECT_NE(collector.activeTouches.front().time, s.time); // the stored record stays
        }
    }
}

// kBegan only starts untracked touches, kMoved only moves tracked ones, and a flags-0 record
// neither starts nor moves anything.
TEST_F(MultitouchCollectorTest, FlagsDecideWhatARecordMeans) {
    // Neither flag: nothing, tracked or not.
    EXPECT_FALSE(send({touch(1, 150, 150, 0)}));
    EXPECT_TRUE(collector.activeTouches.empty());
    // Moved without a tracked touch: nothing.
    EXPECT_FALSE(send({touch(1, 150, 150, kMoved)}));
    // Both flags: began when new, moved when tracked.
    EXPECT_TRUE(send({touch(1, 150, 150, kBegan | kMoved)}));
    EXPECT_TRUE(send({touch(1, 152, 150, kBegan | kMoved)}));
    EXPECT_EQ(log.summary(), (std::vector<std::string>{"began 1", "moved 1"}));
    // A began record for a tracked touch does nothing more.
    EXPECT_FALSE(send({touch(1, 152, 150, kBegan)}));
    // A moved touch ends without a tap.
    log.entries.clear();
    send({});
    EXPECT_EQ(log.summary(), std::vector<std::string>{"ended 1"});

    // A touch that began outside is never tracked, until a later began record lies inside.
    log.entries.clear();
    // (10, 10) lies outside the area, so the following moved record finds no tracked touch 5.
    send({touch(5, 10, 10, kBegan)});
    send({touch(5, 150, 150, kMoved)});
    EXPECT_TRUE(log.entries.empty());
    send({touch(5, 150, 150, kBegan)});
    EXPECT_EQ(log.summary(), std::vector<std::string>{"began 5"});
}

// A negative limit, or 0 combined with dropOldest, means no limit. 0 without dropOldest refuses
// every touch. With a limit of 1 or 2 and dropOldest, older touches leave silently to make room
// for the newest.
TEST_F(MultitouchCollectorTest, TheTouchLimitRefusesOrDropsTheOldest) {
    struct Case {
        int32_t maxTouches;
        bool dropOldest;
        std::vector<int64_t> tracked;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {-1, false, {1, 2, 3}, {"began 1", "began 2", "began 3"}},
        {-5, true, {1, 2, 3}, {"began 1", "began 2", "began 3"}},
        {1, false, {1}, {"began 1"}},
        {1, true, {3}, {"began 1", "began 2", "began 3"}}, // the oldest leave without an ended event
        {2, true, {2, 3}, {"began 1", "began 2", "began 3"}},
        {0, false, {}, {}},
        {0, true, {1, 2, 3}, {"began 1", "began 2", "began 3"}}, // no limit at all
    };
    for (const Case& c : cases) {
        // The empty list ends the previous case's touches before the log is cleared, so their
        // ended events are not counted.
        send({});
        log.entries.clear();
        collector.maxTouches = c.maxTouches;
        collector.dropOldest = c.dropOldest;
        send({touch(1, 150, 150, kBegan)});
        send({touch(1, 150, 150, 0), touch(2, 160, 150, kBegan)});
        send({touch(1, 150, 150, 0), touch(2, 160, 150, 0), touch(3, 170, 150, kBegan)});
        EXPECT_EQ(trackedIds(), c.tracked) << c.maxTouches << " " << c.dropOldest;
        EXPECT_EQ(log.summary(), c.events) << c.maxTouches << " " << c.dropOldest;
    }
}

// A tick returns false and is not passed down to children, so the child's update callback never
// runs.
TEST_F(MultitouchCollectorTest, OtherEventsAreNeitherTakenNorPassedOn) {
    int ticks = 0;
    Widget child(Rect(0, 0, 10, 10), nullptr);
    child.updateCallback = [&](int32_t, uint64_t, Widget*) { ++ticks; };
    collector.addChild(&child, false);
    EXPECT_FALSE(collector.handleEvent(ActionEvent(actionTick, 0, 0, nullptr, nullptr, 60.0f)));
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(collector.handleEvent(ActionEvent(actionTouches))); // no list at all
    collector.removeAllChildren();
}

// Neither the collector nor its children draw anything until showOutline is set. The outline then
// covers the absolute area (110, 120), 100 × 50.
TEST_F(MultitouchCollectorTest, DrawsOnlyItsOutlineWhenAsked) {
    ScopedRecordingGraphics g;
    Widget child(Rect(0, 0, 10, 10), nullptr);
    child.drawCallback = [&](Widget*, const Rect&) { g->mark("child"); };
    collector.addChild(&child, false);
    collector.draw(&owner, Rect(0, 0, 500, 500));
    EXPECT_TRUE(g->calls.empty());
    collector.showOutline = true;
    collector.draw(&owner, Rect(0, 0, 500, 500));
    EXPECT_EQ(g->lines(), std::vector<std::string>{"drawRect 1 0 110 120 100 50 255 0 0 255"});
    collector.removeAllChildren();
}

} // namespace
} // namespace TESK
