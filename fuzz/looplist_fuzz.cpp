// The element list of a loop reverb line comes from a script a person edits. Reads the bytes as the
// arguments of an "AllpassLoopReverb" and a "MonoAllpassLoopReverb" line (keywords, numbers, anything),
// builds both as the engine does and runs a little audio through them: nothing may crash, write outside
// the network or leave a value that is not finite in it.
#include "dsp/effects/EffectBase.h"
#include "engine/script/ScriptArguments.h"
#include "engine/vm/EffectCommands.h"
#include "reverb/effects/AllpassLoopReverb.h"
#include "reverb/effects/MonoAllpassLoopReverb.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace TESK;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void checkNetwork(const AllpassLoopReverb& network) {
    check(network.elementCount >= 0 && network.elementCount <= AllpassLoopReverb::kMaxElements);
    for (float value : network.loopBlock) check(std::isfinite(value));
    check(std::isfinite(network.loopGain) && network.loopGain >= 0.0f && network.loopGain <= 1.0f);
}

void runLine(std::string_view keyword, const std::vector<TextHolder>& arguments) {
    for (const EffectLine& line : effectLines()) {
        if (line.keyword != keyword) continue;
        if (static_cast<int32_t>(arguments.size()) < line.minimumArguments) return;
        std::unique_ptr<EffectBase> effect(line.create(arguments));
        check(effect != nullptr);
        effect->setSampleRate(44100.0f);
        for (int32_t k = 0; k < effect->argumentCount(); ++k)
            *effect->argumentField(k) = arguments[k].toFloat();
        effect->reset();
        for (int32_t i = 0; i < 256; ++i) {
            float left = std::sin(0.05f * static_cast<float>(i));
            float right = -left;
            effect->processSample(&left, &right, left, right);
        }
        if (const auto* single = dynamic_cast<const AllpassLoopReverb*>(effect.get())) {
            checkNetwork(*single);
        } else {
            const auto& mono = dynamic_cast<const MonoAllpassLoopReverb&>(*effect);
            checkNetwork(*mono.leftNetwork);
            checkNetwork(*mono.rightNetwork);
        }
        return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string text = "L(" + std::string(reinterpret_cast<const char*>(data), size) + ")";
    const std::vector<TextHolder> arguments = splitArguments(TextHolder(text.c_str()));
    if (arguments.size() < 3) return 0;
    runLine("AllpassLoopReverb", arguments);
    runLine("MonoAllpassLoopReverb", arguments);
    return 0;
}
