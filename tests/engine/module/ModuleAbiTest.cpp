// The built plug-in module driven as hosts drive it: loaded with dlopen, started through VSTPluginMain and
// used only through its effect record. Only the reference renders of the first test build the engine in
// this process, to check that the module sounds exactly like it.
#include "tests/engine/module/LoadedModule.h"

#include "core/os/MacOS.h"
#include "engine/instance/ScopedCPUFlags.h"
#include "engine/vm/VirtualMachineGUI.h"
#include "graphics/GraphicsAPI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace TESK;

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 12000;

// Two channels of a fixed mix of a sine and noise, amplitude below 0.6.
std::vector<std::vector<float>> testSignal(int frames) {
    std::vector<std::vector<float>> channels(2, std::vector<float>(static_cast<size_t>(frames)));
    uint32_t state = 20261214;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            state = state * 1664525u + 1013904223u;
            const float noise = static_cast<float>(static_cast<int32_t>(state >> 8) - (1 << 23)) / 8388608.0f;
            channels[c][static_cast<size_t>(i)] =
                0.3f * std::sin(0.0131f * static_cast<float>(i) * static_cast<float>(c + 1)) + 0.25f * noise;
        }
    }
    return channels;
}

// Runs the signal through `process` in blocks of `block` frames, as a host does.
template <class Process>
std::vector<std::vector<float>> renderInBlocks(const std::vector<std::vector<float>>& input, int block,
                                               Process&& process) {
    const int frames = static_cast<int>(input[0].size());
    std::vector<std::vector<float>> output(2, std::vector<float>(input[0].size(), -9.0f));
    std::vector<float> inL(static_cast<size_t>(block)), inR(inL), outL(inL), outR(inL);
    for (int done = 0; done < frames; done += block) {
        const int n = std::min(block, frames - done);
        std::copy_n(input[0].begin() + done, n, inL.begin());
        std::copy_n(input[1].begin() + done, n, inR.begin());
        float* ins[2] = {inL.data(), inR.data()};
        float* outs[2] = {outL.data(), outR.data()};
        process(ins, outs, n);
        std::copy_n(outL.begin(), n, output[0].begin() + done);
        std::copy_n(outR.begin(), n, output[1].begin() + done);
    }
    return output;
}

std::vector<std::vector<float>> renderModule(AEffect* effect, const std::vector<std::vector<float>>& input,
                                             int block) {
    return renderInBlocks(input, block, [effect](float** ins, float** outs, int n) {
        effect->processReplacing(effect, ins, outs, n);
    });
}

