// A script-built plug-in with knob and panel editors behind the host adapter, driven as a host and a user
// would: host parameters with their names and checked display texts, a drag on a knob that reaches the
// host as automation, host values that reach the editor on the next GUI tick and the audio on the next
// block, and a chunk that restores the values in a fresh instance.
#include "engine/instance/AutomationParameter.h"
#include "engine/vm/VirtualMachineGUI.h"
#include "engine/vst/GenericVSTSynth.h"
#include "tests/engine/script/ScriptTestSupport.h"
#include "tests/engine/vm/VmTestSupport.h"
#include "tests/engine/vst/VstAdapterTestSupport.h"
#include "widgets/editors/ParameterEditorInterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace TESK;
using namespace TESK::testing;

namespace {

// A knob "Drive" (0..1, step 0.05, default 0.5) and a panel "Level" (0..2, default 1); the output is the
// input times Drive times Level.
const char* const kScript =
    "SetInterfaceSize(300, 200)\n"
    "KnobEditor(knob, 10, 10, Drive, 0, 1, 0.05, 0.01, 0.5, 45, %.0f %%, 0, 0, 0, 1, 10)\n"
    "ParameterEditorInterface(Level, 100, 10, 200, 40, 0, 2, 0.1, 1, 5, 0.01, , , )\n"
    "SaveParameter(Drive)\n"
    "SaveParameter(Level)\n"
    "AutomateParameter(Drive, Drive, %, %.2f)\n"
    "AutomateParameter(Level, Output level, x, %s%n)\n"
    "Drive1(Drive)\n"
    "Drive1(Level)\n";

class KnobsBehindTheAdapter : public ::testing::Test {
protected:
    KnobsBehindTheAdapter() {
        std::vector<uint8_t> pixels(40 * 40 * 4, 255);
        layers.graphics->registerBitmap("knob", pixels.data(), static_cast<int32_t>(pixels.size()), 40, 40, 4,
                                        0);
        scriptPath = folder / "plugin.txt";
        writeWholeFile(scriptPath, kScript);
    }

    // A fresh instance on the script, behind a fresh adapter.
    std::unique_ptr<HostedSynth> open() {
        auto* vm = new VirtualMachineGUI(scriptPath.c_str(), 0, nullptr, 0);
        EXPECT_TRUE(vm->isScriptLoaded());
        instances.push_back(vm);
        return std::make_unique<HostedSynth>(makeSynth(vm));
    }
    // The chunk of an instance whose host values were set to drive and level; the instance is gone again.
    std::vector<uint8_t> chunkOfAnInstanceAt(float drive, float level) {
        std::unique_ptr<HostedSynth> hosted = open();
        hosted->effect->setParameter(hosted->effect, 0, drive);
        hosted->effect->setParameter(hosted->effect, 1, level);
        instances.back()->timerTick();
        void* data = nullptr;
        const intptr_t size = hosted->dispatch(EffectOpcode::getChunk, 0, 0, &data);
        if (size <= 0) return {};
        return std::vector<uint8_t>(static_cast<const uint8_t*>(data),
                                    static_cast<const uint8_t*>(data) + size);
    }
    // The left output for a constant input of 1.
    static float render(HostedSynth& hosted) {
        std::vector<float> inL(64, 1.0f), inR(64, 1.0f), outL(64, 0.0f), outR(64, 0.0f);
        float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        hosted.effect->processReplacing(hosted.effect, inputs, outputs, 64);
        return outL[63];
    }
    static ParameterEditorInterface* editor(VirtualMachineGUI* vm, size_t index) {
        return vm->getScript().pending.parameterEditors.at(index);
    }
    void drag(VirtualMachineGUI* vm, float x, float y, float dy) {
        const Rect clip(0, 0, 300, 200);
        Point press(x, y);
        vm->mouseButton(press, 1, 0, vm, clip);
        Point moved(x, y + dy);
        vm->mouseMove(moved, 1, vm, clip);
        Point released(x, y + dy);
        vm->mouseButton(released, 1, 1, vm, clip);
    }

    VmLayers layers;
    FakeVstHost host;
    TemporaryFolder folder;
    std::string scriptPath;
    std::vector<VirtualMachineGUI*> instances; // owned by their adapters
};

} // namespace

