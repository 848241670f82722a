// Some hosts create and destroy plug-ins from several worker threads at once. Four threads do that here for
// a few seconds, each also processing audio and restoring a chunk on the instances it made, the way such a
// host would; built and run under the address sanitizer and, in the test command, the thread sanitizer.
#include "core/os/Log.h"
#include "core/os/MacOS.h"
#include "engine/instance/ModuleStartup.h"
#include "engine/instance/PluginInterface.h"
#include "engine/script/ScriptKeystream.h"
#include "graphics/GraphicsAPI.h"
#include "platform/vst/AudioEffect.h"
#include "tests/core/os/OsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace TESK;

namespace {

std::string resourceFolder;
std::atomic<int> osMade{0}, osDestroyed{0}, graphicsMade{0}, graphicsDestroyed{0};

class CountedOS : public MacOS {
public:
    CountedOS() {
        osMade.fetch_add(1);
        this->resourceFolder = ::resourceFolder.c_str();
    }
    ~CountedOS() override { osDestroyed.fetch_add(1); }
};

class CountedGraphics : public GraphicsAPI {
public:
    CountedGraphics() : GraphicsAPI(0) { graphicsMade.fetch_add(1); }
    ~CountedGraphics() override { graphicsDestroyed.fetch_add(1); }
};

OSApi* makeOS() {
    return new CountedOS();
}
GraphicsAPI* makeGraphics() {
    return new CountedGraphics();
}

intptr_t host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == HostOpcode::version ? 2400 : 0;
}

const char* const kScript = "SetVSTSettings(Concurrent, Conc, Test Vendor, 1, CcTs, 0)\n"
                            "SetExportFilename(Concurrent)\n"
                            "Variable(g, 0.5)\n"
                            "Drive1(g)\n"
                            "FilterLP2(2000)\n"
                            "SetCurrentEffectPath(1)\n"
                            "Chorus2(0.5, 0.5, 0.5, 0.5)\n"
                            "SetCurrentEffectPath(-1)\n"
                            "Gain1(-6)\n";

void writeScript(const std::string& path, const std::string& text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    ScriptKeystream::apply(bytes.data(), bytes.size());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

intptr_t dispatch(AEffect* effect, int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                  float opt = 0.0f) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

// One instance's life as a host gives it: set-up, a few blocks of audio, a chunk saved and restored, close.
// Answers the number of non-finite output samples.
int liveOneInstance(AEffect* effect, int round) {
    dispatch(effect, EffectOpcode::open);
    dispatch(effect, EffectOpcode::setSampleRate, 0, 0, nullptr, round % 2 == 0 ? 44100.0f : 48000.0f);
    dispatch(effect, EffectOpcode::setBlockSize, 0, 256);
    dispatch(effect, EffectOpcode::mainsChanged, 0, 1);
    std::vector<float> inL(256), inR(256), outL(256), outR(256);
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    int nonFinite = 0;
    for (int block = 0; block < 4; ++block) {
        for (size_t j = 0; j < inL.size(); ++j) {
            inL[j] = 0.5f * std::sin(0.01f * static_cast<float>(j + 256 * static_cast<size_t>(block)));
            inR[j] = -inL[j];
        }
        effect->processReplacing(effect, inputs, outputs, 256);
        for (size_t j = 0; j < outL.size(); ++j) nonFinite += std::isfinite(outL[j] + outR[j]) ? 0 : 1;
        if (block == 1) {
            void* data = nullptr;
            const intptr_t size = dispatch(effect, EffectOpcode::getChunk, 0, 0, &data);
            if (size > 0) {
                std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
                dispatch(effect, EffectOpcode::setChunk, 0, size, chunk.data());
            }
        }
    }
    dispatch(effect, EffectOpcode::mainsChanged, 0, 0);
    dispatch(effect, EffectOpcode::close);
    return nonFinite;
}

class ConcurrentInstancesTest : public ::testing::Test {
protected:
    void SetUp() override {
        resourceFolder = folder.path();
        writeScript(folder.path() + "/Plugin.tvm", kScript);
    }
    void TearDown() override { closeLogFile(); }

    ScopedHome home;
    TemporaryFolder folder;
};

} // namespace

TEST_F(ConcurrentInstancesTest, HostThreadsCreateProcessAndDestroyInstancesAtOnce) {
    constexpr int kThreads = 4;
    constexpr auto kDuration = std::chrono::milliseconds(1500);
    const StartupLayerFactories layers{&makeOS, &makeGraphics};
    std::atomic<int> failedStarts{0}, nonFinite{0}, made{0};
    const auto end = std::chrono::steady_clock::now() + kDuration;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread holds one instance for a while beside the ones it makes and closes, so the layers
            // are shared as well as made and destroyed again.
            AEffect* kept = nullptr;
            for (int round = 0; std::chrono::steady_clock::now() < end || round < 3; ++round) {
                AudioEffect* effect = createEffectInstance(&host, layers);
                if (effect == nullptr) {
                    failedStarts.fetch_add(1);
                    continue;
                }
                made.fetch_add(1);
                if (kept == nullptr && (round + t) % 5 == 0) {
                    kept = effect->getAeffect();
                    continue;
                }
                nonFinite.fetch_add(liveOneInstance(effect->getAeffect(), round + t));
                if (kept != nullptr && round % 7 == 0) {
                    nonFinite.fetch_add(liveOneInstance(kept, round));
                    kept = nullptr;
                }
            }
            if (kept != nullptr) nonFinite.fetch_add(liveOneInstance(kept, 0));
        });
    }
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(failedStarts.load(), 0);
    EXPECT_EQ(nonFinite.load(), 0);
    EXPECT_GE(made.load(), kThreads * 3);
    // Every instance is gone, and with the last one every layer made on the way.
    EXPECT_TRUE(pluginInstances.empty());
    EXPECT_EQ(globalOS, nullptr);
    EXPECT_EQ(globalGraphics, nullptr);
    EXPECT_EQ(osMade.load(), osDestroyed.load());
    EXPECT_EQ(graphicsMade.load(), graphicsDestroyed.load());
    EXPECT_GE(osMade.load(), 1);
}
