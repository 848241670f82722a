/*
 * Tests the process-wide bookkeeping that PluginInterface instances share. This covers the global
 * pluginInstances list and instance numbers, the one-time random seed, graphics-layer init and
 * exit hooks, and the reference counts that keep globalOS and globalGraphics alive from the first
 * instance to the last. TestLayers installs layers that record hooks and counts. Each test creates
 * instances, destroys them by resetting unique_ptrs in a chosen order, then checks the list, hook
 * order, reference counts or log text.
 */
#include "engine/instance/PluginInterface.h"
#include "tests/core/os/OsTestSupport.h"
#include "tests/engine/instance/InstanceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace TESK;

namespace {

std::vector<int> numbersOfLiveInstances() {
    std::vector<int> numbers;
    // The numbers are collected in list order, so the comparisons check order as well as values.
    for (const PluginInterface* instance : pluginInstances) numbers.push_back(instance->instanceNumber);
    return numbers;
}

} // namespace

TEST(PluginInterface, InstanceNumbersFollowTheListAcrossCreationAndDestructionInAnyOrder) {
    TestLayers layers;
    // Each row destroys the three first instances in the given order, creating a fourth after the first
    // destruction; an instance's number is the list's size when it was created.
    const struct Case {
        int destroyOrder[3];
        std::vector<int>
            afterFirst; // numbers in the list after the first destruction and the fourth creation
    } cases[] = {
        {{0, 1, 2}, {1, 2, 2}},
        {{2, 1, 0}, {0, 1, 2}},
        {{1, 0, 2}, {0, 2, 2}},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<RecordingInstance>> instances;
        for (int i = 0; i < 3; ++i) instances.push_back(std::make_unique<RecordingInstance>());
        EXPECT_EQ(numbersOfLiveInstances(), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(pluginInstances[1], instances[1].get());

        instances[static_cast<size_t>(c.destroyOrder[0])].reset();
        auto fourth = std::make_unique<RecordingInstance>();
        // After one destruction the list always holds two entries, so the fourth instance is
        // numbered 2 whatever order is used.
        EXPECT_EQ(fourth->instanceNumber, 2);
        EXPECT_EQ(pluginInstances.back(), fourth.get());
        EXPECT_EQ(numbersOfLiveInstances(), c.afterFirst);

        instances[static_cast<size_t>(c.destroyOrder[1])].reset();
        fourth.reset();
        instances[static_cast<size_t>(c.destroyOrder[2])].reset();
        // Every row ends with all instances gone, so the next row starts from an empty list.
        EXPECT_TRUE(pluginInstances.empty());
    }
}

TEST(PluginInterface, FirstInstanceSeedsAndInitsTheGraphicsLayerAndTheLastOneExitsIt) {
    TestLayers layers;
    layers.os->now = 12345;
    auto first = std::make_unique<RecordingInstance>();
    const int seededDraw = std::rand();
    std::srand(12345);
    // The first instance seeds rand with the OS layer's time of 12345, so its first draw matches a
    // fresh srand(12345).
    EXPECT_EQ(seededDraw, std::rand());

    std::srand(7);
    layers.os->now = 999;
    auto second = std::make_unique<RecordingInstance>();
    const int unseededDraw = std::rand();
    std::srand(7);
    EXPECT_EQ(unseededDraw, std::rand()); // a second instance does not seed again

    first.reset();
    second.reset();
    const std::vector<HookGraphics::Hook>& hooks = layers.graphics->hooks;
    ASSERT_EQ(layers.graphics->hookNames(),
              (std::vector<std::string>{"globalInit", "instanceInit", "instanceInit", "instanceExit",
                                        "instanceExit", "globalExit"}));
    // Global init and exit carry no argument. Each instance's init and exit share one non-null
    // argument, and the exits follow destruction order.
    EXPECT_EQ(hooks[0].argument, nullptr);
    EXPECT_NE(hooks[1].argument, nullptr);
    EXPECT_NE(hooks[1].argument, hooks[2].argument);
    EXPECT_EQ(hooks[3].argument, hooks[1].argument); // the first instance exits first
    EXPECT_EQ(hooks[4].argument, hooks[2].argument);
    EXPECT_EQ(hooks[5].argument, nullptr);
}

TEST(PluginInterface, LayersLiveFromTheFirstInstanceToTheLastAndComeBackForTheNext) {
    LogCapture log;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        bool osGone = false;
        bool graphicsGone = false;
        TestLayers layers(false); // created like start-up does; only the instances hold them
        layers.os->destroyed = &osGone;
        layers.graphics->destroyed = &graphicsGone;

        auto first = std::make_unique<RecordingInstance>();
        auto second = std::make_unique<RecordingInstance>();
        EXPECT_EQ(first->instanceNumber, 0);
        EXPECT_EQ(layers.graphics->getCount(), 2);
        // The graphics layer has one hold per instance. The OS layer has three holds: two
        // instances plus the graphics layer.
        EXPECT_EQ(layers.os->getCount(), 3); // the graphics layer holds the OS layer too

        first.reset();
        EXPECT_FALSE(graphicsGone);
        EXPECT_FALSE(osGone);
        ASSERT_EQ(globalGraphics, layers.graphics);
        // The first instance's destruction only calls the instance exit hook. Global exit waits
        // for the last instance.
        EXPECT_EQ(layers.graphics->hookNames().back(), "instanceExit");

        second.reset();
        EXPECT_TRUE(graphicsGone);
        EXPECT_TRUE(osGone);
        EXPECT_EQ(globalGraphics, nullptr);
        EXPECT_EQ(globalOS, nullptr);
    }
    const std::string text = log.text();
    const char* lastInstanceLines[] = {"Plug-in 1: Killing plug-in interface...",
                                       "Plug-in 1: Erasing plug-in from instance vector...",
                                       "Plug-in 1: Plug-in interface requests instance exit...",
                                       "Plug-in 1: Final plug-in interface requests global exit...",
                                       "Graphics: Killing GraphicsAPI...",
                                       "OS: Destroying operating system API..."};
    size_t at = 0;
    // Each search starts at the previous match, so the lines must appear in this order.
    for (const char* line : lastInstanceLines) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << line;
    }
    // Once per round, the first instance is number 0 again because the list emptied in between.
    EXPECT_EQ(log.count("PluginInterface 0: Creating PluginInterface..."), 2u);
    // Instance 0 is never the last one destroyed, so it never requests the global exit.
    EXPECT_EQ(log.count("Plug-in 0: Final plug-in interface requests global exit..."), 0u);
}