bool allFinite(const std::vector<std::vector<float>>& channels) {
    for (const auto& channel : channels)
        for (float sample : channel)
            if (!std::isfinite(sample)) return false;
    return true;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int countOf(const std::string& text, const std::string& what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

class ModuleAbiTest : public testing::Test {
protected:
    // One load of the module for the whole program, with its log in a home of its own.
    static void SetUpTestSuite() {
        home = fs::temp_directory_path() / ("tesk_module_home_" + std::to_string(::getpid()));
        fs::remove_all(home);
        fs::create_directories(home);
        const char* previous = std::getenv("HOME");
        previousHome = previous != nullptr ? previous : "";
        setenv("HOME", home.c_str(), 1);
        module = new LoadedModule(TESK_ENGINE_MODULE);
    }
    static void TearDownTestSuite() {
        delete module; // unloads: the log is closed
        module = nullptr;
        setenv("HOME", previousHome.c_str(), 1);
        fs::remove_all(home);
    }
    void SetUp() override {
        ASSERT_TRUE(module->isLoaded()) << dlerror();
        module->sampleRate = 48000.0f;
        module->blockSize = 512;
        module->timeInfoFlags = -1;
        module->automatedIndices.clear();
    }

    // An instance as hosts open it: sample rate and block size, then mains on.
    AEffect* openInstance(float rate = 48000.0f, int32_t block = 512) {
        AEffect* effect = module->createInstance();
        if (effect == nullptr) return nullptr;
        LoadedModule::dispatch(effect, EffectOpcode::open);
        LoadedModule::dispatch(effect, EffectOpcode::setSampleRate, 0, 0, nullptr, rate);
        LoadedModule::dispatch(effect, EffectOpcode::setBlockSize, 0, block);
        LoadedModule::dispatch(effect, EffectOpcode::mainsChanged, 0, 1);
        return effect;
    }
    static std::string log() { return readText(home / "Library" / "Logs" / "TeskExample64.log"); }

    static inline LoadedModule* module = nullptr;
    static inline fs::path home;
    static inline std::string previousHome;
};

TEST_F(ModuleAbiTest, TheBundleExportsOnlyItsEntryPoint) {
    const fs::path modulePath = fs::canonical(TESK_ENGINE_MODULE);
    EXPECT_EQ(modulePath.filename(), "TeskEngine.so");
    EXPECT_EQ(modulePath.parent_path().filename(), "x86_64-linux");
    const fs::path contents = modulePath.parent_path().parent_path();
    EXPECT_EQ(contents.filename(), "Contents");
    EXPECT_EQ(contents.parent_path().filename(), "TeskEngine.vst");
    EXPECT_TRUE(fs::exists(contents / "Resources" / "TeskExample.tvm"));
    EXPECT_NE(readText(contents / "Info.txt").find("BundleIdentifier = "), std::string::npos);

    const std::string command = "nm -D --defined-only '" + modulePath.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> functions;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        // Text, weak and indirect symbols are functions a host could call.
        if (type == "T" || type == "t" || type == "W" || type == "w" || type == "i")
            functions.push_back(name);
    }
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(functions, std::vector<std::string>{"VSTPluginMain"});
}

TEST_F(ModuleAbiTest, IdentityCategoryCapabilitiesPinsAndEditorComeFromTheScript) {
    AEffect* effect = openInstance();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->magic, kVstEffectMagic);
    EXPECT_EQ(effect->uniqueID, fourCharacters('T', 's', 'E', 'x'));
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->numPrograms, 1);
    EXPECT_EQ(effect->numParams, 2); // the example's Sweep and Drive knobs
    EXPECT_EQ(effect->flags, EffectFlag::hasEditor | EffectFlag::canReplacing | EffectFlag::programChunks);
    EXPECT_EQ(LoadedModule::text(effect, EffectOpcode::getEffectName), "TESK Example");
    EXPECT_EQ(LoadedModule::text(effect, EffectOpcode::getProductString), "TESK Example");
    EXPECT_EQ(LoadedModule::text(effect, EffectOpcode::getVendorString), "TESK Engine");
    EXPECT_EQ(LoadedModule::text(effect, EffectOpcode::getProgramName), "No name");
    EXPECT_EQ(LoadedModule::dispatch(effect, EffectOpcode::getVendorVersion), 1);
    EXPECT_EQ(LoadedModule::dispatch(effect, EffectOpcode::getPlugCategory), PlugCategory::effect);
    EXPECT_EQ(LoadedModule::dispatch(effect, EffectOpcode::getVstVersion), 2400);

    struct Question {
        const char* text;
        intptr_t answer;
    } questions[] = {{"receiveVstEvents", 1},
                     {"receiveVstTimeInfo", 1},
                     {"receiveVstMidiEvent", -1},
                     {"sendVstMidiEvent", -1},
                     {"offline", -1}};
    for (const Question& q : questions) {
        std::string question = q.text;
        EXPECT_EQ(LoadedModule::dispatch(effect, EffectOpcode::canDo, 0, 0, question.data()), q.answer)
            << q.text;
    }

    for (int32_t opcode : {EffectOpcode::getInputProperties, EffectOpcode::getOutputProperties}) {
        for (int32_t pin : {0, 1}) {
            VstPinProperties properties{};
            ASSERT_EQ(LoadedModule::dispatch(effect, opcode, pin, 0, &properties), 1);
            EXPECT_STREQ(properties.label, "TeskEx 1/2");
            EXPECT_STREQ(properties.shortLabel, "TeskEx ");
            EXPECT_EQ(properties.flags, PinFlag::isActive | PinFlag::isStereo);
        }
    }

    ERect* rect = nullptr;
    ASSERT_EQ(LoadedModule::dispatch(effect, EffectOpcode::editGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 200);
    EXPECT_EQ(rect->right, 400);
    // No display needed: the headless graphics layer opens and closes a window that shows nothing.
    int parent = 0;
    EXPECT_EQ(LoadedModule::dispatch(effect, EffectOpcode::editOpen, 0, 0, &parent), 1);
    LoadedModule::dispatch(effect, EffectOpcode::editIdle);
    EXPECT_EQ(LoadedModule::dispatch(effect, EffectOpcode::editClose), 1);
    LoadedModule::close(effect);
}

