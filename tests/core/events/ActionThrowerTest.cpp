/*
 * Tests ActionEvent copying and ActionThrower delivery: the rules for adding and removing
 * listeners, delivery order, what happens when a listener changes the list during a call, and
 * which sender an ActionImplementer relay reports. RecordingListener appends its name to a log
 * shared by the fixture's three listeners, so each test compares that log with the expected call
 * order.
 */
#include "core/events/ActionImplementer.h"
#include "core/events/ActionThrower.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace TESK;

namespace {

// Records what it receives into a shared log and runs an optional action during the call.
class RecordingListener : public ActionListener {
public:
    RecordingListener(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    // Records the sender, type and text of each event, then runs duringCall; the tests use this to
    // change the listener list from inside a delivery.
    void actionPerformed(const ActionEvent& event) override {
        log.push_back(name);
        lastSender = event.sender;
        lastType = event.type;
        lastText = event.text;
        if (duringCall) duringCall();
    }
    std::string name;
    std::vector<std::string>& log;
    std::function<void()> duringCall;
    ActionThrower* lastSender = nullptr;
    uint32_t lastType = 0;
    TextHolder lastText;
};

struct ThreeListeners : testing::Test {
    std::vector<std::string> log;
    ActionThrower thrower;
    RecordingListener a{"A", log}, b{"B", log}, c{"C", log};
    void SetUp() override {
        thrower.addListener(&a);
        thrower.addListener(&b);
        thrower.addListener(&c);
    }
};

} // namespace

TEST(ActionEvent, CopyOwnsItsTextAndSharesPointers) {
    int object = 0;
    ActionThrower thrower;
    auto* original = new ActionEvent(actionHelpText, 1, 2, "help", &object, 0.5f, 1.5f, &thrower);
    const ActionEvent copy(*original);
    // Deleting the original before the checks shows that the copy's text does not depend on it,
    // while data and sender still point to the same objects.
    delete original;
    EXPECT_STREQ(copy.text.getText(), "help");
    EXPECT_EQ(copy.data, &object);
    EXPECT_EQ(copy.sender, &thrower);
    EXPECT_EQ(copy.a, 1);
    EXPECT_EQ(copy.y, 1.5f);

    const ActionEvent noText(actionRefresh, 0, 0, nullptr);
    EXPECT_EQ(noText.text.getLength(), 1);
    const ActionEvent empty;
    EXPECT_EQ(empty.type, actionNone);
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(empty.sender, nullptr);
}

TEST_F(ThreeListeners, AddIgnoresNullAndDuplicatesAndRemoveKeepsOrder) {
    thrower.addListener(&a);
    // Adding a listener that is already present, or null, leaves the count at 3, and removing one
    // that was never added changes nothing.
    thrower.addListener(nullptr);
    EXPECT_EQ(thrower.getListenerCount(), 3);
    RecordingListener stranger{"X", log};
    thrower.removeListener(&stranger);
    thrower.removeListener(&b);
    thrower.throwEvent(actionRefresh);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(a.lastSender, &thrower);
    EXPECT_EQ(a.lastType, actionRefresh);

    log.clear();
    // listenTo puts b at the end, so the order becomes A, C, B. The later listenTo(nullptr) does
    // not stop B from receiving.
    b.listenTo(&thrower);
    b.listenTo(nullptr);
    thrower.throwEvent(actionRefresh);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "C", "B"}));
}

TEST_F(ThreeListeners, ThrowDeliversByPosition) {
    // A listener added during delivery is called in it, after the existing ones.
    RecordingListener late{"D", log};
    // D is added while A runs and still receives this same event, so throwEvent sees entries
    // appended during delivery.
    a.duringCall = [&] { thrower.addListener(&late); };
    thrower.throwEvent(actionRefresh);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "C", "D"}));

    // When A removes itself, B moves into its place and is skipped in this delivery.
    log.clear();
    // The list is A, B, C, D. Removing A at position 0 shifts B into it, so the next position, 1,
    // now holds C.
    a.duringCall = [&] { thrower.removeListener(&a); };
    thrower.throwEvent(actionRefresh);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "C", "D"}));
}

TEST_F(ThreeListeners, ForwardStaysSafeWhileTheListChanges) {
    ActionThrower original;
    const ActionEvent event(actionHelpText, 0, 0, "relayed", nullptr, 0, 0, &original);

    // B removes itself: C is still called.
    b.duringCall = [&] { thrower.removeListener(&b); };
    // forwardEvent keeps the event's own sender and text, as c's lastSender and lastText show.
    thrower.forwardEvent(event);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(c.lastSender, &original);
    EXPECT_STREQ(c.lastText.getText(), "relayed");

    // A removes C before its turn: C is not called.
    log.clear();
    b.duringCall = nullptr;
    thrower.addListener(&b); // list: A C B
    a.duringCall = [&] { thrower.removeListener(&c); };
    thrower.forwardEvent(event);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B"}));

    // B removes A, which was already called: C is called once, nobody twice.
    log.clear();
    // A separate thrower keeps this case apart from the removals already made on thrower.
    ActionThrower fresh;
    for (auto* listener : {&a, &b, &c}) fresh.addListener(listener);
    a.duringCall = nullptr;
    b.duringCall = [&] { fresh.removeListener(&a); };
    fresh.forwardEvent(event);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "C"}));
}

TEST(ActionImplementer, RelayKeepsTheFirstSender) {
    std::vector<std::string> log;
    ActionThrower child;
    ActionImplementer middle;
    RecordingListener root{"root", log};
    middle.listenTo(&child);
    root.listenTo(&middle);

    child.throwEvent(actionWidgetShown);
    // An event that middle relays still names child as its sender, while an event middle throws
    // itself names middle.
    EXPECT_EQ(root.lastSender, &child);

    middle.throwEvent(actionWidgetHidden);
    EXPECT_EQ(root.lastSender, static_cast<ActionThrower*>(&middle));
    EXPECT_EQ(log.size(), 2u);
}
