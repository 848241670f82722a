#pragma once

// Part of the reverb measuring kit (see ReverbKit.h): every reverb keyword of the script in one table, and
// the effect a script line builds, for the tests and benchmarks that treat all reverbs alike. Needs
// engine_vm.

#include "dsp/effects/EffectBase.h"
#include "engine/vm/EffectCommands.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace TESK::test {

struct ReverbLineUpEntry {
    const char* keyword;
    // A typical line: the effect's own defaults where it has them (wet made audible where the default is
    // silent), else the example line of the script language reference; the loop reverbs, which have no
    // default network, a small hall.
    const char* arguments;
    // Which argument is the decay time (seconds to fall 60 dB).
    int32_t decayArgument;
};

// One line per reverb keyword.
inline const ReverbLineUpEntry kReverbLineUp[] = {
    {"FDNReverb4Effect", "0.3, 0.005, 1, 1, 0", 0},
    {"Reverb3", "1.8, 240, 2, 3600, 0.7, 0.016, 20, 20000, 1, 1, 0, 0, 1, 0", 0},
    {"ReverbEffect4",
     "1, 2, 2, 0, 0.005, 0.012, 0.007, 0.017, 0, 0, 0.03, 0.07, 0.04, 0.09, 0, 0, 0.0005, 0.7, 0.0003, 1.3, "
     "0, 0",
     1},
    {"ReverbEffect7", "4, 1, 2, 0.03, 0.11, 0, 0", 2},
    {"FDNReverbEffect16", "1, 2, 0.03, 0.11, 0, 0", 1},
    {"FDNReverbEffectMultiChannel16", "1, 2, 0.03, 0.11, 0, 0, 800, -12", 1},
    {"AllpassReverb1", "1.8, 240, 2, 3600, 0.7, 0.016, 20, 20000, 1, 1, 0.3, 0.001, 5, 0.0005", 0},
    {"AllpassLoopReverb",
     "1, 0, 1, kTapInLeft, 1, kTapInRight, 1, kLoopPoint, kInputAllpassL, 0.005, 0.6, kAllpass, 0.013, 0.6, "
     "kModulatedAllpass, 0.031, 0.5, 0, 0.001, 0.7, kDelayLine, 0.071, kHighCutFilter, 6000, kTapOutLeft, "
     "0.5, "
     "kAllpass, 0.017, 0.6, kDelayLine, 0.053, kLowCutFilter, 40, kTapOutRight, 0.5",
     0},
    {"MonoAllpassLoopReverb",
     "1, 0, 1, kTapInLeft, 1, kLoopPoint, kAllpass, 0.013, 0.6, kModulatedAllpass, 0.031, 0.5, 0, 0.001, "
     "0.7, "
     "kDelayLine, 0.071, kHighCutFilter, 6000, kTapOutLeft, 0.5",
     0},
};

// The comma-separated arguments of a line, trimmed.
inline EffectLine::Arguments splitLineArguments(const std::string& arguments) {
    EffectLine::Arguments parts;
    std::stringstream stream(arguments);
    for (std::string part; std::getline(stream, part, ',');) {
        const size_t first = part.find_first_not_of(' ');
        const size_t last = part.find_last_not_of(' ');
        parts.emplace_back(first == std::string::npos ? "" : part.substr(first, last - first + 1).c_str());
    }
    return parts;
}

// The arguments with argument `index` replaced by `value`.
inline std::string withArgument(const std::string& arguments, int32_t index, const std::string& value) {
    std::string out;
    int32_t k = 0;
    std::stringstream stream(arguments);
    for (std::string part; std::getline(stream, part, ','); ++k) {
        if (k > 0) out += ',';
        if (k == index) {
            out += ' ';
            out += value;
        } else {
            out += part;
        }
    }
    return out;
}

// The effect the keyword's script line builds from the arguments (comma-separated), as the engine builds it
// (its block form, keywords in the line read as the line reads them), at the rate, its bound arguments set
// as constant numbers, and reset. Null for a keyword the engine has no line for or a line it refuses.
struct LinedEffect {
    std::unique_ptr<EffectBase> effect;
    const EffectLine* line = nullptr;

    // The field bound to argument `index` of the line (null for arguments that are not bound).
    float* field(int32_t index) const {
        const int32_t k = index - line->firstBoundArgument;
        return k >= 0 && k < effect->argumentCount() ? effect->argumentField(k) : nullptr;
    }
};

inline LinedEffect effectFromLine(std::string_view keyword, const std::string& arguments,
                                  float rate = 44100.0f) {
    LinedEffect built;
    const EffectLine::Arguments parts = splitLineArguments(arguments);
    const auto count = static_cast<int32_t>(parts.size());
    for (const EffectLine& line : effectLines()) {
        if (line.keyword != keyword || count < line.minimumArguments || count > line.maximumArguments)
            continue;
        built.effect.reset(line.create(parts));
        if (!built.effect) return built;
        built.line = &line;
        built.effect->setSampleRate(rate);
        if (line.prepare != nullptr) line.prepare(*built.effect, parts);
        for (int32_t index = line.firstBoundArgument; index < count; ++index) {
            if (float* field = built.field(index)) *field = parts[static_cast<size_t>(index)].toFloat();
        }
        built.effect->reset();
        return built;
    }
    return built;
}

} // namespace TESK::test