// The module's audio is the engine's own, sample for sample, at every block size.
TEST_F(ModuleAbiTest, AudioThroughTheExampleScriptMatchesTheEngineInProcess) {
    const auto input = testSignal(kFrames);
    for (int block : {1, 64, 1000, 8192}) {
        SCOPED_TRACE("block " + std::to_string(block));
        AEffect* effect = openInstance(48000.0f, block);
        ASSERT_NE(effect, nullptr);
        const auto fromModule = renderModule(effect, input, block);
        LoadedModule::close(effect);

        // The same script, built in this process from the bundle's own file.
        std::vector<std::vector<float>> inProcess;
        {
            OSApi* os = new MacOS();
            globalOS = os;
            os->retain(true);
            GraphicsAPI* graphics = new GraphicsAPI(60);
            globalGraphics = graphics;
            graphics->retain(true);
            {
                VirtualMachineGUI engine(TESK_EXAMPLE_SCRIPT, 0, nullptr, 0);
                ASSERT_TRUE(engine.isScriptLoaded());
                engine.setSampleRate(48000);
                engine.resumed();
                inProcess = renderInBlocks(input, block, [&engine](float** ins, float** outs, int n) {
                    ScopedCPUFlags denormals;
                    engine.processReplacing(ins, 2, outs, 2, n, 120.0, 0.0);
                });
            }
            graphics->release(true);
            os->release(true);
        }

        ASSERT_TRUE(allFinite(fromModule));
        EXPECT_NE(fromModule, input); // the script does something, and it is not silence
        double energy = 0.0;
        for (float sample : fromModule[0]) energy += static_cast<double>(sample) * sample;
        EXPECT_GT(std::sqrt(energy / kFrames), 0.05);
        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < fromModule[c].size(); ++i)
                ASSERT_EQ(fromModule[c][i], inProcess[c][i]) << "channel " << c << " frame " << i;
    }
}

TEST_F(ModuleAbiTest, BypassGivesTheHostTheDrySignal) {
    AEffect* effect = openInstance();
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(LoadedModule::dispatch(effect, EffectOpcode::setBypass, 0, 1), 1);
    const auto input = testSignal(3000);
    for (int block : {150, 1000, 1})
        EXPECT_EQ(renderModule(effect, input, block), input) << "block " << block;
    LoadedModule::dispatch(effect, EffectOpcode::setBypass, 0, 0);
    EXPECT_NE(renderModule(effect, input, 512), input);
    LoadedModule::close(effect);
}

TEST_F(ModuleAbiTest, ChunksRoundTripAndBadChunksLoadNothing) {
    AEffect* source = openInstance();
    AEffect* target = openInstance();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    // Hosts save the bank or the program, many times while a project is open.
    const std::vector<uint8_t> bank = LoadedModule::chunk(source, false);
    ASSERT_FALSE(bank.empty());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(LoadedModule::chunk(source, i % 2 == 1), bank);
    }
    EXPECT_EQ(LoadedModule::restore(target, bank, false), 1);
    EXPECT_EQ(LoadedModule::restore(target, bank, true), 1);
    EXPECT_EQ(LoadedModule::chunk(target, false), bank);

    std::vector<uint8_t> flipped = bank;
    flipped[flipped.size() / 2] ^= 0x5A;
    std::vector<uint8_t> longer = bank;
    longer.insert(longer.end(), 1000, 0xEE);
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        std::vector<uint8_t>(bank.begin(), bank.begin() + static_cast<long>(bank.size() / 2)),
        std::vector<uint8_t>(bank.begin(), bank.end() - 1),
        std::vector<uint8_t>(bank.size(), 0xFF),
        std::vector<uint8_t>(3, 0),
    };
    const auto input = testSignal(2048);
    const auto before = renderModule(target, input, 256);
    for (const auto& bytes : bad) {
        EXPECT_EQ(LoadedModule::restore(target, bytes, false), 0) << bytes.size() << " bytes";
        EXPECT_EQ(LoadedModule::chunk(target, false), bank);
    }
    // Bytes that look like a state but belong to no one, or carry a damaged record, crash nothing.
    LoadedModule::restore(target, flipped, false);
    LoadedModule::restore(target, longer, true);
    EXPECT_TRUE(allFinite(renderModule(target, input, 256)));
    EXPECT_EQ(before.size(), 2u);
    LoadedModule::close(source);
    LoadedModule::close(target);
}