TEST_F(KnobsBehindTheAdapter, TheHostSeesOneParameterPerAutomateLineWithCheckedTexts) {
    std::unique_ptr<HostedSynth> hosted = open();
    EXPECT_EQ(hosted->effect->numParams, 2);
    EXPECT_EQ(hosted->text(EffectOpcode::getParamName, 0, 8), "Drive");
    EXPECT_EQ(hosted->text(EffectOpcode::getParamLabel, 0, 8), "%");
    EXPECT_EQ(hosted->text(EffectOpcode::getParamDisplay, 0, 8), "0.50");
    EXPECT_EQ(hosted->text(EffectOpcode::getParamName, 1, 8), "Output ");
    EXPECT_EQ(hosted->text(EffectOpcode::getParamLabel, 1, 8), "x");
    bool kept = false;
    // "%s%n" would read and write through pointers: the display falls back to the adapter's own format.
    EXPECT_EQ(hosted->text(EffectOpcode::getParamDisplay, 1, 8, &kept), "0.50");
    EXPECT_TRUE(kept);
    EXPECT_FLOAT_EQ(hosted->effect->getParameter(hosted->effect, 1), 0.5f);
    EXPECT_FLOAT_EQ(render(*hosted), 0.5f);
}

TEST_F(KnobsBehindTheAdapter, ADragOnTheKnobIsRecordedAsHostAutomation) {
    std::unique_ptr<HostedSynth> hosted = open();
    VirtualMachineGUI* vm = instances.back();
    host.calls.clear();
    drag(vm, 30, 30, -20); // two drag units up: two steps of 0.05
    EXPECT_EQ(host.automation(), (std::vector<std::string>{"begin 0", "automate 0 0.600000", "end 0"}));
    EXPECT_FLOAT_EQ(editor(vm, 0)->getValueX(), 0.6f);
    EXPECT_FLOAT_EQ(hosted->effect->getParameter(hosted->effect, 0), 0.6f);
    EXPECT_FLOAT_EQ(render(*hosted), 0.6f);
}

TEST_F(KnobsBehindTheAdapter, HostValuesReachTheAudioAtOnceAndTheEditorOnTheNextTick) {
    std::unique_ptr<HostedSynth> hosted = open();
    VirtualMachineGUI* vm = instances.back();
    hosted->effect->setParameter(hosted->effect, 0, 0.25f);
    hosted->effect->setParameter(hosted->effect, 1, 0.75f);
    EXPECT_FLOAT_EQ(render(*hosted), 0.25f * 1.5f);
    EXPECT_FLOAT_EQ(editor(vm, 0)->getValueX(), 0.5f); // not before the GUI tick
    host.calls.clear();
    vm->timerTick();
    EXPECT_FLOAT_EQ(editor(vm, 0)->getValueX(), 0.25f);
    EXPECT_FLOAT_EQ(editor(vm, 1)->getValueX(), 1.5f);
    EXPECT_TRUE(host.automation().empty()); // a host value is not sent back to the host
    EXPECT_EQ(hosted->text(EffectOpcode::getParamDisplay, 0, 8), "0.25");
}

// The host contract is 0..1: a value beyond it would be scaled through the editors' ranges into the
// effects' gains. Level spans 0..2, so an unclamped 7.5 would play at 15 times the input.
TEST_F(KnobsBehindTheAdapter, HostValuesOutsideTheUnitRangeAreClampedAndANaNKeepsTheLastValue) {
    std::unique_ptr<HostedSynth> hosted = open();
    VirtualMachineGUI* vm = instances.back();
    hosted->effect->setParameter(hosted->effect, 0, 1.0f); // Drive 1: the output is Level
    struct Case {
        float hostValue;
        float expected; // the host value the parameter then holds
    } cases[] = {
        {0.25f, 0.25f},
        {7.5f, 1.0f},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f},
        {-3.0f, 0.0f},
        {std::numeric_limits<float>::infinity(), 1.0f},
        {-std::numeric_limits<float>::infinity(), 0.0f},
        {1.0e30f, 1.0f},
        {0.75f, 0.75f},
        {std::numeric_limits<float>::quiet_NaN(), 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostValue);
        hosted->effect->setParameter(hosted->effect, 1, c.hostValue);
        EXPECT_FLOAT_EQ(render(*hosted), 2.0f * c.expected); // the audio reads host values at once
        EXPECT_FLOAT_EQ(hosted->effect->getParameter(hosted->effect, 1), c.expected);
        vm->timerTick();
        EXPECT_FLOAT_EQ(editor(vm, 1)->getValueX(), 2.0f * c.expected);
    }
}

