/*
 * Builds the table of effect script lines and registers each one as a command handler on the
 * interpreter. Each EffectLine pairs a keyword with a construction function and optional hooks.
 * runEffectLine first checks the argument count, the effect limit and the bindings left. It then
 * constructs the effect, sets its sample rate, runs prepare, binds arguments to fields from
 * firstBoundArgument on, runs finish, and hands the effect to the pending build through
 * addEffectToPath. The registered handlers wrap runEffectLine with logging and share one
 * RefusalNotes, which a run-start hook clears, so each kind of refusal logs at most once per run.
 */
#include "engine/vm/EffectCommands.h"

#include "core/os/Log.h"
#include "dsp/effects/Bitcrusher2.h"
#include "dsp/effects/Drive1.h"
#include "dsp/effects/FilterEffect.h"
#include "dsp/effects/Gain1.h"
#include "dsp/effects/LinkwitzRileyEffect4.h"
#include "dsp/effects/StereoExpander1.h"
#include "dsp/effects/diffusion/AllpassEffect1.h"
#include "dsp/effects/diffusion/NestedAPEffect1.h"
#include "dsp/effects/diffusion/RandomPhaseEffect1.h"
#include "dsp/effects/diffusion/RandomPhaseEffect2.h"
#include "dsp/effects/diffusion/RandomPhaseEffect3.h"
#include "dsp/effects/diffusion/RandomPhaseEffect4.h"
#include "dsp/effects/diffusion/RandomPhaseEffect5.h"
#include "dsp/effects/diffusion/RandomPhaseEffect8.h"
#include "dsp/effects/dynamics/Compressor1.h"
#include "dsp/effects/dynamics/Ducker1.h"
#include "dsp/effects/dynamics/Exciter1.h"
#include "dsp/effects/dynamics/Exciter2.h"
#include "dsp/effects/dynamics/NoiseGenerator1.h"
#include "dsp/effects/dynamics/NoiseModulator1.h"
#include "dsp/effects/dynamics/Saturator0.h"
#include "dsp/effects/dynamics/Saturator7.h"
#include "dsp/effects/modulation/BarberPolePhaser1.h"
#include "dsp/effects/modulation/Chorus2.h"
#include "dsp/effects/modulation/Delay1.h"
#include "dsp/effects/modulation/Flanger1.h"
#include "dsp/effects/modulation/Phaser1.h"
#include "dsp/effects/spectral/Choir1.h"
#include "dsp/effects/spectral/MultibandClass.h"
#include "dsp/effects/spectral/PitchShifter1.h"
#include "dsp/effects/spectral/StringPhasingEffect.h"
#include "engine/script/ScriptInterpreter.h"
#include "reverb/effects/AllpassLoopReverb.h"
#include "reverb/effects/AllpassReverb1.h"
#include "reverb/effects/FDNReverb4Effect.h"
#include "reverb/effects/FDNReverbEffect16.h"
#include "reverb/effects/FDNReverbEffectMultiChannel16.h"
#include "reverb/effects/MonoAllpassLoopReverb.h"
#include "reverb/effects/Reverb3.h"
#include "reverb/effects/ReverbEffect4.h"
#include "reverb/effects/ReverbEffect7.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <utility>

