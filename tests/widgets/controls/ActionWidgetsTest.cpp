/*
 * Tests AutoActionActivity, ButtonActivater and TimerWidget, which turn events thrown by one
 * widget into actions on another. An AutoActionActivity listens to its source; when an event of
 * its trigger type arrives it performs its numbered action on the target, consumes that event and
 * relays every other event to its own listeners, and the cases pin down what each action number
 * does. ButtonActivater shows or hides a target on clicks of two buttons. TimerWidget fires one
 * timer event through the graphics layer's animation ticks and then leaves the animation list.
 */
#include "widgets/controls/AutoActionActivity.h"

#include "widgets/controls/Button.h"
#include "widgets/controls/ButtonActivater.h"
#include "widgets/controls/TimerWidget.h"
#include "widgets/editors/EditorActionIds.h"
#include "widgets/editors/ParameterEditorInterface.h"
#include "widgets/editors/ValueWidget.h"
#include "core/events/ActionIds.h"
#include "core/widget/Container.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/ManualClockOS.h"
#include "tests/support/RecordingGraphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TESK {
namespace {

// An OS layer whose text hooks record what they are given.
class HookRecordingOS : public ManualClockOS {
public:
    // Each hook call as one line of text, in call order.
    std::vector<std::string> hooks;

protected:
    void runTextAction(const TextHolder& text, bool flag) override {
        // The flag is written as on or off so the expectations read as words.
        hooks.push_back(std::string("text ") + text.getText() + (flag ? " on" : " off"));
    }
    void runTextValueAction(const TextHolder& text, float value) override {
        // The value is cut to an int, so 3.0 appears as 3.
        hooks.push_back(std::string("value ") + text.getText() + " " +
                        std::to_string(static_cast<int>(value)));
    }
};

// A panel with an X value editor 0..10 in steps of 1, starting at 5.
struct Panel {
    // The editor is made on the heap and attached both as the panel's X axis and as a parameter
    // child; the destructor frees it.
    Panel() : valueWidget(new ValueWidget(Rect(0, 0, 40, 40), 2, false, 0.0f, 10.0f, 1.0f, 5.0f, 0.1f)) {
        panel.setRect(Rect(0, 0, 40, 40));
        panel.axis(ParameterEditorInterface::kAxisX).valueWidget = valueWidget;
        panel.addParameterChild(valueWidget, true);
    }
    ~Panel() {
        // Children are detached before the delete so the panel never lists a freed widget.
        panel.removeAllChildren();
        delete valueWidget;
    }
    ParameterEditorInterface panel;
    ValueWidget* valueWidget;
};

TEST(AutoActionActivity, PerformsItsActionOnTheTarget) {
    ScopedRecordingGraphics g;
    Container root(Rect(0, 0, 500, 500), nullptr);
    Widget target(Rect(5, 6, 15, 16), nullptr);
    root.addChild(&target, true);
    EventRecorder atRoot;
    root.addListener(&atRoot);
    Widget source(Rect(), nullptr);
    // trigger + 1 serves below as an event type that must not match.
    constexpr uint32_t trigger = 0x12345678;

    struct Case {
        int32_t action;
        float x;
        bool targetVisibleBefore;
        bool targetVisibleAfter;
        std::vector<uint32_t> atRoot; // what the target's events make reach the root
        int32_t redrawIndex;
    };
    // Action 2 shows the target, 3 hides it, 4 asks for a redraw whose index comes from x, and 9
    // and -1 do nothing. The expected indexes take x to the nearest whole number, 2.5 up to 3 and
    // 1.2 down to 1, while -0.7 gives 0.
    const Case cases[] = {
        {2, 0.0f, false, true, {actionWidgetShown, actionRedrawRect}, 0},
        {3, 0.0f, true, false, {actionWidgetHidden}, 0},
        {4, 2.5f, true, true, {actionRedrawRect}, 3},
        {4, -0.7f, true, true, {actionRedrawRect}, 0},
        {4, 1.2f, true, true, {actionRedrawRect}, 1},
        {9, 0.0f, true, true, {}, 0},
        {-1, 0.0f, true, true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Each case sets the visibility it starts from, since an earlier case may have changed it.
        if (c.targetVisibleBefore)
            target.show(false);
        else
            target.hide(false);
        // After the target come the text, x, y, a, b, a data pointer and a callback, as the
        // stored-event test shows.
        AutoActionActivity activity(c.action, trigger, &source, &target, "", c.x, 0.0f, 0, 0, nullptr,
                                    nullptr);
        EventRecorder relayed;
        activity.addListener(&relayed);
        // Cleared after the set-up so only events caused by the trigger are compared.
        atRoot.clear();
        source.throwEvent(trigger);
        EXPECT_EQ(target.isVisible(), c.targetVisibleAfter);
        EXPECT_EQ(atRoot.types(), c.atRoot);
        if (!c.atRoot.empty() && c.atRoot.back() == actionRedrawRect) {
            EXPECT_EQ(atRoot.last(actionRedrawRect).event.a, c.redrawIndex);
        }
        // A matching event is consumed; others pass on.
        EXPECT_TRUE(relayed.events.empty());
        source.throwEvent(trigger + 1);
        EXPECT_EQ(relayed.types(), (std::vector<uint32_t>{trigger + 1}));
        // The activity attached itself to the source and is destroyed at the end of this
        // iteration, so it is detached first.
        source.removeListener(&activity);
    }
    root.removeAllChildren();
}

TEST(AutoActionActivity, CallbackAndStoredEventActions) {
    Widget source(Rect(), nullptr);
    Widget target(Rect(), nullptr);
    EventRecorder atTarget;
    target.addListener(&atTarget);
    int data = 0;

    std::vector<uint32_t> seen;
    // Action 5 calls the callback with the target and the triggering event.
    AutoActionActivity withCallback(5, actionButtonClicked, &source, &target, "", 0, 0, 0, 0, nullptr,
                                    [&](Widget* w, const ActionEvent& e) {
                                        EXPECT_EQ(w, &target);
                                        seen.push_back(e.type);
                                    });
    // Action 6 sends the event built from its own text, x, y, a and b to the target.
    AutoActionActivity stored(6, actionButtonClicked, &source, &target, "note", 1.5f, 2.5f, 7, 8, &data,
                              nullptr);
    // Action 5 with no callback must do nothing harmful when the trigger arrives.
    AutoActionActivity noCallback(5, actionButtonClicked, &source, &target, "", 0, 0, 0, 0, nullptr, nullptr);
    source.throwEvent(actionButtonClicked);
    EXPECT_EQ(seen, (std::vector<uint32_t>{actionButtonClicked}));
    // The target relays the stored event as it is: type actionNone, the source as sender.
    ASSERT_EQ(atTarget.events.size(), 1u);
    const ActionEvent& e = atTarget.events[0].event;
    EXPECT_EQ(e.type, actionNone);
    EXPECT_EQ(e.a, 7);
    EXPECT_EQ(e.b, 8);
    EXPECT_EQ(e.x, 1.5f);
    EXPECT_EQ(e.y, 2.5f);
    EXPECT_STREQ(e.text.getText(), "note");
    EXPECT_EQ(e.sender, static_cast<ActionThrower*>(&source));
}

TEST(AutoActionActivity, TextHooksNeedAText) {
    auto* os = new HookRecordingOS();
    // The test installs its own OS layer so the text hooks reach the recorder.
    globalOS = os;
    os->retain(true);
    Widget source(Rect(), nullptr);
    {
        AutoActionActivity flag(0, actionButtonClicked, &source, nullptr, "go", 1.0f, 0, 0, 0, nullptr,
                                nullptr);
        // Action 0 passes a flag taken from x and action 1 passes x as a value; neither needs a
        // target.
        AutoActionActivity value(1, actionButtonClicked, &source, nullptr, "gain", 3.0f, 0, 0, 0, nullptr,
                                 nullptr);
        // These two have empty text, so they must call no hook.
        AutoActionActivity silent(0, actionButtonClicked, &source, nullptr, "", 1.0f, 0, 0, 0, nullptr,
                                  nullptr);
        AutoActionActivity silentValue(1, actionButtonClicked, &source, nullptr, "", 1.0f, 0, 0, 0, nullptr,
                                       nullptr);
        source.throwEvent(actionButtonClicked);
        // The expectation fixes the hooks in the order the activities were attached.
        EXPECT_EQ(os->hooks, (std::vector<std::string>{"text go on", "value gain 3"}));
    }
    os->release(true);
}

TEST(AutoActionActivity, TimerEventsMustCarryTheEventId) {
    Widget source(Rect(), nullptr);
    Widget target(Rect(), nullptr);
    target.hide(false);
    // The a argument, 3, is the id a timer event must carry in its own a to trigger this activity.
    AutoActionActivity activity(2, actionTimerFired, &source, &target, "", 0, 0, 3, 0, nullptr, nullptr);
    EventRecorder relayed;
    activity.addListener(&relayed);
    // A different id is no match: the target stays hidden and the event is relayed.
    source.throwEvent(actionTimerFired, 4);
    EXPECT_FALSE(target.isVisible());
    EXPECT_EQ(relayed.types(), (std::vector<uint32_t>{actionTimerFired}));
    // The matching id shows the target and is consumed, so nothing more is relayed.
    source.throwEvent(actionTimerFired, 3);
    EXPECT_TRUE(target.isVisible());
    EXPECT_EQ(relayed.events.size(), 1u);
}

TEST(AutoActionActivity, StepsAParameterEditorOncePerPrimaryClickOfItsButton) {
    ScopedRecordingGraphics g;
    Panel up;
    Container root(Rect(0, 0, 500, 500), nullptr);
    Button button(Rect(100, 100, 120, 120), nullptr, 0, false);
    root.addChild(&button, true);
    // Action 7 steps its target's X value up by one step and action 8 steps it down; both listen
    // to the same button.
    AutoActionActivity stepUp(7, actionButtonClicked, &button, &up.panel, "", 0, 0, 0, 0, nullptr, nullptr);
    Panel down;
    AutoActionActivity stepDown(8, actionButtonClicked, &button, &down.panel, "", 0, 0, 0, 0, nullptr,
                                nullptr);
    EventRecorder changes;
    up.panel.addListener(&changes);
    EventRecorder relayed;
    stepUp.addListener(&relayed);

    const Rect clip(0, 0, 500, 500);
    // A press and then a release at the same absolute point inside the button.
    const auto click = [&](int code) {
        Point p(110, 110);
        root.mouseButton(p, code, 0, &root, clip);
        // The point is rebuilt so the release starts from the same absolute position as the press.
        p = Point(110, 110);
        root.mouseButton(p, code, 1, &root, clip);
    };
    click(1);
    // From 5 in steps of 1, one click takes the up panel to 6 and the down panel to 4.
    EXPECT_EQ(up.panel.getValueX(), 6.0f);
    EXPECT_EQ(down.panel.getValueX(), 4.0f);
    EXPECT_EQ(changes.count(actionParameterChanged), 1);
    // The click stops at the activity; the button's other events pass through it.
    EXPECT_EQ(relayed.count(actionButtonClicked), 0);
    EXPECT_EQ(relayed.count(actionButtonReleased), 1);
    click(4); // secondary: the button does not act on it
    EXPECT_EQ(up.panel.getValueX(), 6.0f);
    click(1);
    EXPECT_EQ(up.panel.getValueX(), 7.0f);

    // A target that is no parameter editor is left alone.
    Widget plain(Rect(), nullptr);
    // Both join the same button; the next click must still step only the real editor, up to 8.
    AutoActionActivity wrongTarget(7, actionButtonClicked, &button, &plain, "", 0, 0, 0, 0, nullptr, nullptr);
    AutoActionActivity noTarget(8, actionButtonClicked, &button, nullptr, "", 0, 0, 0, 0, nullptr, nullptr);
    click(1);
    EXPECT_EQ(up.panel.getValueX(), 8.0f);
    root.removeAllChildren();
}

TEST(ButtonActivater, ShowsAndHidesOnClicksOfItsTwoButtons) {
    Button showButton(Rect(), nullptr, 0, false);
    Button hideButton(Rect(), nullptr, 0, false);
    Button other(Rect(), nullptr, 0, false);
    Widget target(Rect(), nullptr);
    // The activater listens to both buttons; other is attached by hand to show that clicks from
    // any other thrower are swallowed.
    ButtonActivater activater(&target, &showButton, &hideButton);
    other.addListener(&activater);
    EventRecorder relayed;
    activater.addListener(&relayed);

    hideButton.throwClicked();
    EXPECT_FALSE(target.isVisible());
    // A secondary click on the show button counts as a click too.
    showButton.throwSecondaryClicked();
    EXPECT_TRUE(target.isVisible());
    other.throwClicked(); // swallowed
    EXPECT_TRUE(target.isVisible());
    EXPECT_TRUE(relayed.events.empty());
    other.throwPressed(); // other events pass through
    hideButton.throwReleased();
    EXPECT_EQ(relayed.types(), (std::vector<uint32_t>{actionButtonPressed, actionButtonReleased}));

    // With no target a click is not acted on and passes through to the listeners.
    ButtonActivater withoutTarget(nullptr, &showButton, nullptr);
    EventRecorder relayedToo;
    withoutTarget.addListener(&relayedToo);
    showButton.throwClicked();
    EXPECT_EQ(relayedToo.types(), (std::vector<uint32_t>{actionButtonClicked}));
    // The activaters are destroyed before the buttons, in reverse order of declaration, so each
    // button is detached from them here.
    showButton.removeListener(&withoutTarget);
    showButton.removeListener(&activater);
    hideButton.removeListener(&activater);
    other.removeListener(&activater);
}

TEST(TimerWidget, FiresOnceThroughTheGraphicsLayersAnimationTickAndEndsItself) {
    // The manual clock starts at 1000 and moves only through advance.
    ScopedManualClockOS os(1000);
    ScopedRecordingGraphics g;
    EventRecorder heard;
    // Each start registers one animation with the graphics layer; the last argument comes back as
    // the fired event's a.
    TimerWidget::start(0, &heard, 11);
    TimerWidget::start(250, &heard, 12);
    EXPECT_EQ(g->getAnimationCount(), 2);

    // Delay 0 fires at the first advance of the list.
    g->tickOwnAnimations();
    ASSERT_EQ(heard.events.size(), 1u);
    EXPECT_EQ(heard.events[0].event.type, actionTimerFired);
    EXPECT_EQ(heard.events[0].event.a, 11);
    EXPECT_EQ(heard.events[0].event.b, 0);
    EXPECT_EQ(g->getAnimationCount(), 1);

    // 249 of the 250 delay fires nothing; one more reaches it exactly.
    os->advance(249);
    g->tickOwnAnimations();
    EXPECT_EQ(heard.events.size(), 1u);
    os->advance(1);
    g->tickOwnAnimations();
    ASSERT_EQ(heard.events.size(), 2u);
    EXPECT_EQ(heard.events[1].event.a, 12);
    // A fired timer has left the list, so a further tick hears nothing.
    EXPECT_EQ(g->getAnimationCount(), 0);
    g->tickOwnAnimations();
    EXPECT_EQ(heard.events.size(), 2u);
}

TEST(TimerWidget, AGraphicsLayerDestroyedFirstFreesTimersThatNeverFired) {
    ScopedManualClockOS os(1000);
    EventRecorder heard;
    {
        ScopedRecordingGraphics g;
        TimerWidget::start(10000, &heard, 1);
        TimerWidget::start(20000, &heard, 2);
        // The graphics layer goes out of scope with both timers still unfired.
        EXPECT_EQ(g->getAnimationCount(), 2);
    }
    // The leak checker of the sanitized build would report timers left behind.
    EXPECT_TRUE(heard.events.empty());
    // Without a graphics layer no timer can be armed, so none is made.
    TimerWidget::start(0, &heard, 3);
    EXPECT_TRUE(heard.events.empty());
}

} // namespace
} // namespace TESK
