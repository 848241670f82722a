#pragma once

#include "core/os/MacOS.h"
#include "engine/script/ScriptInstanceCore.h"
#include "engine/script/ScriptInterpreter.h"
#include "engine/script/ScriptKeystream.h"
#include "tests/core/os/OsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace TESK::testing {

// The process-wide OS layer for one test, created and released like a plug-in instance would.
class ScopedMacOS {
public:
    ScopedMacOS() {
        globalOS = new MacOS;
        globalOS->retain(true);
    }
    ~ScopedMacOS() { globalOS->release(true); }
    ScopedMacOS(const ScopedMacOS&) = delete;
    ScopedMacOS& operator=(const ScopedMacOS&) = delete;
};

inline std::vector<uint8_t> bytesOf(std::string_view text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

inline std::vector<uint8_t> scrambled(std::string_view text) {
    std::vector<uint8_t> bytes = bytesOf(text);
    ScriptKeystream::apply(bytes.data(), bytes.size());
    return bytes;
}

// Gives a file a modification time a whole number of seconds away from its current one, so the engine's
// date comparison (in whole seconds) sees a change however fast the test runs.
inline void shiftFileDate(const std::string& path, int seconds) {
    const auto now = std::filesystem::last_write_time(path);
    std::filesystem::last_write_time(path, now + std::chrono::seconds(seconds));
}

// An interpreter on a recording instance, with an OS layer, in a folder of its own.
class ScriptFixture : public ::testing::Test {
protected:
    // Runs the text as an embedded (scrambled) script: the way to run one script once.
    bool runEmbedded(std::string_view text, const std::vector<uint8_t>& pack = {}) {
        embeddedScript = scrambled(text);
        embeddedPack = pack;
        script.setEmbeddedScript(embeddedScript.data(), static_cast<int32_t>(embeddedScript.size()),
                                 embeddedPack.empty() ? nullptr : embeddedPack.data(),
                                 static_cast<int32_t>(embeddedPack.size()));
        return script.runScript();
    }

    // Writes the script file (bytes as given) and points the interpreter at it.
    std::string writeScript(const std::string& name, std::string_view bytes) {
        const std::string path = folder / name;
        writeWholeFile(path, std::string(bytes));
        script.setScriptPath(TextHolder(path.c_str()));
        return path;
    }

    ScopedMacOS os;
    TemporaryFolder folder;
    InstanceCoreRecord instance;
    ScriptInterpreter script{instance};
    std::vector<uint8_t> embeddedScript;
    std::vector<uint8_t> embeddedPack;
};

// One embedded run of a script text on a fresh interpreter; needs an OS layer.
struct EmbeddedRun {
    explicit EmbeddedRun(std::string_view text) : bytes(scrambled(text)) {
        script.setEmbeddedScript(bytes.data(), static_cast<int32_t>(bytes.size()), nullptr, 0);
        ran = script.runScript();
    }
    InstanceCoreRecord instance;
    ScriptInterpreter script{instance};
    std::vector<uint8_t> bytes;
    bool ran = false;
};

} // namespace TESK::testing
