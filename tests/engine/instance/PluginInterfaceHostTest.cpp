/*
 * Tests the host-facing side of PluginInterface through RecordingInstance, which logs each hook
 * call as text in calls. Areas covered are automation parameters addressed by host index, state
 * packages written to a chunk and read back, state files, path splitting, audio and MIDI
 * forwarding, and stored host values. SavingInstance attaches a ParameterHolder with two named
 * values, so a saved chunk has content to round-trip. Reading and applying state are separate
 * steps: loadStateBlob and loadStateFile only read packages, and applyStatePackages writes them
 * into the tree. Each test holds TestLayers for the fixture's lifetime.
 */
#include "core/params/ParameterAddress.h"
#include "core/params/PresetPackage.h"
#include "engine/instance/AutomationParameter.h"
#include "engine/instance/PluginInterface.h"
#include "tests/core/os/OsTestSupport.h"
#include "tests/core/params/ParameterHolder.h"
#include "tests/engine/instance/InstanceTestSupport.h"
#include "tests/support/EventRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace TESK;

namespace {

// These parameter indices are deliberately unlike the host indices 0 and 1, so the tests can tell
// index and hostIndex apart.
constexpr uint32_t kGainIndex = 0x1234u;
constexpr uint32_t kMixIndex = 0x5678u;

// An instance whose parameter tree holds two named values and saves both.
class SavingInstance : public RecordingInstance {
public:
    explicit SavingInstance(const char* name = "Saver") : RecordingInstance(name) {
        // The starting values 0.25 and 0.5 are the baseline that tests compare against to see
        // whether a load was applied.
        holder.holdValue(kNamedParameterKind, kGainIndex, 0.25f);
        holder.holdValue(kNamedParameterKind, kMixIndex, 0.5f);
        addParameterChild(&holder, true);
        registerValue(kNamedParameterKind, kGainIndex);
        registerValue(kNamedParameterKind, kMixIndex);
    }
    // The child is unregistered before the holder member is destroyed, so the tree never points to
    // a dead holder.
    ~SavingInstance() override { removeParameterChild(&holder); }

    float gain() const { return holder.value(kNamedParameterKind, kGainIndex); }
    float mix() const { return holder.value(kNamedParameterKind, kMixIndex); }
    void setValues(float gainValue, float mixValue) {
        holder.holdValue(kNamedParameterKind, kGainIndex, gainValue);
        holder.holdValue(kNamedParameterKind, kMixIndex, mixValue);
    }

    ParameterHolder holder;
};

std::vector<uint8_t> chunkOf(PluginInterface& instance) {
    instance.buildStatePackages();
    std::vector<uint8_t> bytes(instance.stateBlobSize());
    // The buffer is sized by stateBlobSize, and writeStateBlob must report filling all of it. This
    // assumes buildStatePackages ran first.
    EXPECT_EQ(instance.writeStateBlob(bytes.data(), static_cast<uint32_t>(bytes.size())), bytes.size());
    return bytes;
}

class PluginInterfaceHost : public testing::Test {
protected:
    TestLayers layers;
};

} // namespace

