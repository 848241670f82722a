#include "engine/instance/AutomationParameter.h"

#include "core/params/ParameterAddress.h"
#include "engine/instance/PluginInterface.h"
#include "tests/engine/instance/InstanceTestSupport.h"
#include "tests/support/EventRecorder.h"
#include "widgets/editors/EditorActionIds.h"
#include "widgets/editors/ParameterEditorInterface.h"
#include "widgets/editors/ValueWidget.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace TESK;

namespace {

constexpr uint32_t kDriveIndex = 0xD1u;

// A panel editing "Drive" from 0 to 10 (default 2.5) inside an instance, with one host parameter on it.
class Automation : public testing::Test {
protected:
    void SetUp() override {
        panel = new ParameterEditorInterface();
        panel->setRect(Rect(0, 0, 50, 50));
        valueWidget = new ValueWidget(Rect(0, 0, 50, 50), 10, false, 0.0f, 10.0f, 1.0f, 2.5f, 0.5f);
        ParameterEditorInterface::Axis& x = panel->axis(ParameterEditorInterface::kAxisX);
        x.valueWidget = valueWidget;
        x.index = kDriveIndex;
        x.kind = kNamedParameterKind;
        valueWidget->retain(true);
        panel->addReleasedObject(valueWidget);
        panel->addParameterChild(valueWidget, true);
        panel->retain(true); // the build's reference
        instance.addParameterChild(panel, true);
        parameter =
            instance.addAutomationParameter(kNamedParameterKind, kDriveIndex, panel, "Drive", "%", "%.1f");
        parameter->addListener(&fromParameter);
        panel->addListener(&panelEvents);
    }
    void TearDown() override {
        instance.removeParameterChild(panel);
        panel->release(true);
    }

    TestLayers layers;
    RecordingInstance instance;
    ParameterEditorInterface* panel = nullptr;
    ValueWidget* valueWidget = nullptr;
    AutomationParameter* parameter = nullptr;
    EventRecorder fromParameter; // what the parameter throws or relays (the instance hears it too)
    EventRecorder panelEvents;
};

// The ids heard, redraw requests left out.
std::vector<uint32_t> withoutRedraws(const EventRecorder& recorder) {
    std::vector<uint32_t> ids;
    for (uint32_t id : recorder.types())
        if (id != actionRedrawRect) ids.push_back(id);
    return ids;
}

} // namespace

TEST_F(Automation, EditorEditsBecomeHostAutomationWithTheNormalisedValue) {
    EXPECT_EQ(panel->automationParameter, parameter);
    EXPECT_FLOAT_EQ(parameter->getValue(), 0.25f);
    struct Case {
        uint32_t type;
        int32_t a, b;
        uint32_t thrown; // 0: relayed unchanged
    };
    const auto index = static_cast<int32_t>(kDriveIndex);
    const auto kind = static_cast<int32_t>(kNamedParameterKind);
    const Case cases[] = {
        {actionParameterEditBegin, index, kind, actionHostBeginEdit},
        {actionParameterChanged, index, kind, actionHostAutomate},
        {actionParameterEditEnd, index, kind, actionHostEndEdit},
        {actionEditorEditBegin, kind, index, actionHostBeginEdit}, // the debug rows name the kind first
        {actionEditorValueChanged, kind, index, actionHostAutomate},
        {actionEditorEditEnd, kind, index, actionHostEndEdit},
        {actionParameterChanged, index + 1, kind, 0}, // another parameter of the same editor
        {actionParameterChanged, kind, index, 0},     // the wrong order for this family
        {actionValueChanged, -1, -1, 0},
    };
    valueWidget->setValue(false, 7.5f); // read afresh with every event
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        fromParameter.clear();
        panel->throwEvent(c.type, c.a, c.b, nullptr, nullptr, 123.0f);
        ASSERT_EQ(fromParameter.events.size(), 1u);
        const ActionEvent& heard = fromParameter.events[0].event;
        if (c.thrown == 0) {
            EXPECT_EQ(heard.type, c.type);
            EXPECT_EQ(heard.sender, static_cast<ActionThrower*>(panel));
            continue;
        }
        EXPECT_EQ(heard.type, c.thrown);
        EXPECT_EQ(heard.a, 0); // the host index
        EXPECT_EQ(heard.b, 0);
        EXPECT_FLOAT_EQ(heard.x, 0.75f);
        EXPECT_EQ(heard.sender, static_cast<ActionThrower*>(parameter));
    }
    // Events of another sender are relayed, not translated.
    fromParameter.clear();
    parameter->actionPerformed(ActionEvent(actionParameterChanged, index, kind));
    EXPECT_EQ(fromParameter.types(), std::vector<uint32_t>{actionParameterChanged});
}