TEST(PluginInterface, AnInstanceBuiltWithoutLayersReleasesNothing) {
    ASSERT_EQ(globalOS, nullptr);
    ASSERT_EQ(globalGraphics, nullptr);
    auto bare = std::make_unique<RecordingInstance>();
    // Layers that appear later were never retained by it, so its destruction must leave them alone.
    TestLayers layers;
    const int osCount = layers.os->getCount();
    bare.reset();
    EXPECT_EQ(layers.os->getCount(), osCount);
    // The instance never retained the later layers, so the OS count is unchanged. Its destruction
    // still calls the exit hooks on the graphics layer that exists at that point.
    EXPECT_EQ(layers.graphics->hookNames(), (std::vector<std::string>{"instanceExit", "globalExit"}));
}

TEST(PluginInterface, ConstructionMovesTheRectangleToTheOriginAndTellsTheOSLayerItsSize) {
    TestLayers layers;
    RecordingInstance instance("Sized", Rect(10.0f, 20.0f, 750.9f, 420.5f));
    EXPECT_EQ(instance.rect.left, 0.0f);
    EXPECT_EQ(instance.rect.top, 0.0f);
    // The size is kept while the origin moves: 750.9 - 10 gives 740.9, and 420.5 - 20 gives 400.5.
    EXPECT_FLOAT_EQ(instance.rect.right, 740.9f);
    EXPECT_FLOAT_EQ(instance.rect.bottom, 400.5f);
    EXPECT_EQ(instance.creationRect.left, 10.0f);
    EXPECT_EQ(instance.creationRect.top, 20.0f);
    // The OS layer receives the size truncated to whole pixels, 740 by 400.
    EXPECT_EQ(layers.os->getWindowWidth(), 740);
    EXPECT_EQ(layers.os->getWindowHeight(), 400);
    EXPECT_FLOAT_EQ(instance.dirtyRects[0].right, 740.9f);
    EXPECT_FLOAT_EQ(instance.dirtyRects[0].bottom, 400.5f);
    // Only the first dirty rectangle starts out covering the whole area. All the others start
    // empty.
    for (int i = 1; i < PluginInterface::kDirtyRectCount; ++i) EXPECT_TRUE(instance.dirtyRects[i].isEmpty());
    EXPECT_STREQ(instance.getName(), "Sized");
    EXPECT_STREQ(instance.getContainerName().getText(), "Sized");
    EXPECT_EQ(instance.sampleRate, 44100);
    EXPECT_EQ(instance.tempo, 120.0f);
    EXPECT_FALSE(instance.isWindowOpen());
}