TEST_F(PluginInterfaceHost, HostParametersAnswerInRangeAndRefuseOutOfRange) {
    RecordingInstance instance;
    AutomationParameter* gain =
        instance.addAutomationParameter(kNamedParameterKind, kGainIndex, nullptr, "Gain", "dB", "%2.2f");
    instance.addAutomationParameter(kNamedParameterKind, kMixIndex, nullptr, "Mix", "%", "%.0f");
    ASSERT_EQ(instance.getParameterCount(), 2);
    AutomationParameter* mix = instance.getAutomationParameter(1);
    EXPECT_EQ(gain, instance.getAutomationParameter(0));
    // hostIndex follows the order of addition: Mix was added second, so it is 1.
    EXPECT_EQ(mix->hostIndex, 1);
    EXPECT_EQ(mix->kind, kNamedParameterKind);
    EXPECT_EQ(mix->index, kMixIndex);

    const struct Case {
        int index;
        float value;
        const char *name, *label, *display;
    } cases[] = {
        {0, 0.0f, "Gain", "dB", "%2.2f"},
        {1, 0.0f, "Mix", "%", "%.0f"},
        {-1, -1.0f, "", "", ""},
        {2, -1.0f, "", "", ""},
        {std::numeric_limits<int>::min(), -1.0f, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Any index outside 0 to count-1, including INT_MIN, reads as -1 with empty name, label
        // and display.
        EXPECT_EQ(instance.getParameter(c.index), c.value);
        EXPECT_STREQ(instance.getParameterName(c.index).getText(), c.name);
        EXPECT_STREQ(instance.getParameterLabel(c.index).getText(), c.label);
        EXPECT_STREQ(instance.getParameterDisplay(c.index).getText(), c.display);
    }

    instance.setParameter(2, 0.9f);
    instance.setParameter(-1, 0.9f);
    // Out-of-range writes are dropped without reaching the hostParameterChanged hook.
    EXPECT_TRUE(instance.calls.empty());
    instance.setParameter(1, 0.75f);
    EXPECT_EQ(instance.getParameter(1), 0.75f);
    // Writing host index 1 changes only Mix. Gain keeps its value.
    EXPECT_EQ(gain->getValue(), 0.0f);
    EXPECT_TRUE(mix->isPending());
    EXPECT_EQ(instance.calls, (std::vector<std::string>{"hostParameterChanged 1 0.750000"}));
}

TEST_F(PluginInterfaceHost, AnUnchangedHostValueIsNotPendingButStillReported) {
    RecordingInstance instance;
    instance.addAutomationParameter(kNamedParameterKind, kGainIndex, nullptr, "Gain", "", "");
    AutomationParameter* gain = instance.getAutomationParameter(0);
    instance.setParameter(0, 0.5f);
    EXPECT_TRUE(gain->isPending());
    // The tick hands the pending value on and clears the pending state. Without it, the same-value
    // check below would see a pending parameter.
    instance.timerTick(); // the parameter is on the animation list and hands the value on
    EXPECT_FALSE(gain->isPending());

    instance.setParameter(0, 0.5f);
    instance.setParameter(0, std::numeric_limits<float>::quiet_NaN());
    // Repeating the current value, or writing NaN, does not mark the parameter pending, and NaN
    // leaves 0.5 in place.
    EXPECT_FALSE(gain->isPending());
    EXPECT_EQ(instance.getParameter(0), 0.5f);
    // Each of the three setParameter calls still reached the hook, including the repeat and the
    // NaN.
    EXPECT_EQ(instance.calls.size(), 3u);
}

TEST_F(PluginInterfaceHost, HostParametersAreListenedToAndRemovedTogether) {
    RecordingInstance instance;
    EventRecorder adapter;
    instance.addListener(&adapter);
    instance.addAutomationParameter(kNamedParameterKind, kGainIndex, nullptr, "Gain", "", "");
    instance.addAutomationParameter(kNamedParameterKind, kMixIndex, nullptr, "Mix", "", "");
    // Each automation parameter also joins the animation list, which is why removal has to clear
    // both.
    EXPECT_EQ(instance.getAnimationCount(), 2);
    instance.getAutomationParameter(1)->throwEvent(actionHostAutomate, 1, 0, nullptr, nullptr, 0.3f);
    ASSERT_EQ(adapter.count(actionHostAutomate), 1);
    EXPECT_EQ(adapter.last(actionHostAutomate).event.a, 1);
    EXPECT_EQ(adapter.last(actionHostAutomate).event.x, 0.3f);

    instance.removeAutomationParameters();
    EXPECT_EQ(instance.getParameterCount(), 0);
    EXPECT_EQ(instance.getAnimationCount(), 0);
    EXPECT_EQ(instance.getParameter(0), -1.0f);
    // Ticking after removal must not touch the parameters that were just removed.
    instance.timerTick();
    AutomationParameter* fresh =
        instance.addAutomationParameter(kNamedParameterKind, kMixIndex, nullptr, "Mix", "", "");
    // Host indices restart at 0 after removal instead of continuing at 2.
    EXPECT_EQ(instance.getAutomationParameter(0)->hostIndex, 0); // numbering starts again
    EXPECT_NE(fresh, nullptr);
}

TEST_F(PluginInterfaceHost, StatePackagesHoldTheVersionAndTheStateBlob) {
    SavingInstance instance;
    instance.buildStatePackages();
    const std::vector<PresetPackage>& packages = instance.packages.getPackages();
    ASSERT_EQ(packages.size(), 2u);
    EXPECT_EQ(instance.packages.findVersion(), 52054);
    // The first package is the 4-byte version and the second is the state package.
    EXPECT_EQ(packages[0].getLength(), 4);
    EXPECT_EQ(packages[1].getTag(), kStatePackageTag);
    const int32_t blobSize = instance.getStateSize();
    EXPECT_EQ(blobSize, 6 + 4 + 2 * 12); // "Saver", its zero byte, the size, two records
    // Each package adds a 12-byte header. With a 34-byte state blob, the total is (4 + 12) + (34 +
    // 12) = 62 bytes.
    EXPECT_EQ(instance.stateBlobSize(), static_cast<uint32_t>((4 + 12) + (blobSize + 12)));

    std::vector<uint8_t> tooSmall(instance.stateBlobSize() - 1, 0xAB);
    // A buffer one byte short is refused whole: the call returns 0 and leaves the first byte
    // untouched.
    EXPECT_EQ(instance.writeStateBlob(tooSmall.data(), static_cast<uint32_t>(tooSmall.size())), 0u);
    EXPECT_EQ(tooSmall[0], 0xAB);

    PluginInterface empty(Rect(0, 0, 10, 10), "Nothing");
    // An instance that never built packages reports a size of 0.
    EXPECT_EQ(empty.stateBlobSize(), 0u);
}

TEST_F(PluginInterfaceHost, AChunkWrittenByOneInstanceRestoresAnother) {
    SavingInstance source;
    source.setValues(0.125f, 0.875f);
    const std::vector<uint8_t> chunk = chunkOf(source);

    SavingInstance target;
    EventRecorder adapter;
    target.addListener(&adapter);
    ASSERT_TRUE(target.loadStateBlob(chunk.data(), static_cast<int32_t>(chunk.size())));
    // Loading only reads the packages, so Gain keeps its starting 0.25 until applyStatePackages
    // runs.
    EXPECT_EQ(target.gain(), 0.25f); // read, not applied yet
    EXPECT_TRUE(target.applyStatePackages());
    EXPECT_EQ(target.gain(), 0.125f);
    EXPECT_EQ(target.mix(), 0.875f);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"stateApplied"}));
    EXPECT_EQ(adapter.count(actionRefresh), 1); // the tree was refreshed (closed window: relayed)
}