// Hosts make many instances and close them in any order; the process-wide layers go with the last one
// and come back with the next.
TEST_F(ModuleAbiTest, ManyInstancesInAnyOrderAndTheLayersComeBackAfterTheLast) {
    const unsigned seed = 977;
    SCOPED_TRACE("shuffle seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto input = testSignal(700);
    for (int round = 0; round < 3; ++round) {
        std::vector<AEffect*> live;
        for (int i = 0; i < 8; ++i) {
            AEffect* effect = openInstance();
            ASSERT_NE(effect, nullptr);
            live.push_back(effect);
            // Close some early, while others are still being made.
            if (i % 3 == 2) {
                std::uniform_int_distribution<size_t> pick(0, live.size() - 1);
                const size_t at = pick(random);
                EXPECT_TRUE(allFinite(renderModule(live[at], input, 100)));
                LoadedModule::close(live[at]);
                live.erase(live.begin() + static_cast<long>(at));
            }
        }
        std::shuffle(live.begin(), live.end(), random);
        for (AEffect* effect : live) {
            EXPECT_TRUE(allFinite(renderModule(effect, input, 333)));
            LoadedModule::close(effect);
        }
        const std::string text = log();
        EXPECT_GT(countOf(text, "OS: Creating operating system API..."), round);
        EXPECT_EQ(countOf(text, "OS: Creating operating system API..."),
                  countOf(text, "OS: Destroying operating system API..."));
    }
    // The next instance finds no layer and makes both again; it is instance 0 once more.
    const std::string before = log();
    AEffect* again = openInstance();
    ASSERT_NE(again, nullptr);
    const std::string after = log().substr(before.size());
    EXPECT_EQ(countOf(after, "OS: Creating operating system API..."), 1);
    EXPECT_EQ(countOf(after, "Synth 0: Calling setUniqueID..."), 1);
    LoadedModule::close(again);
}

// What real hosts do: settings before and after open, repeated mains on, missing time info fields, any
// block size and common rates, and a restore between parameter changes.
TEST_F(ModuleAbiTest, CallingPatternsOfRealHosts) {
    const auto input = testSignal(9000);
    struct Pattern {
        float rate;
        int block;
        int32_t timeFlags; // negative: no time info
    } patterns[] = {
        {22050.0f, 1, -1},
        {44100.0f, 64, 0}, // time info without tempo or position
        {48000.0f, 1000,
         TimeInfoFlag::transportPlaying | TimeInfoFlag::tempoValid | TimeInfoFlag::ppqPosValid},
        {96000.0f, 8192, TimeInfoFlag::transportPlaying | TimeInfoFlag::transportRecording},
        {192000.0f, 4097, TimeInfoFlag::tempoValid},
    };
    for (const Pattern& p : patterns) {
        SCOPED_TRACE("rate " + std::to_string(p.rate) + ", block " + std::to_string(p.block));
        module->sampleRate = p.rate;
        module->timeInfoFlags = p.timeFlags;
        module->timeInfo = VstTimeInfo{};
        module->timeInfo.tempo = 133.0;
        module->timeInfo.ppqPos = 17.25;
        module->timeInfo.samplePos = 4800.0;
        module->timeInfo.sampleRate = p.rate;
        AEffect* effect = module->createInstance();
        ASSERT_NE(effect, nullptr);
        // Rate and block size before open, and again after; mains on more than once; no start/stop.
        LoadedModule::dispatch(effect, EffectOpcode::setSampleRate, 0, 0, nullptr, p.rate);
        LoadedModule::dispatch(effect, EffectOpcode::setBlockSize, 0, p.block);
        LoadedModule::dispatch(effect, EffectOpcode::open);
        LoadedModule::dispatch(effect, EffectOpcode::setSampleRate, 0, 0, nullptr, p.rate);
        LoadedModule::dispatch(effect, EffectOpcode::setBlockSize, 0, p.block);
        LoadedModule::dispatch(effect, EffectOpcode::mainsChanged, 0, 1);
        LoadedModule::dispatch(effect, EffectOpcode::mainsChanged, 0, 1);
        // Every parameter set before and after a restore (out-of-range indices are the host's mistake and
        // change nothing).
        for (int32_t index = -1; index <= effect->numParams; ++index)
            effect->setParameter(effect, index, 0.5f);
        const auto state = LoadedModule::chunk(effect, true);
        EXPECT_EQ(LoadedModule::restore(effect, state, true), 1);
        for (int32_t index = -1; index <= effect->numParams; ++index)
            effect->setParameter(effect, index, 0.25f);
        EXPECT_EQ(effect->getParameter(effect, 0), 0.25f);
        EXPECT_EQ(effect->getParameter(effect, effect->numParams), -1.0f);

        const auto output = renderModule(effect, input, p.block);
        EXPECT_TRUE(allFinite(output));
        EXPECT_NE(output, input);
        // In place, as some hosts process.
        std::vector<std::vector<float>> inPlace = input;
        float* channels[2] = {inPlace[0].data(), inPlace[1].data()};
        effect->processReplacing(effect, channels, channels, 512);
        EXPECT_TRUE(allFinite(inPlace));

        // Mains off: silence, not stale buffers.
        LoadedModule::dispatch(effect, EffectOpcode::mainsChanged, 0, 0);
        const auto silent = renderModule(effect, input, 256);
        for (const auto& channel : silent)
            for (float sample : channel) ASSERT_EQ(sample, 0.0f);
        LoadedModule::close(effect);
    }
}

} // namespace
