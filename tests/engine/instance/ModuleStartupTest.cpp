/*
 * Tests that createEffectInstance builds a plug-in instance from a script in the resource folder,
 * using injected factories for the OS and graphics layers, and that it destroys every layer it
 * made when start-up fails. Counting subclasses of MacOS and GraphicsAPI record each creation,
 * destruction and "Fonts.dat" load in the shared counts. SetUp resets the counts, the resource
 * folder, the host version and the renderer preference before each test. Scripts are passed
 * through ScriptKeystream before they are saved, because that is the form start-up is expected to
 * load. TearDown closes the log and checks that no global layer survives a test.
 */
#include "engine/instance/ModuleStartup.h"

#include "core/os/Log.h"
#include "core/os/MacOS.h"
#include "engine/instance/PluginInterface.h"
#include "engine/script/ScriptKeystream.h"
#include "engine/vst/GenericVSTSynth.h"
#include "graphics/GraphicsAPI.h"
#include "graphics/RendererPreference.h"
#include "graphics/buffered/BufferedGraphicsMac64.h"
#include "graphics/opengl/OpenGLMacCocoaSoftwareGraphics.h"
#include "platform/vst/OfflineEditor.h"
#include "tests/core/os/OsTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace TESK;

namespace {

// What the layer factories of these tests made and destroyed.
struct LayerCounts {
    // These are file-scope totals across tests. SetUp and the failure loop zero them, so each
    // expectation sees only one test's or one case's events.
    int osMade = 0, osDestroyed = 0, graphicsMade = 0, graphicsDestroyed = 0, fontLoads = 0;
};
// This is a global because the factory functions take no arguments and still have to record into
// something.
LayerCounts counts;
std::string resourceFolder; // given to every OS layer the tests make

class CountedOS : public MacOS {
public:
    CountedOS() {
        ++counts.osMade;
        // The leading :: picks the global string over the member of the same name. SetUp points it
        // at the test's temporary folder, so the scripts written there are the ones start-up
        // finds.
        this->resourceFolder = ::resourceFolder.c_str();
    }
    ~CountedOS() override { ++counts.osDestroyed; }
};

class CountedGraphics : public GraphicsAPI {
public:
    CountedGraphics() : GraphicsAPI(0) { ++counts.graphicsMade; }
    ~CountedGraphics() override { ++counts.graphicsDestroyed; }
    // Only "Fonts.dat" is counted, and the load always reports failure. The sharing tests still
    // get an instance with one font load, so a failed font pack does not stop start-up.
    bool loadFontPack(const char* fileName, int32_t) override {
        if (std::string(fileName) == "Fonts.dat") ++counts.fontLoads;
        return false;
    }
};

OSApi* makeOS() {
    return new CountedOS();
}
// Returning null stands for an OS layer that cannot be made, which the failure test expects to end
// start-up before any graphics layer exists.
OSApi* makeNoOS() {
    return nullptr;
}
GraphicsAPI* makeGraphics() {
    return new CountedGraphics();
}
GraphicsAPI* makeNoGraphics() {
    return nullptr;
}
// This checks that start-up catches a throwing factory: the failure test expects nullptr back
// rather than an exception, and expects the OS layer made before it to be destroyed.
GraphicsAPI* throwGraphics() {
    throw std::runtime_error("no display");
}

intptr_t hostVersion = 2400;
intptr_t host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    // Every opcode except the version query gets 0. With hostVersion at 0, start-up refuses the
    // host exactly as it refuses a null callback.
    return opcode == HostOpcode::version ? hostVersion : 0;
}