TEST_F(PluginInterfaceHost, OnlyTheFirstAcceptedStatePackageIsApplied) {
    SavingInstance first;
    first.setValues(0.1f, 0.2f);
    SavingInstance second;
    second.setValues(0.3f, 0.4f);
    SavingInstance stranger("Someone else");
    PresetContainer chunk;
    chunk.addVersion(PluginInterface::kStateVersion);
    chunk.addSaveContainer(kStatePackageTag, stranger); // another container's blob: passed over
    chunk.addSaveContainer(kStatePackageTag, first);
    chunk.addSaveContainer(kStatePackageTag, second);
    // Calling writeAll with no buffer returns the size needed. The second call fills a buffer of
    // exactly that size.
    std::vector<uint8_t> bytes(chunk.writeAll(nullptr, 0));
    chunk.writeAll(bytes.data(), static_cast<uint32_t>(bytes.size()));

    SavingInstance target;
    ASSERT_TRUE(target.loadStateBlob(bytes.data(), static_cast<int32_t>(bytes.size())));
    // The count of 4 is the version package plus all three state packages, including the
    // stranger's.
    EXPECT_EQ(target.packages.getPackageCount(), 4);
    target.applyStatePackages();
    // The stranger's blob carries another container name and is skipped. Of the two that match,
    // only the first is applied, so Gain and Mix come from first, not second.
    EXPECT_EQ(target.gain(), 0.1f);
    EXPECT_EQ(target.mix(), 0.2f);
}

TEST_F(PluginInterfaceHost, ABlobWithoutPackagesChangesNothingButStillCompletes) {
    SavingInstance target;
    const uint8_t garbage[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_FALSE(target.loadStateBlob(garbage, sizeof garbage));
    EXPECT_FALSE(target.loadStateBlob(nullptr, 0));
    // With nothing read, apply returns false and changes nothing, yet it still calls the
    // stateApplied hook.
    EXPECT_FALSE(target.applyStatePackages());
    EXPECT_EQ(target.gain(), 0.25f);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"stateApplied"}));

    // A state package whose blob is cut short is refused whole.
    SavingInstance source;
    source.setValues(0.9f, 0.9f);
    std::vector<uint8_t> chunk = chunkOf(source);
    const uint32_t payloadLength = static_cast<uint32_t>(source.getStateSize()) - 4;
    // Offset 16 skips the version package, which is 4 bytes plus its 12-byte header. The new
    // length is written 8 bytes into the state package's header, claiming 30 bytes of a 34-byte
    // blob.
    std::memcpy(chunk.data() + 16 + 8, &payloadLength, 4); // the state package claims less than its blob
    chunk.resize(chunk.size() - 4);
    target.loadStateBlob(chunk.data(), static_cast<int32_t>(chunk.size()));
    // The shortened state package yields nothing to apply, and Gain keeps its starting value.
    EXPECT_FALSE(target.applyStatePackages());
    EXPECT_EQ(target.gain(), 0.25f);
}

