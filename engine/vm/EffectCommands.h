#pragma once

#include "core/text/TextHolder.h"
#include "engine/vm/BlockForm.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string_view>
#include <vector>

namespace TESK {

class EffectBase;
class ScriptInterpreter;

// The script lines that build effects. Every effect line works the same way: the line's keyword names the
// effect, the effect is constructed, set to the instance's sample rate, its script arguments are bound as
// audio-rate expressions to its argument fields (EffectBase::argumentField) in order, and it joins the
// current effect path, starting idle. A line with a wrong argument count builds nothing.
//
// The engine's tables hold 512 effects and 2048 bindings per build: a line that would go beyond either is
// refused whole (one log line per run), so no effect ever runs with half of its arguments unbound.
//
// GUI thread, during a script run.
struct EffectLine {
    using Arguments = std::vector<TextHolder>;
    static constexpr int32_t kAnyCount = std::numeric_limits<int32_t>::max();

    std::string_view keyword;
    // Constructs the effect; the arguments are there for the effects built from them.
    EffectBase* (*create)(const Arguments& arguments) = nullptr;
    int32_t minimumArguments = 0;
    int32_t maximumArguments = 0;
    // Argument firstBoundArgument + k is bound to the effect's field k, for at most boundArguments fields
    // (never more than the line has or the effect takes). Arguments before the first bound one are there
    // for `create` (a size read once, say); those after the last for `finish`.
    int32_t firstBoundArgument = 0;
    int32_t boundArguments = kAnyCount;
    // Further bindings `finish` registers.
    int32_t extraBindings = 0;
    // After the sample rate is set, before the arguments are bound.
    void (*prepare)(EffectBase& effect, const Arguments& arguments) = nullptr;
    // After the arguments are bound, before the effect joins its path.
    void (*finish)(ScriptInterpreter& script, EffectBase& effect, const Arguments& arguments) = nullptr;
    // For effects that take only part of what their line describes: how many parts the built effect left
    // out (more than 0 logs one line per run).
    int32_t (*ignoredParts)(const EffectBase& effect) = nullptr;
};

// The common line of an effect with a default constructor and exactly Effect::kArgumentCount arguments. The
// effect it builds runs blocks through its BlockForm.
template <class Effect> EffectLine effectLine(std::string_view keyword) {
    EffectLine line;
    line.keyword = keyword;
    line.create = [](const EffectLine::Arguments&) -> EffectBase* {
        return newEffectWithBlockForm<Effect>();
    };
    line.minimumArguments = Effect::kArgumentCount;
    line.maximumArguments = Effect::kArgumentCount;
    return line;
}

// The same with a range of argument counts; arguments past those the effect takes are left to `finish`.
template <class Effect>
EffectLine effectLine(std::string_view keyword, int32_t minimumArguments, int32_t maximumArguments) {
    EffectLine line = effectLine<Effect>(keyword);
    line.minimumArguments = minimumArguments;
    line.maximumArguments = maximumArguments;
    return line;
}

// Every effect line the engine knows, in keyword order.
const std::vector<EffectLine>& effectLines();

// Registers every effect line with the interpreter's command table. sampleRate answers the instance's
// rate at the time a line runs.
void registerEffectCommands(ScriptInterpreter& script, std::function<float()> sampleRate);

// Runs one effect line with its arguments (what the registered handler does).
void runEffectLine(ScriptInterpreter& script, const EffectLine& line, const EffectLine::Arguments& arguments,
                   float sampleRate);

// Appends the effect under construction to the pending build on the current effect path and clears it.
void addEffectToPath(ScriptInterpreter& script);

} // namespace TESK