void writeScript(const std::string& path, const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    // The text is encoded in place, and only the encoded bytes reach the file.
    ScriptKeystream::apply(bytes.data(), bytes.size());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void closeInstance(AudioEffect* effect) {
    AEffect* record = effect->getAeffect();
    // The instance is closed through the AEffect dispatcher, as a host would close it, rather than
    // by deleting it. The sharing tests depend on close releasing the instance's hold on the
    // layers.
    record->dispatcher(record, EffectOpcode::close, 0, 0, nullptr, 0.0f);
}

class ModuleStartupTest : public testing::Test {
protected:
    void SetUp() override {
        counts = LayerCounts{};
        resourceFolder = folder.path();
        hostVersion = 2400;
        preferHardwareRenderer = false;
    }
    void TearDown() override {
        // The module's unload, so the next test (and the rest of the process) starts without a log.
        closeLogFile();
        // Each test must end with both global layers released, whether by failure clean-up or by
        // closing every instance.
        EXPECT_EQ(globalOS, nullptr);
        EXPECT_EQ(globalGraphics, nullptr);
    }

    // These are the counting factories used by default. ScopedHome redirects the home folder,
    // which is where the log appears (see the Library/Logs check). The temporary folder is the
    // resource folder.
    const StartupLayerFactories counted{&makeOS, &makeGraphics};
    ScopedHome home;
    TemporaryFolder folder;
};

TEST_F(ModuleStartupTest, AHostAnsweringVersionZeroGetsNothingAndNothingIsMade) {
    hostVersion = 0;
    EXPECT_EQ(createEffectInstance(&host, counted), nullptr);
    // A null host callback is refused like a host reporting version 0, and neither call reaches a
    // factory.
    EXPECT_EQ(createEffectInstance(nullptr, counted), nullptr);
    EXPECT_EQ(counts.osMade, 0);
    EXPECT_EQ(counts.graphicsMade, 0);
}

// Every way start-up can fail leaves no layer it made behind, so the next instance starts clean.
TEST_F(ModuleStartupTest, AFailedStartLeavesNoLayerItMade) {
    struct Case {
        const char* what;
        StartupLayerFactories layers;
        bool withScript;
        int osMade, graphicsMade;
    } cases[] = {
        {"no OS layer", {&makeNoOS, &makeGraphics}, true, 0, 0},
        {"no graphics layer", {&makeOS, &makeNoGraphics}, true, 1, 0},
        {"graphics layer throws", {&makeOS, &throwGraphics}, true, 1, 0},
        {"no script", {&makeOS, &makeGraphics}, false, 1, 1},
    };
    for (const Case& c : cases) {
        counts = LayerCounts{};
        // This removes the script an earlier case wrote, so the "no script" case really starts
        // without one.
        std::filesystem::remove_all(folder.path() + "/Plugin.tvm");
        if (c.withScript) writeScript(folder.path() + "/Plugin.tvm", "Gain1(0)\n");
        EXPECT_EQ(createEffectInstance(&host, c.layers), nullptr) << c.what;
        EXPECT_EQ(counts.osMade, c.osMade) << c.what;
        // Every layer a case made must also have been destroyed. For example, "no graphics layer"
        // makes one OS layer and must destroy exactly one.
        EXPECT_EQ(counts.osDestroyed, c.osMade) << c.what;
        EXPECT_EQ(counts.graphicsMade, c.graphicsMade) << c.what;
        EXPECT_EQ(counts.graphicsDestroyed, c.graphicsMade) << c.what;
        EXPECT_EQ(globalOS, nullptr) << c.what;
        EXPECT_EQ(globalGraphics, nullptr) << c.what;
        EXPECT_FALSE(isLogFileOpen()) << c.what;
    }
    // The module's own layers, in a test program that is no bundle: no resource folder, so no script.
    EXPECT_EQ(createEffectInstance(&host), nullptr);
}

// An OS layer that outlived its graphics layer (another instance holds it) gets a graphics layer again
// rather than an instance without one.
TEST_F(ModuleStartupTest, AMissingGraphicsLayerIsMadeEvenWhenTheOSLayerExists) {
    writeScript(folder.path() + "/Plugin.tvm", "Gain1(0)\n");
    OSApi* os = new CountedOS();
    globalOS = os;
    // Retaining gives the test its own hold on the OS layer, so closing the instance later drops
    // only start-up's hold and leaves the layer alive until the test's release.
    os->retain(true);
    AudioEffect* effect = createEffectInstance(&host, counted);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(counts.graphicsMade, 1);
    EXPECT_EQ(counts.fontLoads, 1);
    // SetUp cleared this flag, so start-up must have set it while making the graphics layer.
    EXPECT_TRUE(preferHardwareRenderer);
    EXPECT_NE(globalGraphics, nullptr);
    closeInstance(effect);
    EXPECT_EQ(counts.graphicsDestroyed, 1);
    EXPECT_EQ(globalOS, os); // still held by the test
    os->release(true);
    // The test's release is the last hold, so only now is the OS layer destroyed.
    EXPECT_EQ(counts.osDestroyed, 1);
}

// A host without a display asks for the software backend through the environment; anything else gets the
// headless layer.
TEST_F(ModuleStartupTest, TheEnvironmentChoosesTheSoftwareGraphicsLayer) {
    struct Case {
        const char* value; // null: unset
        bool software;
    } cases[] = {{nullptr, false}, {"software", true}, {"Software", false}, {"", false}};
    for (const Case& c : cases) {
        if (c.value != nullptr)
            setenv(kGraphicsVariable, c.value, 1);
        else
            unsetenv(kGraphicsVariable);
        GraphicsAPI* layer = defaultStartupLayers().createGraphics();
        ASSERT_NE(layer, nullptr);
        // The retain and release pair gives the layer one owner and then drops it, so the layer is
        // not left behind for TearDown's checks.
        layer->retain(true);
        EXPECT_EQ(dynamic_cast<BufferedGraphicsMac64*>(layer) != nullptr, c.software)
            << (c.value ? c.value : "unset");
        layer->release(true);
    }
    // The variable is left unset for the tests that follow.
    unsetenv(kGraphicsVariable);
}

// Without an X display there is no OpenGL layer to make: start-up falls back to the headless layer, so
// the plug-in still loads and processes audio.
TEST_F(ModuleStartupTest, WithoutADisplayTheDefaultLayerIsTheHeadlessOne) {
    const char* display = std::getenv("DISPLAY");
    // The value is copied before unsetenv, because the pointer returned by getenv is not
    // guaranteed to stay valid after the environment changes.
    const std::string kept = display != nullptr ? display : "";
    unsetenv("DISPLAY");
    unsetenv(kGraphicsVariable);
    GraphicsAPI* layer = defaultStartupLayers().createGraphics();
    ASSERT_NE(layer, nullptr);
    layer->retain(true);
    EXPECT_EQ(dynamic_cast<OpenGLMacCocoaSoftwareGraphics*>(layer), nullptr);
    EXPECT_EQ(dynamic_cast<BufferedGraphicsMac64*>(layer), nullptr);
    // A frame rate of 60 is what the layer reports when it is neither of the two graphics classes
    // above.
    EXPECT_EQ(layer->getFrameRate(), 60);
    layer->release(true);
    // DISPLAY is restored only if it was set before the test, so a test run without a display
    // stays without one.
    if (display != nullptr) setenv("DISPLAY", kept.c_str(), 1);
}

TEST_F(ModuleStartupTest, InstancesShareTheLayersWhichGoWithTheLastAndComeBackWithTheNext) {
    writeScript(folder.path() + "/Plugin.tvm", "SetVSTSettings(Start Test, ST, Test Vendor, 3, StTs, 1)\n"
                                               "SetExportFilename(StartTest)\n"
                                               "SetInterfaceSize(300, 100)\n"
                                               "Gain1(0)\n");
    auto* first = dynamic_cast<GenericVSTSynth*>(createEffectInstance(&host, counted));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first->name.getText()), "Start Test");
    EXPECT_EQ(std::string(first->shortName.getText()), "ST");
    EXPECT_EQ(std::string(first->vendor.getText()), "Test Vendor");
    EXPECT_EQ(first->vendorVersion, 3);
    EXPECT_EQ(first->getAeffect()->uniqueID, static_cast<int32_t>(0x53745473)); // "StTs"
    EXPECT_EQ(first->category, 2);
    EXPECT_EQ(first->getAeffect()->numInputs, 2);
    EXPECT_EQ(first->getAeffect()->numOutputs, 2);
    EXPECT_EQ(first->getAeffect()->flags & EffectFlag::programChunks, EffectFlag::programChunks);
    // Instance numbers start at 0 for the first live instance. The second instance below gets 1.
    EXPECT_EQ(first->plugin->instanceNumber, 0);
    EXPECT_EQ(globalGraphics->getFrameRate(), 60);
    EXPECT_TRUE(isLogFileOpen());
    // The log file name is built from the SetExportFilename value plus "64.log", under the
    // redirected home folder.
    EXPECT_TRUE(std::filesystem::exists(home.path() + "/Library/Logs/StartTest64.log"));

    auto* second = dynamic_cast<GenericVSTSynth*>(createEffectInstance(&host, counted));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->plugin->instanceNumber, 1);
    // The second instance reuses both layers, so nothing new is made and fonts are not loaded
    // again.
    EXPECT_EQ(counts.osMade, 1);
    EXPECT_EQ(counts.graphicsMade, 1);
    EXPECT_EQ(counts.fontLoads, 1);

    closeInstance(first);
    // Closing the first instance leaves the layers alive, because the second still holds them.
    // Closing the second destroys both.
    EXPECT_EQ(counts.osDestroyed, 0);
    closeInstance(second);
    EXPECT_EQ(counts.osDestroyed, 1);
    EXPECT_EQ(counts.graphicsDestroyed, 1);

    AudioEffect* third = createEffectInstance(&host, counted);
    ASSERT_NE(third, nullptr);
    // After the last close, the next instance makes fresh layers: the OS count goes to 2 and fonts
    // load a second time.
    EXPECT_EQ(counts.osMade, 2);
    EXPECT_EQ(counts.fontLoads, 2);
    closeInstance(third);
}

// Only the first script the listing returns is used, and only ".tvm" files count.
TEST_F(ModuleStartupTest, TheFirstScriptOfTheResourceFolderIsTheOne) {
    writeScript(folder.path() + "/One.tvm", "SetVSTSettings(One, O, V, 1, OneX, 0)\n");
    writeScript(folder.path() + "/Two.tvm", "SetVSTSettings(Two, T, V, 1, TwoX, 0)\n");
    std::ofstream(folder.path() + "/Three.txt") << "SetVSTSettings(Three, T, V, 1, Thre, 0)\n";
    std::vector<TextHolder> listed;
    {
        MacOS lister; // gone before start-up makes the process's own layer
        listed = lister.listFiles(TextHolder(folder.path().c_str()), TextHolder("tvm"));
    }
    // Three.txt is left out by the "tvm" extension filter, so only the two scripts are listed.
    ASSERT_EQ(listed.size(), 2u);
    auto* effect = dynamic_cast<GenericVSTSynth*>(createEffectInstance(&host, counted));
    ASSERT_NE(effect, nullptr);
    // The test compares against whatever name the listing returned first, so it does not assume
    // the listing is in alphabetical order.
    EXPECT_EQ(effect->name, listed.front());
    closeInstance(effect);
}

} // namespace
