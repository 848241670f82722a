/*
 * Tests the generic VST editor through the dispatcher a host would call. Each test builds an
 * AdapterInstance, wraps it with makeSynth in a HostedSynth, and sends editGetRect, editOpen,
 * editIdle, editClose and the vendor-specific pixels call. The fixture's TestLayers supplies a
 * graphics layer that records each hook's name and argument and can be made to fail creating or
 * destroying a window, and an OS layer that collects alerts. The FakeVstHost member is the live
 * host for any callbacks during the test. The checks read the recorded hooks, the instance's
 * window state and the editor's system window.
 */
#include "engine/vst/GenericVSTEditor.h"

#include "platform/vst/OfflineEditor.h"
#include "tests/engine/vst/VstAdapterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace TESK;

namespace {

class GenericVSTEditorTest : public testing::Test {
protected:
    // The host passes the address of a pointer for the plug-in to fill. If it stays null, the
    // sentinel {-1,-1,-1,-1} is returned, so the field checks fail instead of dereferencing null.
    ERect rectOf(HostedSynth& hosted) {
        ERect* rect = nullptr;
        EXPECT_EQ(hosted.dispatch(EffectOpcode::editGetRect, 0, 0, &rect), 1);
        return rect != nullptr ? *rect : ERect{-1, -1, -1, -1};
    }
    // Counts exact matches only, so "createWindow 0 0" counts that name with those arguments and
    // nothing else.
    int count(const std::string& hook) const {
        const std::vector<std::string> hooks = layers.graphics->hookNames();
        return static_cast<int>(std::count(hooks.begin(), hooks.end(), hook));
    }

    TestLayers layers;
    FakeVstHost host;
};

TEST_F(GenericVSTEditorTest, TheSizeIsTheInterfaceTimesTheWidgetScaleAtConstruction) {
    struct Case {
        float width, height, scale;
        int16_t bottom, right;
    } cases[] = {
        {740, 400, 1.0f, 400, 740},    {740, 400, 1.5f, 600, 1110}, {100.7f, 50.9f, 1.5f, 75, 150},
        {100000, 20, 1.0f, 20, 32767}, {300, 200, 0.25f, 50, 75},
    };
    for (const Case& c : cases) {
        auto* instance = new AdapterInstance("Sized", Rect(0, 0, c.width, c.height));
        instance->setInterfaceScale(c.scale);
        HostedSynth hosted(makeSynth(instance));
        const ERect rect = rectOf(hosted);
        EXPECT_EQ(rect.top, 0);
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.bottom, c.bottom) << c.width << "x" << c.height << " at " << c.scale;
        EXPECT_EQ(rect.right, c.right) << c.width << "x" << c.height << " at " << c.scale;

        // Fixed from then on, and always the same record.
        instance->setInterfaceScale(3.0f);
        // Both requests must return the same pointer, and its right edge must keep the
        // construction-time value even though the scale is now 3.
        ERect* first = nullptr;
        ERect* again = nullptr;
        hosted.dispatch(EffectOpcode::editGetRect, 0, 0, &first);
        hosted.dispatch(EffectOpcode::editGetRect, 0, 0, &again);
        EXPECT_EQ(first, again);
        EXPECT_EQ(again->right, c.right);
        EXPECT_TRUE(hosted.synth->getVSTEditor()->rectLogged);
    }
}