TEST_F(PluginInterfaceHost, StateFilesRoundTripUnderTheirLockAndRememberWhereTheyWent) {
    TemporaryFolder folder;
    SavingInstance source;
    source.setValues(0.6f, 0.7f);
    source.buildStatePackages();
    const std::string path = folder / "preset.tst";
    layers.os->calls.clear();
    ASSERT_TRUE(source.saveStateFile(path.c_str()));
    // The save enters and leaves the same OS lock once around the write.
    EXPECT_EQ(layers.os->calls, (std::vector<std::string>{"enter 2", "leave 2"}));
    EXPECT_EQ(std::string(source.stateDirectory.getText()), folder.path());
    EXPECT_STREQ(source.stateFileName.getText(), "preset.tst");
    // The file holds exactly the bytes writeStateBlob produces.
    EXPECT_EQ(readWholeFile(path).size(), source.stateBlobSize());

    SavingInstance target;
    ASSERT_TRUE(target.loadStateFile(path.c_str()));
    EXPECT_EQ(target.gain(), 0.25f); // only read
    target.applyStatePackages();
    EXPECT_EQ(target.gain(), 0.6f);
    EXPECT_EQ(target.mix(), 0.7f);

    // A missing file, an empty path and a null path all fail to load.
    EXPECT_FALSE(target.loadStateFile((folder / "missing").c_str()));
    EXPECT_FALSE(target.loadStateFile(""));
    EXPECT_FALSE(target.loadStateFile(nullptr));
    EXPECT_FALSE(source.saveStateFile(""));
}

TEST_F(PluginInterfaceHost, AStateFileThatCannotBeWrittenIsReported) {
    LogCapture log;
    TemporaryFolder folder;
    SavingInstance source;
    source.buildStatePackages();
    const std::string path = folder / "no-such-folder/preset.tst";
    EXPECT_FALSE(source.saveStateFile(path.c_str()));
    // A failed write is logged once, with the path inside the message, and no file name is
    // recorded.
    EXPECT_EQ(log.count("File:\n\n" + path + "\n\n could not be written!"), 1u);
    EXPECT_TRUE(source.stateFileName.isEmpty());
}

TEST_F(PluginInterfaceHost, StateFolderAndNameSplitAtTheLastSeparator) {
    const struct Case {
        const char* path;
        const char* directory;
        const char* fileName;
    } cases[] = {
        {"/a/b/c.tst", "/a/b", "c.tst"},
        {"C:\\x\\y.tst", "C:\\x", "y.tst"},
        {"/a\\b/c", "/a\\b", "c"},
        {"plain.tst", "kept", "kept"},
        {"", "kept", "kept"},
        {"/top", "", "top"},
    };
    for (const Case& c : cases) {
        RecordingInstance instance;
        instance.stateDirectory = "kept";
        instance.stateFileName = "kept";
        instance.setStateDirectory(c.path);
        instance.setStateFileName(c.path);
        EXPECT_STREQ(instance.stateDirectory.getText(), c.directory) << c.path;
        EXPECT_STREQ(instance.stateFileName.getText(), c.fileName) << c.path;
    }
}

TEST_F(PluginInterfaceHost, ProcessingAndMidiReachTheHooks) {
    RecordingInstance instance;
    float left[4] = {};
    float right[4] = {};
    float* channels[2] = {left, right};
    instance.processReplacing(channels, 2, channels, 2, 4, 90.0, 8.5);
    instance.processAccumulating(channels, 2, channels, 1, 3, 120.0, 0.0);
    instance.processMidiMessage(MidiMessage(0x93, 60, 100, 17), 4.0);
    instance.processMidiMessage(MidiMessage(0xE1, 0, 64, 3), 4.0);
    // Each process call forwards input and output channel counts, frame count, tempo, position and
    // the mode. Each MIDI message arrives with its status byte in decimal (0x93 is 147).
    EXPECT_EQ(instance.calls, (std::vector<std::string>{
                                  "processAudio 2 2 4 90.000000 8.500000 replacing",
                                  "processAudio 2 1 3 120.000000 0.000000 accumulating",
                                  "receiveMidi 147 60 100 0 17",
                                  "receiveMidi 225 0 64 2 3",
                              }));
    // The hooks only record what they receive, so no MIDI comes out.
    EXPECT_TRUE(instance.midiOut.isEmpty());
}

TEST_F(PluginInterfaceHost, HostValuesAreStoredAndAnnounced) {
    RecordingInstance instance;
    instance.setSampleRate(48000);
    instance.setTempo(96.5f);
    instance.setSongPosition(12.25f);
    EXPECT_EQ(instance.sampleRate, 48000);
    EXPECT_EQ(instance.tempo, 96.5f);
    EXPECT_EQ(instance.songPosition, 12.25f);
    // Only the sample rate change calls a hook. Tempo and song position are stored silently.
    EXPECT_EQ(instance.calls, (std::vector<std::string>{"sampleRateChanged 48000"}));
    EXPECT_EQ(instance.latency, 0);
    EXPECT_FALSE(instance.playing);
    EXPECT_FALSE(instance.recording);
}