TEST_F(Automation, AHostValueReachesTheEditorOnTheNextTickWithoutEvents) {
    instance.setParameter(0, 0.8f);
    EXPECT_TRUE(parameter->isPending());
    EXPECT_FLOAT_EQ(instance.getParameter(0), 0.8f); // the host's, not the editor's 2.5
    EXPECT_EQ(valueWidget->getValue(), 2.5f);
    layers.graphics->clear();
    instance.timerTick();
    EXPECT_FALSE(parameter->isPending());
    EXPECT_EQ(valueWidget->getValue(), 8.0f);
    EXPECT_TRUE(withoutRedraws(panelEvents).empty());
    EXPECT_TRUE(withoutRedraws(fromParameter).empty());

    // The same value again marks nothing; NaN is ignored.
    instance.setParameter(0, 0.8f);
    instance.setParameter(0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(parameter->isPending());
    // Without a pending value the editor answers.
    valueWidget->setValue(false, 5.0f);
    EXPECT_FLOAT_EQ(instance.getParameter(0), 0.5f);
}

TEST_F(Automation, AStateSavedBeforeTheTickHoldsTheHostValue) {
    // No GUI tick runs while the editor window is closed: what the host set must still be what is saved.
    instance.setParameter(0, 0.8f);
    float saved = 0.0f;
    bool valid = false;
    instance.ParameterDistributorContainer::getParameter(kNamedParameterKind, kDriveIndex, saved, valid);
    EXPECT_TRUE(valid);
    EXPECT_FLOAT_EQ(saved, 8.0f);
    EXPECT_EQ(valueWidget->getValue(), 2.5f);
    panel->normalizedParameter = true;
    instance.ParameterDistributorContainer::getParameter(kNamedParameterKind, kDriveIndex, saved, valid);
    EXPECT_FLOAT_EQ(saved, 0.8f);
}

TEST_F(Automation, AnEditorChangeAfterAHostValueWins) {
    instance.setParameter(0, 0.8f);
    // A restored state (or a drag) sets the editor before the tick: the older host value must not come back.
    panel->setParameter(kNamedParameterKind, kDriveIndex, true, 3.0f);
    EXPECT_FALSE(parameter->isPending());
    EXPECT_FLOAT_EQ(parameter->getValue(), 0.3f);
    instance.timerTick();
    EXPECT_EQ(valueWidget->getValue(), 3.0f);
    EXPECT_FLOAT_EQ(instance.getParameter(0), 0.3f);
}

TEST_F(Automation, AHiddenEditorTakesTheValueButRequestsNoRedraw) {
    EventRecorder redraws;
    panel->addListener(&redraws);
    panel->hide(false);
    instance.setParameter(0, 0.1f);
    instance.timerTick();
    EXPECT_EQ(valueWidget->getValue(), 1.0f);
    EXPECT_EQ(redraws.count(actionRedrawRect), 0);
    panel->show(false);
    instance.setParameter(0, 0.2f);
    instance.timerTick();
    EXPECT_EQ(redraws.count(actionRedrawRect), 1);
    panel->removeListener(&redraws);
}

TEST_F(Automation, ReplacedParametersLiveUntilTheirEditorGoes) {
    panel->retain(true); // keep the panel to look at it
    parameter->retain(true);
    instance.removeAutomationParameters();
    EXPECT_EQ(instance.getParameterCount(), 0);
    EXPECT_EQ(instance.getRetiredHostListCount(), 0); // no host call in progress: let go at once
    // Still referenced by its editor, which the audio side reads through it.
    EXPECT_EQ(parameter->getCount(), 2);
    EXPECT_EQ(panel->automationParameter, parameter);
    parameter->release(true);
    EXPECT_EQ(panel->getCount(), 2); // the test's and the build's: the host's reference was given back
    panel->release(true);
}

namespace {

// An instance whose GUI side empties the host parameter list while a host call is in progress (the
// host's setParameter reaches hostParameterChanged from inside the call).
class RebuildingInstance : public RecordingInstance {
public:
    void hostParameterChanged(int32_t index, float value) override {
        RecordingInstance::hostParameterChanged(index, value);
        if (!rebuildDuringCall) return;
        rebuildDuringCall = false;
        removeAutomationParameters();
        retiredDuringCall = getRetiredHostListCount();
        countDuringCall = getParameterCount();
    }
    bool rebuildDuringCall = false;
    int32_t retiredDuringCall = -1;
    int32_t countDuringCall = -1;
};

} // namespace

TEST(HostParameterList, ReplacedParametersWaitForTheHostCallsInProgress) {
    TestLayers layers;
    RebuildingInstance instance;
    AutomationParameter* parameter =
        instance.addAutomationParameter(kNamedParameterKind, kDriveIndex, nullptr, "Drive", "", "");
    parameter->retain(true); // lets the test see when the list lets go of it
    instance.rebuildDuringCall = true;
    instance.setParameter(0, 0.5f);
    EXPECT_EQ(instance.countDuringCall, 0);   // new calls already see the new list
    EXPECT_EQ(instance.retiredDuringCall, 1); // the list the call holds
    EXPECT_EQ(parameter->getCount(), 2);      // the call in progress may still use it
    EXPECT_EQ(parameter->getValue(), 0.5f);

    instance.timerTick(); // no host call any more: let go
    EXPECT_EQ(instance.getRetiredHostListCount(), 0);
    EXPECT_EQ(parameter->getCount(), 1);
    parameter->release(true);
}