// A second editOpen answers 1 again, but only one window is created. The last hook's argument is
// the very parent handle the host passed.
TEST_F(GenericVSTEditorTest, OpensOnceInTheHostsWindowAndCloses) {
    auto* instance = new AdapterInstance();
    HostedSynth hosted(makeSynth(instance));
    int parent = 0;
    EXPECT_EQ(hosted.dispatch(EffectOpcode::editOpen, 0, 0, &parent), 1);
    EXPECT_EQ(hosted.dispatch(EffectOpcode::editOpen, 0, 0, &parent), 1);
    EXPECT_EQ(count("createWindow 0 0"), 1);
    EXPECT_EQ(layers.graphics->hooks.back().argument, &parent);
    EXPECT_EQ(hosted.synth->getVSTEditor()->getSystemWindow(), &parent);
    EXPECT_TRUE(instance->isWindowOpen());
    hosted.dispatch(EffectOpcode::editIdle);

    EXPECT_EQ(hosted.dispatch(EffectOpcode::editClose), 1);
    EXPECT_FALSE(instance->isWindowOpen());
    EXPECT_EQ(count("destroyWindow"), 1);
    EXPECT_EQ(hosted.synth->getVSTEditor()->getSystemWindow(), nullptr);
    hosted.dispatch(EffectOpcode::editClose); // closing a closed editor does nothing
    EXPECT_EQ(count("destroyWindow"), 1);

    int argument = 0;
    // forwardToPlugin hands its argument straight to the graphics layer as a "forwarded" hook.
    hosted.synth->getVSTEditor()->forwardToPlugin(&argument);
    EXPECT_EQ(layers.graphics->hooks.back().name, "forwarded");
    EXPECT_EQ(layers.graphics->hooks.back().argument, &argument);
}

// A pixels request is forwarded only if the editor is open, the index is exactly
// kEditorPixelsCall, and recordSize equals sizeof(EditorPixels). The next index, or a record size
// of 8, is dropped.
TEST_F(GenericVSTEditorTest, TheEditorPixelsCallReachesTheGraphicsLayerOnlyWhileTheEditorIsOpen) {
    auto* instance = new AdapterInstance();
    HostedSynth hosted(makeSynth(instance));
    EditorPixels request;
    EXPECT_EQ(hosted.dispatch(EffectOpcode::vendorSpecific, kEditorPixelsCall, 0, &request), 0); // closed
    EXPECT_EQ(count("forwarded"), 0);
    EXPECT_EQ(hosted.dispatch(EffectOpcode::editOpen), 1);
    struct Case {
        int32_t index;
        int32_t recordSize;
        bool forwarded;
    } cases[] = {{kEditorPixelsCall, static_cast<int32_t>(sizeof(EditorPixels)), true},
                 {kEditorPixelsCall + 1, static_cast<int32_t>(sizeof(EditorPixels)), false},
                 {kEditorPixelsCall, 8, false}};
    for (const Case& c : cases) {
        const int before = count("forwarded");
        request.recordSize = c.recordSize;
        // This graphics layer keeps no pixels, so it leaves the record unanswered.
        EXPECT_EQ(hosted.dispatch(EffectOpcode::vendorSpecific, c.index, 0, &request), 0);
        EXPECT_EQ(count("forwarded") - before, c.forwarded ? 1 : 0) << c.index << " " << c.recordSize;
    }
    // The forwarded argument is the caller's own record, not a copy.
    EXPECT_EQ(layers.graphics->hooks.back().argument, &request);
    EXPECT_EQ(hosted.dispatch(EffectOpcode::vendorSpecific, kEditorPixelsCall, 0, nullptr), 0);
}

// With failCreate set, editOpen answers 0, raises one alert and leaves no system window. Clearing
// the flag lets the next open succeed.
TEST_F(GenericVSTEditorTest, AWindowThatCannotBeMadeIsReportedAndCanBeTriedAgain) {
    auto* instance = new AdapterInstance();
    HostedSynth hosted(makeSynth(instance));
    int parent = 0;
    layers.graphics->failCreate = true;
    EXPECT_EQ(hosted.dispatch(EffectOpcode::editOpen, 0, 0, &parent), 0);
    EXPECT_FALSE(instance->isWindowOpen());
    EXPECT_EQ(layers.os->alerts.size(), 1u);
    EXPECT_EQ(hosted.synth->getVSTEditor()->getSystemWindow(), nullptr);

    layers.graphics->failCreate = false;
    EXPECT_EQ(hosted.dispatch(EffectOpcode::editOpen, 0, 0, &parent), 1);
    EXPECT_TRUE(instance->isWindowOpen());

    // A view that fails to go away still leaves the editor closed, and nothing reaches the host.
    layers.graphics->failDestroy = true;
    EXPECT_EQ(hosted.dispatch(EffectOpcode::editClose), 1);
    EXPECT_FALSE(instance->isWindowOpen());
}

} // namespace