namespace TESK {

namespace {

// Whether this run already logged a refused effect line.
struct RefusalNotes {
    // One flag per kind of log message (effect limit reached, no bindings left, parts ignored),
    // set when that message is first written and cleared by the run-start hook.
    bool effectsFull = false;
    bool bindingsFull = false;
    bool partsIgnored = false;
};

// "NestedAPEffect1": the arguments from the fifth on are numbers, read once, that set the modulators.
void setNestedModulators(ScriptInterpreter&, EffectBase& effect, const EffectLine::Arguments& arguments) {
    // The values are converted once when the line runs and are not bound as expressions, so they
    // never change afterwards. With no arguments past kArgumentCount, the list is empty and
    // setModulators gets a count of 0.
    std::vector<float> values;
    for (size_t k = NestedAPEffect1::kArgumentCount; k < arguments.size(); ++k)
        values.push_back(arguments[k].toFloat());
    // The cast holds because this function is installed only as the finish of the NestedAPEffect1
    // line.
    static_cast<NestedAPEffect1&>(effect).setModulators(values.data(), static_cast<int32_t>(values.size()));
}

// "Ducker1": the host's song position drives its pattern.
void bindSongPosition(ScriptInterpreter& script, EffectBase& effect, const EffectLine::Arguments&) {
    // This registers one binding beyond the bound arguments, which is why the Ducker1 line sets
    // extraBindings to 1 so the bindings check in runEffectLine counts it.
    script.bindExpression(&static_cast<Ducker1&>(effect).songPosition, TextHolder("ppqPos"), false);
}

// "ReverbEffect7": the first argument is the network size, a plain integer read once.
EffectBase* newReverbEffect7(const EffectLine::Arguments& arguments) {
    // With no argument the size falls back to 0; the value is converted once and never bound.
    return new BlockForm<ReverbEffect7>(arguments.empty() ? 0 : arguments[0].toInt());
}

// The element list of a loop reverb line: the arguments after the three bound ones, each element keyword
// replaced by its code and any other text read as a number.
std::vector<float> loopElementList(const EffectLine::Arguments& arguments) {
    std::vector<float> list;
    // Only arguments past the bound ones are read. For example, an argument equal to the third
    // keyword in kElementKeywords becomes 2.0, and the text "0.5" becomes 0.5.
    for (size_t k = AllpassLoopReverb::kArgumentCount; k < arguments.size(); ++k) {
        const TextHolder& argument = arguments[k];
        const auto* keyword = std::find_if(std::begin(AllpassLoopReverb::kElementKeywords),
                                           std::end(AllpassLoopReverb::kElementKeywords),
                                           [&](const char* word) { return argument == word; });
        // The keyword code is the keyword's index in the array, taken as a pointer difference from
        // its beginning.
        list.push_back(keyword != std::end(AllpassLoopReverb::kElementKeywords)
                           ? static_cast<float>(keyword - std::begin(AllpassLoopReverb::kElementKeywords))
                           : argument.toFloat());
    }
    return list;
}

// "AllpassLoopReverb" and "MonoAllpassLoopReverb": three bound arguments, then the element list the
// network is built from.
template <class Effect> EffectLine loopReverbLine(std::string_view keyword) {
    // The minimum is the three bound arguments, and there is no maximum; the extra arguments reach
    // only create.
    EffectLine line = effectLine<Effect>(keyword, Effect::kArgumentCount, EffectLine::kAnyCount);
    // This replaces the default construction, so the element list decides the network that
    // BlockForm builds.
    line.create = [](const EffectLine::Arguments& arguments) -> EffectBase* {
        const std::vector<float> list = loopElementList(arguments);
        return new BlockForm<Effect>(list.data(), static_cast<int32_t>(list.size()));
    };
    // The handler asks for this only after the effect has joined the pending build; a result above
    // 0 logs once per run.
    line.ignoredParts = [](const EffectBase& effect) -> int32_t {
        const auto& reverb = static_cast<const Effect&>(effect);
        // if constexpr compiles only the branch that fits each instantiation, since the field is
        // read from a different place in the two effect types.
        if constexpr (std::is_same_v<Effect, MonoAllpassLoopReverb>)
            return reverb.leftNetwork->ignoredElements;
        else
            return reverb.ignoredElements;
    };
    return line;
}

std::vector<EffectLine> makeEffectLines() {
    // The minimum of four arguments covers the bound ones; every argument past them feeds the
    // modulators in finish.
    EffectLine nested = effectLine<NestedAPEffect1>("NestedAPEffect1", 4, EffectLine::kAnyCount);
    nested.finish = setNestedModulators;
    EffectLine ducker = effectLine<Ducker1>("Ducker1");
    // This reserves the single binding that bindSongPosition adds, so the line is refused whole
    // instead of leaving the song position unbound.
    ducker.extraBindings = 1;
    ducker.finish = bindSongPosition;
    EffectLine reverb7 = effectLine<ReverbEffect7>("ReverbEffect7");
    reverb7.create = newReverbEffect7;
    // Argument 0 is the size read by create, so argument 1 goes to field 0, argument 2 to field 1,
    // and so on.
    reverb7.firstBoundArgument = 1;

    // One line per effect: the keyword, and what the line does when it is not the common line.
    return {
        effectLine<Saturator0>("Saturator0"),
        effectLine<Saturator7>("Saturator7"),
        effectLine<AllpassEffect1>("AllpassEffect1"),
        nested,
        // Arguments past the 24th are not read.
        effectLine<MultibandClass<16>>("MultibandClass16", 7, EffectLine::kAnyCount),
        effectLine<MultibandClass<31>>("MultibandClass31"),
        // The sixth argument is bound only when the line has it; arguments past the sixth are not read.
        effectLine<Compressor1>("Compressor1", 5, EffectLine::kAnyCount),
        effectLine<LinkwitzRileyEffect4>("LinkwitzRiley4"),
        effectLine<PitchShifter1>("PitchShifter1"),
        effectLine<Choir1>("Choir1"),
        effectLine<Bitcrusher2>("Bitcrusher2"),
        effectLine<Chorus2>("Chorus2"),
        effectLine<Delay1>("Delay1"),
        effectLine<Flanger1>("Flanger1"),
        effectLine<Phaser1>("Phaser1"),
        effectLine<BarberPolePhaser1>("BarberPolePhaser1"),
        effectLine<Exciter1>("Exciter1"),
        effectLine<Exciter2>("Exciter2"),
        effectLine<RandomPhaseEffect1>("RandomPhaseEffect1"),
        effectLine<RandomPhaseEffect2>("RandomPhaseEffect2"),
        effectLine<RandomPhaseEffect3>("RandomPhaseEffect3"),
        effectLine<RandomPhaseEffect4>("RandomPhaseEffect4"),
        effectLine<RandomPhaseEffect5>("RandomPhaseEffect5"),
        effectLine<RandomPhaseEffect8>("RandomPhaseEffect8"),
        effectLine<StringPhasingEffect>("StringPhasingEffect"),
        effectLine<FDNReverb4Effect>("FDNReverb4Effect"),
        effectLine<Reverb3>("Reverb3"),
        effectLine<ReverbEffect4>("ReverbEffect4"),
        reverb7,
        effectLine<FDNReverbEffect16>("FDNReverbEffect16"),
        effectLine<FDNReverbEffectMultiChannel16>("FDNReverbEffectMultiChannel16"),
        effectLine<AllpassReverb1>("AllpassReverb1"),
        loopReverbLine<AllpassLoopReverb>("AllpassLoopReverb"),
        loopReverbLine<MonoAllpassLoopReverb>("MonoAllpassLoopReverb"),
        effectLine<Gain1>("Gain1"),
        effectLine<Drive1>("Drive1"),
        effectLine<StereoExpander1>("StereoExpander1"),
        effectLine<FilterLP1>("FilterLP1"),
        effectLine<FilterLP2>("FilterLP2"),
        effectLine<FilterHP1>("FilterHP1"),
        effectLine<FilterHP2>("FilterHP2"),
        effectLine<FilterLS2>("FilterLS2"),
        effectLine<FilterHS2>("FilterHS2"),
        effectLine<FilterPeakingBand2>("FilterPeakingBand2"),
        effectLine<FilterBandPass2>("FilterBandPass2"),
        ducker,
        effectLine<NoiseGenerator1>("NoiseGenerator1"),
        effectLine<NoiseModulator1>("NoiseModulator1"),
    };
}

// The result is the smallest of three counts: the arguments from firstBoundArgument on, the line's
// cap, and the fields the effect takes, with a floor of 0. For example, 7 arguments, a first bound
// argument of 1 and an effect taking 5 fields bind 5, and the seventh argument is left to finish.
int32_t boundCount(const EffectLine& line, const EffectBase& effect, int32_t argumentCount) {
    return std::max(
        0, std::min({argumentCount - line.firstBoundArgument, line.boundArguments, effect.argumentCount()}));
}

} // namespace

const std::vector<EffectLine>& effectLines() {
    // The table is built on the first call, and C++ makes that initialization thread-safe. Later
    // calls return the same vector, and the handlers keep references to its elements.
    static const std::vector<EffectLine> lines = makeEffectLines();
    return lines;
}

void addEffectToPath(ScriptInterpreter& script) {
    // With nothing under construction this does nothing, so a second call adds no duplicate.
    if (script.effectUnderConstruction == nullptr) return;
    script.pending.effects.push_back(script.effectUnderConstruction);
    // The effect and its path are pushed together, so index k of effects and index k of
    // effectPaths always describe the same effect.
    script.pending.effectPaths.push_back(script.run.currentEffectPath);
    script.effectUnderConstruction = nullptr;
}

void runEffectLine(ScriptInterpreter& script, const EffectLine& line, const EffectLine::Arguments& arguments,
                   float sampleRate) {
    const auto count = static_cast<int32_t>(arguments.size());
    // A count outside the line's range builds nothing and logs nothing here.
    if (count < line.minimumArguments || count > line.maximumArguments) return;
    // The limit is checked before construction, so a refused line never allocates an effect.
    if (static_cast<int32_t>(script.pending.effects.size()) >= PendingBuild::kMaxEffects) return;

    // The unique_ptr owns the effect until release, so every early return below deletes it.
    std::unique_ptr<EffectBase> effect(line.create(arguments));
    if (effect == nullptr) return;
    const int32_t bound = boundCount(line, *effect, count);
    // Every binding the line will register, including those finish adds, is counted before any is
    // registered. A refusal therefore leaves no partial bindings behind.
    if (script.bindingsLeft() < bound + line.extraBindings) return;

    // The effect is published as under construction before its fields are bound and finish runs.
    script.effectUnderConstruction = effect.get();
    effect->setSampleRate(sampleRate);
    if (line.prepare != nullptr) line.prepare(*effect, arguments);
    for (int32_t k = 0; k < bound; ++k) {
        // A field pointer of null skips that argument, and no binding is registered for it.
        float* field = effect->argumentField(k);
        if (field != nullptr)
            script.bindExpression(field, arguments[static_cast<size_t>(line.firstBoundArgument + k)], false);
    }
    if (line.finish != nullptr) line.finish(script, *effect, arguments);
    // From here on the build holds it; the engine retains it when it installs the build.
    effect.release();
    // Because release ran first, the only owner from here on is the pending build that
    // addEffectToPath appends to.
    addEffectToPath(script);
}

void registerEffectCommands(ScriptInterpreter& script, std::function<float()> sampleRate) {
    // The notes are shared through a shared_ptr by the hook and every handler, so one set of flags
    // covers all effect lines of a run.
    auto notes = std::make_shared<RefusalNotes>();
    // The flags are cleared at each run start, so each message can appear once per run.
    script.addRunStartHook([notes](ScriptInterpreter&) { *notes = RefusalNotes(); });
    for (const EffectLine& line : effectLines()) {
        // The line is captured by reference into the static table from effectLines, which lives
        // until program exit.
        script.commands().setHandler(line.keyword, [&line, notes,
                                                    sampleRate](ScriptInterpreter& s,
                                                                const EffectLine::Arguments& arguments,
                                                                const TextHolder&) {
            const auto count = static_cast<int32_t>(arguments.size());
            // These checks repeat runEffectLine's own so the handler can log the limit case. A
            // wrong argument count returns silently.
            if (count < line.minimumArguments || count > line.maximumArguments) return;
            if (static_cast<int32_t>(s.pending.effects.size()) >= PendingBuild::kMaxEffects) {
                if (!notes->effectsFull)
                    logMessage("Plug-in %d: Script holds more than %d effects; the rest are ignored",
                               s.instanceNumber, PendingBuild::kMaxEffects);
                notes->effectsFull = true;
                return;
            }
            const size_t before = s.pending.effects.size();
            // With no sample-rate function given, the effect is built at 44100.
            runEffectLine(s, line, arguments, sampleRate ? sampleRate() : 44100.0f);
            // ignoredParts is asked only when an effect was actually added, and back() is then the
            // effect this line just built.
            if (s.pending.effects.size() > before && line.ignoredParts != nullptr && !notes->partsIgnored &&
                line.ignoredParts(*s.pending.effects.back()) > 0) {
                logMessage("Plug-in %d: The effect line %.*s lists more elements than the effect holds; the "
                           "rest are ignored",
                           s.instanceNumber, static_cast<int>(line.keyword.size()), line.keyword.data());
                notes->partsIgnored = true;
            }
            // An unchanged effect count here means runEffectLine refused after the handler's own
            // checks. That covers a create returning null as well as too few bindings, and both
            // log this message once per run.
            if (s.pending.effects.size() == before && !notes->bindingsFull) {
                logMessage("Plug-in %d: No expression bindings left for the effect line %.*s; the line is "
                           "ignored",
                           s.instanceNumber, static_cast<int>(line.keyword.size()), line.keyword.data());
                notes->bindingsFull = true;
            }
        });
    }
}

} // namespace TESK