TEST_F(KnobsBehindTheAdapter, AChunkRestoresTheValuesInAFreshInstanceAndTheAudioFollows) {
    std::vector<uint8_t> chunk = chunkOfAnInstanceAt(0.8f, 0.25f);
    ASSERT_FALSE(chunk.empty());

    std::unique_ptr<HostedSynth> second = open();
    VirtualMachineGUI* vm = instances.back();
    EXPECT_FLOAT_EQ(render(*second), 0.5f);
    EXPECT_EQ(second->dispatch(EffectOpcode::setChunk, 0, static_cast<intptr_t>(chunk.size()), chunk.data()),
              1);
    EXPECT_FLOAT_EQ(editor(vm, 0)->getValueX(), 0.8f);
    EXPECT_FLOAT_EQ(editor(vm, 1)->getValueX(), 0.5f);
    EXPECT_FLOAT_EQ(second->effect->getParameter(second->effect, 0), 0.8f);
    EXPECT_FLOAT_EQ(render(*second), 0.8f * 0.5f);
}

// A host restores chunks while it plays (a preset browser, an undo). The values are applied one by one,
// each as a host value would be, so audio that arrives meanwhile is processed with them, not silenced.
TEST_F(KnobsBehindTheAdapter, AudioDuringAChunkRestoreIsProcessedNotSilenced) {
    std::vector<uint8_t> chunk = chunkOfAnInstanceAt(0.8f, 0.25f);
    ASSERT_FALSE(chunk.empty());

    // The instance's own hook at the end of the restore, still inside setChunk, runs one audio call.
    class RestoringPlugin : public VirtualMachineGUI {
    public:
        using VirtualMachineGUI::VirtualMachineGUI;
        void stateApplied() override {
            VirtualMachineGUI::stateApplied();
            if (during) during();
        }
        std::function<void()> during;
    };
    auto* vm = new RestoringPlugin(scriptPath.c_str(), 0, nullptr, 0);
    HostedSynth hosted(makeSynth(vm));
    hosted.dispatch(EffectOpcode::mainsChanged, 0, 1);
    EXPECT_FLOAT_EQ(render(hosted), 0.5f);
    float heard = -1.0f;
    vm->during = [&] { heard = render(hosted); };
    EXPECT_EQ(hosted.dispatch(EffectOpcode::setChunk, 0, static_cast<intptr_t>(chunk.size()), chunk.data()),
              1);
    EXPECT_FLOAT_EQ(heard, 0.8f * 0.5f);
    vm->during = nullptr;
    EXPECT_FLOAT_EQ(render(hosted), 0.8f * 0.5f);
}

TEST_F(KnobsBehindTheAdapter, AutomationNeverNamesAnIndexTheHostWasNotGiven) {
    std::unique_ptr<HostedSynth> hosted = open();
    VirtualMachineGUI* vm = instances.back();
    // The rebuilt script puts a new knob first: it becomes host parameter 2, beyond the host's count of 2.
    writeWholeFile(scriptPath,
                   std::string(kScript) +
                       "KnobEditor(knob, 220, 10, Extra, 0, 1, 0.05, 0.01, 0.5, 45, , 0, 0, 0, 1, 10)\n"
                       "AutomateParameter(Extra, Extra, , )\n");
    shiftFileDate(scriptPath, 5);
    vm->timerTick();
    ASSERT_EQ(vm->getParameterCount(), 3);
    EXPECT_EQ(hosted->effect->numParams, 2);
    host.calls.clear();
    drag(vm, 240, 30, -10);
    EXPECT_FLOAT_EQ(editor(vm, 2)->getValueX(), 0.55f);
    EXPECT_TRUE(host.automation().empty());
    drag(vm, 30, 30, -10); // the first knob is still host parameter 0
    EXPECT_EQ(host.automation(), (std::vector<std::string>{"begin 0", "automate 0 0.550000", "end 0"}));
}
